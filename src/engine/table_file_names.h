// Table file names in SQL texts: the system's texts may name a table by its
// file, quoted ("B0.DB"), also after the alias of its database
// (DB."B0.DB"). Engine-internal: each store reads such texts.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace dravel {

// `utf8` with every quoted name passed through `name` (its text unquoted, a
// table file name already turned into its table's name, an alias before it
// dropped) and quoted again. Without `name` the names stay as they are.
std::string WithTableNames(std::string_view utf8,
                           const std::function<std::string(const std::string&)>& name = nullptr);

}  // namespace dravel
