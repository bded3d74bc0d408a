/*
 * Indexes the edits taken of each row by the value they were made from, then follows that index
 * from the row's first value and compares the end with what the table holds now. The order in
 * which clients reported their edits therefore does not matter. Faults are collected as text, so
 * one broken row does not stop the check of the others.
 */
#include "edit_chains.h"

#include <set>

namespace dravel::stress {

namespace {

std::string RowName(const RowKey& row) { return row.first + " row " + std::to_string(row.second); }

struct RowEdits {
  std::map<std::string, std::string> next;  // old value -> the value the edit from it wrote
  // Also counts an edit that `next` turned away as a duplicate, so the walk then comes out short.
  long count = 0;
  std::set<std::string> refused_values;
};

}  // namespace

std::vector<std::string> CheckEditChains(const std::vector<Edit>& taken, const std::vector<Edit>& refused,
                                         const RowValues& initial, const RowValues& final_values,
                                         ChainFigures* figures) {
  std::vector<std::string> faults;
  std::map<RowKey, RowEdits> rows;
  for (const Edit& edit : taken) {
    const RowKey row{edit.table, edit.key};
    if (!initial.contains(row)) {
      faults.push_back("an edit of " + RowName(row) + ", which the run did not prepare");
      continue;
    }
    RowEdits& edits = rows[row];
    ++edits.count;
    if (!edits.next.emplace(edit.old_value, edit.new_value).second) {
      faults.push_back(RowName(row) + ": two edits taken from the same value '" + edit.old_value +
                       "' (one of them overwrote the other unseen)");
    }
  }
  for (const Edit& edit : refused) rows[{edit.table, edit.key}].refused_values.insert(edit.new_value);

  ChainFigures counted;
  for (const auto& [row, first_value] : initial) {
    const RowEdits& edits = rows[row];
    std::string value = first_value;
    long steps = 0;
    // The bound ends the walk if values lead back to an earlier one: with a to b and b to a it
    // stops at 3 steps, which differs from the count of 2 and is reported.
    for (auto at = edits.next.find(value); at != edits.next.end() && steps <= edits.count;
         at = edits.next.find(value)) {
      value = at->second;
      ++steps;
    }
    if (steps != edits.count) {
      faults.push_back(RowName(row) + ": " + std::to_string(edits.count - steps) + " of " +
                       std::to_string(edits.count) + " edits taken are not in the chain from '" + first_value + "'");
    }
    const auto now = final_values.find(row);
    if (now == final_values.end()) {
      faults.push_back(RowName(row) + " is gone");
      continue;
    }
    if (now->second != value) {
      faults.push_back(RowName(row) + " holds '" + now->second + "', but the last edit taken wrote '" + value + "'");
    }
    if (edits.refused_values.contains(now->second)) {
      faults.push_back(RowName(row) + " holds '" + now->second + "', written by an edit reported as refused");
    }
    // A row that is gone has left the loop already, so the figures leave out its edits.
    if (edits.count > 0) ++counted.rows;
    counted.edits += edits.count;
  }
  if (figures) *figures = counted;
  return faults;
}

}  // namespace dravel::stress
