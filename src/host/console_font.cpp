#include "host/console_font.h"

#include <QFile>
#include <QFontDatabase>
#include <QString>
#include <QStringList>

namespace dravel {
namespace {

// Debian's fonts-wine keeps Wine's faces in its own folder, outside the
// system's font search path: the application adds them itself. Only the
// regular face: Wine's Tahoma Bold draws no heavier than it at these sizes,
// while Qt's emboldened regular face keeps the designed bold weight.
constexpr const char* kWineFonts[] = {"/usr/share/wine/fonts/tahoma.ttf"};

void AddWineFonts() {
  for (const char* file : kWineFonts) {
    if (QFile::exists(QString::fromLatin1(file))) QFontDatabase::addApplicationFont(QString::fromLatin1(file));
  }
}

}  // namespace

QFont ConsoleFont(int pixel_size, bool bold) {
  static const bool added = (AddWineFonts(), true);  // once per process
  (void)added;
  QFont font;
  font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Tahoma"),
                    QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(pixel_size);
  font.setBold(bold);
  return font;
}

}  // namespace dravel
