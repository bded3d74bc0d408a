// A plain HTTP/1.0 GET, enough to read the server's status page: one request,
// the whole answer read until the server closes.
#pragma once

#include <string>

#include "metrics/http_address.h"

namespace dravel::client {

// The body of GET `path` at `address` (a name or IP address). Throws
// EndpointUnreachable when no connection can be made or the answer does not
// come within `timeout_s`, CommandError when the answer is not "200".
std::string HttpGet(const metrics::HttpAddress& address, const std::string& path, int timeout_s = 30);

}  // namespace dravel::client
