/*
 * Runs the client program to its end and collects its exit code and both outputs, with helpers
 * that prepare text for comparison.
 */
#include "client_run.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <sstream>

#include "child_process.h"
#include "server_harness.h"
#include "temp_dir.h"

namespace dravel::e2e {

ClientRun RunClient(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env) {
  test_support::TempDir dir("dravel-client-run");
  std::vector<std::string> argv = {DRAVEL_CLIENT};
  argv.insert(argv.end(), args.begin(), args.end());
  test_support::ChildOptions options;
  // Goes to a file, so that reading stdout to its end cannot stall on a full stderr pipe.
  options.stderr_file = dir.File("stderr");
  options.env = env;
  ClientRun run;
  {
    test_support::ChildProcess child(argv, options);
    child.CloseInput();
    run.out = child.ReadAll(test_support::kProcessPatience);
    // No exit code within the patience gives -1.
    run.exit_code = child.Wait(test_support::kProcessPatience).value_or(-1);
  }
  std::ifstream err(dir.File("stderr"), std::ios::binary);
  run.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
  return run;
}

std::vector<std::string> LinesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Drops the CR of a CRLF end; empty lines stay, so "a\r\n\r\nb" gives "a", "", "b".
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::string AsStoreNames(std::string names) {
  if (test_support::OnPostgres()) {
    // tolower is undefined for negative values, which UTF-8 bytes can be as plain char.
    for (char& c : names) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return names;
}

}  // namespace dravel::e2e
