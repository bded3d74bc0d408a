/*
 * Starts the server and client programs as child processes and treats a first output line as the
 * sign that each is ready. The constructor takes the server's URL from that line and resolves it
 * into the factory that NewObject calls. Counters come back by another path: State rereads a file
 * the server writes.
 */
#include "server_fixture.h"

#include <signal.h>

#include <fstream>

namespace dravel::corba_test {

namespace {

using std::chrono::milliseconds;

// Starts sanitized servers may be slow to come up.
constexpr milliseconds kStartTimeout(30000);

}  // namespace

TestServer::TestServer(const std::vector<std::string>& orb_args) {
  std::vector<std::string> argv = {CORBA_TEST_SERVER, "--ior", ior_file(), "--state", dir_.File("state"),
                                   "-ORBendPoint", "giop:tcp:127.0.0.1:0"};
  argv.insert(argv.end(), orb_args.begin(), orb_args.end());
  process_ = std::make_unique<ChildProcess>(argv);
  const std::optional<std::string> line = process_->ReadLine(kStartTimeout);
  if (!line || line->rfind("url ", 0) != 0) throw std::runtime_error("the test server did not start");
  // Drops the four characters of the prefix: "url corbaloc:x" leaves "corbaloc:x".
  url_ = line->substr(4);
  CORBA::Object_var object = ClientOrb()->string_to_object(url_.c_str());
  factory_ = Dravel5::DravelFactory::_narrow(object);
}

TestServer::~TestServer() { Stop(); }

ServerState TestServer::State() const {
  std::ifstream in(dir_.File("state"));
  // The counters start at zero, so a file that cannot be opened reads as all zeros.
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
  // A Wait without an exit code becomes -1, which TearDown's comparison with 0 reports.
  return process_->Wait(kStartTimeout).value_or(-1);
}

std::unique_ptr<ChildProcess> StartClient(const std::string& url, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {CORBA_TEST_CLIENT, url};
  argv.insert(argv.end(), args.begin(), args.end());
  auto client = std::make_unique<ChildProcess>(argv);
  const std::optional<std::string> line = client->ReadLine(kStartTimeout);
  // An empty optional also differs from the text, so no line at all is a failure too.
  if (line != "ready") throw std::runtime_error("the test client did not get ready");
  return client;
}

}  // namespace dravel::corba_test
