// ServerProcess: the Dravel5 program in a working directory of a test.
#include <signal.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <fstream>
#include <iostream>
#include <iterator>

#include "corba/iiop_address.h"
#include "server_harness.h"

namespace dravel::test_support {

namespace {

constexpr char kIorFile[] = "Dravel5.ior";

std::string ReadWhole(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The server writes its IOR in one piece, but a reader may come between the
// file's creation and that write: only a text the ORB can read counts.
bool IsWholeIor(const std::string& text) {
  if (text.rfind("IOR:", 0) != 0 || text.size() % 2 != 0) return false;
  try {
    CORBA::Object_var object = ClientOrb()->string_to_object(text.c_str());
    return !CORBA::is_nil(object);
  } catch (const CORBA::Exception&) {
    return false;
  }
}

// Sees when a file of a directory has been read: a process opened it for
// reading and closed it again.
class FileReadWatch {
 public:
  FileReadWatch(const std::filesystem::path& dir, std::string name) : name_(std::move(name)) {
    fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || inotify_add_watch(fd_, dir.c_str(), IN_CLOSE_NOWRITE) < 0) {
      throw std::runtime_error("inotify on " + dir.string());
    }
  }
  ~FileReadWatch() { close(fd_); }
  FileReadWatch(const FileReadWatch&) = delete;
  FileReadWatch& operator=(const FileReadWatch&) = delete;

  // Whether the file has been read since the watch began.
  bool Read() {
    alignas(inotify_event) char buffer[4096];
    ssize_t got = 0;
    while (!read_ && (got = read(fd_, buffer, sizeof buffer)) > 0) {
      for (char* at = buffer; at < buffer + got;) {
        const auto* event = reinterpret_cast<const inotify_event*>(at);
        if (event->len > 0 && name_ == event->name) read_ = true;
        at += sizeof(inotify_event) + event->len;
      }
    }
    return read_;
  }

 private:
  std::string name_;
  int fd_ = -1;
  bool read_ = false;
};

}  // namespace

ServerProcess::ServerProcess(const WorkDir& dir, ServerOptions options) : dir_(dir), options_(std::move(options)) {
  Start();
}

ServerProcess::~ServerProcess() {
  if (options_.capture_output && ::testing::Test::HasFailure()) {
    std::cerr << "--- output of the server ---\n" << Stderr() << "--- end of the server's output ---\n";
  }
}

void ServerProcess::Start() {
#ifndef DRAVEL5_BINARY
  throw std::runtime_error("Dravel5 is not built");
#else
  dir_.Remove(kIorFile);  // so that only this start's file counts
  std::vector<std::string> argv = {DRAVEL5_BINARY};
  argv.insert(argv.end(), options_.endpoint.begin(), options_.endpoint.end());
  argv.insert(argv.end(), options_.extra_args.begin(), options_.extra_args.end());
  ChildOptions child;
  child.working_dir = dir_.path().string();
  child.env = {{"QT_QPA_PLATFORM", "offscreen"}};
  child.env.insert(child.env.end(), options_.env.begin(), options_.env.end());
  if (options_.capture_output) child.stdout_file = child.stderr_file = log_dir_.File("output");
  exit_code_.reset();
  ior_.clear();
  // The factory serves (and the IOR file appears) before the console window
  // exists; until its creation handler has read dir.txt, WorkDir is empty and
  // workstation checks look for the registry elsewhere. A test starts once
  // both have happened.
  const bool has_dir_txt = dir_.Exists("dir.txt");
  FileReadWatch dir_txt(dir_.path(), "dir.txt");
  process_ = std::make_unique<ChildProcess>(argv, child);
  const bool started = WaitUntil(
      [&] {
        if (!process_->Running()) return true;
        if (ior_.empty()) {
          const std::string text = ReadWhole(dir_.File(kIorFile));
          if (IsWholeIor(text)) ior_ = text;
        }
        return !ior_.empty() && (!has_dir_txt || dir_txt.Read());
      },
      kProcessPatience);
  if (!started || !process_->Running()) {
    process_->Signal(SIGKILL);
    exit_code_ = process_->Wait(kProcessPatience);
    throw std::runtime_error("Dravel5 did not start (exit code " + std::to_string(exit_code_.value_or(-1)) +
                             "):\n" + Stderr());
  }
#endif
}

namespace {

corba::IiopAddress AddressOf(const std::string& ior) {
  CORBA::Object_var object = ClientOrb()->string_to_object(ior.c_str());
  const std::optional<corba::IiopAddress> address = corba::FirstIiopAddress(object);
  if (!address) throw std::runtime_error("the IOR has no IIOP profile");
  return *address;
}

}  // namespace

std::string ServerProcess::corbaloc() const { return corba::CorbalocUrl(AddressOf(ior_), "DravelFactory"); }

int ServerProcess::port() const { return AddressOf(ior_).port; }

pid_t ServerProcess::pid() const { return process_->pid(); }

bool ServerProcess::running() const { return !exit_code_ && process_->Running(); }

int ServerProcess::Stop() {
  if (!exit_code_) {
    process_->Signal(SIGTERM);
    exit_code_ = process_->Wait(kProcessPatience);
    if (!exit_code_) {
      // Still running: it did not end as it should. Kill it so the test goes on.
      process_->Signal(SIGKILL);
      process_->Wait(kProcessPatience);
      exit_code_ = -1;
    }
  }
  return *exit_code_;
}

void ServerProcess::Kill() {
  if (exit_code_) return;
  process_->Signal(SIGKILL);
  exit_code_ = process_->Wait(kProcessPatience).value_or(-1);
}

int ServerProcess::Restart() {
  const int code = running() ? Stop() : -1;
  Start();
  return code;
}

std::string ServerProcess::Stderr() const { return ReadWhole(log_dir_.File("output")); }

}  // namespace dravel::test_support
