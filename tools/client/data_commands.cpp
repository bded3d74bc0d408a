// Reading data and setting SQL texts: providers, fetch, sql, execute,
// params, and the raw data and row requests.
#include <fstream>
#include <memory>

#include "client/client_errors.h"
#include "client/commands.h"
#include "client/fetcher.h"
#include "client/option_values.h"
#include "client/request_texts.h"
#include "client/row_output.h"
#include "client/value_text.h"
#include "platform/cp1251.h"

namespace dravel::client {

namespace {

// Used when --width is not given. The help text in DataCommands names the same number, so the two
// change together.
constexpr std::size_t kDefaultCellWidth = 40;

// Prints a value on a line of its own; nothing for the empty value.
void PrintValue(CommandContext& context, const Variant& value) {
  if (!value.is_empty()) context.out << ValueText(value) << '\n';
}

void ProvidersRun(CommandContext& context, const CommandArgs&) {
  for (const std::string& name : context.server.ProviderNames()) context.out << name << '\n';
}

// --- fetch

enum class FetchFormat { kTable, kCsv, kRaw };

// Goes through the options in the order given, so the last format option wins: `--csv --format
// table` gives kTable. A bad --format value throws even when a later option would override it.
// With no format option the result is empty, which leaves the default to FetchRun, where the
// destination is known.
std::optional<FetchFormat> GivenFormat(const CommandArgs& args) {
  std::optional<FetchFormat> format;
  for (const auto& [option, value] : args.options) {
    if (option == "--table") format = FetchFormat::kTable;
    if (option == "--csv") format = FetchFormat::kCsv;
    if (option == "--raw") format = FetchFormat::kRaw;
    if (option == "--format") {
      if (value == "table") format = FetchFormat::kTable;
      else if (value == "csv") format = FetchFormat::kCsv;
      else if (value == "raw") format = FetchFormat::kRaw;
      else throw UsageError("--format is table, csv or raw, not \"" + value + "\"");
    }
  }
  return format;
}

// "all" becomes -1, a value that cannot be typed as a number because the lower bound is 1. Options
// not given leave the defaults of FetchPlan in place.
FetchPlan FetchPlanOf(const CommandArgs& args) {
  FetchPlan plan;
  if (auto packet = args.Last("--packet")) plan.packet_rows = *packet == "all" ? -1 : NumberArg(*packet, 1, "--packet");
  if (auto limit = args.Last("--limit")) plan.limit = NumberArg(*limit, 1, "--limit");
  return plan;
}

// Repeated --fields lists are joined in the order given: `--fields A,B --fields C` selects A, B,
// C.
RowSelection SelectionOf(const CommandArgs& args) {
  RowSelection selection;
  for (const std::string& list : args.All("--fields")) {
    for (std::string& name : ListArg(list)) selection.fields.push_back(std::move(name));
  }
  selection.where = AssignmentArgs(args, "--where", "--where-null");
  return selection;
}

// Parses the options for their exceptions and drops most of the results; FetchRun parses them
// again. A bad value has to be caught here, because FetchRun truncates the --output file before it
// looks at the format, the width or the selection.
void FetchCheck(const CommandArgs& args) {
  const std::optional<FetchFormat> format = GivenFormat(args);
  FetchPlanOf(args);
  const RowSelection selection = SelectionOf(args);
  if (auto width = args.Last("--width")) NumberArg(*width, 0, "--width");
  // Testing the given format is enough, since the default that FetchRun picks is a table or CSV
  // and not raw.
  if (format == FetchFormat::kRaw && (!selection.fields.empty() || !selection.where.empty())) {
    throw UsageError("fetch --raw writes the packets as they are: no --fields or --where");
  }
}

// Each packet goes either through a RowOutput, which turns it into a table or CSV, or straight to
// the stream for --raw. Packets are passed on as FetchPackets delivers them, so this function does
// not hold the whole result itself.
void FetchRun(CommandContext& context, const CommandArgs& args) {
  const std::string& provider = args.positional[0];
  std::ofstream file;
  const std::optional<std::string> output = args.Last("--output");
  if (output) {
    // Opened before the first request, so a path that cannot be written fails without a fetch. The
    // old contents are gone from here on, even if the fetch then fails. Binary mode keeps the line
    // breaks and the raw packet bytes unchanged on platforms that translate text files.
    file.open(*output, std::ios::binary | std::ios::trunc);
    if (!file) throw CommandError("cannot write " + *output);
  }
  std::ostream& out = output ? file : context.out;
  // out_is_terminal speaks of context.out and not of the file, so --output has to be tested as
  // well: with a file the default is CSV even when the command runs on a terminal.
  const FetchFormat format =
      GivenFormat(args).value_or(!output && context.out_is_terminal ? FetchFormat::kTable : FetchFormat::kCsv);
  const std::size_t width =
      args.Last("--width") ? static_cast<std::size_t>(NumberArg(*args.Last("--width"), 0, "--width")) : kDefaultCellWidth;

  // Stays null for --raw; the callback and the end of the function tell the two paths apart by
  // that.
  std::unique_ptr<RowOutput> rows;
  if (format != FetchFormat::kRaw) {
    rows = MakeRowOutput(format == FetchFormat::kTable ? RowFormat::kTable : RowFormat::kCsv, out, SelectionOf(args),
                         width);
  }
  {
    // The block limits the progress display to the fetch: it is destroyed before Finish writes
    // what is left of the rows.
    Progress progress(context.err, context.err_is_terminal, provider);
    FetchPackets(context.server, provider, FetchPlanOf(args), progress, [&](const Variant& packet) {
      if (rows) return rows->RawPacket(packet);
      // Written by length and not as a string, so zero bytes in a packet do not end it. The line
      // break below follows a packet of another kind too.
      if (packet.kind() == Variant::Kind::kBytes) {
        out.write(reinterpret_cast<const char*>(packet.bytes().data()),
                  static_cast<std::streamsize>(packet.bytes().size()));
      }
      out << '\n';
    });
  }
  // Must follow the last packet and precede the flush, as rows may still be held back: a table
  // takes its column widths from the first 1000 rows.
  if (rows) rows->Finish();
  out.flush();
  // Checked once for the whole output. A failed write leaves its mark on the stream, and the flush
  // brings out errors such as a full disk that buffering would hide until the file is closed.
  if (!out) throw CommandError("cannot write " + output.value_or("the output"));
}

// --- sql, execute, params

// REQUIRES: SqlCheck passed (one of the two is given).
std::string SqlTextOf(const CommandArgs& args) {
  // --file takes precedence over the positional text. Either source is UTF-8 and leaves here as
  // CP1251, the form that CheckSqlText and DataRequest are given.
  const std::optional<std::string> file = args.Last("--file");
  return Utf8ToCp1251(file ? ReadFileArg(*file) : args.positional.at(1));
}

// Equal truth values mean that both sources were given or neither was: `sql P TEXT --file F`
// compares true with true, `sql P` false with false, and both are refused.
void SqlCheck(const CommandArgs& args) {
  if (args.Last("--file").has_value() == (args.positional.size() == 2)) {
    throw UsageError("sql takes the text, or --file FILE, not both");
  }
  // A text on the command line can be refused before anything runs. The text of a file is first
  // read and checked in SqlRun.
  if (args.positional.size() == 2) CheckSqlText(args.positional[0], Utf8ToCp1251(args.positional[1]));
}

// Checks the text again because for --file this is the first time it is seen. The check has to
// come before DataRequest, which is the same call that `request` uses to send commands. The reply
// is not printed.
void SqlRun(CommandContext& context, const CommandArgs& args) {
  const std::string text = SqlTextOf(args);
  CheckSqlText(args.positional[0], text);
  context.server.DataRequest(args.positional[0], text);
}

void ExecuteRun(CommandContext& context, const CommandArgs& args) { context.server.Execute(args.positional[0]); }

void ParamsRun(CommandContext& context, const CommandArgs& args) {
  const Variant params = context.server.GetParams(args.positional[0]);
  // A reply that is not a list is printed as a plain value, and an empty one prints nothing.
  if (params.kind() != Variant::Kind::kArray) return PrintValue(context, params);
  for (const Variant& param : params.array()) {
    // The expected element is a pair of name and value. An element of another shape is printed as
    // it is, so that it does not end the listing.
    if (param.kind() != Variant::Kind::kArray || param.array().size() != 2) {
      PrintValue(context, param);
      continue;
    }
    const Variant& value = param.array()[1];
    context.out << ValueText(param.array()[0]) << (value.is_empty() ? " (no value)" : " = " + ValueText(value))
                << '\n';
  }
}

// --- raw requests

void RequestRun(CommandContext& context, const CommandArgs& args) {
  // Unlike SqlRun, this sends the text without CheckSqlText and prints the reply, so a text that
  // the server takes for a command goes through.
  PrintValue(context, context.server.DataRequest(args.positional[0], Utf8ToCp1251(args.positional[1])));
}

void RowRequestCheck(const CommandArgs& args) {
  // The lowest 32-bit integer as the bound lets negative request types through; the call is there
  // to refuse text that is no number.
  if (auto type = args.Last("--type")) NumberArg(*type, INT32_MIN, "--type");
}

void RowRequestRun(CommandContext& context, const CommandArgs& args) {
  // The string only carries bytes here: the file goes into the request without conversion between
  // character sets.
  const std::string packet = ReadFileArg(args.positional[1]);
  const std::int32_t type = args.Last("--type") ? NumberArg(*args.Last("--type"), INT32_MIN, "--type") : 0;
  PrintValue(context,
             context.server.RowRequest(args.positional[0], Variant::Bytes(ByteArray(packet.begin(), packet.end())), type));
}

}  // namespace

// The two numbers in each entry are the least and the most positional arguments, and the last two
// members are the check and the run function. The run functions index args.positional without
// testing its size, so they rely on these limits. sql allows one argument because --file can
// replace the text; a null check means there is nothing more to verify.
std::vector<CommandSpec> DataCommands() {
  return {
      {"providers", "", "lists the providers, one name a line", "", 0, 0, {}, nullptr, ProvidersRun},
      {"fetch", "PROVIDER [OPTIONS]", "fetches the provider's rows: a table on a terminal, else CSV",
       "Runs the provider's current SQL text from its first row, in packets of\n"
       "--packet rows. On a terminal the rows are an aligned table (the first 1000\n"
       "rows set the column widths) and a long fetch shows its progress on standard\n"
       "error; elsewhere, or with --output, they are CSV: a header line of field\n"
       "names, values in the data packet's forms (dates YYYY-MM-DD, booleans\n"
       "TRUE/FALSE, pictures in base64), a null value as an empty field and the\n"
       "empty text as \"\". --raw writes each packet as the server sent it (XML),\n"
       "followed by a line break.\n",
       1, 1,
       {{"--packet", "N|all", "rows per packet (default 1000)"},
        {"--limit", "N", "stop after N rows"},
        {"--format", "table|csv|raw", "the output format"},
        {"--table", nullptr, "same as --format table"},
        {"--csv", nullptr, "same as --format csv"},
        {"--raw", nullptr, "same as --format raw"},
        {"--output", "FILE", "write to FILE instead (CSV unless told otherwise)"},
        {"--fields", "A,B,...", "only these fields, in this order"},
        {"--where", "FIELD=VALUE", "only rows holding this value (repeatable)"},
        {"--where-null", "FIELD", "only rows where FIELD is null (repeatable)"},
        {"--width", "N", "table cells wider than N columns are cut (default 40; 0: never)"}},
       FetchCheck, FetchRun},
      {"sql", "PROVIDER TEXT | PROVIDER --file FILE", "sets the SQL text behind the provider",
       "The text replaces the provider's SQL text for the rest of this run: the next\n"
       "fetch runs it, edits go to the table named first after FROM, execute runs\n"
       "it as a statement. Each run of dravel-client has a server object of its own,\n"
       "which starts from the default texts. On ProviderS0 and ProvSTUDUSP texts\n"
       "that the server would take for a command are refused (see request).\n",
       1, 2, {{"--file", "FILE", "read the text from FILE (UTF-8)"}}, SqlCheck, SqlRun},
      {"execute", "PROVIDER", "runs the provider's SQL text as a statement that returns no rows",
       "Set the statement with sql first, in the same run:\n"
       "  dravel-client sql Provider1 \"UPDATE S1 SET SOKR='X' WHERE P0=1\" -- execute Provider1\n",
       1, 1, {}, nullptr, ExecuteRun},
      {"params", "PROVIDER", "lists the parameters of the provider's SQL text", "", 1, 1, {}, nullptr, ParamsRun},
      {"request", "PROVIDER TEXT", "sends TEXT as it is in a data request and prints the reply",
       "The low-level form of sql, announce, archive, restore and rebuild: nothing\n"
       "is checked.\n",
       2, 2, {}, nullptr, RequestRun},
      {"rowrequest", "PROVIDER FILE", "sends the packet in FILE in a row request and prints the reply", "", 2, 2,
       {{"--type", "N", "the kind of request (default 0)"}}, RowRequestCheck, RowRequestRun},
  };
}

}  // namespace dravel::client
