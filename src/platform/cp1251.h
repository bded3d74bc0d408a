// Windows-1251, the system's single-byte code page, to and from Unicode.
// The tables are built once through iconv; the conversions are thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace dravel {

// The code page's default character, put in place of what it lacks.
inline constexpr char kCp1251DefaultChar = '?';

std::string Utf8ToCp1251(std::string_view utf8);
std::string Cp1251ToUtf8(std::string_view cp1251);
std::string Utf16ToCp1251(std::u16string_view utf16);
std::u16string Cp1251ToUtf16(std::string_view cp1251);

// Shorthand for the system's own texts, written in UTF-8 in the source.
inline std::string W1251(std::string_view utf8) { return Utf8ToCp1251(utf8); }

}  // namespace dravel
