/*
 * Turns command lines into option structs, and a worker's options back into a command line. Both
 * parsers give ParseWith a table of setters that write into a local struct, and each setter checks
 * its number's range before the narrowing cast. Defaults come from the structs, so an option that
 * is not given keeps its default. The coordinator's parser also looks at the finished struct,
 * because some combinations leave nothing to run.
 */
#include "stress_options.h"

#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>

namespace dravel::stress {

// The extern declaration in the header gives this const array external linkage; without it the
// name would be local to this file and main.cpp could not link to it.
const char kUsage[] =
    "usage: dravel-stress [--clients N] [--seconds T] [--own-rows R] [--b0-rows N]\n"
    "                     [--cycles C] [--cycle-threads K] [--warmup-cycles W]\n"
    "                     [--rss-limit-mb M] [--no-rss-check] [--seed S]\n"
    "  Starts Dravel5 in a fresh demo working directory and drives it over loopback.\n"
    "  Without options: --clients 8 --seconds 10 --cycles 400.\n"
    "  Load run (--clients > 0): N clients for T seconds, then checks the results.\n"
    "  Cycle run (--cycles > 0): C server objects created and destroyed, then checks\n"
    "  the server's descriptors and resident memory. Exit code 0 when every check passed.\n";

namespace {

// These two values are also written out in kUsage and have to be changed together with it.
constexpr int kShortClients = 8;
constexpr long kShortCycles = 400;

long Number(const std::string& option, const std::string& text, long low, long high) {
  std::size_t used = 0;
  long value = 0;
  try {
    value = std::stol(text, &used);
  } catch (const std::exception&) {
    used = 0;
  }
  // `used` is how far stol read, so trailing characters are refused: "12x" gives 2 against a size
  // of 3. A number too large for long makes stol throw, and the 0 set in the handler then differs
  // from the text's length.
  if (used != text.size() || value < low || value > high) {
    throw std::invalid_argument(option + ": " + text + " is not a number from " + std::to_string(low) + " to " +
                                std::to_string(high));
  }
  return value;
}

// The lower limit is -1 because that marks a count that is not checked; the upper limit fits an
// int, so the cast keeps the value. "12,-1,7" gives 12, -1 and 7, and an empty text gives an empty
// list.
std::vector<int> NumberList(const std::string& option, const std::string& text) {
  std::vector<int> values;
  std::istringstream in(text);
  for (std::string item; std::getline(in, item, ',');) values.push_back(static_cast<int>(Number(option, item, -1, 1 << 30)));
  return values;
}

// The reverse of NumberList: 12 and -1 become "12,-1", and an empty list becomes an empty text.
std::string JoinNumbers(const std::vector<int>& values) {
  std::string text;
  for (int value : values) {
    if (!text.empty()) text += ',';
    text += std::to_string(value);
  }
  return text;
}

using Setter = std::function<void(const std::string&)>;

// Runs the setter of each "--name value"; flags (no value) are in `flags`.
void ParseWith(const std::vector<std::string>& args, const std::map<std::string, Setter>& options,
               const std::map<std::string, std::function<void()>>& flags = {}) {
  // Arguments are handled from left to right, so an option given twice keeps its last value. The
  // first bad argument ends the parse with an exception.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (auto flag = flags.find(args[i]); flag != flags.end()) {
      flag->second();
      continue;
    }
    auto option = options.find(args[i]);
    if (option == options.end()) throw std::invalid_argument("unknown option " + args[i]);
    if (i + 1 >= args.size()) throw std::invalid_argument(args[i] + " needs a value");
    // The increment steps over the value, so it is not looked up as an option itself. The value is
    // taken as it stands, even when it begins with "--"; refusing it is up to the setter.
    option->second(args[++i]);
  }
}

}  // namespace

StressOptions ParseStressOptions(const std::vector<std::string>& args) {
  StressOptions o;
  ParseWith(args,
            {
                {"--clients", [&](const std::string& v) { o.clients = static_cast<int>(Number("--clients", v, 0, 500)); }},
                {"--seconds", [&](const std::string& v) { o.seconds = static_cast<int>(Number("--seconds", v, 1, 86400)); }},
                {"--own-rows", [&](const std::string& v) { o.own_rows = static_cast<int>(Number("--own-rows", v, 1, 100)); }},
                {"--b0-rows", [&](const std::string& v) { o.b0_rows = static_cast<int>(Number("--b0-rows", v, 1, 1000000)); }},
                {"--cycles", [&](const std::string& v) { o.cycles = Number("--cycles", v, 0, 100000000); }},
                {"--cycle-threads",
                 [&](const std::string& v) { o.cycle_threads = static_cast<int>(Number("--cycle-threads", v, 1, 64)); }},
                {"--warmup-cycles", [&](const std::string& v) { o.warmup_cycles = Number("--warmup-cycles", v, 0, 100000000); }},
                {"--rss-limit-mb",
                 [&](const std::string& v) { o.rss_limit_mb = static_cast<double>(Number("--rss-limit-mb", v, 0, 100000)); }},
                {"--seed", [&](const std::string& v) { o.seed = static_cast<unsigned>(Number("--seed", v, 0, 1L << 31)); }},
            },
            {{"--no-rss-check", [&] { o.check_rss = false; }}});
  // Without a run named, both short forms.
  if (args.empty()) {
    // Only a wholly empty command line gets these. "--seconds 20" alone leaves both counts at 0
    // and is refused by the next check, while "--clients 4" alone runs the load without cycles.
    o.clients = kShortClients;
    o.cycles = kShortCycles;
  }
  if (o.clients == 0 && o.cycles == 0) throw std::invalid_argument("nothing to do: --clients and --cycles are both 0");
  return o;
}

WorkerOptions ParseWorkerOptions(const std::vector<std::string>& args) {
  WorkerOptions o;
  ParseWith(args, {
                      {"--address", [&](const std::string& v) { o.address = v; }},
                      {"--index", [&](const std::string& v) { o.index = static_cast<int>(Number("--index", v, 0, 100000)); }},
                      {"--seconds", [&](const std::string& v) { o.seconds = static_cast<int>(Number("--seconds", v, 1, 86400)); }},
                      {"--own-rows", [&](const std::string& v) { o.own_rows = static_cast<int>(Number("--own-rows", v, 1, 100)); }},
                      {"--archiver", [&](const std::string& v) { o.archiver = Number("--archiver", v, 0, 1) == 1; }},
                      {"--seed", [&](const std::string& v) { o.seed = static_cast<unsigned>(Number("--seed", v, 0, 1L << 32)); }},
                      {"--packet-rows", [&](const std::string& v) { o.packet_rows = NumberList("--packet-rows", v); }},
                      {"--replace-rows", [&](const std::string& v) { o.replace_rows = NumberList("--replace-rows", v); }},
                  });
  // The address is the one worker option without a usable default.
  if (o.address.empty()) throw std::invalid_argument("--address is missing");
  return o;
}

// Each name here has to be known to ParseWorkerOptions, and each value has to lie in the range
// checked there, or the worker stops with a usage error. A new field of WorkerOptions needs an
// entry in both places. An empty list is passed as an empty argument of its own, which ParseWith
// needs as the option's value.
std::vector<std::string> WorkerArguments(const WorkerOptions& o) {
  return {"--address",     o.address,
          "--index",       std::to_string(o.index),
          "--seconds",     std::to_string(o.seconds),
          "--own-rows",    std::to_string(o.own_rows),
          "--archiver",    o.archiver ? "1" : "0",
          "--seed",        std::to_string(o.seed),
          "--packet-rows", JoinNumbers(o.packet_rows),
          "--replace-rows", JoinNumbers(o.replace_rows)};
}

}  // namespace dravel::stress
