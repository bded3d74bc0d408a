#include "commands/query_text.h"

#include "engine/query.h"
#include "platform/text_lines.h"

namespace dravel {

std::string RequestText(const Variant& value) { return value.ToText(); }

void ReplaceQueryText(Query& query, const std::string& request_text) {
  const std::string_view text = CutAtNul(request_text);
  // The same text again (a client's usual small call) comes to closing the
  // query: parameters are kept by name and same-named ones share one value,
  // so rebuilding them would give the same; skip parsing the text anew.
  if (SameLines(text, query.sql())) return query.Close();
  query.SetSql(SplitLines(text));
}

void QueryTextRequest(Query& query, const Variant& value) { ReplaceQueryText(query, RequestText(value)); }

}  // namespace dravel
