/*
 * Puts the databases into a known state for a load run and records the figures that later checks
 * start from. PrepareLoad first changes the data (own rows, first values of the shared column,
 * second archive folder) and only then counts and reads, so its figures include those changes.
 * ReadEditedValues reads the same two edited columns under the same kind of key, so its result can
 * be compared entry by entry with LoadSetup::initial.
 */
#include "load_setup.h"

#include <filesystem>

#include "archive_folders.h"
#include "database_files.h"
#include "engine/storage.h"
#include "load_plan.h"
#include "platform/cp1251.h"

namespace dravel::stress {

namespace fs = std::filesystem;

namespace {

using test_support::ArchiveSchema;

constexpr const char* kArchiveFolders[] = {"1", "2"};

// Every alias other than "DB" is taken for DBU, so a third alias would need its own case here.
fs::path AliasDir(const test_support::WorkDir& dir, const std::string& alias) {
  return alias == "DB" ? dir.DbDir() : dir.DbuDir();
}

// The recursion counts i from 0 to rows - 1 and the remainder picks the student to copy: with 10
// students, i = 9 copies key 10 and i = 10 starts again at key 1. A gap in the students' keys
// would leave some i without a partner in the join; the count at the end turns that into an
// exception.
void AddOwnRows(const test_support::WorkDir& dir, int rows) {
  const int students = dir.Count(kOwnAlias, kOwnTable);
  if (students == 0) throw std::runtime_error("the demo has no students to copy");
  // Copies of the demo's students (keys 1..N) under the new keys, with each
  // edited column at its first value.
  dir.Sql(kOwnAlias, "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                         std::to_string(rows - 1) + ") INSERT INTO " + kOwnTable +
                         " (P0, FAM, IMA, OTCH, GRUPPA, DR, POL, BUDGET, PRIM) SELECT " +
                         std::to_string(kOwnRowBase) + " + n.i, 'init' || (" + std::to_string(kOwnRowBase) +
                         " + n.i), s.IMA, s.OTCH, s.GRUPPA, s.DR, s.POL, s.BUDGET, s.PRIM FROM n JOIN " + kOwnTable +
                         " s ON s.P0 = n.i % " + std::to_string(students) + " + 1");
  if (dir.Count(kOwnAlias, std::string(kOwnTable) + " WHERE P0 >= " + std::to_string(kOwnRowBase)) != rows) {
    throw std::runtime_error("the own rows were not all added");
  }
}

// Rows a table gives; -1 when an archive folder holds another number of rows,
// which a restore may bring back at any moment.
int StableRowCount(const test_support::WorkDir& dir, const PacketSource& source) {
  const long working = dir.Count(source.alias, source.table);
  for (const char* folder : kArchiveFolders) {
    if (dir.postgres()) {
      const std::string table = ArchiveSchema(folder) + "." + source.table;
      // to_regclass gives NULL for a table the schema does not have, so a folder without this
      // table does not affect the result.
      if (dir.Sql(source.alias, "SELECT to_regclass('" + table + "')").at(0).at(0) &&
          dir.Count(source.alias, table) != working) {
        return -1;
      }
      continue;
    }
    const fs::path file = AliasDir(dir, source.alias) / folder / kDatabaseFileName;
    if (!fs::exists(file)) continue;
    try {
      if (CountRows(file, source.table) != working) return -1;
    } catch (const std::runtime_error&) {
      // The folder does not archive this table.
    }
  }
  return static_cast<int>(working);
}

}  // namespace

LoadSetup PrepareLoad(const test_support::WorkDir& dir, const StressOptions& options) {
  const int own_rows = options.clients * options.own_rows;
  AddOwnRows(dir, own_rows);
  dir.Sql(kSharedAlias, std::string("UPDATE ") + kSharedTable + " SET " + kSharedColumn + " = 'init' || P0");
  // Has to come before the counts below, because StableRowCount looks into both folders.
  test_support::CopyArchiveFolder(dir, kArchiveFolders[0], kArchiveFolders[1]);

  LoadSetup setup;
  for (const PacketSource& source : kPacketSources) setup.packet_rows.push_back(StableRowCount(dir, source));
  for (const Replacement& replacement : kReplacements) {
    setup.replace_rows.push_back(static_cast<int>(dir.Sql(replacement.alias, replacement.sql).size()));
  }
  // These values are computed, not read back, so InitialValue has to agree with the 'init' || key
  // text the SQL wrote. With 8 clients of 3 rows each this covers 24 keys.
  for (int key = kOwnRowBase; key < kOwnRowBase + own_rows; ++key) setup.initial[{kOwnTable, key}] = InitialValue(key);
  for (const test_support::SqlRow& row : dir.Sql(kSharedAlias, std::string("SELECT P0 FROM ") + kSharedTable)) {
    const int key = std::stoi(row.at(0).value());
    setup.initial[{kSharedTable, key}] = InitialValue(key);
  }
  setup.registry = SplitLines(dir.Read("Registr.txt"));
  setup.log_lines = static_cast<long>(SplitLines(dir.Read("List.txt")).size());
  return setup;
}

RowValues ReadEditedValues(const test_support::WorkDir& dir, const RowValues& rows) {
  RowValues values;
  const struct {
    const char* alias;
    const char* table;
    const char* column;
  } tables[] = {{kOwnAlias, kOwnTable, kOwnColumn}, {kSharedAlias, kSharedTable, kSharedColumn}};
  for (const auto& table : tables) {
    for (const test_support::SqlRow& row :
         dir.Sql(table.alias, std::string("SELECT P0, ") + table.column + " FROM " + table.table)) {
      const RowKey key{table.table, std::stoi(row.at(0).value())};
      // A NULL becomes empty text, and a row that is gone from its table simply has no entry in
      // the result.
      if (rows.contains(key)) values[key] = Utf8ToCp1251(row.at(1).value_or(""));
    }
  }
  return values;
}

}  // namespace dravel::stress
