// Names (aliases, fields, parameters, tables) compare without regard to letter
// case, Cyrillic letters of Windows-1251 included.
#pragma once

#include <string>
#include <string_view>

namespace dravel {

// The upper-case form of a Windows-1251 text.
std::string UpperName(std::string_view name);
bool SameName(std::string_view a, std::string_view b);

}  // namespace dravel
