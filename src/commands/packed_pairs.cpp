/*
 * Cuts fixed-width fields out of a text by 1-based position and gathers them as number pairs.
 */
#include "commands/packed_pairs.h"

#include <string>

#include "platform/str_to_int.h"

namespace dravel {

std::int32_t ReadPackedField(std::string_view text, size_t position, size_t length) {
  // A field starting past the end is empty and converts as "0", so missing pairs are skipped.
  std::string_view field = position - 1 < text.size() ? text.substr(position - 1, length) : std::string_view();
  std::string prefixed = "0";
  prefixed.append(TrimBlanksAndControls(field));
  return StrToInt(prefixed);
}

std::vector<NumberPair> ParsePackedPairs(std::string_view text) {
  const std::int32_t count = ReadPackedField(text, 2, 2);
  std::vector<NumberPair> pairs;
  for (std::int32_t b = 1; b <= count; ++b) {
    // Pair 1 is read at 4 and 10, pair 2 at 16 and 22.
    const std::int32_t a = ReadPackedField(text, 12 * b - 8, 6);
    const std::int32_t c = ReadPackedField(text, 12 * b - 2, 6);
    if (a > 0 && c > 0) pairs.emplace_back(a, c);
  }
  return pairs;
}

}  // namespace dravel
