/*
 * Maps DRAVEL_TEST_ENGINE to a store, reading it anew on each call; null is tested first because a
 * string_view cannot be made from it.
 */
#include "test_engine.h"

#include <cstdlib>
#include <stdexcept>
#include <string_view>

namespace dravel::test_support {

TestEngine ActiveTestEngine() {
  const char* name = std::getenv("DRAVEL_TEST_ENGINE");
  if (name == nullptr || std::string_view(name) == "sqlite" || *name == '\0') return TestEngine::kSqlite;
  if (std::string_view(name) == "postgres") return TestEngine::kPostgres;
  throw std::runtime_error(std::string("DRAVEL_TEST_ENGINE names no store: ") + name);
}

}  // namespace dravel::test_support
