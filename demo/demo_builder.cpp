#include "demo_builder.h"


#include "demo_tables.h"
#include "engine/connection.h"
#include "engine/engine_config.h"
#include "engine/session.h"
#include "engine/storage.h"
#include "platform/cp1251.h"
#include "platform/fs_path.h"
#include "platform/text_lines.h"

namespace fs = std::filesystem;

namespace dravel::demo {
namespace {

// Removes the database of `dir` with its WAL files, so that it is built anew.
void RemoveDatabase(const fs::path& dir) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    fs::remove(dir / (std::string(kDatabaseFileName) + suffix));
  }
}

// Fills a fresh database in one unit. Nobody else uses the file meanwhile and
// a failed build is started over, so the rows go straight into the file
// (no journal, no syncs) instead of through the WAL and a checkpoint; the
// file is in WAL mode again afterwards, as the engine keeps it.
template <typename Fill>
void Build(Session& session, const std::string& alias, Fill fill) {
  Connection& connection = session.Database(alias);
  connection.ExecTrusted("PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
  {
    Session::Transaction unit(session, alias);
    fill();
    unit.Commit();
  }
  // Left unsynced: the file is complete for every reader now, and the
  // system writes it out in its own time.
  connection.ExecTrusted("PRAGMA journal_mode=WAL");
}

void WriteTexts(const fs::path& dir) {
  std::string db = FromFsPath(dir / "DB") + "/";
  std::string dbu = FromFsPath(dir / "DBU") + "/";
  WriteLinesFile(FromFsPath(dir / "dir.txt"), {db, dbu});
  WriteLinesFile(FromFsPath(dir / "engine.conf"),
                 {"# Database aliases of the engine: ALIAS=directory (relative to this file).", "DB=DB/",
                  "DBU=DBU/"});
  WriteLinesFile(FromFsPath(dir / "Registr.txt"),
                 {W1251("127.0.0.1/SRV Сервер, локальный клиент"), W1251("192.168.0.11/ADM Администратор каб.101"),
                  W1251("192.168.0.12/DEK Деканат каб.205"), W1251("192.168.0.13/MET Методист каб.207"),
                  W1251("192.168.0.14/BUH Бухгалтерия каб.112"), W1251("192.168.0.15/OTD Отдел кадров каб.118")});
  WriteLinesFile(FromFsPath(dir / "List.txt"), {});
}

}  // namespace

void BuildDemo(const fs::path& target, int b0_rows) {
  fs::path dir = fs::absolute(target).lexically_normal();
  const fs::path folders[] = {dir / "DB", dir / "DBU", dir / "DB" / "1", dir / "DBU" / "1"};
  for (const fs::path& folder : folders) {
    fs::create_directories(folder);
    RemoveDatabase(folder);
  }
  EngineConfig::SetAliases({{"DB", FromFsPath(folders[0])},
                            {"DBU", FromFsPath(folders[1])},
                            {"DB1", FromFsPath(folders[2])},
                            {"DBU1", FromFsPath(folders[3])}});
  {
    Session session("Demo");
    Rng rng(20240901);
    Build(session, "DB", [&] { FillDb(session, "DB", b0_rows, rng); });
    Build(session, "DBU", [&] { FillDbu(session, "DBU", rng); });
    Build(session, "DB1", [&] { FillDbArchive(session, "DB1", std::min(b0_rows, 60), rng); });
    Build(session, "DBU1", [&] { FillDbuArchive(session, "DBU1", rng); });
  }
  EngineConfig::Reset();
  WriteTexts(dir);
}

}  // namespace dravel::demo
