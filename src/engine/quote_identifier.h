// SQL identifiers as the engine writes them into statements: for the SQL that
// other layers build (the provider's updates) and the engine's own.
#pragma once

#include <string>
#include <string_view>

namespace dravel {

// `name` as an SQL identifier in double quotes.
std::string QuoteIdentifier(std::string_view name);

}  // namespace dravel
