// dravel-client: a command-line client of the Dravel5 server. It asks the
// factory for a server object, runs the commands given on it in order, and
// lets it go. Output is UTF-8.
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "client/client_options.h"
#include "client/commands.h"
#include "client/server_session.h"

namespace {

enum ExitCode { kDone = 0, kUsage = 1, kUnreachable = 2, kFailed = 3 };

int Fail(int code, const std::string& message) {
  std::cerr << "dravel-client: " << message << '\n';
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace dravel::client;
  ClientOptions options;
  try {
    options = ParseClientArgs(std::vector<std::string>(argv, argv + argc));
  } catch (const UsageError& failure) {
    std::cerr << "dravel-client: " << failure.what() << '\n' << UsageText();
    return kUsage;
  }

  std::string address;
  try {
    address = ResolveServer(options.server);
  } catch (const std::exception& failure) {
    return Fail(kUnreachable, failure.what());
  }

  std::unique_ptr<ServerSession> session;
  try {
    session = std::make_unique<ServerSession>(options.orb_args, address, options.instance);
  } catch (const CORBA::Exception& failure) {
    const bool unreachable = IsUnreachable(failure) || CORBA::BAD_PARAM::_downcast(&failure) != nullptr;
    return Fail(unreachable ? kUnreachable : kFailed, "CreateInstance failed: " + Describe(failure));
  }

  CommandContext context{session->object(), std::cout};
  for (const Invocation& invocation : options.invocations) {
    try {
      invocation.command->run(context, invocation.args);
    } catch (const CORBA::Exception& failure) {
      return Fail(IsUnreachable(failure) ? kUnreachable : kFailed,
                  std::string(invocation.command->name) + " failed: " + Describe(failure));
    } catch (const std::exception& failure) {
      return Fail(kFailed, std::string(invocation.command->name) + " failed: " + failure.what());
    }
    std::cout.flush();
  }
  return kDone;
}
