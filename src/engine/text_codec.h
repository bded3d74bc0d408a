// UTF-8 (SQLite's text) to Windows-1251 (the system's text) on the fetch
// path: the same result as Utf8ToCp1251, by table lookups instead of a map,
// since every text value of every fetched row goes through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dravel {

// Replaces `out` by the Windows-1251 form of `utf8`. What the code page lacks,
// and bytes that are no UTF-8, become "?", exactly as Utf8ToCp1251 does.
void Utf8ToCp1251Into(std::string_view utf8, std::string& out);

// The characters of a UTF-8 text: each becomes one Windows-1251 byte.
size_t Utf8CharCount(std::string_view utf8);

}  // namespace dravel
