// TForm1: the console window Form1. It shows the client count (red while
// clients come, silver when the last has gone) and lets the operator load,
// edit, save and empty the registry Registr.txt and the log List.txt.
//
// Only the window's thread touches it. The remote layer reaches it through
// the two listeners it registers (ShowClientCount, ShowMemoText), which queue
// their values to the window's thread and never wait.
#pragma once

#include <QColor>
#include <QMainWindow>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "remote/client_count.h"

class QLabel;
class QPlainTextEdit;
class QShowEvent;

namespace dravel {

class TForm1 : public QMainWindow {
  Q_OBJECT

 public:
  // Builds the window as designed, registers its listeners, then runs
  // FormCreate (client counter to 0, WorkDir, dir.txt). An error of
  // FormCreate is shown in the error box and the window is made all the same.
  // REQUIRES: a QApplication exists; called on its thread.
  explicit TForm1(QWidget* parent = nullptr);
  // Unregisters the listeners before anything of the window goes.
  ~TForm1() override;

  // The counter display rules. `count` is the counter's new value.
  void ShowClientCount(std::int32_t count, ClientCountChange change);
  // Replaces Memo1's content by `text` (Windows-1251, any line breaks).
  void ShowMemoText(const std::string& text);
  // The window's colour (the background of its client area).
  QColor Color() const;

  // The menu's handlers. Each shows its failure in the error box and returns.
  void N2Click();   // "Загрузка": load Registr.txt
  void N3Click();   // "Обнуление!!!": empty the area, save to Registr.txt
  void N5Click();   // "Запись!!": save the area to Registr.txt
  void N6Click();   // "Обнуление листа!": empty the area, save to List.txt
  void N4Click();   // "Лист": load List.txt
  void N01Click();  // "Клиентов-0": counter to 0, silver, empty label

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void BuildClientArea();
  void BuildMenu();
  void RegisterListeners();
  void FormCreate();
  void SetColor(const QColor& color);
  void SetCountText(const QString& text);
  // Runs a command; an error it raises goes to the error box.
  template <typename Command>
  void RunCommand(Command command);
  void LoadIntoMemo(const std::string& path_text);
  void SaveMemoTo(const std::string& path_text);

  // Owned by the window through Qt's object tree.
  QWidget* client_ = nullptr;
  QLabel* label1_ = nullptr;
  QLabel* label2_ = nullptr;
  QPlainTextEdit* memo1_ = nullptr;

  // Raised by every reset of the counter, on the window's thread. A count
  // queued before the last reset is dropped when it arrives: the reset has
  // replaced it. Shared with the listeners, which read it on the ORB's threads.
  std::shared_ptr<std::atomic<std::uint64_t>> reset_epoch_;
  bool outer_size_fitted_ = false;
};

}  // namespace dravel
