// The client's command line: global options, commands separated by "--",
// each command's options, help, and refusals before anything runs.
#include "client/client_options.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "client/client_errors.h"

namespace dravel::client {
namespace {

// Puts a program name in front, since ParseClientArgs takes the whole argument vector as main
// receives it, and the name comes back as the first entry of orb_args. The vector is taken by
// value, so the insert leaves a caller's case unchanged and the tests can still print it after the
// call.
ClientOptions Parse(std::vector<std::string> args) {
  args.insert(args.begin(), "dravel-client");
  return ParseClientArgs(args);
}

TEST(ClientArgs, CommandsSeparatedByDoubleDashRunInOrder) {
  // The line mixes two spellings of the client's own options, a value as the next argument
  // (--server) and after "=" (--instance), with an ORB option that the client does not interpret.
  const ClientOptions options =
      Parse({"--server", "Dravel5.ior", "-ORBtraceLevel", "5", "--instance=me", "sql", "Provider1",
             "SELECT * FROM S1", "--", "fetch", "Provider1", "--csv", "--where", "P0=1", "--where=NAIM=a b", "--",
             "providers"});
  EXPECT_EQ(options.server, "Dravel5.ior");
  EXPECT_EQ(options.instance, "me");
  // The ORB option is taken out together with its value, so that 5 is not read as a command name,
  // and both stand behind the program name in argv form.
  EXPECT_EQ(options.orb_args, (std::vector<std::string>{"dravel-client", "-ORBtraceLevel", "5"}));
  ASSERT_EQ(options.invocations.size(), 3u);
  EXPECT_STREQ(options.invocations[0].command->name, "sql");
  EXPECT_EQ(options.invocations[0].args.positional, (std::vector<std::string>{"Provider1", "SELECT * FROM S1"}));
  const CommandArgs& fetch = options.invocations[1].args;
  EXPECT_EQ(fetch.positional, std::vector<std::string>{"Provider1"});
  EXPECT_TRUE(fetch.Has("--csv"));
  // An option may repeat, and both spellings add to one list in the order given. In --where=NAIM=a
  // b the option's name ends at the first "=", so the value keeps the second one and its blank.
  EXPECT_EQ(fetch.All("--where"), (std::vector<std::string>{"P0=1", "NAIM=a b"}));
  EXPECT_STREQ(options.invocations[2].command->name, "providers");
  EXPECT_FALSE(options.help);
}

TEST(ClientArgs, TextsThatBeginWithDashesAreArguments) {
  // The separator is an argument that is exactly "--", not one that merely begins with it. The SQL
  // text opens with an SQL comment and -5 looks like an option, yet both must arrive as positional
  // argument 1, after the provider name.
  const ClientOptions options = Parse({"sql", "Provider1", "-- all of them\nSELECT * FROM S1", "--", "request",
                                       "Provider1", "-5"});
  EXPECT_EQ(options.invocations[0].args.positional[1], "-- all of them\nSELECT * FROM S1");
  EXPECT_EQ(options.invocations[1].args.positional[1], "-5");
}

TEST(ClientArgs, HelpRunsNothing) {
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"--help"}, {"help"}, {"help", "fetch"}, {"fetch", "--help"}, {"providers", "--", "archive", "--help"}}) {
    // A request for help wins over the usual checks: fetch alone is refused for its missing
    // argument, but fetch --help parses. Asked of the second command in a line, it still sets help
    // for the line as a whole.
    const ClientOptions options = Parse(args);
    ASSERT_TRUE(options.help.has_value()) << args[0];
  }
  EXPECT_NE(Parse({"help", "fetch"}).help->find("--packet"), std::string::npos);
  EXPECT_NE(Parse({"--help"}).help->find("Exit codes"), std::string::npos);
}

TEST(ClientArgs, WrongCommandLinesAreRefusedBeforeAnythingRuns) {
  // A refusal is an exception from parsing, so no invocations are returned and an earlier command
  // cannot have started. That is why "providers -- archive 0" fails although providers by itself
  // is well formed.
  const std::vector<std::vector<std::string>> cases = {
      {},                                          // no command
      {"nosuch"},
      {"--nosuch", "providers"},                   // unknown client option
      {"--server"},                                // option without its value
      {"providers", "--"},                         // nothing after the separator
      {"--", "providers"},
      {"providers", "--", "--", "providers"},
      {"providers", "extra"},                      // too many arguments
      {"fetch"},                                   // too few
      {"fetch", "P", "--nosuch"},
      {"fetch", "P", "--packet", "0"},
      {"fetch", "P", "--packet"},
      {"fetch", "P", "--format", "xml"},
      {"fetch", "P", "--raw", "--where", "A=1"},
      {"fetch", "P", "--csv=yes"},                 // a flag takes no value
      {"fetch", "P", "--where", "novalue"},
      {"sql", "P"},                                // neither text nor --file
      {"sql", "P", "text", "--file", "f"},         // both
      {"sql", "ProviderS0", "+1"},                 // the provider would take it for a command
      {"providers", "--", "archive", "0"},         // checked before providers runs
      {"restore", "10"},
      {"rebuild"},
      {"rebuild", "1:2", "--empty"},
      {"rebuild", "1:0"},
      {"update", "P", "--where", "A=1"},           // nothing to set
      {"update", "P", "--set", "A=1"},             // no --where, no --all
      {"delete", "P"},
      {"update", "P", "--from", "f.csv"},          // no --key
      {"insert", "P"},
      {"insert", "P", "--max-errors", "-2"},
      {"sleep", "x"},
  };
  for (const auto& args : cases) {
    std::string joined;
    for (const auto& a : args) joined += a + " ";
    // CommandUsageError passes here as well, being a UsageError; the next test tells the two
    // apart. The joined arguments identify the failing case, and for the first case they are an
    // empty text.
    EXPECT_THROW(Parse(args), UsageError) << joined;
  }
}

// A mistake inside one command names that command, whose help the message
// points to; what it says tells what was expected.
TEST(ClientArgs, MistakesSayWhatIsExpectedAndWhoseHelpToRead) {
  struct Case {
    std::vector<std::string> args;
    const char* command;  // nullptr: not one command's mistake
    const char* message;
  };
  // Messages are compared as substrings. The first two cases are a FIELD VALUE pair written as two
  // arguments: --where takes GRUPPA, which has no "=", and the message joins it with the argument
  // after it to show the right spelling.
  const Case cases[] = {
      {{"fetch", "ProviderSTUDENT", "--where", "GRUPPA", "ПМ-11"}, "fetch",
       "fetch: --where takes FIELD=VALUE as one argument: write --where GRUPPA=ПМ-11, not --where GRUPPA ПМ-11"},
      {{"update", "P", "--where", "P0=2", "--set", "SOKR", "ЭкФ"}, "update",
       "update: --set takes FIELD=VALUE as one argument: write --set SOKR=ЭкФ, not --set SOKR ЭкФ"},
      // A value without "=" at the end, or before another option: the value's own check.
      {{"fetch", "P", "--where", "GRUPPA"}, "fetch", "expected FIELD=VALUE, not \"GRUPPA\""},
      {{"fetch", "P", "--where", "GRUPPA", "--csv"}, "fetch", "expected FIELD=VALUE, not \"GRUPPA\""},
      // --where-null takes a bare field name: what follows it is an argument.
      {{"fetch", "P", "--where-null", "PRIM", "extra"}, "fetch", "fetch: too many arguments"},
      {{"fetch", "Provider1", "--bogus"}, "fetch", "fetch has no option --bogus"},
      {{"providers", "--", "sql", "P"}, "sql", "sql"},
      {{"update", "P", "--set", "A=1"}, "update", "update needs --where FIELD=VALUE"},
      {{"--bogus", "providers"}, nullptr, "unknown option --bogus (the client's own options come before"},
      {{"--csv", "fetch", "P"}, nullptr,
       "unknown option --csv: it is an option of fetch and goes after it (dravel-client fetch ... --csv)"},
      {{"nosuch"}, nullptr, "unknown command: nosuch"},
  };
  for (const Case& c : cases) {
    try {
      Parse(c.args);
      // ADD_FAILURE records the accepted case and goes on, where FAIL would leave the test and
      // hide the cases after it.
      ADD_FAILURE() << c.message << ": accepted";
    } catch (const CommandUsageError& failure) {
      EXPECT_NE(c.command, nullptr) << failure.what();
      // The check above does not stop the test, so a null command can still get here; the empty
      // text keeps a null pointer out of the comparison.
      EXPECT_EQ(failure.command(), c.command ? c.command : "");
      EXPECT_THAT(failure.what(), ::testing::HasSubstr(c.message));
    } catch (const UsageError& failure) {
      // Getting here means that the error names no command, which is right just for the cases
      // whose command is nullptr.
      EXPECT_EQ(c.command, nullptr) << failure.what();
      EXPECT_THAT(failure.what(), ::testing::HasSubstr(c.message));
    }
  }
}

// The counterpart of the refusals above: --all stands in for --where, --from comes with its --key,
// --empty comes without a pair, and --max-errors takes -1 where -2 is refused. The null forms
// count too: --where-null is enough to pick rows for delete, and --set-null gives insert something
// to set.
TEST(ClientArgs, EditsThatAreWellFormed) {
  EXPECT_NO_THROW(Parse({"update", "P", "--set", "A=1", "--all"}));
  EXPECT_NO_THROW(Parse({"update", "P", "--from", "f.csv", "--key", "P0"}));
  EXPECT_NO_THROW(Parse({"delete", "P", "--where-null", "A"}));
  EXPECT_NO_THROW(Parse({"insert", "P", "--set-null", "A", "--max-errors", "-1"}));
  EXPECT_NO_THROW(Parse({"rebuild", "--empty"}));
  EXPECT_NO_THROW(Parse({"announce", "10.0.0.1", "--marked"}));
}

}  // namespace
}  // namespace dravel::client
