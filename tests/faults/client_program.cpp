/*
 * Runs the command-line client as a child process and gathers its exit code and output. The
 * server's reference reaches the child through its environment, and both output streams go to
 * files in the object's own temporary directory, so they can be read after the child has ended or
 * been killed.
 */
#include "client_program.h"

#include <signal.h>

#include <fstream>
#include <iterator>

#ifndef DRAVEL_CLIENT
#error "DRAVEL_CLIENT names the dravel-client program"
#endif

namespace dravel::test_support {

namespace {

std::string ReadWhole(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

ClientProgram::ClientProgram(const ServerProcess& server, const std::vector<std::string>& args) {
  std::vector<std::string> argv = {DRAVEL_CLIENT};
  argv.insert(argv.end(), args.begin(), args.end());
  ChildOptions options;
  options.stdout_file = dir_.File("out");
  options.stderr_file = dir_.File("err");
  options.env = {{"DRAVEL_SERVER", server.ior()}};
  process_ = std::make_unique<ChildProcess>(argv, options);
  process_->CloseInput();
}

bool ClientProgram::Kill() {
  // Asked before the signal; afterwards the answer would no longer tell whether the kill met a
  // live process.
  const bool was_running = process_->Running();
  process_->Signal(SIGKILL);
  process_->Wait(kProcessPatience);
  return was_running;
}

int ClientProgram::Wait(std::chrono::milliseconds patience) { return process_->Wait(patience).value_or(-1); }

std::string ClientProgram::Out() const { return ReadWhole(dir_.File("out")); }

std::string ClientProgram::Err() const { return ReadWhole(dir_.File("err")); }

// When patience runs out, exit_code is -1 and the texts hold what the client had written by then.
ProgramRun RunClientProgram(const ServerProcess& server, const std::vector<std::string>& args,
                            std::chrono::milliseconds patience) {
  ClientProgram program(server, args);
  ProgramRun run;
  run.exit_code = program.Wait(patience);
  run.out = program.Out();
  run.err = program.Err();
  return run;
}

}  // namespace dravel::test_support
