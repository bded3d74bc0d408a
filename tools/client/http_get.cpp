/*
 * Sends one GET over a blocking TCP socket and returns the body of the answer. Connect tries the
 * addresses of the host in turn, SendAll writes the request, and ReadAll collects bytes until the
 * peer closes; only then is the status line checked and the head cut off. The socket closes itself
 * on return and on every throw.
 */
#include "client/http_get.h"

#include <netdb.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "client/client_errors.h"

namespace dravel::client {
namespace {

// Owns the descriptor. A negative one, from a failed socket(), is held but not closed. Copying is
// deleted because two owners would close the same descriptor twice.
class Socket {
 public:
  explicit Socket(int fd) : fd_(fd) {}
  ~Socket() {
    if (fd_ >= 0) close(fd_);
  }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

struct AddrInfoDeleter {
  void operator()(addrinfo* info) const { freeaddrinfo(info); }
};

// A connected socket, the first address of the name that answers.
std::unique_ptr<Socket> Connect(const metrics::HttpAddress& address, int timeout_s) {
  addrinfo hints{};
  // The address family stays unspecified, so both IPv4 and IPv6 addresses may come back.
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(address.port);
  if (const int rc = getaddrinfo(address.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
    throw EndpointUnreachable("cannot find " + address.Text() + " (" + gai_strerror(rc) + ")");
  }
  const std::unique_ptr<addrinfo, AddrInfoDeleter> all(found);
  // Keeps the reason of the latest failed attempt, so the message speaks of the last address
  // tried.
  int error = 0;
  for (const addrinfo* info = all.get(); info != nullptr; info = info->ai_next) {
    auto socket = std::make_unique<Socket>(::socket(info->ai_family, info->ai_socktype, info->ai_protocol));
    if (socket->fd() < 0) {
      error = errno;
      continue;
    }
    const timeval timeout{timeout_s, 0};
    // Set before connect(), which on Linux is bounded by the send timeout too. The timeouts apply
    // to each blocking call, not to the exchange as a whole.
    setsockopt(socket->fd(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    setsockopt(socket->fd(), SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    if (connect(socket->fd(), info->ai_addr, info->ai_addrlen) == 0) return socket;
    error = errno;
  }
  throw EndpointUnreachable("cannot reach " + address.Text() + " (" + std::strerror(error) + ")");
}

void SendAll(int fd, const std::string& bytes, const metrics::HttpAddress& address) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    // send() may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a write to a
    // closed connection into an EPIPE error instead of a SIGPIPE that would end the process.
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) throw EndpointUnreachable(address.Text() + " went away (" + std::strerror(errno) + ")");
    sent += static_cast<std::size_t>(n);
  }
}

std::string ReadAll(int fd, const metrics::HttpAddress& address) {
  std::string bytes;
  char buffer[16384];
  for (;;) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw EndpointUnreachable(address.Text() + " did not answer (" + std::strerror(errno) + ")");
    // Zero means the peer has closed its side, which ends the answer; no Content-Length is
    // consulted.
    if (n == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

std::string HttpGet(const metrics::HttpAddress& address, const std::string& path, int timeout_s) {
  const std::unique_ptr<Socket> socket = Connect(address, timeout_s);
  SendAll(socket->fd(),
          "GET " + path + " HTTP/1.0\r\nHost: " + address.Text() + "\r\nConnection: close\r\n\r\n", address);
  const std::string answer = ReadAll(socket->fd(), address);
  const std::size_t head_end = answer.find("\r\n\r\n");
  const std::string status_line = answer.substr(0, answer.find("\r\n"));
  // "HTTP/1.1 200 OK"
  if (head_end == std::string::npos || status_line.size() < 12 || status_line.compare(8, 4, " 200") != 0) {
    throw CommandError(address.Text() + path + " answered \"" + status_line + "\" instead of a page");
  }
  return answer.substr(head_end + 4);
}

}  // namespace dravel::client
