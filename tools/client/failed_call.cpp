#include "client/failed_call.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

#include "client/nearest_name.h"
#include "client/server_session.h"

namespace dravel::client {

namespace {

// The commands about a provider name it first in their synopsis.
bool NamesProvider(const CommandSpec& command, const CommandArgs& args) {
  return std::string_view(command.synopsis).starts_with("PROVIDER") && !args.positional.empty();
}

// "no provider named X (did you mean Y?)", or none when the server has a
// provider named X or cannot tell its names.
std::optional<std::string> UnknownProvider(const std::string& provider, ServerCalls& server) {
  std::vector<std::string> names;
  try {
    names = server.ProviderNames();
  } catch (const CORBA::Exception&) {
    return std::nullopt;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (std::find(names.begin(), names.end(), provider) != names.end()) return std::nullopt;
  std::string message = "no provider named " + provider;
  if (std::optional<std::string> nearest = NearestName(provider, names)) message += " (did you mean " + *nearest + "?)";
  return message;
}

}  // namespace

std::string FailedCallMessage(const CommandSpec& command, const CommandArgs& args, const CORBA::Exception& failure,
                              ServerCalls& server) {
  if (NamesProvider(command, args)) {
    if (std::optional<std::string> message = UnknownProvider(args.positional[0], server)) return *message;
  }
  return "the call failed on the server (" + Describe(failure) + "); the server sends no reason, but its log has it";
}

}  // namespace dravel::client
