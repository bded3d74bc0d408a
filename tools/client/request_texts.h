// The request texts of the server's small command protocol, as the client
// builds them from its command line (docs/PROTOCOL.md describes them):
//   on ProviderS0   "702467" + address    announce a workstation
//                   "161226" + address    the same, logged with "===="
//                   "+N" / "-N"           archive into / restore from folder N
//   on ProvSTUDUSP  "_" + CC + pairs      rebuild RASP2: a two-character pair
//                                         count, then six characters for each number
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dravel::client {

inline constexpr const char* kCommandProvider = "ProviderS0";
inline constexpr const char* kRebuildProvider = "ProvSTUDUSP";

// The server reads 14 characters of an address.
inline constexpr std::size_t kAddressLength = 14;
inline constexpr int kMaxPairs = 99;
inline constexpr std::int32_t kMaxPairNumber = 999999;

// `address` is UTF-8; the text is Windows-1251.
std::string AnnounceText(std::string_view address, bool marked);

// Archive folder N: 1 to 9 (folder 0 can only be restored from: "+0" is a
// restore). Restore folder N: 0 to 9. Throw UsageError otherwise.
std::string ArchiveText(std::string_view folder);
std::string RestoreText(std::string_view folder);

using NumberPair = std::pair<std::int32_t, std::int32_t>;

// "A:B" with A and B whole numbers from 1 to 999999. Throws UsageError.
NumberPair ParsePair(std::string_view text);

// "_", the count in two characters, each number right-aligned in six,
// zero-padded. Throws UsageError for more than 99 pairs or a number
// outside 1..999999 (the server would skip a pair with a number of 0 or
// less, and cannot read more digits).
std::string PackPairs(const std::vector<NumberPair>& pairs);

// Refuses (UsageError) an SQL text that the provider would take as one of
// the commands above instead: on ProviderS0 a text beginning with "702467",
// "161226", "+" or "-" (an SQL comment "--" included), on ProvSTUDUSP one
// beginning with "_". `text` is Windows-1251.
void CheckSqlText(std::string_view provider, std::string_view text);

}  // namespace dravel::client
