/*
 * Starts a server on the test's work directory and fails the test unless Stop() returns 0.
 */
#include "server_harness.h"

namespace dravel::test_support {

ServerTest::ServerTest(int b0_rows, ServerOptions options)
    : work_dir_(b0_rows), server_(work_dir_, std::move(options)) {}

void ServerTest::TearDown() { EXPECT_EQ(server_.Stop(), 0) << "the server did not end cleanly"; }

}  // namespace dravel::test_support
