/*
 * Wraps an identifier in double quotes and doubles an inner one: a"b becomes "a""b".
 */
#include "engine/connection.h"

#include <gtest/gtest.h>

namespace dravel {
namespace {

TEST(QuoteIdentifier, DoublesQuotes) { EXPECT_EQ(QuoteIdentifier("a\"b"), "\"a\"\"b\""); }

}  // namespace
}  // namespace dravel
