// How wide UTF-8 text is on a terminal, in columns: a Cyrillic letter takes
// two bytes but one column, an East Asian wide character two columns, a
// combining mark none.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace dravel::client {

// Columns `utf8` takes. An invalid byte counts as one column (terminals show
// a replacement character for it).
std::size_t DisplayWidth(std::string_view utf8);

// `utf8` cut to at most `width` columns; when anything is cut, the last
// column holds "…". Never splits a character. `width` 0 gives "".
std::string TruncateToWidth(std::string_view utf8, std::size_t width);

}  // namespace dravel::client
