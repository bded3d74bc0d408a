/*
 * Builds the request texts of the command protocol and keeps plain SQL texts from being taken for
 * them. Archive and restore share one digit check and differ in the lowest folder and the sign.
 * Pairs go through ParsePair, which splits and checks one argument, and then PackPairs, which
 * joins them into one text and tests the ranges itself.
 */
#include "client/request_texts.h"

#include <cstdio>

#include "client/client_errors.h"
#include "commands/s0_request.h"
#include "platform/cp1251.h"

namespace dravel::client {

namespace {

bool IsDigits(std::string_view text) {
  // PairNumber relies on this: an empty half of a pair must not reach std::stoi, which throws on
  // it.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

int Folder(std::string_view folder, int lowest) {
  if (folder.size() != 1 || !IsDigits(folder) || folder[0] - '0' < lowest) {
    throw UsageError("the archive folder is one digit, " + std::to_string(lowest) + " to 9, not \"" +
                     std::string(folder) + "\"");
  }
  return folder[0] - '0';
}

std::int32_t PairNumber(std::string_view text, std::string_view pair) {
  // Digits and length are tested before the value, so std::stoi sees one to six digits and cannot
  // overflow. "000012" is read as 12, and "000000" fails on its value.
  if (!IsDigits(text) || text.size() > 6 || std::stoi(std::string(text)) < 1) {
    throw UsageError("\"" + std::string(pair) + "\": the numbers of a pair are whole numbers from 1 to 999999");
  }
  return std::stoi(std::string(text));
}

}  // namespace

std::string AnnounceText(std::string_view address, bool marked) {
  return std::string(marked ? kMarkedAnnounceCode : kAnnounceCode) + Utf8ToCp1251(address);
}

std::string ArchiveText(std::string_view folder) { return std::string("+").append(std::to_string(Folder(folder, 1))); }

std::string RestoreText(std::string_view folder) { return std::string("-").append(std::to_string(Folder(folder, 0))); }

NumberPair ParsePair(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    throw UsageError("\"" + std::string(text) + "\": a pair is written A:B");
  }
  // The split is at the first colon, so "1:2:3" gives "1" and "2:3", and the second half is
  // refused for its colon.
  return {PairNumber(text.substr(0, colon), text), PairNumber(text.substr(colon + 1), text)};
}

std::string PackPairs(const std::vector<NumberPair>& pairs) {
  if (pairs.size() > static_cast<std::size_t>(kMaxPairs)) {
    throw UsageError("at most 99 pairs fit in one rebuild, not " + std::to_string(pairs.size()));
  }
  // Two digits and the terminating zero: the limit of 99 above keeps the count within them. No
  // pairs at all give "_00".
  char count[3];
  std::snprintf(count, sizeof(count), "%02d", static_cast<int>(pairs.size()));
  std::string text = std::string("_") + count;
  for (const NumberPair& pair : pairs) {
    for (std::int32_t number : {pair.first, pair.second}) {
      if (number < 1 || number > kMaxPairNumber) {
        throw UsageError("the numbers of a pair are whole numbers from 1 to 999999, not " + std::to_string(number));
      }
      char field[8];
      // The pair 12:345 adds "000012" and "000345", so n pairs make a text of 3 + 12n characters.
      std::snprintf(field, sizeof(field), "%06d", static_cast<int>(number));
      text += field;
    }
  }
  return text;
}

void CheckSqlText(std::string_view provider, std::string_view text) {
  // Texts for providers other than the two named here pass unchanged and unexamined.
  if (provider == kCommandProvider) {
    if (text.starts_with(kAnnounceCode) || text.starts_with(kMarkedAnnounceCode)) {
      throw UsageError("on ProviderS0 this text announces a workstation; use announce (or request to send it as it is)");
    }
    if (text.starts_with("+") || text.starts_with("-")) {
      throw UsageError(
          "on ProviderS0 a text beginning with \"+\" or \"-\" is an archive command; remove a leading \"--\" comment, "
          "or use request to send it as it is");
    }
  }
  if (provider == kRebuildProvider && text.starts_with("_")) {
    throw UsageError("on ProvSTUDUSP a text beginning with \"_\" rebuilds RASP2; use rebuild (or request)");
  }
}

}  // namespace dravel::client
