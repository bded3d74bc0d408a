// The form of the endpoint's address, as --http and `dravel-client status`
// read it: HOST:PORT, IPv6 in brackets, a port of 0 to 65535.
#include <gtest/gtest.h>

#include <string>

#include "metrics/http_address.h"
#include "platform/errors.h"

namespace dravel::metrics {
namespace {

// The brackets belong to the text and not to the host: "[::1]:9105" gives the host "::1", and
// Text() has to put them back. Ports 0 and 65535 are the two ends of the range.
TEST(HttpAddressTest, ReadsHostAndPortAndWritesThemBack) {
  struct Case {
    const char* text;
    const char* host;
    int port;
  };
  const Case cases[] = {
      {"127.0.0.1:9105", "127.0.0.1", 9105},
      {"0.0.0.0:0", "0.0.0.0", 0},
      {"[::1]:9105", "::1", 9105},
      {"metrics.example:65535", "metrics.example", 65535},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const HttpAddress address = ParseHttpAddress(c.text);
    EXPECT_EQ(address.host, c.host);
    EXPECT_EQ(address.port, c.port);
    EXPECT_EQ(address.Text(), c.text);
  }
}

// The whole text must fit the form. "::1:9105" is refused because without brackets the host's
// colons cannot be told from the port's, and "9105x" because characters follow the number.
TEST(HttpAddressTest, RefusesWhatIsNotHostColonPort) {
  for (const char* text : {"", "9105", ":9105", "127.0.0.1:", "127.0.0.1:-1", "127.0.0.1:65536", "127.0.0.1:9105x",
                           "::1:9105", "[::1:9105", "[]:9105", "127.0.0.1: 9105"}) {
    SCOPED_TRACE(text);
    try {
      ParseHttpAddress(text);
      ADD_FAILURE() << "accepted";
    } catch (const Error& e) {
      // The message quotes the input unchanged, even when it is empty.
      EXPECT_EQ(std::string(e.what()), "'" + std::string(text) + "' is not an address of the form HOST:PORT");
    }
  }
}

}  // namespace
}  // namespace dravel::metrics
