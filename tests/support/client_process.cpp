// ClientProcess: a client of its own, in the harness client program.
#include <signal.h>

#include <sstream>

#include "client_line.h"
#include "server_harness.h"

namespace dravel::test_support {

namespace {

#ifndef DRAVEL_HARNESS_CLIENT
#error "DRAVEL_HARNESS_CLIENT names the harness client program"
#endif

// Throws CallFailed for a "fail ..." answer, std::runtime_error for no answer.
std::string Payload(const std::optional<std::string>& answer) {
  // Checked before the text is parsed, since `answer` is dereferenced from here on.
  if (!answer) throw std::runtime_error("the harness client did not answer");
  std::istringstream in(*answer);
  std::string status, kind, completed;
  in >> status;
  if (status == "ok") {
    std::string rest;
    std::getline(in, rest);
    // getline keeps the blank after the status, so "ok 42" leaves " 42" and substr(1) gives "42".
    // A bare "ok" leaves nothing, and substr(1) would throw on that.
    return rest.empty() ? rest : rest.substr(1);
  }
  std::uint32_t minor = 0;
  in >> kind >> minor >> completed;
  // "fail UNKNOWN 2147549183 yes" becomes kind UNKNOWN, minor 0x8000FFFF, completed true.
  if (status == "fail") throw CallFailed(kind, minor, completed == "yes");
  throw std::runtime_error("the harness client answered: " + *answer);
}

}  // namespace

ClientProcess::ClientProcess(const std::string& address) : process_({DRAVEL_HARNESS_CLIENT, address}) {
  const std::optional<std::string> answer = process_.ReadLine(kProcessPatience);
  // A missing answer also compares unequal to "ready"; Payload then throws before the line below
  // dereferences it.
  if (answer != "ready") {
    Payload(answer);  // throws what it answered instead
    throw std::runtime_error("the harness client answered: " + *answer);
  }
}

ClientProcess::~ClientProcess() = default;  // ChildProcess kills it if it still runs

std::string ClientProcess::Call(const std::string& line) {
  process_.WriteLine(line);
  return Payload(process_.ReadLine(kProcessPatience));
}

std::size_t ClientProcess::ProviderCount() { return std::stoul(Call("names")); }

Variant::Kind ClientProcess::Request(const std::string& provider, const std::string& text) {
  // The client program splits a command at blanks, so provider and text must each travel as one
  // encoded word.
  return static_cast<Variant::Kind>(std::stoi(Call("request " + EncodeWord(provider) + " " + EncodeWord(text))));
}

std::int32_t ClientProcess::Fetch(const std::string& provider, std::int32_t count) {
  return std::stoi(Call("fetch " + EncodeWord(provider) + " " + std::to_string(count)));
}

void ClientProcess::Execute(const std::string& provider) { Call("execute " + EncodeWord(provider)); }

int ClientProcess::Release() {
  process_.WriteLine("quit");
  process_.CloseInput();
  // Without an exit code from Wait the result is -1, which a caller cannot mistake for the 0 of an
  // orderly end.
  return process_.Wait(kProcessPatience).value_or(-1);
}

void ClientProcess::Kill() {
  process_.Signal(SIGKILL);
  process_.Wait(kProcessPatience);
}

}  // namespace dravel::test_support
