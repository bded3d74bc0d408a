// The small command protocol of ProviderS0: the first characters of a request
// text choose its job.
#pragma once

#include <string_view>

namespace dravel {

enum class S0Job {
  kQueryText,         // anything else, the empty text included: the text becomes QueryS0's SQL
  kArchive,           // first character "+" or "-": numbered archive or restore
  kWorkstationCheck,  // first six characters "702467" or "161226"
};

S0Job ClassifyS0Request(std::string_view request_text);

}  // namespace dravel
