// The packed list of number pairs that rebuilds RASP2:
//   position 1 "_", 2-3 the pair count C, then C pairs of two six-character
//   numbers, pair b from position 12b-8. Characters after the last counted
//   pair are ignored.
#pragma once

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace dravel {

using NumberPair = std::pair<std::int32_t, std::int32_t>;

// Reads one field: its characters (as many as the text still has), blanks and
// control characters stripped from both ends, "0" put in front, converted.
// Throws ConvertError quoting the "0"-prefixed text.
std::int32_t ReadPackedField(std::string_view text, size_t position, size_t length);

// Every field converted before anything is written, so a bad field fails the
// whole request. Returns the pairs to append, in order: pairs with a number
// that is 0 or less are skipped (both numbers are read first).
std::vector<NumberPair> ParsePackedPairs(std::string_view request_text);

}  // namespace dravel
