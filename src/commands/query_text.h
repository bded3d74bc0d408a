// The request text and the query text replacement: a client's data request
// value becomes the whole SQL text of its provider's query.
#pragma once

#include <string>

#include "platform/variant.h"

namespace dravel {

class Query;

// The text form of a request value (Variant::ToText): throws VariantError
// "Invalid variant type conversion" for null, arrays and byte arrays.
std::string RequestText(const Variant& value);

// Replaces the query's SQL text by `request_text` as one change: a NUL ends
// the text, it is cut into lines at CR LF, lone CR or lone LF, the query is
// closed and its parameters rebuilt.
void ReplaceQueryText(Query& query, const std::string& request_text);

// The whole data request of the thirty plain handlers: the value is turned
// into text first, so a value without a text form leaves the query untouched.
void QueryTextRequest(Query& query, const Variant& value);

}  // namespace dravel
