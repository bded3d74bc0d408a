#include "host/memo_text.h"

#include <QStringList>

#include "platform/cp1251.h"
#include "platform/text_lines.h"

namespace dravel {

QString MemoTextFromFile(std::string_view cp1251_text) {
  QStringList lines;
  for (const std::string& line : SplitLines(cp1251_text)) {
    lines.append(QString::fromStdString(Cp1251ToUtf8(line)));
  }
  return lines.join(QChar('\n'));
}

std::string FileTextFromMemo(const QString& memo_text) {
  // Split on every break, empty lines at the end included: the area's last
  // line is saved even when it is empty.
  TextLines lines;
  for (const QString& line : memo_text.split(QChar('\n'))) {
    lines.push_back(Utf8ToCp1251(line.toStdString()));
  }
  return JoinLinesNoFinalBreak(lines);
}

}  // namespace dravel
