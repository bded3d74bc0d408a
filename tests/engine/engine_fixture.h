// A temporary pair of database directories with the aliases DB and DBU
// pointing at them, removed with the fixture.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/engine_config.h"
#include "engine/storage.h"
#include "sqlite_handles.h"
#include "temp_dir.h"

namespace dravel::testing {

using test_support::RawDb;
using test_support::TempDir;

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

  TempDir temp_{"dravel-engine"};
  std::filesystem::path db_dir_, dbu_dir_;
};

}  // namespace dravel::testing
