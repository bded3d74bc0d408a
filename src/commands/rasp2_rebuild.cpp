#include "commands/rasp2_rebuild.h"

#include "commands/packed_pairs.h"
#include "engine/query.h"
#include "engine/session.h"
#include "platform/server_counters.h"

namespace dravel {

void RebuildRasp2(Query& query, std::string_view request_text) {
  const std::vector<NumberPair> pairs = ParsePackedPairs(request_text);

  Session::Transaction unit(query.session(), query.database_name());
  query.Open();  // does nothing when open: deletion then starts at the current row
  while (!query.eof()) query.Delete();
  for (const auto& [a, b] : pairs) {
    // A, B and three empty entries that assign nothing.
    query.AppendRecord({Variant::Integer(a), Variant::Integer(b), Variant(), Variant(), Variant()});
  }
  unit.Commit();
  query.Close();
  ServerCounters().rebuilds.fetch_add(1);
}

}  // namespace dravel
