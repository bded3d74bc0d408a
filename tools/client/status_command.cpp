// status: the server's live objects, read from its HTTP endpoint (--http of
// the server), not through the ORB.
#include <nlohmann/json.hpp>

#include <cstdlib>

#include "client/client_errors.h"
#include "client/commands.h"
#include "client/http_get.h"
#include "client/table_printer.h"
#include "platform/cp1251.h"
#include "metrics/http_address.h"

namespace dravel::client {

namespace {

// The option wins over the variable, and DRAVEL_HTTP is consulted only when --http is absent. A
// missing or malformed endpoint ends in UsageError, so callers get either a parsed address or that
// exception.
metrics::HttpAddress EndpointOf(const CommandArgs& args) {
  std::optional<std::string> text = args.Last("--http");
  if (!text) {
    // A variable set to nothing counts as unset, so it leads to the message naming both ways to
    // give the endpoint and not to a parse failure.
    if (const char* env = std::getenv("DRAVEL_HTTP"); env != nullptr && *env != '\0') text = env;
  }
  if (!text) throw UsageError("status needs the server's HTTP endpoint: --http HOST:PORT, or DRAVEL_HTTP");
  try {
    return metrics::ParseHttpAddress(*text);
  } catch (const std::exception& failure) {
    throw UsageError(Cp1251ToUtf8(failure.what()));  // the system's texts are Windows-1251
  }
}

// Parses the option only for the UsageError it may raise and drops the result. Without --http it
// passes even if DRAVEL_HTTP is unset or malformed; StatusRun finds that out.
void StatusCheck(const CommandArgs& args) {
  if (args.Has("--http")) EndpointOf(args);
}

// A text of the page, or "" for null.
std::string Text(const nlohmann::json& value) {
  // Strings are taken out before dump(), which would put them in JSON quotes; a number such as 12
  // comes out as plain 12.
  if (value.is_null()) return "";
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

// A missing key makes at() throw, which StatusRun reports. Rows are all collected before the table
// gets them, so a bad object leaves the heading line printed but no part of the table.
void PrintStatus(std::ostream& out, const nlohmann::json& page) {
  out << "Dravel5 " << Text(page.at("version")) << ", started " << Text(page.at("started_at")) << ", "
      << page.at("objects").size() << " server objects\n";
  TablePrinter table(out, {"OBJECT", "CLIENT", "CREATED", "CALLS", "LAST CALL", "OPEN QUERY"},
                     {true, false, false, true, false, false}, 0);
  std::vector<std::vector<std::string>> rows;
  for (const nlohmann::json& object : page.at("objects")) {
    const std::string host = Text(object.at("client_address"));
    // The port must be a number: null or text throws here. Port 0 means there is none to show, and
    // the host is printed alone.
    const int port = object.at("client_port").get<int>();
    rows.push_back({Text(object.at("object")), port != 0 ? metrics::HttpAddress{host, port}.Text() : host,
                    Text(object.at("created_at")), Text(object.at("calls")), Text(object.at("last_call_at")),
                    Text(object.at("open_query_provider"))});
  }
  table.AddRows(rows);
  table.Finish();
}

void StatusRun(CommandContext& context, const CommandArgs& args) {
  const metrics::HttpAddress address = EndpointOf(args);
  const std::string body = HttpGet(address, "/status");
  nlohmann::json page;
  // PrintStatus is inside the try because valid JSON can still lack the expected keys. HttpGet
  // stays outside, so its own failures pass through unchanged.
  try {
    page = nlohmann::json::parse(body);
    PrintStatus(context.out, page);
  } catch (const nlohmann::json::exception& failure) {
    throw CommandError(address.Text() + "/status is not a status page (" + failure.what() + ")");
  }
}

}  // namespace

std::vector<CommandSpec> StatusCommands() {
  CommandSpec status{
      "status", "[--http HOST:PORT]", "lists the server's live objects, from its HTTP endpoint",
      "Reads /status from the endpoint the server was started with (--http of\n"
      "Dravel5), --http here or else $DRAVEL_HTTP, and prints the server's version,\n"
      "its start and one row per live server object: its number, the client's\n"
      "address and port, when it was made, the calls it has served, the time of\n"
      "the last one and the provider of a query it keeps open. It does not use\n"
      "--server and makes no server object.\n",
      0, 0, {{"--http", "HOST:PORT", "the server's HTTP endpoint (default $DRAVEL_HTTP)"}}, StatusCheck, StatusRun};
  // StatusRun takes nothing but the output stream from its context, so it needs no server object.
  status.uses_server = false;
  return {status};
}

}  // namespace dravel::client
