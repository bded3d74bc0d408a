/*
 * Carries out the archive tests' steps for both storage forms, database folders and PostgreSQL
 * schemas.
 */
#include "archive_fixture.h"

#include "archive_folders.h"

namespace dravel::test_support {

TablePlace ArchiveTest::Place(const std::filesystem::path& db, const std::filesystem::path& dbu,
                              const std::string& schema) {
  if (!work_dir().postgres()) return {db, dbu, "", "", ""};
  return {db, dbu, schema, work_dir().DatabaseName("DB"), work_dir().DatabaseName("DBU")};
}

void ArchiveTest::CopyFolderOne(const TablePlace& to) {
  const TablePlace one = Folder("1");
  if (to.postgres()) {
    // ArchiveSchema("") is the bare prefix, so cutting its length off leaves the folder's key:
    // archive_7 gives 7. `to` must therefore be an archive folder here.
    CopyArchiveFolder(work_dir(), "1", to.schema.substr(ArchiveSchema("").size()));
    ChangeTables(to);
    return;
  }
  namespace fs = std::filesystem;
  fs::create_directories(to.db);
  fs::create_directories(to.dbu);
  // Files of the same name are replaced; others already in the target stay.
  fs::copy(one.db, to.db, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy(one.dbu, to.dbu, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ChangeTables(to);
}

Client& ArchiveTest::client() {
  if (!client_) client_ = std::make_unique<Client>(server());
  return *client_;
}

void ArchiveTest::RestartWithDirTxt(const std::string& db_line, const std::string& dbu_line) {
  // The client belongs to the old run; the next client() call makes a new one. dir.txt must be
  // written before the restart that reads it.
  ForgetClient();
  work_dir().Write("dir.txt", db_line + "\r\n" + dbu_line + "\r\n");
  server().Restart();
}

}  // namespace dravel::test_support
