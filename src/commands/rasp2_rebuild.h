// The rebuild of RASP2: a request text beginning with "_" replaces the rows
// of QuerySTUDUSP's result set by one row per number pair (packed_pairs.h).
#pragma once

#include <string_view>

namespace dravel {

class Query;

// Every field is converted before the first delete, and the deletes and
// appends run as one unit on the query's database: a failed rebuild leaves
// the rows as they were. On success the query is closed; its SQL text is
// never changed.
void RebuildRasp2(Query& query, std::string_view request_text);

}  // namespace dravel
