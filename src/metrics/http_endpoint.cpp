/*
 * Serves the metrics and status pages over HTTP with civetweb. HttpEndpoint's constructor starts
 * the server and throws when it cannot; its destructor stops it. In between, civetweb's threads
 * call ServeMetrics and ServeStatus, which get the Impl back from the pointer given at
 * registration, build the whole body in memory and hand it to Send. Those threads share the Impl,
 * whose members stay unchanged once Start has returned.
 */
#include "metrics/http_endpoint.h"

#include <arpa/inet.h>
#include <civetweb.h>
#include <prometheus/text_serializer.h>

#include <cstring>
#include <sstream>
#include <utility>

#include "metrics/counter_collector.h"
#include "metrics/status_page.h"

namespace dravel::metrics {
namespace {

// Two threads answer requests: scrapes and status reads are short.
constexpr char kThreads[] = "2";
constexpr char kRequestTimeoutMs[] = "10000";
constexpr char kVersion[] = DRAVEL_VERSION;

// The buffer is sized for the longer IPv6 form and its content is not used. A name such as
// "localhost" gives false.
bool IsIpAddress(const std::string& host) {
  unsigned char buffer[sizeof(in6_addr)];
  return inet_pton(AF_INET, host.c_str(), buffer) == 1 || inet_pton(AF_INET6, host.c_str(), buffer) == 1;
}

// civetweb's form: "[::1]:9100" for IPv6, as Text() writes it.
std::string ListeningPort(const HttpAddress& address) { return address.Text(); }

// GET (and HEAD) only: the pages change nothing.
bool IsRead(mg_connection* conn) {
  const char* method = mg_get_request_info(conn)->request_method;
  return std::strcmp(method, "GET") == 0 || std::strcmp(method, "HEAD") == 0;
}

// Returns the status, which also tells civetweb that the request was dealt with. A HEAD request
// gets the headers, with the length the body would have, and no body.
int Send(mg_connection* conn, const char* mime_type, const std::string& body) {
  if (!IsRead(conn)) {
    mg_send_http_error(conn, 405, "%s", "Only GET is served here\n");
    return 405;
  }
  mg_send_http_ok(conn, mime_type, static_cast<long long>(body.size()));
  if (std::strcmp(mg_get_request_info(conn)->request_method, "GET") == 0) mg_write(conn, body.data(), body.size());
  return 200;
}

}  // namespace

class HttpEndpoint::Impl {
 public:
  explicit Impl(EndpointSources sources)
      : sources_(std::move(sources)), collector_(sources_.live_objects, std::chrono::steady_clock::now()) {}

  // Runs also when Start throws, as impl_ is complete by then. mg_stop waits for the threads to
  // finish, so no handler uses the members while they are destroyed.
  ~Impl() {
    if (context_ != nullptr) mg_stop(context_);
    mg_exit_library();
  }

  void Start(const HttpAddress& address) {
    // Comes before the host check, so that mg_exit_library in the destructor has its matching call
    // even when that check throws.
    mg_init_library(0);
    if (!IsIpAddress(address.host)) {
      throw HttpStartError("Cannot serve HTTP on " + address.Text() + ": the host must be an IP address");
    }
    const std::string ports = ListeningPort(address);
    const char* options[] = {"listening_ports", ports.c_str(), "num_threads", kThreads,
                             "request_timeout_ms", kRequestTimeoutMs, nullptr};
    mg_callbacks callbacks{};
    // civetweb's own log lines would repeat what the start error says.
    callbacks.log_message = [](const mg_connection*, const char*) { return 1; };
    mg_init_data init{&callbacks, this, options};
    char text[256] = "";
    unsigned code = 0;
    mg_error_data error{&code, text, sizeof text};
    context_ = mg_start2(&init, &error);
    if (context_ == nullptr) {
      throw HttpStartError("Cannot serve HTTP on " + address.Text() + ": " +
                           (text[0] != '\0' ? text : "the address cannot be used"));
    }
    // The "$" anchors the end of the path, so "/metrics/x" does not match. The pointer passed
    // stays valid because the Impl sits on the heap behind impl_ and stops the server before it
    // goes.
    mg_set_request_handler(context_, "/metrics$", &Impl::ServeMetrics, this);
    mg_set_request_handler(context_, "/status$", &Impl::ServeStatus, this);
  }

  // Needs a successful Start. Asks civetweb for the port, since port 0 in the address leaves the
  // choice to the system; a result of 0 means that none was reported.
  int port() const {
    mg_server_port ports[4]{};
    const int n = mg_get_server_ports(context_, 4, ports);
    return n > 0 ? ports[0].port : 0;
  }

 private:
  static int ServeMetrics(mg_connection* conn, void* self) {
    const auto* impl = static_cast<const Impl*>(self);
    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, impl->collector_.Collect());
    return Send(conn, "text/plain; version=0.0.4; charset=utf-8", text.str());
  }

  static int ServeStatus(mg_connection* conn, void* self) {
    const auto* impl = static_cast<const Impl*>(self);
    const ServerStatus status{kVersion, impl->started_at_, impl->sources_.object_statuses()};
    return Send(conn, "application/json", StatusJson(status));
  }

  // Must stay declared before collector_, which is initialised from it: members are built in
  // declaration order.
  const EndpointSources sources_;
  const CounterCollector collector_;
  // Wall-clock time for the status page; the collector measures uptime on the steady clock, which
  // a change of the system time does not move.
  const std::chrono::system_clock::time_point started_at_ = std::chrono::system_clock::now();
  mg_context* context_ = nullptr;
};

HttpEndpoint::HttpEndpoint(const HttpAddress& address, EndpointSources sources)
    : impl_(std::make_unique<Impl>(std::move(sources))) {
  impl_->Start(address);
}

HttpEndpoint::~HttpEndpoint() = default;

int HttpEndpoint::port() const { return impl_->port(); }

}  // namespace dravel::metrics
