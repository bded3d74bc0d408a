/*
 * Builds the sample working directory: four databases first, then the text files beside them. The
 * fills reach their databases through process-wide aliases, which are set before the session opens
 * and reset after it ends. One generator with a fixed seed runs through all four fills, so the
 * rows of a later fill depend on the draws made before it.
 */
#include "demo_builder.h"

#include "demo_tables.h"
#include "engine/engine_config.h"
#include "engine/session.h"
#include "engine/storage.h"
#include "platform/cp1251.h"
#include "platform/fs_path.h"
#include "platform/text_lines.h"
#include "working_texts.h"

namespace fs = std::filesystem;

namespace dravel::demo {
namespace {

// Removes the database of `dir` with its WAL files, so that it is built anew.
void RemoveDatabase(const fs::path& dir) {
  for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
    // fs::remove returns false for a file that does not exist, so a new folder passes through
    // without an error.
    fs::remove(dir / (std::string(kDatabaseFileName) + suffix));
  }
}

}  // namespace

void WriteWorkingTexts(const fs::path& dir, const TextLines& engine_conf) {
  WriteLinesFile(FromFsPath(dir / "dir.txt"), DirTxtLines(dir));
  WriteLinesFile(FromFsPath(dir / "engine.conf"), engine_conf);
  WriteLinesFile(FromFsPath(dir / "Registr.txt"),
                 {W1251("127.0.0.1/SRV Сервер, локальный клиент"), W1251("192.168.0.11/ADM Администратор каб.101"),
                  W1251("192.168.0.12/DEK Деканат каб.205"), W1251("192.168.0.13/MET Методист каб.207"),
                  W1251("192.168.0.14/BUH Бухгалтерия каб.112"), W1251("192.168.0.15/OTD Отдел кадров каб.118")});
  WriteLinesFile(FromFsPath(dir / "List.txt"), {});
}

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
    // The block ends the session before the aliases it works with are reset.
    Session session("Demo");
    Rng rng(20240901);
    session.FillFresh("DB", [&] { FillDb(session, "DB", b0_rows, rng); });
    session.FillFresh("DBU", [&] { FillDbu(session, "DBU", rng); });
    // The archive's B0 stops at 60 rows: with b0_rows 5000 it gets 60, with 20 it gets 20.
    session.FillFresh("DB1", [&] { FillDbArchive(session, "DB1", std::min(b0_rows, 60), rng); });
    session.FillFresh("DBU1", [&] { FillDbuArchive(session, "DBU1", rng); });
  }
  EngineConfig::Reset();
  WriteWorkingTexts(dir, EngineConfLines());
}

}  // namespace dravel::demo
