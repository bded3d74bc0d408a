// The optional HTTP endpoint of the server (--http ADDRESS:PORT): /metrics in
// Prometheus' text format and /status as JSON, served by civetweb on threads
// of its own. It has no other page and no authentication: it is meant for
// 127.0.0.1 or an administration network (docs/OPERATIONS.md).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "metrics/http_address.h"
#include "platform/errors.h"
#include "platform/live_object_status.h"

namespace dravel::metrics {

// What the pages show, asked for at each request on the endpoint's threads:
// both functions must be thread-safe.
struct EndpointSources {
  std::function<std::int64_t()> live_objects;                    // ClientCount
  std::function<std::vector<LiveObjectStatus>()> object_statuses;  // the live objects
};

// The endpoint could not start (the address is taken, cannot be bound, ...).
class HttpStartError : public Error {
 public:
  using Error::Error;
};

class HttpEndpoint {
 public:
  // Listens on `address` and serves at once. Port 0 takes a free port (see
  // port()). Throws HttpStartError naming the address when it cannot listen.
  HttpEndpoint(const HttpAddress& address, EndpointSources sources);
  // Stops serving; requests in flight finish first.
  ~HttpEndpoint();
  HttpEndpoint(const HttpEndpoint&) = delete;
  HttpEndpoint& operator=(const HttpEndpoint&) = delete;

  // The port it listens on.
  int port() const;

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace dravel::metrics
