// Proof that no edit was lost. Every edit writes a value no other edit
// writes, and the server takes an edit only while the row still holds the
// value the client read (it locates the row by all its old values). So the
// edits the server took of one row, whatever clients made them and in
// whatever order they reported them, must form one unbroken chain from the
// row's first value to its value now: each edit read what the one before it
// wrote. An edit the server took but did not keep, two edits taken from the
// same value, or a refused edit whose value got in all break the chain.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "worker_report.h"

namespace dravel::stress {

using RowKey = std::pair<std::string, int>;  // table, key
using RowValues = std::map<RowKey, std::string>;

struct ChainFigures {
  long rows = 0;   // rows with at least one edit taken
  long edits = 0;  // edits taken
};

// Checks the chains of all rows in `initial` (their values before the run)
// against `final_values` (their values after it). Returns one description per
// fault; empty when every row's chain is whole. `figures` (optional) gets what
// was checked.
std::vector<std::string> CheckEditChains(const std::vector<Edit>& taken, const std::vector<Edit>& refused,
                                         const RowValues& initial, const RowValues& final_values,
                                         ChainFigures* figures = nullptr);

}  // namespace dravel::stress
