/*
 * Opens a TCP connection, runs one TLS client handshake over it and turns a refusal into a
 * message. Connect finds an address that accepts; ProbeTls applies the given TLS files to a fresh
 * context, shakes hands and then tries to read one byte. An unreachable host and an accepted
 * handshake both give nullopt. OpenSSL's error queue belongs to the thread, so the reason is taken
 * from it before it is cleared.
 */
#include "corba/tls_probe.h"

#include <netdb.h>
#include <openssl/err.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <memory>

#include "corba/tls_material.h"

namespace dravel::corba {

namespace {

struct SocketClose {
  void operator()(const int* fd) const {
    close(*fd);
    delete fd;
  }
};
using Socket = std::unique_ptr<int, SocketClose>;

struct CtxFree {
  void operator()(SSL_CTX* context) const { SSL_CTX_free(context); }
};
struct SslFree {
  void operator()(SSL* ssl) const { SSL_free(ssl); }
};

// A connected socket whose reads and writes give up after `patience_ms`.
Socket Connect(const std::string& host, int port, int patience_ms) {
  // The zeroed family is AF_UNSPEC, so IPv4 and IPv6 addresses can both come back.
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return nullptr;
  std::unique_ptr<addrinfo, decltype(&freeaddrinfo)> addresses(found, freeaddrinfo);
  // 1500 ms becomes 1 s and 500000 us; tv_usec has to stay below a million.
  const timeval patience{patience_ms / 1000, (patience_ms % 1000) * 1000};
  for (const addrinfo* at = found; at != nullptr; at = at->ai_next) {
    Socket fd(new int(socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol)));
    if (*fd < 0) continue;
    setsockopt(*fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    setsockopt(*fd, SOL_SOCKET, SO_SNDTIMEO, &patience, sizeof patience);  // bounds connect() too
    if (connect(*fd, at->ai_addr, at->ai_addrlen) == 0) return fd;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> ProbeTls(const std::string& host, int port, const TlsFiles& files, int patience_ms) {
  const TlsMaterial material(files);
  Socket fd = Connect(host, port, patience_ms);
  if (!fd) return std::nullopt;
  std::unique_ptr<SSL_CTX, CtxFree> context(SSL_CTX_new(TLS_client_method()));
  if (!context) return std::nullopt;
  material.ApplyAll(context.get());
  // Declared last, so it is freed first, while the context and the socket still exist. SSL_set_fd
  // leaves closing the descriptor to `fd`.
  std::unique_ptr<SSL, SslFree> ssl(SSL_new(context.get()));
  SSL_set_fd(ssl.get(), *fd);
  ForgetTlsFailure();
  // A TLS 1.3 server checks the client's certificate after the client has
  // finished its part: its refusal comes with the first read.
  char byte = 0;
  // A read that merely times out is not SSL_ERROR_SSL, so a silent server counts as having
  // accepted.
  const bool refused = SSL_connect(ssl.get()) != 1 || (SSL_read(ssl.get(), &byte, 1) <= 0 &&
                                                       SSL_get_error(ssl.get(), 0) == SSL_ERROR_SSL);
  const unsigned long reason = ERR_peek_last_error();
  ERR_clear_error();
  if (!refused) return std::nullopt;
  if (std::optional<std::string> failure = LastTlsFailure()) return failure;
  // Code 0, from an empty queue, has no text and gives null.
  const char* text = ERR_reason_error_string(reason);
  return std::string("the TLS handshake failed: ") + (text != nullptr ? text : "the connection was closed");
}

}  // namespace dravel::corba
