// The connection string of the test run's PostgreSQL cluster (its
// superuser's), from the file DRAVEL_TEST_PG names (dravel_postgres_tests).
#pragma once

#include <string>

#include "test_cluster.h"

namespace dravel::test_support {

// Throws std::runtime_error outside ctest or without a started cluster.
inline std::string PgClusterConninfo() { return ClusterConninfo(); }

}  // namespace dravel::test_support
