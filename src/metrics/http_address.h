// The address of the HTTP endpoint: "HOST:PORT" as --http and the client's
// status command take it.
#pragma once

#include <string>
#include <string_view>

namespace dravel::metrics {

struct HttpAddress {
  std::string host;  // an IPv4 address, a name, or an IPv6 address without brackets
  int port = 0;      // 0..65535
  std::string Text() const;  // "HOST:PORT", "[HOST]:PORT" for IPv6
};

// Reads "HOST:PORT" or "[IPV6]:PORT". Throws Error "'TEXT' is not an address
// of the form HOST:PORT" (TEXT as given) when it is not one.
HttpAddress ParseHttpAddress(std::string_view text);

}  // namespace dravel::metrics
