// Helpers of the host tests: a working directory of the test's own, files
// as bytes, the console window, and the texts of error boxes.
#pragma once

#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QString>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/error_box.h"
#include "host/form1.h"
#include "platform/cp1251.h"
#include "temp_dir.h"

namespace dravel::testing_host {

namespace fs = std::filesystem;

// Each test works in a fresh temporary directory, made the current directory
// while it runs (ctest runs every test in a process of its own).
class WorkDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_dir_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    form_.reset();
    fs::current_path(old_dir_);
  }

  const fs::path& dir() const { return dir_; }

  void WriteBytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(dir_ / name, std::ios::binary);
    out << bytes;
  }
  std::string ReadBytes(const std::string& name) {
    std::ifstream in(dir_ / name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Makes Form1 in the working directory; FormCreate runs.
  TForm1& MakeForm() {
    form_ = std::make_unique<TForm1>();
    return *form_;
  }
  TForm1& form() { return *form_; }
  void DestroyForm() { form_.reset(); }

  QLabel* Label(const char* name) { return form_->findChild<QLabel*>(QString::fromLatin1(name)); }
  QPlainTextEdit* Memo() { return form_->findChild<QPlainTextEdit*>(QStringLiteral("Memo1")); }
  QString Label1Text() { return Label("Label1")->text(); }
  QString MemoText() { return Memo()->toPlainText(); }
  void Click(const char* action_name) {
    QAction* action = form_->findChild<QAction*>(QString::fromLatin1(action_name));
    ASSERT_NE(action, nullptr) << action_name;
    action->trigger();
  }

 private:
  fs::path old_dir_;
  test_support::TempDir temp_{"dravel-host"};
  const fs::path dir_ = temp_.path();
  std::unique_ptr<TForm1> form_;
};

// Runs the calls queued to the window's thread; gives up after a generous
// liveness bound when `done` never holds.
inline void ProcessEventsUntil(const std::function<bool()>& done) {
  QDeadlineTimer deadline(30000);
  do {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  } while (!done() && !deadline.hasExpired());
}
inline void ProcessQueuedCalls() {
  QCoreApplication::sendPostedEvents();
  QCoreApplication::processEvents();
}

// Collects the texts that error boxes write to standard error without a
// display, one "<caption>: <text>" line each, while it lives.
class BoxTexts {
 public:
  BoxTexts() { ::testing::internal::CaptureStderr(); }
  ~BoxTexts() {
    if (!stopped_) Texts();
  }
  // The texts of the boxes shown so far, captions stripped; stops collecting.
  std::vector<std::string> Texts() {
    stopped_ = true;
    std::istringstream lines(::testing::internal::GetCapturedStderr());
    const std::string prefix = ErrorBoxCaption().toStdString() + ": ";
    std::vector<std::string> texts;
    for (std::string line; std::getline(lines, line);) {
      if (line.rfind(prefix, 0) == 0) texts.push_back(line.substr(prefix.size()));
    }
    return texts;
  }

 private:
  bool stopped_ = false;
};

inline std::string W(const char* utf8) { return W1251(utf8); }
inline std::string U(const std::string& cp1251) { return Cp1251ToUtf8(cp1251); }

}  // namespace dravel::testing_host
