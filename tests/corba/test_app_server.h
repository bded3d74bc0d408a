// A test AppServer served by the test server: its providers are behaviours
// (echo, fail, sleep, meet another call), and every object's life is recorded
// in a state file the tests read.
#pragma once

#include <atomic>
#include <mutex>
#include <string>

#include "provider/app_server.h"

namespace dravel::corba_test {

// Process-wide record of the test server's objects.
struct ServerRecord {
  int created = 0;
  int destroyed = 0;
  int busy = 0;        // calls running now, all objects
  int violations = 0;  // a destruction during a call or on the main thread, two calls at once on one object
};

// Where the record is written ("created N" lines, replaced whole on each change).
void SetStateFile(const std::string& path);
// Makes the next object creation fail.
void FailNextCreate();

class TestAppServer : public AppServer {
 public:
  // Throws when told to by FailNextCreate.
  TestAppServer();
  ~TestAppServer() override;

  // Providers, for every operation that names one:
  //   "Fail", "FailStd", "FailOther": throw an Error, a std::exception, an int.
  // AS_DataRequest:
  //   "Echo": the value itself.    "Sleep": sleeps the value's milliseconds.
  //   "Meet": waits up to the value's milliseconds for another "Meet" call to
  //           run at the same time (any object); answers whether one did.
  //   "FailNextCreate": the next CreateInstance fails.
  // AS_GetRecords: `count` bytes, recs_out = count, params = [params were
  //   empty, command text], owner data = options.
  // AS_ApplyUpdates: the delta, error count = max errors, owner data = it was empty.
  // AS_GetParams: the provider name as text, owner data = it was empty.
  // AS_RowRequest: the row, owner data = request type.
  // AS_Execute: params = command text, owner data = [both were empty].
  Variant AS_ApplyUpdates(const std::string& provider_name, const Variant& delta, std::int32_t max_errors,
                          std::int32_t& error_count, Variant& owner_data) override;
  Variant AS_GetRecords(const std::string& provider_name, std::int32_t count, std::int32_t& recs_out,
                        std::int32_t options, const std::string& command_text, Variant& params,
                        Variant& owner_data) override;
  Variant AS_DataRequest(const std::string& provider_name, const Variant& data) override;
  Variant AS_GetProviderNames() override;
  Variant AS_GetParams(const std::string& provider_name, Variant& owner_data) override;
  Variant AS_RowRequest(const std::string& provider_name, const Variant& row, std::int32_t request_type,
                        Variant& owner_data) override;
  void AS_Execute(const std::string& provider_name, const std::string& command_text, Variant& params,
                  Variant& owner_data) override;

  void Lock() override { lock_.lock(); }
  void Unlock() override { lock_.unlock(); }

 private:
  class CallScope;

  std::recursive_mutex lock_;
  std::atomic<int> in_flight_{0};
};

}  // namespace dravel::corba_test
