// Edits: insert, update and delete rows given on the command line or in a
// CSV file, and apply a delta packet from a file as it is.
#include "client/apply_report.h"
#include "client/client_errors.h"
#include "client/commands.h"
#include "client/edit_plan.h"
#include "client/fetcher.h"
#include "client/option_values.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel::client {

namespace {

// All or nothing unless told otherwise: a change refused undoes the others.
constexpr std::int32_t kDefaultMaxErrors = 0;

// The lower bound is -1 because that value has a meaning of its own: keep what applies, however
// many changes fail.
std::int32_t MaxErrorsOf(const CommandArgs& args) {
  const std::optional<std::string> given = args.Last("--max-errors");
  return given ? NumberArg(*given, -1, "--max-errors") : kDefaultMaxErrors;
}

// Either list may be empty. With --from the result is not an edit by itself but the part that
// RequestsFromCsv adds to every record.
EditRequest CommandLineRequest(const CommandArgs& args) {
  return {AssignmentArgs(args, "--where", "--where-null"), AssignmentArgs(args, "--set", "--set-null")};
}

std::vector<std::string> KeysOf(const CommandArgs& args) {
  std::vector<std::string> keys;
  for (const std::string& list : args.All("--key")) {
    for (std::string& key : ListArg(list)) keys.push_back(std::move(key));
  }
  return keys;
}

// Refuses incomplete edits from the arguments alone, before rows are fetched. With --from most of
// the demands fall away, since the records supply the conditions and values.
void EditCheck(EditKind kind, const CommandArgs& args) {
  // Called only so that a bad number throws now; EditRun reads the option again.
  MaxErrorsOf(args);
  const EditRequest request = CommandLineRequest(args);
  const bool from_file = args.Has("--from");
  if (kind == EditKind::kUpdate && !from_file && request.set.empty()) {
    throw UsageError("update needs --set FIELD=VALUE (or --from FILE)");
  }
  // Without key columns there would be nothing in the file to tell which columns find the row and
  // which hold its new values.
  if (kind == EditKind::kUpdate && from_file && KeysOf(args).empty()) {
    throw UsageError("update --from FILE needs --key FIELD[,FIELD...]");
  }
  // Every row would match: only on purpose.
  if (kind != EditKind::kInsert && !from_file && request.where.empty() && !args.Has("--all")) {
    throw UsageError(std::string(kind == EditKind::kUpdate ? "update" : "delete") +
                     " needs --where FIELD=VALUE (or --all for every row)");
  }
  if (kind == EditKind::kInsert && !from_file && request.set.empty()) {
    throw UsageError("insert needs --set FIELD=VALUE (or --from FILE)");
  }
}

// The last step of insert, update and delete: encodes the planned changes, sends them in one
// ApplyUpdates call and reports the outcome. One call matters because max_errors counts failures
// over the whole packet.
void SendDelta(CommandContext& context, const std::string& provider, const DeltaPacket& delta,
               std::int32_t max_errors) {
  // Happens when a CSV file has a header but no records: that gives no requests and so no changes.
  // The server is not called.
  if (delta.changes.empty()) {
    context.out << provider << ": nothing to apply\n";
    return;
  }
  ByteArray bytes;
  try {
    bytes = WriteDeltaPacket(delta);
  } catch (const Error& failure) {
    // The messages of these errors are in CP1251, while the client's own errors carry UTF-8.
    throw CommandError(Cp1251ToUtf8(failure.what()));
  }
  // The number of changes and the limit are stored beforehand; ApplyUpdates fills in error_count
  // through its reference, and its return value becomes the result.
  ApplyOutcome outcome{provider, delta.changes.size(), max_errors, 0, Variant()};
  outcome.result = context.server.ApplyUpdates(provider, Variant::Bytes(std::move(bytes)), max_errors,
                                               outcome.error_count);
  ReportApplied(context.out, outcome);
}

// Turns the arguments into requests, fetches what is needed to plan them, and sends the plan as
// one delta. PlanEdits finishes before SendDelta starts, so a request that matches no row, or too
// many, throws while nothing has been sent.
void EditRun(EditKind kind, CommandContext& context, const CommandArgs& args) {
  const std::string& provider = args.positional[0];
  std::vector<EditRequest> requests;
  if (const std::optional<std::string> file = args.Last("--from")) {
    std::vector<CsvRecord> records;
    try {
      records = ParseCsv(ReadFileArg(*file));
    } catch (const CsvError& failure) {
      // The parser knows only the text, so the file name is added here.
      throw CommandError(*file + ": " + failure.what());
    }
    // --where and --set given beside --from apply to each record: `--from F --set A=1` sets A in
    // every row the file names.
    requests = RequestsFromCsv(kind, records, KeysOf(args), CommandLineRequest(args));
  } else {
    requests.push_back(CommandLineRequest(args));
  }
  DataPacket current;
  if (kind == EditKind::kInsert) {
    // An insert needs only the field definitions to bind its values. The other edits need the rows
    // too, because matching is done on this side and the old values of each row go into the delta.
    current = FetchFields(context.server, provider);
  } else {
    Progress progress(context.err, context.err_is_terminal, provider);
    current = FetchAll(context.server, provider, progress);
  }
  SendDelta(context, provider, PlanEdits(kind, current, requests, args.Has("--all")), MaxErrorsOf(args));
}

// These wrappers fix the edit kind, because the command table holds functions that take no such
// argument.
void InsertCheck(const CommandArgs& args) { EditCheck(EditKind::kInsert, args); }
void UpdateCheck(const CommandArgs& args) { EditCheck(EditKind::kUpdate, args); }
void DeleteCheck(const CommandArgs& args) { EditCheck(EditKind::kDelete, args); }
void InsertRun(CommandContext& context, const CommandArgs& args) { EditRun(EditKind::kInsert, context, args); }
void UpdateRun(CommandContext& context, const CommandArgs& args) { EditRun(EditKind::kUpdate, context, args); }
void DeleteRun(CommandContext& context, const CommandArgs& args) { EditRun(EditKind::kDelete, context, args); }

void ApplyCheck(const CommandArgs& args) { MaxErrorsOf(args); }

// Sends the bytes of the file unread and unconverted, without WriteDeltaPacket. The number of
// changes in the outcome is therefore 0: it is not known here.
void ApplyRun(CommandContext& context, const CommandArgs& args) {
  const std::string packet = ReadFileArg(args.positional[1]);
  ApplyOutcome outcome{args.positional[0], 0, MaxErrorsOf(args), 0, Variant()};
  outcome.result = context.server.ApplyUpdates(outcome.provider, Variant::Bytes(ByteArray(packet.begin(), packet.end())),
                                               outcome.max_errors, outcome.error_count);
  ReportApplied(context.out, outcome);
}

// The options that several commands share are defined once, so their help reads the same
// everywhere. The default named here is kDefaultMaxErrors and must follow it.
const OptionSpec kMaxErrors = {"--max-errors", "N",
                               "-1: keep what applies; N >= 0: undo all once more than N fail (default 0)"};
const OptionSpec kWhere = {"--where", "FIELD=VALUE", "the row holds this value (repeatable)"};
const OptionSpec kWhereNull = {"--where-null", "FIELD", "the row's FIELD is null (repeatable)"};
const OptionSpec kSet = {"--set", "FIELD=VALUE", "the new value (repeatable)"};
const OptionSpec kSetNull = {"--set-null", "FIELD", "the new value is null (repeatable)"};
const OptionSpec kAll = {"--all", nullptr, "change every row that matches, not just one"};

}  // namespace

// insert lists no --where options, and PlanEdits refuses conditions for an insert as well. apply
// takes two positional arguments, the second of which ApplyRun reads as the file; the other
// commands take only the provider and get their data from options.
std::vector<CommandSpec> EditCommands() {
  return {
      {"insert", "PROVIDER --set FIELD=VALUE... | PROVIDER --from FILE", "inserts a row, or one per CSV record",
       "Values are written as fetch writes them (dates YYYY-MM-DD or DD.MM.YYYY,\n"
       "booleans TRUE/FALSE). An empty value is null in a field that is not text;\n"
       "fields not given are null. The CSV file's first line names the fields.\n",
       1, 1, {kSet, kSetNull, {"--from", "FILE", "one row per record of the CSV file"}, kMaxErrors}, InsertCheck,
       InsertRun},
      {"update", "PROVIDER [--where FIELD=VALUE]... --set FIELD=VALUE...", "changes the rows picked by --where",
       "Fetches the provider's rows, picks the one that holds every --where value\n"
       "(with --all: every such row) and sends its change with the row's values as\n"
       "they were, by which the server finds it again. Several matching rows\n"
       "without --all, or none, change nothing. From a CSV file, --key names the\n"
       "columns that pick each row; the other columns are the new values.\n",
       1, 1,
       {kWhere, kWhereNull, kSet, kSetNull, kAll, {"--from", "FILE", "one change per record of the CSV file"},
        {"--key", "FIELD[,FIELD...]", "with --from: the columns that pick the row"}, kMaxErrors},
       UpdateCheck, UpdateRun},
      {"delete", "PROVIDER --where FIELD=VALUE... | PROVIDER --from FILE", "deletes the rows picked by --where",
       "Picks rows as update does; each record of a CSV file picks one.\n", 1, 1,
       {kWhere, kWhereNull, kAll, {"--from", "FILE", "one deletion per record of the CSV file"}, kMaxErrors},
       DeleteCheck, DeleteRun},
      {"apply", "PROVIDER FILE", "sends the delta packet in FILE as it is",
       "FILE holds a delta packet in the layout of docs/PACKETS.md.\n", 2, 2, {kMaxErrors}, ApplyCheck, ApplyRun},
  };
}

}  // namespace dravel::client
