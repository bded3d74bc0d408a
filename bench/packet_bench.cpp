// Packet encoding, packet and delta parsing, and a whole fetch through a provider over a
// SQLite file, on rows shaped like those of B0 (111 fields, about 6 kB).
//
// DRAVEL_BENCH_ROWS sets the row count of the fetch (default 20000); with
// 100000 the table is the one `sqlite3 -csv <file> "SELECT * FROM B0"` can be
// timed against. DRAVEL_BENCH_KEEP=1 keeps the directory and prints its path;
// DRAVEL_BENCH_DIR=<that path> fetches from it again without building it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/engine_config.h"
#include "engine/query.h"
#include "engine/session.h"
#include "platform/cp1251.h"
#include "provider/data_packet_reader.h"
#include "provider/data_packet_writer.h"
#include "provider/dataset_provider.h"
#include "provider/delta_packet.h"

namespace dravel {
namespace {

// B0's shape: 30 floats, 69 texts (52 of them 140 wide), 7 dates, 3 memos,
// a graphic and a boolean.
std::vector<FieldDef> B0Fields() {
  // The order of these calls is the column order: 30 + 17 + 52 + 7 + 3 + 1 + 1 = 111 fields. B0Row
  // pushes its values by position in the same seven groups, so a change to one list needs the same
  // change in the other.
  std::vector<FieldDef> fields;
  // A negative n leaves the name without a number, as for G and B. The origin is put together
  // before the name is moved into the FieldDef, since the name may be empty after that.
  auto add = [&](std::string_view prefix, int n, FieldKind kind, int size) {
    std::string name(prefix);
    if (n >= 0) name += std::to_string(n);
    std::string origin("B0.");
    origin += name;
    fields.push_back(FieldDef{std::move(name), kind, size, false, std::move(origin)});
  };
  for (int i = 0; i < 30; ++i) add("F", i, FieldKind::kFloat, 0);
  for (int i = 0; i < 17; ++i) add("S", i, FieldKind::kString, 15);
  for (int i = 1; i <= 52; ++i) add("SAN", i, FieldKind::kString, 140);
  for (int i = 0; i < 7; ++i) add("D", i, FieldKind::kDate, 0);
  for (int i = 0; i < 3; ++i) add("M", i, FieldKind::kMemo, 15);
  add("G", -1, FieldKind::kGraphic, 0);
  add("B", -1, FieldKind::kBoolean, 0);
  return fields;
}

// The filler is 20 bytes long and is added until the text has at least 100, then the excess is
// cut, so the result is 100 bytes whatever the length of the numbers, inside the declared 140.
std::string San(int row, int i) {
  std::string text = W1251("Кафедра ") + std::to_string(row) + "/" + std::to_string(i) + " ";
  while (text.size() < 100) text += "lorem ipsum & dolor ";
  text.resize(100);
  return text;
}

// Values depend on the row number alone, so each run encodes the same data. Row 4 starts with 5.0,
// 5.333 and 5.667, has "code-4" in its 17 short texts and true in the last field.
std::vector<Variant> B0Row(int row) {
  std::vector<Variant> values;
  for (int i = 0; i < 30; ++i) values.push_back(Variant::Double(row * 1.25 + i / 3.0));
  // The remainder keeps the text at eight characters or fewer ("code-999"), within the field size
  // of 15.
  for (int i = 0; i < 17; ++i) values.push_back(Variant::String("code-" + std::to_string(row % 1000)));
  for (int i = 1; i <= 52; ++i) values.push_back(Variant::String(San(row, i)));
  // Seven consecutive days; row 301 gives 45001 to 45007, and the values repeat after 300 rows.
  for (int i = 0; i < 7; ++i) values.push_back(Variant::Date(45000 + row % 300 + i));
  for (int i = 0; i < 3; ++i) values.push_back(i == 0 ? Variant::String(W1251("примечание\r\nстрока 2")) : Variant::Null());
  values.push_back(Variant::Null());
  values.push_back(Variant::Boolean(row % 2 == 0));
  return values;
}

void BM_WriteDataPacket(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  std::vector<FieldDef> fields = B0Fields();
  std::vector<std::vector<Variant>> data;
  // The rows are made before the timed loop, so the time measured is that of the writer and not of
  // building variants.
  for (int r = 0; r < rows; ++r) data.push_back(B0Row(r));
  std::size_t bytes = 0;
  for (auto _ : state) {
    DataPacketWriter writer(fields, std::size_t{1} << 30);  // as a fetch of all rows reserves
    for (const auto& row : data) {
      writer.BeginRow();
      for (const Variant& v : row) writer.Value(v);
      writer.EndRow();
    }
    ByteArray packet = writer.Finish();
    // Each iteration encodes the same rows, so the size of the last packet times the iteration
    // count is the total number of bytes.
    bytes = packet.size();
    benchmark::DoNotOptimize(packet.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(rows) * state.iterations());
}
// Arg(1000) arrives in the function as state.range(0), the number of rows.
BENCHMARK(BM_WriteDataPacket)->Arg(1000)->Unit(benchmark::kMillisecond);

// The client's side of a fetch: a packet of 1000 B0-shaped rows read back
// into values.
void BM_ReadDataPacket(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  DataPacketWriter writer(B0Fields());
  for (int r = 0; r < rows; ++r) {
    writer.BeginRow();
    for (const Variant& v : B0Row(r)) writer.Value(v);
    writer.EndRow();
  }
  // The packet is encoded once, outside the loop; the iterations only parse it.
  const ByteArray packet = writer.Finish();
  for (auto _ : state) {
    DataPacket parsed = ReadDataPacket(packet);
    benchmark::DoNotOptimize(parsed.rows.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(packet.size()) * state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(rows) * state.iterations());
}
BENCHMARK(BM_ReadDataPacket)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_ReadDeltaPacket(benchmark::State& state) {
  const int changes = static_cast<int>(state.range(0));
  DeltaPacket delta;
  delta.fields = B0Fields();
  for (int r = 0; r < changes; ++r) {
    DeltaChange c;
    c.kind = ChangeKind::kModify;
    c.old_values = B0Row(r);
    // Both value lists must have one entry per field. The new values start default-constructed and
    // two are then set: index 40 is S10 (30 floats, then the eleventh short text) and index 3 is
    // F3, which is set to null.
    c.new_values.resize(c.old_values.size());
    c.new_values[40] = Variant::String(W1251("новое значение"));
    c.new_values[3] = Variant::Null();
    delta.changes.push_back(std::move(c));
  }
  ByteArray packet = WriteDeltaPacket(delta);
  for (auto _ : state) {
    DeltaPacket parsed = ReadDeltaPacket(packet);
    benchmark::DoNotOptimize(parsed.changes.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(packet.size()) * state.iterations());
  state.SetItemsProcessed(static_cast<int64_t>(changes) * state.iterations());
}
BENCHMARK(BM_ReadDeltaPacket)->Arg(1000)->Unit(benchmark::kMillisecond);

// A B0 table of DRAVEL_BENCH_ROWS rows in a temporary DB directory.
class B0Database {
 public:
  // Either points the alias DB at an existing directory or builds a new one with the table in it.
  // In the first case the table isn't counted, so DRAVEL_BENCH_ROWS has to match the count it was
  // built with, or BM_GetRecordsAll reports a short fetch.
  B0Database() {
    const char* env = std::getenv("DRAVEL_BENCH_ROWS");
    rows_ = env ? std::atoi(env) : 20000;
    if (const char* existing = std::getenv("DRAVEL_BENCH_DIR")) {
      dir_ = existing;
      // Keeps the destructor from deleting a directory that this object didn't create.
      keep_ = true;
      EngineConfig::SetAliases({{"DB", dir_.string()}});
      return;
    }
    keep_ = std::getenv("DRAVEL_BENCH_KEEP") != nullptr;
    std::string pattern = (std::filesystem::temp_directory_path() / "dravel-bench-XXXXXX").string();
    // mkdtemp replaces the X's in the buffer itself, so the pattern is a writable string and dir_
    // is taken from it only after the call.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = pattern;
    // The alias has to be in place before the session runs statements against "DB".
    EngineConfig::SetAliases({{"DB", dir_.string()}});
    Session session("Bench");
    std::vector<FieldDef> fields = B0Fields();
    std::string create = "CREATE TABLE B0 (";
    std::string insert = "INSERT INTO B0 VALUES (";
    std::vector<FieldKind> kinds;
    for (std::size_t i = 0; i < fields.size(); ++i) {
      // Indexed by the numeric value of FieldKind, so the order must follow the enum; a kind added
      // or moved there needs the same change here.
      static const char* const kTypes[] = {"VARCHAR", "CHAR", "SMALLINT", "INTEGER", "WORD", "AUTOINC", "BIGINT",
                                           "FLOAT", "CURRENCY", "BOOLEAN", "DATE", "TIME", "TIMESTAMP", "MEMO",
                                           "FMTMEMO", "GRAPHIC", "BLOB"};
      if (i) create += ", ";
      create += fields[i].name;
      create += ' ';
      create += kTypes[static_cast<int>(fields[i].kind)];
      // Only string columns get a width; the memo fields also carry a size of 15 but are declared
      // as plain MEMO.
      if (fields[i].kind == FieldKind::kString) {
        create += '(';
        create += std::to_string(fields[i].size);
        create += ')';
      }
      insert += i ? ", ?" : "?";
      kinds.push_back(fields[i].kind);
    }
    session.Execute("DB", create + ")");
    // One transaction spans all the inserts; without it SQLite would commit every row on its own,
    // which takes far longer.
    Session::Transaction transaction(session, "DB");
    for (int r = 0; r < rows_; ++r) session.Execute("DB", insert + ")", B0Row(r), kinds);
    transaction.Commit();
  }
  ~B0Database() {
    EngineConfig::Reset();
    if (keep_) {
      std::fprintf(stderr, "kept %s\n", dir_.c_str());
      return;
    }
    // The error_code overload reports a failed removal without throwing, which matters inside a
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  int rows() const { return rows_; }

 private:
  std::filesystem::path dir_;
  int rows_ = 0;
  bool keep_ = false;
};

void BM_GetRecordsAll(benchmark::State& state) {
  // Google Benchmark may call this function more than once, hence the static. Its destructor runs
  // at process exit, after the session, query and provider of each call are gone.
  static B0Database db;  // built once for the process
  Session session("Bench");
  Query query(session, "AdHocQuery");
  query.set_database_name("DB");
  query.set_request_live(true);
  query.SetSqlText("SELECT * FROM B0");
  TDataSetProvider provider(nullptr, "AdHocProvider", query);
  std::size_t bytes = 0;
  for (auto _ : state) {
    std::int32_t recs = 0;
    Variant params, owner;
    // A count of -1 asks for all rows; recs comes back with the number delivered and is compared
    // with the table's row count.
    Variant packet = provider.GetRecords(-1, recs, 0, "", params, owner);
    if (recs != db.rows()) state.SkipWithError("short fetch");
    bytes = packet.bytes().size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(bytes) * state.iterations());
  state.counters["rows"] = db.rows();
}
// The count is fixed at three, so the library doesn't choose one from the running time.
BENCHMARK(BM_GetRecordsAll)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace dravel

BENCHMARK_MAIN();
