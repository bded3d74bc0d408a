// Texts as lists of lines, and text files read and written whole.
// A line ends at CR LF, at a lone CR or at a lone LF; a final break opens no
// further line. Files are written with CR LF after every line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dravel {

using TextLines = std::vector<std::string>;

TextLines SplitLines(std::string_view text);
// SplitLines(text) == lines, without making the lines.
bool SameLines(std::string_view text, const TextLines& lines);
// Every line followed by CR LF (the form a list of lines is saved in).
std::string JoinLinesCrLf(const TextLines& lines);
// Lines separated by CR LF, no break after the last (the form a text area is saved in).
std::string JoinLinesNoFinalBreak(const TextLines& lines);
// A NUL ends a text that arrives from outside; what follows it is dropped.
std::string_view CutAtNul(std::string_view text);

// `path_text` is the system's own path text (Windows-1251, "\" allowed).
// Throws FileError "Cannot open file %s" when the file cannot be read.
std::string ReadTextFile(const std::string& path_text);
TextLines ReadLinesFile(const std::string& path_text);

// Replaces the file's content. The file is replaced whole or not at all: the
// new content goes to a temporary file beside it, which then takes its place.
// Throws FileError "Cannot create file %s" when the file cannot be created or
// written; the file then keeps its former content.
void WriteTextFile(const std::string& path_text, std::string_view content);
void WriteLinesFile(const std::string& path_text, const TextLines& lines);

}  // namespace dravel
