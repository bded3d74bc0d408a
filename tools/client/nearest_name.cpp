/*
 * Picks the likeliest intended name by edit distance, counted in bytes. NearestName measures each
 * candidate twice, as written and with ASCII letters lowered; the first distance decides and the
 * second only breaks ties.
 */
#include "client/nearest_name.h"

#include <algorithm>
#include <numeric>

namespace dravel::client {

namespace {

std::string AsciiLower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

}  // namespace

std::size_t EditDistance(std::string_view a, std::string_view b) {
  // One row of the classic table at a time.
  std::vector<std::size_t> row(b.size() + 1);
  // Row 0: making the first j bytes of `b` from an empty text takes j insertions.
  std::iota(row.begin(), row.end(), std::size_t{0});
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      // Saved before it is overwritten, as the next column needs it as its diagonal.
      const std::size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

std::optional<std::string> NearestName(std::string_view name, const std::vector<std::string>& names) {
  // A name of 9 bytes allows 3 edits, one of up to 5 bytes allows 1.
  const std::size_t limit = std::max<std::size_t>(1, name.size() / 3);
  const std::string lower = AsciiLower(name);
  std::optional<std::string> best;
  // One past the limit, so a distance equal to the limit still wins. With best_letters at 0, a
  // first candidate at limit + 1 cannot win the tie.
  std::size_t best_distance = limit + 1;
  std::size_t best_letters = 0;  // the distance with letter case ignored
  for (const std::string& candidate : names) {
    const std::size_t distance = EditDistance(name, candidate);
    const std::size_t letters = EditDistance(lower, AsciiLower(candidate));
    if (distance < best_distance || (distance == best_distance && letters < best_letters)) {
      best = candidate;
      best_distance = distance;
      best_letters = letters;
    }
  }
  return best;
}

}  // namespace dravel::client
