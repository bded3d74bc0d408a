/*
 * Finds the socket and the peer behind a call by testing omniORB's connection object against its
 * concrete transport classes. CallSocket gives the descriptor, PeerAddress turns a descriptor into
 * text, and TiedConnection compares a call's connection with the one it last remembered.
 * Descriptors are only borrowed here: none is duplicated or closed.
 */
#include "corba/connection_socket.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/callHandle.h>
#include <omniORB4/giopEndpoint.h>
#include <omniORB4/sslContext.h>
#include <omniORB4/sslConnection.h>
#include <omniORB4/tcpConnection.h>
#include <omniORB4/unixConnection.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

namespace dravel::corba {

int CallSocket(omniCallHandle& handle) {
  omni::giopConnection* connection = handle.connection();
  if (auto* tcp = dynamic_cast<omni::tcpConnection*>(connection)) return tcp->handle();
  if (auto* tls = dynamic_cast<omni::sslConnection*>(connection)) return tls->handle();
  if (auto* unix_socket = dynamic_cast<omni::unixConnection*>(connection)) return unix_socket->handle();
  // A null connection fails every cast above and ends here too.
  return -1;
}

namespace {

// The connection of a TCP or TLS call, else null.
omni::giopConnection* NetworkConnection(omniCallHandle& handle) {
  omni::giopConnection* connection = handle.connection();
  if (dynamic_cast<omni::tcpConnection*>(connection) != nullptr) return connection;
  if (dynamic_cast<omni::sslConnection*>(connection) != nullptr) return connection;
  return nullptr;
}

}  // namespace

bool TiedConnection::Holds(omniCallHandle& handle) const {
  const omni::giopConnection* connection = handle.connection();
  // The remembered pointer is compared but never dereferenced, as its connection may be gone. The
  // null test keeps a call without a connection from matching an empty TiedConnection.
  if (connection == nullptr || connection != connection_) return false;
  const char* peer = handle.connection()->peeraddress();
  return peer != nullptr && peer_ == peer;
}

void TiedConnection::Remember(omniCallHandle& handle) {
  omni::giopConnection* connection = NetworkConnection(handle);
  const char* peer = connection != nullptr ? connection->peeraddress() : nullptr;
  if (peer == nullptr) {
    // Both fields are cleared, so Holds answers false until a network call is remembered.
    connection_ = nullptr;
    peer_.clear();
    return;
  }
  connection_ = connection;
  // Copies the text, which must outlast the connection object.
  peer_ = peer;
}

std::string PeerAddress(int fd) {
  if (fd < 0) return "";
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "";
  char host[INET6_ADDRSTRLEN] = "";
  switch (address.ss_family) {
    case AF_INET: {
      const auto* in = reinterpret_cast<const sockaddr_in*>(&address);
      if (inet_ntop(AF_INET, &in->sin_addr, host, sizeof host) == nullptr) return "";
      return std::string(host) + ":" + std::to_string(ntohs(in->sin_port));
    }
    case AF_INET6: {
      const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address);
      // An IPv4 client of a dual-stack endpoint: written as IPv4, as it connected.
      if (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr)) {
        // The last four of the sixteen bytes hold the IPv4 address.
        if (inet_ntop(AF_INET, &in6->sin6_addr.s6_addr[12], host, sizeof host) == nullptr) return "";
        return std::string(host) + ":" + std::to_string(ntohs(in6->sin6_port));
      }
      if (inet_ntop(AF_INET6, &in6->sin6_addr, host, sizeof host) == nullptr) return "";
      // The brackets keep the address's own colons apart from the one before the port.
      return std::string("[").append(host).append("]:").append(std::to_string(ntohs(in6->sin6_port)));
    }
    case AF_UNIX: return "local";
    default: return "";
  }
}

}  // namespace dravel::corba
