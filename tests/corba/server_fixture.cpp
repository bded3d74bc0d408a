#include "server_fixture.h"

#include <signal.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "corba/orb_args.h"
#include "corba/variant_any.h"
#include "corba/wide_text.h"
#include "platform/cp1251.h"

namespace dravel::corba_test {

namespace {

using std::chrono::milliseconds;

// Starts sanitized servers may be slow to come up.
constexpr milliseconds kStartTimeout(30000);

class ClientOrbHolder : public ::testing::Environment {
 public:
  CORBA::ORB_ptr Get() {
    if (CORBA::is_nil(orb_)) {
      args_ = std::make_unique<corba::OrbArgv>(corba::WithOrbDefaults({"corba_server_tests"}, corba::ClientOrbDefaults()));
      orb_ = CORBA::ORB_init(args_->argc(), args_->argv());
    }
    return orb_.in();
  }
  void TearDown() override {
    if (!CORBA::is_nil(orb_)) orb_->destroy();
    orb_ = CORBA::ORB::_nil();
  }

 private:
  std::unique_ptr<corba::OrbArgv> args_;
  CORBA::ORB_var orb_;
};

ClientOrbHolder* const g_client_orb =
    static_cast<ClientOrbHolder*>(::testing::AddGlobalTestEnvironment(new ClientOrbHolder));

}  // namespace

CORBA::ORB_ptr ClientOrb() { return g_client_orb->Get(); }

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "dravel-corba-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

TestServer::TestServer(const std::vector<std::string>& orb_args) {
  std::vector<std::string> argv = {CORBA_TEST_SERVER, "--ior", ior_file(), "--state", dir_.File("state"),
                                   "-ORBendPoint", "giop:tcp:127.0.0.1:0"};
  argv.insert(argv.end(), orb_args.begin(), orb_args.end());
  process_ = std::make_unique<ChildProcess>(argv);
  const std::optional<std::string> line = process_->ReadLine(kStartTimeout);
  if (!line || line->rfind("url ", 0) != 0) throw std::runtime_error("the test server did not start");
  url_ = line->substr(4);
  CORBA::Object_var object = ClientOrb()->string_to_object(url_.c_str());
  factory_ = Dravel5::DravelFactory::_narrow(object);
}

TestServer::~TestServer() { Stop(); }

ServerState TestServer::State() const {
  std::ifstream in(dir_.File("state"));
  ServerState state;
  std::string name;
  int value = 0;
  while (in >> name >> value) {
    if (name == "created") state.created = value;
    if (name == "destroyed") state.destroyed = value;
    if (name == "busy") state.busy = value;
    if (name == "violations") state.violations = value;
  }
  return state;
}

Dravel5::IDravel_ptr TestServer::NewObject() const { return factory_->CreateInstance(""); }

int TestServer::Stop() {
  process_->Signal(SIGTERM);
  return process_->Wait(kStartTimeout).value_or(-1);
}

bool WaitUntil(const std::function<bool()>& condition, milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(milliseconds(10));
  }
  return true;
}

std::unique_ptr<ChildProcess> StartClient(const std::string& url, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {CORBA_TEST_CLIENT, url};
  argv.insert(argv.end(), args.begin(), args.end());
  auto client = std::make_unique<ChildProcess>(argv);
  const std::optional<std::string> line = client->ReadLine(kStartTimeout);
  if (line != "ready") throw std::runtime_error("the test client did not get ready");
  return client;
}

CORBA::WChar* Wide(const std::string& cp1251) { return corba::NewCorbaWide(Cp1251ToUtf16(cp1251)); }

CORBA::Any* AnyOf(const Variant& value) {
  CORBA::Any_var any = new CORBA::Any;
  corba::VariantToAny(value, any.inout());
  return any._retn();
}

Variant ValueOf(const CORBA::Any& any) { return corba::AnyToVariant(any); }

}  // namespace dravel::corba_test
