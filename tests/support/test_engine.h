// The store a test program's working directories are built on: SQLite files
// (the default) or databases in the test run's PostgreSQL cluster, chosen for
// the whole program by DRAVEL_TEST_ENGINE ("sqlite" or "postgres"; the
// cluster's record in DRAVEL_TEST_PG). The same test binaries run on both.
#pragma once

#include <string>

namespace dravel::test_support {

enum class TestEngine { kSqlite, kPostgres };

// Reads DRAVEL_TEST_ENGINE; throws std::runtime_error for any other value.
TestEngine ActiveTestEngine();
inline bool OnPostgres() { return ActiveTestEngine() == TestEngine::kPostgres; }

}  // namespace dravel::test_support
