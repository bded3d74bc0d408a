// The seven operations of the server object, as the client's commands call
// them: provider names and texts in UTF-8, values as Variants. Every call
// throws the CORBA exception of a failed call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Dravel5.hh"
#include "platform/variant.h"

namespace dravel::client {

class ServerCalls {
 public:
  explicit ServerCalls(Dravel5::IDravel_ptr object) : object_(object) {}

  // The names as the server sorts them.
  std::vector<std::string> ProviderNames();
  // Up to `count` rows (-1: all) as a data packet; `delivered` their number.
  Variant GetRecords(const std::string& provider, std::int32_t count, std::int32_t options, std::int32_t& delivered);
  // The value travels as single-byte text (Windows-1251), as request texts do.
  Variant DataRequest(const std::string& provider, const std::string& cp1251_text);
  Variant ApplyUpdates(const std::string& provider, const Variant& delta, std::int32_t max_errors,
                       std::int32_t& error_count);
  Variant GetParams(const std::string& provider);
  Variant RowRequest(const std::string& provider, const Variant& row, std::int32_t request_type);
  void Execute(const std::string& provider);

 private:
  Dravel5::IDravel_ptr object_;
};

}  // namespace dravel::client
