// The small command protocol of ProviderS0: the first characters of a request
// text choose its job.
#pragma once

#include <string_view>

namespace dravel {

// The request codes of a workstation announcement: the request text's first
// six characters. A marked announcement is logged with "====" before its line.
inline constexpr std::string_view kAnnounceCode = "702467";
inline constexpr std::string_view kMarkedAnnounceCode = "161226";

enum class S0Job {
  kQueryText,         // anything else, the empty text included: the text becomes QueryS0's SQL
  kArchive,           // first character "+" or "-": numbered archive or restore
  kWorkstationCheck,  // first six characters kAnnounceCode or kMarkedAnnounceCode
};

S0Job ClassifyS0Request(std::string_view request_text);

}  // namespace dravel
