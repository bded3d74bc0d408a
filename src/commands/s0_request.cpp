#include "commands/s0_request.h"

namespace dravel {

S0Job ClassifyS0Request(std::string_view text) {
  std::string_view kind = text.substr(0, kAnnounceCode.size());
  // Both codes begin with a digit, so no text is both a check and an archive request.
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) return S0Job::kArchive;
  if (kind == kAnnounceCode || kind == kMarkedAnnounceCode) return S0Job::kWorkstationCheck;
  return S0Job::kQueryText;
}

}  // namespace dravel
