// dravel-client: the command-line client of the Dravel5 server. It asks the
// factory for a server object, runs the commands given on it in order, and
// lets it go. Texts in and out are UTF-8. docs/CLIENT.md is its manual.
#include <unistd.h>

#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "client/client_errors.h"
#include "client/client_options.h"
#include "client/client_tls.h"
#include "client/failed_call.h"
#include "client/server_session.h"
#include "client/usage.h"
#include "platform/errors.h"
#include "platform/malloc_tuning.h"

namespace {

using namespace dravel::client;

int Fail(int code, const std::string& message) {
  std::cout.flush();
  std::cerr << "dravel-client: " << message << '\n';
  return code;
}

// An IOR is some hundred hex digits: the address it names stands for it,
// with the file it came from.
std::string Unreachable(const ServerAddress& address, const std::string& endpoint, const CORBA::Exception& failure) {
  const std::string in_file = address.file.empty() ? "" : " in the file " + address.file;
  if (address.reference.starts_with("IOR:") && endpoint.empty()) {
    return "the IOR" + in_file + " cannot be read, or names no TCP address (" + Describe(failure) + ")";
  }
  std::string where = address.reference.starts_with("IOR:") ? endpoint : address.reference;
  if (!address.file.empty()) where += ", named" + in_file;
  return "cannot reach the server at " + where + " (" + Describe(failure) +
         "); is Dravel5 running there? (--server, DRAVEL_SERVER)";
}

bool UsesServer(const ClientOptions& options) {
  for (const Invocation& invocation : options.invocations) {
    if (invocation.command->uses_server) return true;
  }
  return false;
}

// Asks the factory for the server object; returns kExitOk when `session`
// holds it, else the exit code of the failure, which it has reported.
int OpenSession(const ClientOptions& options, std::unique_ptr<ServerSession>& session) {
  ServerAddress address;
  try {
    address = ResolveServer(options.server);
  } catch (const std::exception& failure) {
    return Fail(kExitUnreachable, failure.what());
  }
  std::string endpoint;
  try {
    session = std::make_unique<ServerSession>(options.orb_args, address.reference, options.instance,
                                              ClientTlsFiles(options.tls), &endpoint);
  } catch (const UsageError& failure) {
    return Fail(kExitUsage, failure.what());
  } catch (const TlsRefused& failure) {
    return Fail(kExitUnreachable, "cannot reach the server at " + options.server.value_or(address.reference) +
                                      " over TLS: " + failure.what());
  } catch (const dravel::Error& failure) {
    return Fail(kExitUsage, failure.what());  // a TLS file that cannot be used
  } catch (const CORBA::Exception& failure) {
    if (CORBA::INITIALIZE::_downcast(&failure) != nullptr) {
      return Fail(kExitUsage, "omniORB cannot start with these -ORB options (" + Describe(failure) + ")");
    }
    if (IsUnreachable(failure) || CORBA::BAD_PARAM::_downcast(&failure) != nullptr) {
      return Fail(kExitUnreachable, Unreachable(address, endpoint, failure));
    }
    return Fail(kExitFailed, "the server did not make a server object: " + Describe(failure));
  }
  return kExitOk;
}

int RunAll(const ClientOptions& options) {
  std::unique_ptr<ServerSession> session;  // none when no command calls the server (status)
  if (UsesServer(options)) {
    if (const int failed = OpenSession(options, session); failed != kExitOk) return failed;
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

}  // namespace

int main(int argc, char** argv) {
  dravel::TuneMallocForPackets();
  if (argc <= 1) {
    std::cerr << GeneralUsage();
    return kExitUsage;
  }
  ClientOptions options;
  try {
    options = ParseClientArgs(std::vector<std::string>(argv, argv + argc));
  } catch (const CommandUsageError& failure) {
    std::cerr << "dravel-client: " << failure.what() << "\n(dravel-client " << failure.command()
              << " --help describes the command)\n";
    return kExitUsage;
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
