#include "archive_fixture.h"

namespace dravel::test_support {

void ArchiveTest::CopyFolderOne(const TablePlace& to) {
  const TablePlace one = Folder("1");
  namespace fs = std::filesystem;
  fs::create_directories(to.db);
  fs::create_directories(to.dbu);
  fs::copy(one.db, to.db, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  fs::copy(one.dbu, to.dbu, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  ChangeTables(to);
}

Client& ArchiveTest::client() {
  if (!client_) client_ = std::make_unique<Client>(server());
  return *client_;
}

void ArchiveTest::RestartWithDirTxt(const std::string& db_line, const std::string& dbu_line) {
  ForgetClient();
  work_dir().Write("dir.txt", db_line + "\r\n" + dbu_line + "\r\n");
  server().Restart();
}

}  // namespace dravel::test_support
