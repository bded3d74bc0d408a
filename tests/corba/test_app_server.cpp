/*
 * Answers calls with values computed from their arguments, so that a test can tell whether they
 * arrived, and keeps process-wide counts of objects and running calls. Operations open a CallScope
 * first, and those with a provider name then pass through ThrowFor before doing their work. One
 * mutex, g_mu, guards the counts, the failure flag and the meeting; a change of an object or call
 * count rewrites the state file under it.
 */
#include "test_app_server.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel::corba_test {

namespace {

std::mutex g_mu;
std::condition_variable g_meet_changed;
ServerRecord g_record;  // guarded by g_mu
std::string g_state_file;
bool g_fail_next_create = false;
int g_meeting = 0;    // "Meet" calls running now
bool g_met = false;  // two of them have run at the same time
// Globals are initialised before main on the main thread, so this holds that thread's id.
const std::thread::id g_main_thread = std::this_thread::get_id();

// REQUIRES: g_mu held.
void WriteStateLocked() {
  if (g_state_file.empty()) return;
  const std::string temp = g_state_file + ".tmp";
  {
    // The inner block closes the stream, and so flushes it, before the rename. A reader opening
    // the final name then finds the old text or the new one, not half of it.
    std::ofstream out(temp, std::ios::trunc);
    out << "created " << g_record.created << "\ndestroyed " << g_record.destroyed << "\nbusy " << g_record.busy
        << "\nviolations " << g_record.violations << "\n";
  }
  std::filesystem::rename(temp, g_state_file);
}

void ThrowFor(const std::string& provider) {
  if (provider == "Fail") throw Error(W1251("Секретный текст ошибки"));
  if (provider == "FailStd") throw std::runtime_error("secret std text");
  if (provider == "FailOther") throw 42;
}

Variant Meet(int timeout_ms) {
  std::unique_lock lock(g_mu);
  if (++g_meeting >= 2) g_met = true;
  g_meet_changed.notify_all();
  // Waiting releases g_mu, which lets the other call in. The first raises g_meeting to 1 and
  // waits; the second raises it to 2, sets g_met and passes at once, and both answer true. A call
  // left alone answers false after timeout_ms.
  const bool met = g_meet_changed.wait_for(lock, std::chrono::milliseconds(timeout_ms), [] { return g_met; });
  // The flag stays up until the last of the meeting has left.
  if (--g_meeting == 0) g_met = false;
  return Variant::Boolean(met);
}

}  // namespace

void SetStateFile(const std::string& path) {
  std::lock_guard lock(g_mu);
  g_state_file = path;
  WriteStateLocked();
}

void FailNextCreate() {
  std::lock_guard lock(g_mu);
  g_fail_next_create = true;
}

// Counts the object's calls; two at once on one object is a violation.
class TestAppServer::CallScope {
 public:
  explicit CallScope(TestAppServer& object) : object_(object) {
    std::lock_guard lock(g_mu);
    // Counting up before the check means that a second call on the object sees 2 and is recorded.
    if (++object_.in_flight_ > 1) ++g_record.violations;
    ++g_record.busy;
    WriteStateLocked();
  }
  ~CallScope() {
    std::lock_guard lock(g_mu);
    --object_.in_flight_;
    --g_record.busy;
    WriteStateLocked();
  }
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

 private:
  TestAppServer& object_;
};

TestAppServer::TestAppServer() {
  std::lock_guard lock(g_mu);
  if (g_fail_next_create) {
    // Cleared before the throw, so that one request fails one creation. No destructor runs for a
    // constructor that throws, so created and destroyed both stay unchanged.
    g_fail_next_create = false;
    throw DatabaseError("Session1: cannot start");
  }
  ++g_record.created;
  WriteStateLocked();
}

TestAppServer::~TestAppServer() {
  std::lock_guard lock(g_mu);
  ++g_record.destroyed;
  if (in_flight_ != 0 || std::this_thread::get_id() == g_main_thread) ++g_record.violations;
  WriteStateLocked();
}

Variant TestAppServer::AS_ApplyUpdates(const std::string& provider_name, const Variant& delta,
                                       std::int32_t max_errors, std::int32_t& error_count, Variant& owner_data) {
  // Opened before ThrowFor, so a call that throws is still counted and its destructor lowers the
  // counts again.
  CallScope call(*this);
  ThrowFor(provider_name);
  owner_data = Variant::Boolean(owner_data.is_empty());
  error_count = max_errors;
  return delta;
}

Variant TestAppServer::AS_GetRecords(const std::string& provider_name, std::int32_t count, std::int32_t& recs_out,
                                     std::int32_t options, const std::string& command_text, Variant& params,
                                     Variant& owner_data) {
  CallScope call(*this);
  ThrowFor(provider_name);
  // A negative count gives no bytes, though recs_out still returns it unchanged. The values wrap,
  // so byte 256 is 0 again.
  ByteArray bytes(static_cast<std::size_t>(std::max(count, 0)));
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  recs_out = count;
  // Reads both incoming values, so it must come before owner_data is overwritten.
  params = Variant::Array({Variant::Boolean(params.is_empty() && owner_data.is_empty()), Variant::String(command_text)});
  owner_data = Variant::Integer(options);
  return Variant::Bytes(std::move(bytes));
}

Variant TestAppServer::AS_DataRequest(const std::string& provider_name, const Variant& data) {
  CallScope call(*this);
  ThrowFor(provider_name);
  if (provider_name == "Echo") return data;
  if (provider_name == "Sleep") {
    std::this_thread::sleep_for(std::chrono::milliseconds(data.integer()));
    return Variant::Null();
  }
  // CallScope holds g_mu only while it is built and destroyed. Were it held during the call, Meet
  // and FailNextCreate would deadlock on this non-recursive mutex.
  if (provider_name == "Meet") return Meet(data.integer());
  if (provider_name == "FailNextCreate") {
    FailNextCreate();
    return Variant::Null();
  }
  // A provider name not handled above is answered with Null, not with an error.
  return Variant::Null();
}

Variant TestAppServer::AS_GetProviderNames() {
  CallScope call(*this);
  return Variant::Array({Variant::String("Echo"), Variant::String("Fail"), Variant::String("Meet"),
                         Variant::String("Sleep")});
}

Variant TestAppServer::AS_GetParams(const std::string& provider_name, Variant& owner_data) {
  CallScope call(*this);
  ThrowFor(provider_name);
  owner_data = Variant::Boolean(owner_data.is_empty());
  return Variant::String(provider_name);
}

Variant TestAppServer::AS_RowRequest(const std::string& provider_name, const Variant& row, std::int32_t request_type,
                                     Variant& owner_data) {
  CallScope call(*this);
  ThrowFor(provider_name);
  owner_data = Variant::Integer(request_type);
  return row;
}

void TestAppServer::AS_Execute(const std::string& provider_name, const std::string& command_text, Variant& params,
                               Variant& owner_data) {
  CallScope call(*this);
  ThrowFor(provider_name);
  owner_data = Variant::Boolean(params.is_empty() && owner_data.is_empty());
  params = Variant::String(command_text);
}

}  // namespace dravel::corba_test
