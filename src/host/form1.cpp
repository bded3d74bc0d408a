#include "host/form1.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMetaObject>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPointer>
#include <QShowEvent>
#include <QStringList>
#include <QVBoxLayout>
#include <exception>
#include <filesystem>
#include <mutex>

#include "commands/directory_settings.h"
#include "commands/registry_log.h"
#include "host/console_font.h"
#include "host/dir_txt.h"
#include "host/error_box.h"
#include "host/memo_text.h"
#include "platform/fs_path.h"
#include "platform/text_lines.h"

// Widgets and actions below are made with `new` and a parent: Qt's object
// tree owns them and frees them with the window.

namespace dravel {
namespace {

// The design, in pixels at 96 dpi.
constexpr QPoint kFormPos(452, 27);
constexpr QSize kFormOuterSize(443, 186);
constexpr QPoint kLabel2Pos(8, 8);
constexpr QPoint kLabel1Pos(80, 0);
constexpr int kMemo1Height = 113;
constexpr int kFormFontPx = 11;    // MS Sans Serif 8 pt
constexpr int kLabel1FontPx = 16;  // MS Sans Serif 12 pt

const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);

// Runs `call` on the window's thread, after what was queued before it.
template <typename Call>
void QueueToWindowThread(Call call) {
  // Posted to the application object, which outlives every window: the
  // window may be gone by the time the call runs, and the call checks that.
  QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(call), Qt::QueuedConnection);
}

}  // namespace

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent), reset_epoch_(std::make_shared<std::atomic<std::uint64_t>>(0)) {
  setObjectName(QStringLiteral("Form1"));
  setWindowTitle(QStringLiteral("Dravel5"));
  setFont(ConsoleFont(kFormFontPx, false));
  BuildClientArea();
  BuildMenu();
  move(kFormPos);
  resize(kFormOuterSize);
  // The layout's size limits, set now, travel with the window when it is
  // made; set at show, they would be sent to a window already made, which
  // platforms without size hints (offscreen) answer with a warning.
  layout()->activate();
  SetColor(QApplication::palette().color(QPalette::Button));
  RegisterListeners();
  FormCreate();
}

TForm1::~TForm1() {
  SetClientCountListener({});
  SetLogChangedListener({});
}

void TForm1::BuildClientArea() {
  client_ = new QWidget(this);
  client_->setAutoFillBackground(true);  // the window's colour is painted here
  setCentralWidget(client_);

  label2_ = new QLabel(QStringLiteral("Клиентов"), client_);
  label2_->setObjectName(QStringLiteral("Label2"));
  label2_->setFont(ConsoleFont(kFormFontPx, true));
  label2_->move(kLabel2Pos);
  label2_->adjustSize();

  label1_ = new QLabel(client_);
  label1_->setObjectName(QStringLiteral("Label1"));
  label1_->setFont(ConsoleFont(kLabel1FontPx, true));
  label1_->move(kLabel1Pos);

  memo1_ = new QPlainTextEdit(client_);
  memo1_->setObjectName(QStringLiteral("Memo1"));
  memo1_->setLineWrapMode(QPlainTextEdit::WidgetWidth);  // on screen only
  memo1_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  memo1_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo1_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  memo1_->setFixedHeight(kMemo1Height);
  // The text area keeps the system's colours when the window's colour changes.
  QPalette memo_palette = memo1_->palette();
  memo_palette.setColor(QPalette::Window, memo_palette.color(QPalette::Window));
  memo1_->setPalette(memo_palette);

  // Memo1 is aligned to the bottom; the labels keep their places above it.
  auto* layout = new QVBoxLayout(client_);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  layout->addStretch(1);
  layout->addWidget(memo1_);
}

void TForm1::BuildMenu() {
  QMenuBar* bar = menuBar();
  bar->setObjectName(QStringLiteral("MainMenu1"));

  const auto add = [this](QWidget* where, const char* name, const QString& caption, void (TForm1::*handler)()) {
    QAction* action = where->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
  };

  QMenu* n1 = bar->addMenu(QStringLiteral("Регистрация"));
  n1->setObjectName(QStringLiteral("N1"));
  add(n1, "N2", QStringLiteral("Загрузка"), &TForm1::N2Click);
  add(n1, "N3", QStringLiteral("Обнуление!!!"), &TForm1::N3Click);
  add(n1, "N5", QStringLiteral("Запись!!"), &TForm1::N5Click);
  add(n1, "N6", QStringLiteral("Обнуление листа!"), &TForm1::N6Click);
  add(bar, "N4", QStringLiteral("Лист"), &TForm1::N4Click);
  add(bar, "N01", QStringLiteral("Клиентов-0"), &TForm1::N01Click);
}

void TForm1::RegisterListeners() {
  const QPointer<TForm1> window(this);
  const auto epoch = reset_epoch_;
  SetClientCountListener([window, epoch](std::int32_t count, ClientCountChange change) {
    const std::uint64_t queued_at = epoch->load();
    QueueToWindowThread([window, epoch, queued_at, count, change] {
      if (window && epoch->load() == queued_at) window->ShowClientCount(count, change);
    });
  });
  SetLogChangedListener([window](const std::string& log_text) {
    QueueToWindowThread([window, log_text] {
      if (window) window->ShowMemoText(log_text);
    });
  });
}

template <typename Command>
void TForm1::RunCommand(Command command) {
  try {
    command();
  } catch (const std::exception& e) {
    ShowErrorBox(e.what(), this);
  }
}

void TForm1::FormCreate() {
  RunCommand([this] {
    reset_epoch_->fetch_add(1);
    ResetClientCount();
    SetCountText(QStringLiteral("0"));

    DirectorySettings settings;
    settings.work_dir = FromFsPath(std::filesystem::current_path());
    SetDirectorySettings(settings);
    memo1_->clear();

    DatabaseDirs dirs = ReadDirTxt(settings.work_dir);
    settings.db_dir = std::move(dirs.db_dir);
    settings.dbu_dir = std::move(dirs.dbu_dir);
    SetDirectorySettings(std::move(settings));
  });
}

void TForm1::ShowClientCount(std::int32_t count, ClientCountChange change) {
  SetCountText(QString::number(count));
  if (change == ClientCountChange::kCreated) {
    SetColor(kRed);
  } else if (count == 0) {
    SetColor(kSilver);
  }
}

void TForm1::ShowMemoText(const std::string& text) { memo1_->setPlainText(MemoTextFromFile(text)); }

QColor TForm1::Color() const { return client_->palette().color(QPalette::Window); }

void TForm1::N2Click() {
  RunCommand([this] { LoadIntoMemo(RegistryPath()); });
}

void TForm1::N3Click() {
  RunCommand([this] {
    memo1_->clear();
    SaveMemoTo(RegistryPath());
  });
}

void TForm1::N5Click() {
  RunCommand([this] { SaveMemoTo(RegistryPath()); });
}

void TForm1::N6Click() {
  RunCommand([this] {
    memo1_->clear();
    SaveMemoTo(LogPath());
  });
}

void TForm1::N4Click() {
  RunCommand([this] { LoadIntoMemo(LogPath()); });
}

void TForm1::N01Click() {
  RunCommand([this] {
    // The epoch first: a count queued after the reset must not be dropped.
    reset_epoch_->fetch_add(1);
    ResetClientCount();
    SetColor(kSilver);
    SetCountText(QString());
  });
}

void TForm1::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // The design gives the outer size, frame included; the frame is known only
  // once the window is on screen (it is none without a window manager).
  if (outer_size_fitted_) return;
  outer_size_fitted_ = true;
  const QSize frame = frameGeometry().size() - geometry().size();
  if (frame.width() > 0 || frame.height() > 0) resize(kFormOuterSize - frame);
}

void TForm1::SetColor(const QColor& color) {
  // A palette change travels to every child widget: skip it when nothing
  // changes, as with each further client while the window is red already.
  if (Color() == color) return;
  QPalette palette = client_->palette();
  palette.setColor(QPalette::Window, color);
  client_->setPalette(palette);
}

void TForm1::SetCountText(const QString& text) {
  label1_->setText(text);
  label1_->adjustSize();
}

void TForm1::LoadIntoMemo(const std::string& path_text) {
  std::string text;
  {
    std::lock_guard lock(RegistryLogLock());  // the file access alone
    text = ReadTextFile(path_text);
  }
  memo1_->setPlainText(MemoTextFromFile(text));
}

void TForm1::SaveMemoTo(const std::string& path_text) {
  const std::string text = FileTextFromMemo(memo1_->toPlainText());
  std::lock_guard lock(RegistryLogLock());  // the file access alone
  WriteTextFile(path_text, text);
}

}  // namespace dravel
