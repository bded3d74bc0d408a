// The working directory of a load run, made ready before the server starts,
// and what the checks after the run compare with.
//
// Preparation: the clients' own rows are added to STUDENT (copies of demo
// students under new keys), the edited columns of own and shared rows get
// their first values, and archive folder 2 of DB and DBU is made as a copy of
// folder 1, so that the archiver has two folders to work with.
#pragma once

#include <vector>

#include "edit_chains.h"
#include "platform/text_lines.h"
#include "server_harness.h"
#include "stress_options.h"

namespace dravel::stress {

struct LoadSetup {
  std::vector<int> packet_rows;   // rows of each of kPacketSources; -1 where an archive folder differs
  std::vector<int> replace_rows;  // rows each of kReplacements gives
  RowValues initial;              // every row the clients edit, with its first value
  TextLines registry;             // Registr.txt
  long log_lines = 0;             // lines of List.txt before the run
};

// Throws std::runtime_error when the directory cannot be prepared.
// REQUIRES: the server does not run in `dir` yet.
LoadSetup PrepareLoad(const test_support::WorkDir& dir, const StressOptions& options);

// The edited columns of `rows` as they are now (Windows-1251).
RowValues ReadEditedValues(const test_support::WorkDir& dir, const RowValues& rows);

}  // namespace dravel::stress
