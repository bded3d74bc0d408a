// The name a mistyped one was most likely meant to be, for "did you mean".
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravel::client {

// The number of single-character insertions, deletions and substitutions
// that turn `a` into `b` (bytes; letter case counts).
std::size_t EditDistance(std::string_view a, std::string_view b);

// The one of `names` nearest to `name` by EditDistance, when it is near
// enough to be a slip (at most a third of the name's length, and at least 1);
// none otherwise. Of names equally near, one that differs more in letter case
// and less in letters wins ("provider1" -> "Provider1"), then the first.
std::optional<std::string> NearestName(std::string_view name, const std::vector<std::string>& names);

}  // namespace dravel::client
