// The text area's content and the Windows-1251 texts of the files it shows.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace dravel {

// A file's text (Windows-1251) as the text area shows it: every line break
// (CR LF, lone CR or lone LF) becomes a break between lines; a final break
// opens no further line.
QString MemoTextFromFile(std::string_view cp1251_text);

// The text area's content as a file stores it: lines separated by CR LF, no
// break after the last, in Windows-1251 (characters the code page lacks
// become "?"). An empty area gives the empty text.
std::string FileTextFromMemo(const QString& memo_text);

}  // namespace dravel
