/*
 * Starts a program with fork and exec, talks to it over two pipes and waits for its end.
 * ReadLine() and ReadAll() share buffered_, so what was read beyond one line is kept for the next
 * call. Wait() alone reaps the child and stores exit_code_; Signal() and the destructor look there
 * before they use pid_, because the number of a reaped process can be given to another one.
 */
#include "child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace dravel::test_support {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
  // Never negative, since poll() takes a negative timeout as waiting without end.
  return left > 0 ? static_cast<int>(left) : 0;
}

// The test's environment with `changes` set, as "NAME=value" texts.
std::vector<std::string> ChildEnvironment(const std::vector<std::pair<std::string, std::string>>& changes) {
  std::vector<std::string> env;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    bool replaced = false;
    // The "=" belongs to the comparison: a change of "PATH" must not drop a variable such as
    // "PATH_X".
    for (const auto& [name, value] : changes) replaced = replaced || text.rfind(name + "=", 0) == 0;
    if (!replaced) env.push_back(text);
  }
  for (const auto& [name, value] : changes) env.push_back(name + "=" + value);
  return env;
}

// The pointers lead into `texts`, which must stay alive and unchanged while they are used. The
// null at the end is what execve() needs.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

// An output file for the child, opened before fork (open() after fork is
// allowed too, but a failure is easier to report here). -1 when not wanted.
int OpenOutput(const std::string& path) {
  if (path.empty()) return -1;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (fd < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  return fd;
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const ChildOptions& options) {
  // Arguments and environment are built before the fork, because allocating memory in the child
  // could hang on a lock that another thread held.
  std::vector<std::string> arg_texts = argv;
  std::vector<char*> args = Pointers(arg_texts);
  std::vector<std::string> env_texts = ChildEnvironment(options.env);
  std::vector<char*> env = Pointers(env_texts);
  const int out_file = OpenOutput(options.stdout_file);
  const int err_file = OpenOutput(options.stderr_file);
  const char* dir = options.working_dir.empty() ? nullptr : options.working_dir.c_str();
  int to_child[2], from_child[2];
  // O_CLOEXEC keeps these ends out of other programs started meanwhile; dup2() clears the flag on
  // the child's own copies.
  if (pipe2(to_child, O_CLOEXEC) != 0 || pipe2(from_child, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork");
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec.
    dup2(to_child[0], STDIN_FILENO);
    dup2(out_file >= 0 ? out_file : from_child[1], STDOUT_FILENO);
    if (err_file >= 0) dup2(err_file, STDERR_FILENO);
    // Nothing else of the test (its ORB's sockets above all) may live on in the child.
    for (int fd = STDERR_FILENO + 1; fd < 4096; ++fd) close(fd);
    // From here a relative argv[0] is looked up in the new directory, while the output files were
    // already opened relative to the test's.
    if (dir != nullptr && chdir(dir) != 0) _exit(127);
    execve(args[0], args.data(), env.data());
    // _exit() skips the exit handlers and the buffered output that the child inherited from the
    // test.
    _exit(127);
  }
  if (out_file >= 0) close(out_file);
  if (err_file >= 0) close(err_file);
  close(to_child[0]);
  // While the test held this end open too, reading would never see the end of the child's output.
  close(from_child[1]);
  input_ = to_child[1];
  output_ = from_child[0];
  // Writing to a child that has ended now gives an error instead of killing the test. This holds
  // for the whole process.
  signal(SIGPIPE, SIG_IGN);
}

ChildProcess::~ChildProcess() {
  if (!exit_code_) {
    // If the child has ended but is not reaped yet, its number is still its own and the signal
    // does nothing.
    kill(pid_, SIGKILL);
    Wait(milliseconds(60000));
  }
  if (input_ >= 0) close(input_);
  if (output_ >= 0) close(output_);
}

std::optional<std::string> ChildProcess::ReadLine(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    // One read may bring several lines: from "a\nb\n" this call returns "a" and the next finds "b"
    // without reading.
    const std::size_t end = buffered_.find('\n');
    if (end != std::string::npos) {
      std::string line = buffered_.substr(0, end);
      buffered_.erase(0, end + 1);
      return line;
    }
    pollfd fd{output_, POLLIN, 0};
    if (poll(&fd, 1, RemainingMs(deadline)) <= 0) return std::nullopt;
    char chunk[4096];
    const ssize_t got = read(output_, chunk, sizeof(chunk));
    // A last line without a line break stays in buffered_, where ReadAll() can still fetch it.
    if (got <= 0) return std::nullopt;
    buffered_.append(chunk, static_cast<std::size_t>(got));
  }
}

std::string ChildProcess::ReadAll(milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string all = std::move(buffered_);
  buffered_.clear();
  for (;;) {
    pollfd fd{output_, POLLIN, 0};
    // On a timeout the text so far is returned, just as at the end of the output.
    if (poll(&fd, 1, RemainingMs(deadline)) <= 0) return all;
    char chunk[4096];
    const ssize_t got = read(output_, chunk, sizeof(chunk));
    if (got <= 0) return all;
    all.append(chunk, static_cast<std::size_t>(got));
  }
}

void ChildProcess::WriteLine(const std::string& line) {
  const std::string text = line + "\n";
  [[maybe_unused]] ssize_t written = write(input_, text.data(), text.size());
}

void ChildProcess::CloseInput() {
  if (input_ >= 0) close(input_);
  // Keeps the destructor from closing a number that may by then belong to another file.
  input_ = -1;
}

void ChildProcess::Signal(int signal_number) {
  if (!exit_code_) kill(pid_, signal_number);
}

std::optional<int> ChildProcess::Wait(milliseconds timeout) {
  if (exit_code_) return exit_code_;
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, WNOHANG);
    if (done == pid_) {
      // An exit with 3 gives 3; an end by SIGKILL (9) gives 137.
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exit_code_;
    }
    if (done < 0 && errno != EINTR) return std::nullopt;
    // Checked after waitpid(), so a timeout of zero still looks once, which Running() relies on.
    if (Clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(10));
  }
}

RunResult Run(const std::vector<std::string>& argv, milliseconds timeout) {
  ChildProcess child(argv);
  child.CloseInput();
  RunResult result;
  // Read before waiting: a child that fills the pipe would otherwise block and not end. The
  // timeout counts for each of the two steps.
  result.out = child.ReadAll(timeout);
  // A child still running gives -1 and is killed when `child` goes out of scope.
  result.exit_code = child.Wait(timeout).value_or(-1);
  return result;
}

}  // namespace dravel::test_support
