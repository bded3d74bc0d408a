// The connection string of the test run's PostgreSQL cluster (its
// superuser's), from the file DRAVEL_TEST_PG names (dravel_postgres_tests).
#pragma once

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <string>

namespace dravel::test_support {

// Throws std::runtime_error outside ctest or without a started cluster.
inline std::string PgClusterConninfo() {
  const char* record = std::getenv("DRAVEL_TEST_PG");
  if (record == nullptr) throw std::runtime_error("DRAVEL_TEST_PG is not set: run the test through ctest");
  std::ifstream in(record);
  std::string conninfo;
  if (!std::getline(in, conninfo)) throw std::runtime_error(std::string("no cluster record in ") + record);
  return conninfo;
}

}  // namespace dravel::test_support
