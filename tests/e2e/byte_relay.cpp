/*
 * Relays TCP connections over loopback and records what passes. One thread accepts clients and
 * connects each to the target; two pumps per connection, one for each direction, copy bytes into a
 * shared record and on to the other side. A mutex guards the record, the socket list and the pump
 * list.
 */
#include "byte_relay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace dravel::e2e {

namespace {

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

int BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

int ListenOnLoopback() {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
    if (fd >= 0) close(fd);
    throw std::runtime_error("cannot listen on loopback");
  }
  return fd;
}

}  // namespace

int FreeLoopbackPort() {
  const int fd = ListenOnLoopback();
  const int port = BoundPort(fd);
  close(fd);
  return port;
}

ByteRelay::ByteRelay(int target_port) : target_port_(target_port), listener_(ListenOnLoopback()) {
  port_ = BoundPort(listener_);
  acceptor_ = std::thread([this] { Accept(); });
}

ByteRelay::~ByteRelay() {
  shutdown(listener_, SHUT_RDWR);  // ends accept()
  acceptor_.join();
  std::vector<std::thread> pumps;
  {
    // The acceptor has been joined, so no pump can be added now. The pumps are joined after this
    // lock is released, since they need it to record bytes.
    std::scoped_lock lock(mu_);
    // shutdown ends a blocked recv but keeps the descriptor; closing here could let its number be
    // reused while a pump still holds it.
    for (int fd : sockets_) shutdown(fd, SHUT_RDWR);
    pumps.swap(pumps_);
  }
  for (std::thread& pump : pumps) pump.join();
  for (int fd : sockets_) close(fd);
  close(listener_);
}

std::string ByteRelay::Seen() const {
  std::scoped_lock lock(mu_);
  return seen_;
}

int ByteRelay::Connections() const {
  std::scoped_lock lock(mu_);
  return static_cast<int>(sockets_.size() / 2);  // each connection holds the client's socket and the server's
}

void ByteRelay::Accept() {
  for (;;) {
    const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
    if (client < 0) return;
    const int server = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in target = Loopback(target_port_);
    // A client whose target cannot be reached is dropped before it is listed, so Connections does
    // not count it.
    if (server < 0 || connect(server, reinterpret_cast<sockaddr*>(&target), sizeof target) != 0) {
      close(client);
      if (server >= 0) close(server);
      continue;
    }
    std::scoped_lock lock(mu_);
    sockets_.push_back(client);
    sockets_.push_back(server);
    pumps_.emplace_back([this, client, server] { Pump(client, server); });
    pumps_.emplace_back([this, client, server] { Pump(server, client); });
  }
}

void ByteRelay::Pump(int from, int to) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = recv(from, buffer, sizeof buffer, 0);
    if (got <= 0) break;
    {
      // Recorded before sending, so bytes that have reached the receiver are already in Seen.
      std::scoped_lock lock(mu_);
      seen_.append(buffer, static_cast<std::size_t>(got));
    }
    if (send(to, buffer, static_cast<std::size_t>(got), MSG_NOSIGNAL) != got) break;
  }
  // Passes on the end of this direction only; the other can still carry a reply.
  shutdown(to, SHUT_WR);
}

}  // namespace dravel::e2e
