// Starting and stopping the ORB in this process.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "corba/orb_server.h"
#include "provider/app_server.h"
#include "temp_dir.h"

namespace dravel::corba {
namespace {

// These tests start servers without asking for objects. A server that called this while starting
// would fail the test that expects a successful start.
std::unique_ptr<AppServer> NoObjects() { throw std::runtime_error("no objects in this test"); }

// A port some other socket listens on.
class BusyPort {
 public:
  // Binding to port 0 lets the system choose a free port. getsockname must come after bind to
  // learn which one, and ntohs turns it into host byte order.
  BusyPort() : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address));
    listen(fd_, 1);
    getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size);
    port_ = ntohs(address.sin_port);
  }
  ~BusyPort() { close(fd_); }
  int port() const { return port_; }

 private:
  int fd_;
  int port_ = 0;
};

// Returns the text of the start error. The name is inserted before the pointers are collected,
// since a later insertion could move the strings and leave argv dangling. The closing null is not
// part of the count, which comes from args.
std::string StartFailureOf(std::vector<std::string> args) {
  args.insert(args.begin(), "orb_start_test");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  try {
    OrbServer server(static_cast<int>(args.size()), argv.data(), NoObjects, "");
  } catch (const OrbStartError& failure) {
    return failure.what();
  }
  // This text satisfies none of the callers' expectations, so an unexpected successful start fails
  // the test.
  return "(started)";
}

TEST(OrbStartTest, EndpointInUseIsAStartError) {
  BusyPort busy;
  const std::string endpoint = "giop:tcp:127.0.0.1:" + std::to_string(busy.port());
  const std::string message = StartFailureOf({"-ORBendPoint", endpoint});
  // rfind with position 0 can match at the very start only, which makes it a prefix check.
  EXPECT_EQ(message.rfind("Cannot start the ORB: ", 0), 0u) << message;
  EXPECT_NE(message.find(std::to_string(busy.port())), std::string::npos) << message;
}

TEST(OrbStartTest, UnknownOrbOptionIsAStartError) {
  // Port 0 rules out a busy endpoint as the cause, which leaves the unknown option.
  const std::string message = StartFailureOf({"-ORBnoSuchOption", "1", "-ORBendPoint", "giop:tcp:127.0.0.1:0"});
  EXPECT_NE(message.find("-ORBnoSuchOption"), std::string::npos) << message;
}

TEST(OrbStartTest, UnwritableIorFileIsAStartError) {
  // argv takes pointers to writable characters, so the texts are local arrays instead of literals.
  char program[] = "orb_start_test", option[] = "-ORBendPoint", endpoint[] = "giop:tcp:127.0.0.1:0";
  char* argv[] = {program, option, endpoint, nullptr};
  EXPECT_THROW(OrbServer(3, argv, NoObjects, "/nonexistent-dir/factory.ior"), OrbStartError);
}

TEST(OrbStartTest, StartedServerWritesItsIorAndNamesItsCorbaloc) {
  const test_support::TempDir dir("orb-start");
  const std::filesystem::path ior_file = dir.path() / "factory.ior";
  char program[] = "orb_start_test", option[] = "-ORBendPoint", endpoint[] = "giop:tcp:127.0.0.1:0";
  char* argv[] = {program, option, endpoint, nullptr};
  {
    OrbServer server(3, argv, NoObjects, ior_file.string());
    // The file is read right after construction, so the IOR must be written in full before the
    // constructor returns.
    std::ifstream in(ior_file);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, server.Ior());
    EXPECT_EQ(written.rfind("IOR:", 0), 0u);
    // The prefix stops before the port, which the system chose because the endpoint asked for 0.
    EXPECT_EQ(server.CorbalocUrl().rfind("corbaloc::1.2@127.0.0.1:", 0), 0u) << server.CorbalocUrl();
    EXPECT_NE(server.CorbalocUrl().find("/DravelFactory"), std::string::npos);
  }
}

}  // namespace
}  // namespace dravel::corba
