/*
 * Builds the texts that depend on a client's index.
 */
#include "load_plan.h"

namespace dravel::stress {

std::string OwnRowsSql(int client, int own_rows) {
  const int first = FirstOwnRow(client, own_rows);
  return std::string("SELECT * FROM ") + kOwnTable + " WHERE P0 >= " + std::to_string(first) + " AND P0 < " +
         std::to_string(first + own_rows) + " ORDER BY P0";
}

// The remainder limits the last part to seven digits; client 3 with sequence 42 gives 10.3.42.
std::string UnregisteredAddress(int client, long sequence) {
  return "10." + std::to_string(client) + "." + std::to_string(sequence % 10000000);
}

}  // namespace dravel::stress
