// A temporary pair of database directories with the aliases DB and DBU
// pointing at them, removed with the fixture.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/engine_config.h"
#include "engine/storage.h"

namespace dravel::testing {

class TempDir {
 public:
  TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dravel-engine-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A plain connection beside the engine's, for setting up and checking files.
class RawDb {
 public:
  explicit RawDb(const std::filesystem::path& file) {
    if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK) throw std::runtime_error("open failed");
    sqlite3_busy_timeout(db_, 10000);
  }
  ~RawDb() { sqlite3_close(db_); }
  RawDb(const RawDb&) = delete;
  RawDb& operator=(const RawDb&) = delete;

  void Exec(const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
      std::string text = error ? error : "?";
      sqlite3_free(error);
      throw std::runtime_error(text + " in " + sql);
    }
  }
  // The first column of the first row as text ("" for none or NULL).
  std::string Text(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
      throw std::runtime_error(std::string(sqlite3_errmsg(db_)) + " in " + sql);
    }
    std::string out;
    if (sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr) {
      out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return out;
  }
  long long Int(const std::string& sql) { return std::stoll("0" + Text(sql)); }
  sqlite3* handle() { return db_; }

 private:
  sqlite3* db_ = nullptr;
};

class EngineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    db_dir_ = temp_.path() / "DB";
    dbu_dir_ = temp_.path() / "DBU";
    std::filesystem::create_directories(db_dir_);
    std::filesystem::create_directories(dbu_dir_);
    EngineConfig::SetAliases({{"DB", db_dir_.string()}, {"DBU", dbu_dir_.string()}});
  }
  void TearDown() override { EngineConfig::Reset(); }

  std::filesystem::path DbFile() const { return db_dir_ / kDatabaseFileName; }
  std::filesystem::path DbuFile() const { return dbu_dir_ / kDatabaseFileName; }

  TempDir temp_;
  std::filesystem::path db_dir_, dbu_dir_;
};

}  // namespace dravel::testing
