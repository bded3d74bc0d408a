// The real server with the demo data, and the verbs of the archive tests:
// the working tables and the archive folders as places of eight tables.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "archive_folders.h"
#include "archive_tables.h"
#include "server_harness.h"

namespace dravel::test_support {

class ArchiveTest : public ServerTest {
 protected:
  explicit ArchiveTest(int b0_rows = kDemoB0Rows) : ServerTest(b0_rows) {}

  TablePlace Working() { return Place(work_dir().DbDir(), work_dir().DbuDir(), "public"); }
  // Archive folder `k` of the demo's settings (dir.txt lines ending in "/"):
  // the subfolder k of each database folder; on PostgreSQL the schema
  // archive_k of each database.
  TablePlace Folder(const std::string& k) {
    return Place(work_dir().DbDir() / k, work_dir().DbuDir() / k, ArchiveSchema(k));
  }

  // Makes `to` a copy of archive folder 1 (which the demo fills) and gives
  // its tables a state of their own.
  void CopyFolderOne(const TablePlace& to);

  // The request text on ProviderS0, from a client of the running server.
  Variant Send(const std::string& text) { return client().Request("ProviderS0", text); }
  // A client of the running server, made anew after a restart.
  Client& client();
  void ForgetClient() { client_.reset(); }

  // Writes dir.txt with the two lines and restarts the server, which reads
  // it at start.
  void RestartWithDirTxt(const std::string& db_line, const std::string& dbu_line);

 private:
  TablePlace Place(const std::filesystem::path& db, const std::filesystem::path& dbu, const std::string& schema);

  std::unique_ptr<Client> client_;
};

}  // namespace dravel::test_support
