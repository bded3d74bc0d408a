// The engine's own configuration: which directory each alias stands for.
//
// The file "engine.conf" in the working directory holds one line per alias,
// `ALIAS=directory`; blank lines and lines whose first non-blank character is
// "#" are skipped. Alias names compare without regard to letter case. The file
// is Windows-1251 text like the system's other files; a directory is a path
// text of the system ("\" allowed) and a relative one is taken from the
// directory the file lies in.
//
// The configuration is process-wide and read once: at the first Resolve() the
// file is loaded from the current directory, unless Load() or SetAliases()
// has set it before. Thread-safe.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace dravel {

class EngineConfig {
 public:
  static constexpr const char* kFileName = "engine.conf";

  struct Alias {
    std::string name;       // as written in the file
    std::string directory;  // path text, absolute after loading
  };

  // Parses the text of a configuration file. Relative directories are taken
  // from `base_dir` (a path text; empty = leave them relative).
  // Throws DatabaseError naming the line for a line that is not ALIAS=directory
  // or has an empty alias or directory.
  static std::vector<Alias> Parse(std::string_view text, std::string_view base_dir);

  // Reads the file at `path_text` and makes its aliases the process-wide ones.
  // Throws FileError "Cannot open file %s" or the errors of Parse(); the
  // aliases in force stay then as they were.
  static void Load(const std::string& path_text);

  // Makes `aliases` the process-wide ones (for tests and tools).
  static void SetAliases(const std::vector<Alias>& aliases);

  // Forgets the aliases, so that the next Resolve() reads "engine.conf" again,
  // and closes the idle pooled connections to the databases they named.
  static void Reset();

  // Every alias configured, loading "engine.conf" first as Resolve() does.
  // Throws what Resolve() throws for a file that cannot be loaded.
  static std::vector<Alias> Aliases();

  // The directory of `alias` (case ignored), as an absolute path text.
  // Loads "engine.conf" from the current directory first when nothing is
  // loaded yet (a failed load is tried again at the next call).
  // Throws DatabaseError "Unknown database: %s" for an alias that is not
  // configured, or the errors of Load().
  static std::string Resolve(std::string_view alias);
};

}  // namespace dravel
