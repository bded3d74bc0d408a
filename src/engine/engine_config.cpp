/*
 * Turns the text of engine.conf into a list of aliases and keeps one such list for the whole
 * process. Parsing touches no shared state; the list sits in a single State behind a mutex. Load,
 * SetAliases and Reset replace or clear it, while Aliases and Resolve fill it on first use. Both
 * lookups return copies, so a later change cannot invalidate what a caller holds.
 */
#include "engine/engine_config.h"

#include <mutex>
#include <optional>

#include "engine/connection_pool.h"
#include "engine/names.h"
#include "engine/storage.h"
#include "platform/errors.h"
#include "platform/fs_path.h"
#include "platform/text_lines.h"

namespace dravel {
namespace {

struct State {
  std::mutex mutex;
  std::optional<std::vector<EngineConfig::Alias>> aliases;  // guarded by mutex; nullopt = not loaded
};

State& GetState() {
  static State state;
  return state;
}

std::string_view Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
  while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
  return s.substr(b, e - b);
}

// With base /srv/app, the directory ../data becomes /srv/app/../data and then /srv/data. The last
// step works on the text alone, so the directory need not exist.
std::string Absolute(std::string_view directory, std::string_view base_dir) {
  std::filesystem::path dir = ToFsPath(directory);
  if (dir.is_relative() && !base_dir.empty()) dir = ToFsPath(base_dir) / dir;
  if (!base_dir.empty()) dir = std::filesystem::absolute(dir);
  return FromFsPath(dir.lexically_normal());
}

std::vector<EngineConfig::Alias> ReadFile(const std::string& path_text) {
  std::string text = ReadTextFile(path_text);
  // Made absolute before the parent is taken: a bare "engine.conf" has an empty parent, and Parse
  // would then leave the directories relative.
  std::filesystem::path base = std::filesystem::absolute(ToFsPath(path_text)).parent_path();
  return EngineConfig::Parse(text, FromFsPath(base));
}

}  // namespace

std::vector<EngineConfig::Alias> EngineConfig::Parse(std::string_view text, std::string_view base_dir) {
  std::vector<Alias> aliases;
  TextLines lines = SplitLines(text);
  for (size_t n = 0; n < lines.size(); ++n) {
    std::string_view line = Trim(lines[n]);
    if (line.empty() || line.front() == '#') continue;
    // Only the first "=" splits the line, so DB=host=localhost keeps "host=localhost" whole as the
    // value.
    size_t eq = line.find('=');
    std::string_view name = eq == std::string_view::npos ? line : Trim(line.substr(0, eq));
    std::string_view dir = eq == std::string_view::npos ? std::string_view() : Trim(line.substr(eq + 1));
    if (eq == std::string_view::npos || name.empty() || dir.empty()) {
      // Skipped lines count too, so the number is the one an editor shows.
      throw DatabaseError(FormatMessage("%s, line %s: expected ALIAS=directory",
                                        {kFileName, std::to_string(n + 1)}));
    }
    // A PostgreSQL connection string or URI is taken as written.
    Alias alias{std::string(name), IsPostgresLocation(dir) ? std::string(dir) : Absolute(dir, base_dir)};
    // A later line for the same alias wins, as in most configuration files.
    bool replaced = false;
    // A replaced entry keeps its place in the list but takes the later line's spelling of the
    // name.
    for (Alias& a : aliases) {
      if (SameName(a.name, alias.name)) {
        a = alias;
        replaced = true;
      }
    }
    if (!replaced) aliases.push_back(std::move(alias));
  }
  return aliases;
}

void EngineConfig::Load(const std::string& path_text) {
  // Read before the lock is taken: an error leaves the old list in force, and other threads do not
  // wait for the disk.
  std::vector<Alias> aliases = ReadFile(path_text);
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.aliases = std::move(aliases);
}

void EngineConfig::SetAliases(const std::vector<Alias>& aliases) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  state.aliases = aliases;
}

void EngineConfig::Reset() {
  {
    // The inner block releases the mutex before the pool is touched; it is not recursive, so a
    // call for an alias made under it would block.
    State& state = GetState();
    std::lock_guard<std::mutex> lock(state.mutex);
    state.aliases.reset();
  }
  CloseIdlePooledConnections();
}

std::vector<EngineConfig::Alias> EngineConfig::Aliases() {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  if (!state.aliases) state.aliases = ReadFile(kFileName);
  return *state.aliases;
}

std::string EngineConfig::Resolve(std::string_view alias) {
  State& state = GetState();
  std::lock_guard<std::mutex> lock(state.mutex);
  // Reading the file under the lock keeps two first users from loading twice.
  if (!state.aliases) state.aliases = ReadFile(kFileName);
  for (const Alias& a : *state.aliases) {
    if (SameName(a.name, alias)) return a.directory;
  }
  throw DatabaseError(FormatMessage("Unknown database: %s", alias));
}

}  // namespace dravel
