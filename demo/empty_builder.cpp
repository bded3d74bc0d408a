/*
 * Makes the tables without a schema of its own: it runs the demo's fills and then deletes the rows
 * they made. A first pass over the four databases picks those whose file does not exist, and just
 * these get an alias and a fill. The text files come last and are checked one by one, so a
 * directory that has some of them gets the rest.
 */
#include "empty_builder.h"

#include <functional>
#include <string>
#include <vector>

#include "demo_tables.h"
#include "engine/engine_config.h"
#include "engine/session.h"
#include "engine/storage.h"
#include "platform/fs_path.h"
#include "platform/text_lines.h"
#include "working_texts.h"

namespace fs = std::filesystem;

namespace dravel::demo {
namespace {

// The tables the demo's fills make in each database; each is emptied after
// its fill, so that only the schema stays.
const std::vector<std::string> kDbTables = {"B0", "S0", "S1", "S2", "S3", "S4",  "S5",  "S6",
                                            "S7", "S8", "S9", "S10", "S11", "FIN"};
const std::vector<std::string> kDbuTables = {"U90",  "U91",  "U900",  "Uspec", "Uplan", "UplanZ", "Rasp1", "RASP2",
                                             "Rasp3", "Dab", "DSngr", "DSwp",  "STUDENT", "WEDOM", "AUD", "Tip"};
const std::vector<std::string> kDbArchiveTables = {"B0"};
const std::vector<std::string> kDbuArchiveTables = {"Rasp1", "RASP2", "Rasp3", "U90", "U91", "DSngr", "AUD"};

using Fill = std::function<void(Session&, const std::string& alias, Rng&)>;

struct Database {
  std::string alias;
  fs::path folder;  // relative to the working directory
  Fill fill;
  // A reference to one of the lists above, which live as long as the program, so nothing is
  // copied.
  const std::vector<std::string>& tables;
};

void WriteWhenMissing(const fs::path& file, const TextLines& lines) {
  if (!fs::exists(file)) WriteLinesFile(FromFsPath(file), lines);
}

}  // namespace

void BuildEmpty(const fs::path& target) {
  const fs::path dir = fs::absolute(target).lexically_normal();
  // The two lambdas fix the row count of B0 at 0 and so give these fills the three-argument form
  // of Fill.
  const Database databases[] = {
      {"DB", "DB", [](Session& s, const std::string& a, Rng& r) { FillDb(s, a, 0, r); }, kDbTables},
      {"DBU", "DBU", FillDbu, kDbuTables},
      {"DB1", fs::path("DB") / "1", [](Session& s, const std::string& a, Rng& r) { FillDbArchive(s, a, 0, r); },
       kDbArchiveTables},
      {"DBU1", fs::path("DBU") / "1", FillDbuArchive, kDbuArchiveTables},
  };
  std::vector<const Database*> missing;
  std::vector<EngineConfig::Alias> aliases;
  for (const Database& database : databases) {
    const fs::path folder = dir / database.folder;
    fs::create_directories(folder);
    if (fs::exists(folder / kDatabaseFileName)) continue;
    // The pointer stays valid, since `databases` is a fixed array that outlives `missing`.
    missing.push_back(&database);
    aliases.push_back({database.alias, FromFsPath(folder)});
  }
  if (!missing.empty()) {
    EngineConfig::SetAliases(aliases);
    {
      Session session("Empty");
      Rng rng(1);
      for (const Database* database : missing) {
        session.FillFresh(database->alias, [&] {
          database->fill(session, database->alias, rng);
          // The names must cover every table the fill makes: a table left out of the list would
          // keep its sample rows.
          for (const std::string& table : database->tables) session.Execute(database->alias, "DELETE FROM " + table);
        });
      }
    }
    EngineConfig::Reset();
  }
  WriteWhenMissing(dir / "dir.txt", DirTxtLines(dir));
  WriteWhenMissing(dir / "engine.conf", EngineConfLines());
  WriteWhenMissing(dir / "Registr.txt", {});
  WriteWhenMissing(dir / "List.txt", {});
}

}  // namespace dravel::demo
