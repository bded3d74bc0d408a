// The server's own commands, sent as data requests: announce a workstation,
// archive and restore the working tables, rebuild RASP2; and sleep.
#include <chrono>
#include <thread>

#include "client/client_errors.h"
#include "client/commands.h"
#include "client/display_width.h"
#include "client/option_values.h"
#include "client/request_texts.h"

namespace dravel::client {

namespace {

// An address that is too long gets a note, not a refusal, and is still sent whole. Reading
// positional[0] relies on the argument count 1, 1 in the command's entry in ServerCommands.
void AnnounceRun(CommandContext& context, const CommandArgs& args) {
  const std::string& address = args.positional[0];
  // The width is compared, not address.size(), because UTF-8 takes two bytes for a Cyrillic
  // letter: 14 such letters are 28 bytes.
  if (DisplayWidth(address) > kAddressLength) {
    context.err << "dravel-client: note: the server reads only the first " << kAddressLength
                << " characters of the address\n";
  }
  // The reply is not looked at. A failed call throws, so the line below is printed only after the
  // request went through.
  context.server.DataRequest(kCommandProvider, AnnounceText(address, args.Has("--marked")));
  context.out << "announced " << address << (args.Has("--marked") ? " (marked)" : "") << '\n';
}

// Builds the text and drops it; what counts is the UsageError for a bad folder. ArchiveRun uses
// the same function, so the check and the run accept the same folders, and neither needs the
// server to refuse one.
void ArchiveCheck(const CommandArgs& args) { ArchiveText(args.positional[0]); }
// As ArchiveCheck, except that folder 0 passes: "0" becomes "-0" here and is refused there.
void RestoreCheck(const CommandArgs& args) { RestoreText(args.positional[0]); }

void ArchiveRun(CommandContext& context, const CommandArgs& args) {
  // Folder "3" is sent as "+3"; the text is built anew because ArchiveCheck keeps no result.
  context.server.DataRequest(kCommandProvider, ArchiveText(args.positional[0]));
  context.out << "archived into folder " << args.positional[0] << '\n';
}

void RestoreRun(CommandContext& context, const CommandArgs& args) {
  context.server.DataRequest(kCommandProvider, RestoreText(args.positional[0]));
  context.out << "restored from folder " << args.positional[0] << '\n';
}

// Serves both the check and the run, so both apply the same rules. The arguments 1:2 and 3:4 give
// "_02000001000002000003000004": the count, then four numbers of six digits.
std::string RebuildText(const CommandArgs& args) {
  // Leaving the table without rows must be asked for by name, so a forgotten list of pairs does
  // not empty it.
  if (args.positional.empty() && !args.Has("--empty")) {
    throw UsageError("rebuild needs pairs A:B, or --empty to leave no rows");
  }
  if (!args.positional.empty() && args.Has("--empty")) throw UsageError("rebuild takes pairs or --empty, not both");
  std::vector<NumberPair> pairs;
  for (const std::string& text : args.positional) pairs.push_back(ParsePair(text));
  // With --empty the list has no pairs and the text is "_00". The limit of 99 pairs is enforced in
  // this call.
  return PackPairs(pairs);
}

void RebuildCheck(const CommandArgs& args) { RebuildText(args); }

void RebuildRun(CommandContext& context, const CommandArgs& args) {
  context.server.DataRequest(kRebuildProvider, RebuildText(args));
  // The number reported is that of the pairs sent, one row for each, not a count returned by the
  // server.
  const std::size_t n = args.positional.size();
  context.out << "rebuilt with " << n << (n == 1 ? " row" : " rows") << '\n';
}

// Zero is allowed and means no wait; negative numbers and fractions are refused.
void SleepCheck(const CommandArgs& args) { NumberArg(args.positional[0], 0, "SECONDS"); }

void SleepRun(CommandContext& context, const CommandArgs& args) {
  // Output written before the wait would otherwise stay in the buffer until after it.
  context.out.flush();
  // Blocks the calling thread for the whole time and makes no call to the server.
  std::this_thread::sleep_for(std::chrono::seconds(NumberArg(args.positional[0], 0, "SECONDS")));
}

}  // namespace

// Each entry joins a command's name and help texts with its argument limits, options, check and
// run functions. The limits must fit the functions: those that read positional[0] need a minimum
// of 1, while rebuild takes from 0 arguments up with no upper limit (-1) and leaves the counting
// to RebuildText. A nullptr in the check's place, as for announce, means the command has no check
// of its own.
std::vector<CommandSpec> ServerCommands() {
  return {
      {"announce", "ADDRESS [--marked]", "announces a workstation: the server logs it in List.txt",
       "Sends \"702467\" and the address (with --marked \"161226\", logged with \"====\")\n"
       "on ProviderS0. The server looks the address up in Registr.txt and appends\n"
       "the date and the registry line (or the address and \"*******Не\n"
       "зарегистрирован!!!!!!!!\") to List.txt; the console shows the log. Only the\n"
       "first 14 characters of the address count.\n",
       1, 1, {{"--marked", nullptr, "log the line with the marker \"====\""}}, nullptr, AnnounceRun},
      {"archive", "N", "copies the eight working tables into archive folder N (1 to 9)",
       "Sends \"+N\" on ProviderS0. Archive folder N of a database lies beside its\n"
       "folder, or inside it when dir.txt names the folder with a trailing \"\\\"; it\n"
       "must already hold all eight tables (B0, RASP1, RASP2, RASP3, U90, U91,\n"
       "DSNGR, aud), from an earlier archive or placed there by hand.\n",
       1, 1, {}, ArchiveCheck, ArchiveRun},
      {"restore", "N", "puts the eight tables of archive folder N (0 to 9) back",
       "Sends \"-N\" on ProviderS0: each working table is replaced by its archived\n"
       "copy, in the order of archive; the first failure ends it.\n",
       1, 1, {}, RestoreCheck, RestoreRun},
      {"rebuild", "A:B... | --empty", "replaces the rows of RASP2 by one row per pair",
       "Sends the pairs packed (\"_\", the count in two digits, each number in six)\n"
       "on ProvSTUDUSP: the rows of its SQL text's result (RASP2 by default) are\n"
       "deleted and one row is appended per pair, its first two fields A and B.\n"
       "At most 99 pairs; numbers from 1 to 999999.\n",
       0, -1, {{"--empty", nullptr, "no pairs: leave the table empty"}}, RebuildCheck, RebuildRun},
      {"sleep", "SECONDS", "waits, keeping the server object (and the console's count)", "", 1, 1, {}, SleepCheck,
       SleepRun},
  };
}

}  // namespace dravel::client
