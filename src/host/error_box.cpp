/*
 * Converts a Windows-1251 message to a QString, then sends it to standard error, a modal box or
 * both. The platform name decides whether a box is possible, and both paths share one caption.
 */
#include "host/error_box.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMessageBox>
#include <cstdio>

#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel {
namespace {

QString FromCp1251(const std::string& text) { return QString::fromStdString(Cp1251ToUtf8(text)); }

void PrintToStderr(const QString& caption, const QString& text) {
  // Joined into one UTF-8 buffer first, so the line goes out in a single write.
  const QByteArray line = (caption + QStringLiteral(": ") + text + QChar('\n')).toUtf8();
  std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stderr);
  std::fflush(stderr);
}

void ExecBox(const QString& text, QWidget* parent) {
  QMessageBox box(QMessageBox::Critical, ErrorBoxCaption(), text, QMessageBox::Ok, parent);
  box.exec();
}

}  // namespace

QString ErrorBoxCaption() { return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName(); }

bool HasDisplay() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

void ShowErrorBox(const std::string& message, QWidget* parent) {
  // ErrorBoxText works on the Windows-1251 message, so it runs before the conversion.
  const QString text = FromCp1251(ErrorBoxText(message));
  if (!HasDisplay()) {
    PrintToStderr(ErrorBoxCaption(), text);
    return;
  }
  ExecBox(text, parent);
}

void ShowFatalErrorBox(const std::string& message) {
  const QString text = FromCp1251(message);
  // Printed before the box, which blocks until it is answered: the message is on standard error
  // even while nobody presses OK.
  PrintToStderr(ErrorBoxCaption(), text);
  if (HasDisplay()) ExecBox(text, nullptr);
}

}  // namespace dravel
