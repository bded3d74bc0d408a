// dravel-client: the command-line client of the Dravel5 server. It asks the
// factory for a server object, runs the commands given on it in order, and
// lets it go. Texts in and out are UTF-8. docs/CLIENT.md is its manual.
#include <malloc.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "client/client_errors.h"
#include "client/client_options.h"
#include "client/failed_call.h"
#include "client/server_session.h"
#include "client/usage.h"

namespace {

using namespace dravel::client;

int Fail(int code, const std::string& message) {
  std::cout.flush();
  std::cerr << "dravel-client: " << message << '\n';
  return code;
}

std::string Unreachable(const std::string& address, const CORBA::Exception& failure) {
  return "cannot reach the server at " + address + " (" + Describe(failure) +
         "); is Dravel5 running there? (--server, DRAVEL_SERVER)";
}

bool UsesServer(const ClientOptions& options) {
  for (const Invocation& invocation : options.invocations) {
    if (invocation.command->uses_server) return true;
  }
  return false;
}

int RunAll(const ClientOptions& options) {
  std::unique_ptr<ServerSession> session;  // none when no command calls the server (status)
  if (UsesServer(options)) {
    std::string address;
    try {
      address = ResolveServer(options.server);
    } catch (const std::exception& failure) {
      return Fail(kExitUnreachable, failure.what());
    }
    try {
      session = std::make_unique<ServerSession>(options.orb_args, address, options.instance);
    } catch (const CORBA::Exception& failure) {
      if (CORBA::INITIALIZE::_downcast(&failure) != nullptr) {
        return Fail(kExitUsage, "omniORB cannot start with these -ORB options (" + Describe(failure) + ")");
      }
      if (IsUnreachable(failure) || CORBA::BAD_PARAM::_downcast(&failure) != nullptr) {
        return Fail(kExitUnreachable, Unreachable(address, failure));
      }
      return Fail(kExitFailed, "the server did not make a server object: " + Describe(failure));
    }
  }

  ServerCalls server(session ? session->object() : Dravel5::IDravel::_nil());
  CommandContext context{server, std::cout, std::cerr, isatty(STDOUT_FILENO) == 1, isatty(STDERR_FILENO) == 1};
  for (const Invocation& invocation : options.invocations) {
    const std::string name = invocation.command->name;
    try {
      invocation.command->run(context, invocation.args);
    } catch (const CORBA::Exception& failure) {
      if (IsUnreachable(failure)) return Fail(kExitUnreachable, name + ": the server went away (" + Describe(failure) + ")");
      return Fail(kExitFailed,
                  name + ": " + FailedCallMessage(*invocation.command, invocation.args, failure, server));
    } catch (const UsageError& failure) {
      return Fail(kExitUsage, name + ": " + failure.what());
    } catch (const EditsRefused& failure) {
      return Fail(kExitRefused, name + ": " + failure.what());
    } catch (const EndpointUnreachable& failure) {
      return Fail(kExitUnreachable, name + ": " + failure.what());
    } catch (const std::exception& failure) {
      return Fail(kExitFailed, name + ": " + failure.what());
    }
    std::cout.flush();
  }
  return kExitOk;
}

// Packets of several megabytes come and go with every fetched packet: kept in
// the heap, their pages are not mapped and faulted in afresh each time.
void TuneMalloc() {
  mallopt(M_MMAP_THRESHOLD, 256 * 1024 * 1024);
  mallopt(M_TRIM_THRESHOLD, 512 * 1024 * 1024);
}

}  // namespace

int main(int argc, char** argv) {
  TuneMalloc();
  if (argc <= 1) {
    std::cerr << GeneralUsage();
    return kExitUsage;
  }
  ClientOptions options;
  try {
    options = ParseClientArgs(std::vector<std::string>(argv, argv + argc));
  } catch (const UsageError& failure) {
    std::cerr << "dravel-client: " << failure.what() << "\n(dravel-client --help lists the commands)\n";
    return kExitUsage;
  }
  if (options.help) {
    std::cout << *options.help;
    return kExitOk;
  }
  return RunAll(options);
}
