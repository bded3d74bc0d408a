// IAppServer as the server's layers see it: the seven remote operations of a
// server object, with texts already in Windows-1251. The ORB layer calls
// these; it never sees providers or datasets.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/variant.h"

namespace dravel {

class AppServer {
 public:
  virtual ~AppServer() = default;

  virtual Variant AS_ApplyUpdates(const std::string& provider_name, const Variant& delta, std::int32_t max_errors,
                                  std::int32_t& error_count, Variant& owner_data) = 0;
  virtual Variant AS_GetRecords(const std::string& provider_name, std::int32_t count, std::int32_t& recs_out,
                                std::int32_t options, const std::string& command_text, Variant& params,
                                Variant& owner_data) = 0;
  virtual Variant AS_DataRequest(const std::string& provider_name, const Variant& data) = 0;
  virtual Variant AS_GetProviderNames() = 0;
  virtual Variant AS_GetParams(const std::string& provider_name, Variant& owner_data) = 0;
  virtual Variant AS_RowRequest(const std::string& provider_name, const Variant& row, std::int32_t request_type,
                                Variant& owner_data) = 0;
  virtual void AS_Execute(const std::string& provider_name, const std::string& command_text, Variant& params,
                          Variant& owner_data) = 0;

  // The provider whose query stands open between fetches (the next
  // AS_GetRecords goes on from where it stopped), Windows-1251; "" when none.
  // The text stays valid as long as the object: it is asked after every call.
  // REQUIRES: the object's lock held.
  virtual std::string_view OpenQueryProvider() { return {}; }

  // The object's own lock (reentrant). The ORB layer holds it around a whole
  // call, the encoding of the reply included, so one object serves one call
  // at a time; each operation takes it as well.
  virtual void Lock() = 0;
  virtual void Unlock() = 0;

  // The end of a call: the ORB layer runs it once the operation has run,
  // under the object's lock; the object gives back the database connections
  // it does not need to keep (docs/ENGINE.md). Never throws.
  virtual void EndOfCall() noexcept {}
};

}  // namespace dravel
