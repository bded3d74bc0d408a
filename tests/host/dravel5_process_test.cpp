// The real server process: started in a working directory of its own on the
// offscreen platform, ended by SIGTERM, or failing to start the ORB.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous liveness bound for a start or an end under the sanitizers.
constexpr auto kPatience = 60s;

// Sets an environment variable (unsets it for nullptr) for its lifetime; a
// process started meanwhile inherits it.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value == nullptr) {
      unsetenv(name);
    } else {
      setenv(name, value, 1);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      setenv(name_.c_str(), old_->c_str(), 1);
    } else {
      unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

class Dravel5ProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(dir_ / "dir.txt", std::ios::binary) << "db\r\ndbu\r\n";
  }
  void TearDown() override {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Starts Dravel5 in the test's directory with `args`; its standard output
  // and error go to the files "stdout" and "stderr" there.
  void Start(const std::vector<std::string>& args) {
    std::vector<std::string> all = {DRAVEL5_BINARY};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string dir = dir_.string();
    const std::string out = (dir_ / "stdout").string();
    const std::string err = (dir_ / "stderr").string();
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    pid_ = fork();
    ASSERT_GE(pid_, 0);
    if (pid_ == 0) {
      // Only async-signal-safe calls between fork and exec.
      int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out_fd < 0 || dup2(out_fd, 1) < 0 || fd < 0 || dup2(fd, 2) < 0 || chdir(dir.c_str()) != 0) _exit(127);
      execv(argv[0], argv.data());
      _exit(127);
    }
  }

  // The exit status, or -1 when the process is still running after kPatience.
  int Wait() {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      const pid_t r = waitpid(pid_, &status, WNOHANG);
      if (r == pid_) {
        pid_ = -1;
        return status;
      }
      std::this_thread::sleep_for(20ms);
    }
    return -1;
  }

  bool WaitForFile(const char* name) {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
      std::error_code ec;
      if (fs::file_size(dir_ / name, ec) > 0 && !ec) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
      }
      std::this_thread::sleep_for(20ms);
    }
    return false;
  }

  std::string Stderr() {
    std::ifstream in(dir_ / "stderr", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  dravel::test_support::TempDir temp_{"dravel5-run"};
  fs::path dir_ = temp_.path();  // where the server starts; one test moves it
  pid_t pid_ = -1;
};

TEST_F(Dravel5ProcessTest, SigtermClosesTheWindowAndExitsWithZero) {
  Start({"-ORBendPoint", "giop:tcp:127.0.0.1:0"});
  ASSERT_TRUE(WaitForFile("Dravel5.ior")) << Stderr();
  std::ifstream ior(dir_ / "Dravel5.ior");
  std::string text;
  ior >> text;
  EXPECT_EQ(text.rfind("IOR:", 0), 0u) << text;

  ASSERT_EQ(kill(pid_, SIGTERM), 0);
  const int status = Wait();
  ASSERT_NE(status, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status) << "\n" << Stderr();
  EXPECT_EQ(WEXITSTATUS(status), 0) << Stderr();
}

// Without XDG_RUNTIME_DIR (a service, su) Qt would warn and fall back to a
// guessable /tmp/runtime-USER: the server makes a private one, and removes it
// at its end. A runtime directory the environment names is left alone.
TEST_F(Dravel5ProcessTest, APrivateRuntimeDirectoryStandsInForAMissingOne) {
  const dravel::test_support::TempDir tmp{"dravel5-tmpdir"};
  const dravel::test_support::TempDir given{"dravel5-xdg"};
  struct Case {
    const char* runtime_dir;  // nullptr: unset
    int made;                 // private directories made in TMPDIR while it runs
  };
  const Case cases[] = {{nullptr, 1}, {"", 1}, {given.path().c_str(), 0}};
  for (const Case& c : cases) {
    const std::string label = c.runtime_dir == nullptr ? "unset" : c.runtime_dir;
    {
      const ScopedEnv runtime_dir("XDG_RUNTIME_DIR", c.runtime_dir);
      const ScopedEnv tmpdir("TMPDIR", tmp.path().c_str());
      Start({"-ORBendPoint", "giop:tcp:127.0.0.1:0"});
    }
    ASSERT_TRUE(WaitForFile("Dravel5.ior")) << Stderr();

    std::vector<fs::path> made;
    for (const auto& entry : fs::directory_iterator(tmp.path())) {
      if (entry.path().filename().string().rfind("dravel5-runtime-", 0) == 0) made.push_back(entry.path());
    }
    ASSERT_EQ(static_cast<int>(made.size()), c.made) << label;
    for (const fs::path& dir : made) {
      EXPECT_EQ(fs::status(dir).permissions(), fs::perms::owner_all) << label;
    }
    ASSERT_EQ(kill(pid_, SIGTERM), 0);
    const int status = Wait();
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << Stderr();
    EXPECT_EQ(Stderr().find("XDG_RUNTIME_DIR"), std::string::npos) << label << "\n" << Stderr();
    for (const fs::path& dir : made) EXPECT_FALSE(fs::exists(dir)) << label;  // removed at the end
    fs::remove(dir_ / "Dravel5.ior");
  }
}

TEST_F(Dravel5ProcessTest, EndpointInUseEndsTheStartWithOne) {
  // A listening socket holds the port.
  const int holder = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(holder, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(bind(holder, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ASSERT_EQ(listen(holder, 1), 0);
  socklen_t len = sizeof addr;
  ASSERT_EQ(getsockname(holder, reinterpret_cast<sockaddr*>(&addr), &len), 0);
  const std::string endpoint = "giop:tcp:127.0.0.1:" + std::to_string(ntohs(addr.sin_port));

  Start({"-ORBendPoint", endpoint});
  const int status = Wait();
  close(holder);
  ASSERT_NE(status, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  // The fatal text, captioned with the program's name, before any window.
  EXPECT_NE(Stderr().find("Dravel5: "), std::string::npos) << Stderr();
}

// The paths of dir.txt, Registr.txt and List.txt are Windows-1251 texts: a
// working directory whose name the code page cannot hold ends the start
// before the ORB, with a message and code 1.
TEST_F(Dravel5ProcessTest, AWorkingDirectoryOutsideWindows1251EndsTheStartWithOne) {
  const fs::path top = dir_;
  dir_ = top / "\xe6\x97\xa5\xe6\x9c\xac";  // two CJK characters
  fs::create_directory(dir_);
  std::ofstream(dir_ / "dir.txt", std::ios::binary) << "db\r\ndbu\r\n";
  Start({"-ORBendPoint", "giop:tcp:127.0.0.1:0"});
  const int status = Wait();
  const std::string err = Stderr();
  dir_ = top;
  ASSERT_NE(status, -1) << "still running";
  ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_NE(err.find("the name of the working directory cannot be written in Windows-1251"), std::string::npos) << err;
  EXPECT_FALSE(fs::exists(top / "\xe6\x97\xa5\xe6\x9c\xac" / "Dravel5.ior"));
}

// --log-level takes one of three levels; anything else ends the start with
// a message and code 1 before the ORB serves.
TEST_F(Dravel5ProcessTest, AWrongLogLevelEndsTheStartWithOne) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"--log-level"}, "Dravel5: --log-level needs a level: quiet, failures or calls"},
      {{"--log-level", "verbose"}, "Dravel5: Unknown log level 'verbose': --log-level takes quiet, failures or calls"},
      {{"--log-level=Calls"}, "Dravel5: Unknown log level 'Calls'"},
      {{"--log-level", "calls", "--log-level", ""}, "Dravel5: Unknown log level ''"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {"-ORBendPoint", "giop:tcp:127.0.0.1:0"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    Start(args);
    const int status = Wait();
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.args[0];
    EXPECT_NE(Stderr().find(c.message), std::string::npos) << Stderr();
    EXPECT_FALSE(fs::exists(dir_ / "Dravel5.ior"));
  }
}

// The value of an ORB option is the ORB's, even when it reads like ours.
TEST_F(Dravel5ProcessTest, TheLogLevelOptionStandsBesideTheOrbOptions) {
  Start({"--log-level=quiet", "-ORBendPoint", "giop:tcp:127.0.0.1:0", "--log-level", "calls", "-ORBtraceFile",
         "--log-level"});
  EXPECT_TRUE(WaitForFile("Dravel5.ior")) << Stderr();
}

// --help prints the usage text (which the man page is made from) and ends
// with code 0 before anything starts: no ORB, no window, no Dravel5.ior. As
// the value of an ORB option it is the ORB's.
TEST_F(Dravel5ProcessTest, HelpPrintsTheUsageAndStartsNothing) {
  struct Case {
    std::vector<std::string> args;
    int code;
    const char* output;  // on standard output for code 0, else on standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, "usage: Dravel5 [OPTION]... [-ORBoption VALUE]..."},
      {{"-h"}, 0, "  --log-level LEVEL"},
      {{"--log-level", "calls", "--help", "-ORBendPoint", "giop:tcp:127.0.0.1:0"}, 0, "-ORB option goes to omniORB"},
      {{"-ORBendPoint", "--help"}, 1, "Dravel5: Cannot start the ORB"},
  };
  for (const Case& c : cases) {
    Start(c.args);
    const int status = Wait();
    ASSERT_NE(status, -1) << "still running";
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), c.code) << c.args.back();
    std::ifstream out_file(dir_ / (c.code == 0 ? "stdout" : "stderr"));
    const std::string out((std::istreambuf_iterator<char>(out_file)), std::istreambuf_iterator<char>());
    EXPECT_NE(out.find(c.output), std::string::npos) << out;
    EXPECT_FALSE(fs::exists(dir_ / "Dravel5.ior"));
  }
}

}  // namespace
