// Fuzz target of the workstation check: the registry Registr.txt is searched
// for the announced address and a line appended to the log List.txt.
//
// Input: a flags byte (bit 0: kind "161226" instead of "702467"; bit 1: no
// Registr.txt; bit 2: no List.txt), the length of the request text after the
// kind (modulo 32) and that text, the registry's length (two bytes,
// little-endian, cut to what is left) and its bytes, then the log's bytes.
// Both files are written to a private working directory for each input.
//
// Checks, for every input:
// - a missing file fails the check with FileError "Cannot open file <path>",
//   nothing is logged and OnLogChanged is not raised;
// - otherwise List.txt becomes the old log's lines (none when it held 100 or
//   more) and one more: the check's date, two spaces, "====" for "161226", and
//   the last registry line that begins with the address (characters 7 to 20
//   of the request text), or the address (control characters but TAB as "?")
//   followed by the not-registered text; every line followed by CR LF;
// - OnLogChanged is raised once, with exactly the text written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/directory_settings.h"
#include "commands/registry_log.h"
#include "commands/workstation_check.h"
#include "fuzz_check.h"
#include "fuzz_temp_dir.h"
#include "platform/cp1251.h"
#include "platform/errors.h"
#include "platform/fs_path.h"

namespace dravel {
namespace {

// The check's date, fixed rather than today's so that a run repeats exactly
// on any day (the date reaches the comparisons that steer the fuzzer).
const std::string kDate = "16.12.2026";

namespace fs = std::filesystem;

[[noreturn]] void Fail(const char* what) { fuzz::Fail("workstation check", what); }

// The lines of a text file: CR LF, lone CR and lone LF end a line; a final
// break opens no further line.
std::vector<std::string> ReferenceLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + (text.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

std::string ExpectedTail(bool marked, std::string_view address, std::string_view registry) {
  std::string found;
  for (const std::string& line : ReferenceLines(registry)) {
    if (fuzz::StartsWith(line, address)) found = line;
  }
  std::string tail = marked ? "====" : "";
  if (!found.empty()) return tail + found;
  for (char c : address) tail.push_back(static_cast<unsigned char>(c) < 0x20 && c != '\t' ? '?' : c);
  return tail + W1251("*******Не зарегистрирован!!!!!!!!");
}

struct Input {
  bool marked = false;
  bool no_registry = false;
  bool no_log = false;
  std::string request;
  std::string_view registry;
  std::string_view log;
};

std::optional<Input> Split(std::string_view data) {
  if (data.size() < 2) return std::nullopt;
  Input in;
  const auto flags = static_cast<std::uint8_t>(data[0]);
  in.marked = flags & 1;
  in.no_registry = flags & 2;
  in.no_log = flags & 4;
  const std::size_t tail = static_cast<std::uint8_t>(data[1]) % 32;
  data.remove_prefix(2);
  in.request = std::string(in.marked ? "161226" : "702467") + std::string(data.substr(0, tail));
  data.remove_prefix(std::min(tail, data.size()));
  std::size_t registry = 0;
  if (data.size() >= 2) {
    registry = static_cast<std::uint8_t>(data[0]) | static_cast<std::size_t>(static_cast<std::uint8_t>(data[1])) << 8;
    data.remove_prefix(2);
  }
  in.registry = data.substr(0, registry);
  in.log = data.substr(in.registry.size());
  return in;
}

// What OnLogChanged hands over during one check.
std::vector<std::string>& Raised() {
  static std::vector<std::string> raised;
  return raised;
}

}  // namespace
}  // namespace dravel

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  using namespace dravel;
  SetDirectorySettings({FromFsPath(fuzz::TempDir()), "", ""});
  SetLogChangedListener([](const std::string& log) { Raised().push_back(log); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  using namespace dravel;
  const std::optional<Input> in = Split(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!in) return 0;
  const fs::path registry_file = fuzz::TempDir() / "Registr.txt";
  const fs::path log_file = fuzz::TempDir() / "List.txt";
  std::error_code ignored;
  fs::remove(registry_file, ignored);
  fs::remove(log_file, ignored);
  if (!in->no_registry) fuzz::WriteFile(registry_file, in->registry);
  if (!in->no_log) fuzz::WriteFile(log_file, in->log);
  Raised().clear();

  try {
    RunWorkstationCheck(in->request, kDate);
  } catch (const FileError& e) {
    const std::string& missing = in->no_registry ? RegistryPath() : LogPath();
    if (!in->no_registry && !in->no_log) Fail("a check failed with both files there");
    if (std::string_view(e.what()) != "Cannot open file " + missing) Fail("file error text");
    if (!Raised().empty()) Fail("OnLogChanged raised by a failed check");
    if (in->no_log != !fs::exists(log_file) || (!in->no_log && fuzz::ReadFile(log_file) != in->log)) {
      Fail("a failed check touched the log");
    }
    return 0;
  }
  if (in->no_registry || in->no_log) Fail("a check succeeded without its files");

  std::vector<std::string> lines = ReferenceLines(in->log);
  if (lines.size() >= 100) lines.clear();
  const std::string_view address = std::string_view(in->request).substr(6, 14);
  const std::string tail = "  " + ExpectedTail(in->marked, address, in->registry);
  std::string expected;
  for (const std::string& line : lines) expected += line + "\r\n";
  const std::string written = fuzz::ReadFile(log_file);
  if (written != expected + kDate + tail + "\r\n") {
    Fail("the log is not the old lines and the new one");
  }
  if (Raised().size() != 1 || Raised()[0] != written) Fail("OnLogChanged did not get the text written");
  return 0;
}
