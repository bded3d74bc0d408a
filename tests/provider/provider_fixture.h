// Providers over real SQLite files: a temporary pair of database directories
// behind the aliases DB and DBU, a session and query for the provider, and a
// second session standing for another client.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "engine/engine_config.h"
#include "engine/query.h"
#include "engine/session.h"
#include "platform/errors.h"
#include "provider/data_packet_reader.h"
#include "provider/dataset_provider.h"
#include "error_of.h"
#include "temp_dir.h"

namespace dravel::testing {

class ProviderTest : public ::testing::Test {
 protected:
  ProviderTest() {
    std::filesystem::create_directories(dir_ / "DB");
    std::filesystem::create_directories(dir_ / "DBU");
    EngineConfig::SetAliases({{"DB", (dir_ / "DB").string()}, {"DBU", (dir_ / "DBU").string()}});
  }
  ~ProviderTest() override {
    provider_.reset();
    query_.reset();
    session_.reset();
    other_.reset();
    EngineConfig::Reset();
  }

  // Makes the query (live, on DB) and its provider with `sql`.
  void MakeProvider(const std::string& sql, const std::string& query_name = "QueryS1") {
    query_ = std::make_unique<Query>(*session_, query_name);
    query_->set_database_name("DB");
    query_->set_request_live(true);
    query_->SetSqlText(sql);
    provider_ = std::make_unique<TDataSetProvider>(nullptr, "Provider1", *query_);
  }

  // Runs statements through the other client's session.
  void Exec(const std::string& sql) { other_->Execute("DB", sql); }

  struct Fetched {
    DataPacket packet;
    std::int32_t recs_out = -99;
  };
  Fetched Fetch(std::int32_t count, std::int32_t options = 0) {
    Fetched f;
    Variant params, owner;
    Variant result = provider_->GetRecords(count, f.recs_out, options, "", params, owner);
    EXPECT_TRUE(params.is_empty());
    if (result.kind() == Variant::Kind::kBytes) f.packet = ReadDataPacket(result.bytes());
    return f;
  }

  test_support::TempDir temp_{"dravel-provider"};
  const std::filesystem::path dir_ = temp_.path();
  std::unique_ptr<Session> session_ = std::make_unique<Session>();
  std::unique_ptr<Session> other_ = std::make_unique<Session>();
  std::unique_ptr<Query> query_;
  std::unique_ptr<TDataSetProvider> provider_;
};

}  // namespace dravel::testing
