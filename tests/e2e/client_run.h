// dravel-client run as a user runs it: a process of its own, its output and
// its error output kept apart.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace dravel::e2e {

struct ClientRun {
  int exit_code = -1;
  std::string out;  // UTF-8
  std::string err;
};

// Runs dravel-client with `args` and `env` set (DRAVEL_SERVER, say) to its end.
ClientRun RunClient(const std::vector<std::string>& args,
                    const std::vector<std::pair<std::string, std::string>>& env = {});

// The lines of a text, without their line ends.
std::vector<std::string> LinesOf(const std::string& text);

// Field names of a result that no declared layout names, as the store gives
// them: on PostgreSQL the demo's columns, made without quotes, are kept in
// lower case ("P0,NAIM" comes as "p0,naim"; docs/ENGINE.md). Only ASCII
// letters change.
std::string AsStoreNames(std::string names);

}  // namespace dravel::e2e
