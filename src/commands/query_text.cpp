#include "commands/query_text.h"

#include "engine/query.h"
#include "platform/text_lines.h"

namespace dravel {

std::string RequestText(const Variant& value) { return value.ToText(); }

void ReplaceQueryText(Query& query, const std::string& request_text) {
  query.SetSql(SplitLines(CutAtNul(request_text)));
}

void QueryTextRequest(Query& query, const Variant& value) { ReplaceQueryText(query, RequestText(value)); }

}  // namespace dravel
