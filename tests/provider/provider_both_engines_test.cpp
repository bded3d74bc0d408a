// The provider's packets on SQLite and on PostgreSQL: a text the store reads
// as it is kept goes from its UTF-8 straight into the packet, the rest through
// its value; either way a row's bytes are those of its values written alone,
// so the same rows give the same packet on either store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "both_engines.h"
#include "engine/query.h"
#include "engine/session.h"
#include "platform/cp1251.h"
#include "provider/data_packet_writer.h"
#include "provider/dataset_provider.h"
#include "provider/packet_format.h"

namespace dravel::testing {
namespace {

class ProviderPackets : public BothEngines {
 protected:
  Session session_;
};

INSTANTIATE_TEST_SUITE_P(Stores, ProviderPackets, ::testing::Values(Engine::kSqlite, Engine::kPostgres), EngineName);

std::string Text(const ByteArray& bytes) { return std::string(bytes.begin(), bytes.end()); }

TEST_P(ProviderPackets, SameRowsGiveTheSamePacketOnEitherStore) {
  session_.Execute("DB", "CREATE TABLE T (K INTEGER, P1 VARCHAR(40), M TEXT, X FLOAT, D DATE, B BOOLEAN, G " +
                             BlobType() + ")");
  const std::vector<std::vector<Variant>> rows = {
      {Variant::Integer(1), Variant::String(W1251("Ёлка & «кавычки» <№5> \"x\"")),
       Variant::String(W1251("Строка\r\nвторая\tтаб")), Variant::Double(0.1 + 0.2), Variant::Date(45000),
       Variant::Boolean(true), Variant::Bytes({'<', 0, 0xFF, '&'})},
      {Variant::Integer(2), Variant::String(""), Variant::String(std::string(3000, 'w')), Variant::Double(-1e300),
       Variant::Date(-1), Variant::Boolean(false), Variant::Bytes({})},
      {Variant::Integer(3), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(), Variant::Null(),
       Variant::Null()},
  };
  for (const auto& row : rows) {
    session_.Execute("DB", "INSERT INTO T VALUES (?,?,?,?,?,?,?)", row,
                     {FieldKind::kInteger, FieldKind::kString, FieldKind::kMemo, FieldKind::kFloat, FieldKind::kDate,
                      FieldKind::kBoolean, FieldKind::kBlob});
  }
  Query query(session_, "QueryT");
  query.set_database_name("DB");
  query.SetSqlText("SELECT * FROM T ORDER BY K");
  TDataSetProvider provider(nullptr, "ProviderT", query);
  std::int32_t recs_out = 0;
  Variant params, owner;
  const Variant packet = provider.GetRecords(-1, recs_out, packet::kGetMetaData, "", params, owner);
  ASSERT_EQ(packet.kind(), Variant::Kind::kBytes);
  EXPECT_EQ(recs_out, 3);

  query.Open();
  EXPECT_TRUE(query.TextIsValue(1) && query.TextIsValue(2));  // the straight path is the one taken
  DataPacketWriter expected(query.fields());
  for (const auto& row : rows) {
    expected.BeginRow();
    for (const Variant& value : row) expected.Value(value);
    expected.EndRow();
  }
  const std::string want = Text(expected.Finish()), got = Text(packet.bytes());
  EXPECT_EQ(got, want);
  // The rows alone, whatever each store says of its fields.
  EXPECT_EQ(got.substr(got.find("<ROWDATA>")), want.substr(want.find("<ROWDATA>")));
}

}  // namespace
}  // namespace dravel::testing
