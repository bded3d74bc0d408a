// The socket under the connection a call arrives on. Reads omniORB's
// transport objects (the only place in the server that does).
#pragma once

#include <string>

class omniCallHandle;

namespace dravel::corba {

// The socket of the call's client connection (TCP, TLS or Unix), or -1 for an
// in-process call or another transport. Valid for the duration of the upcall.
int CallSocket(omniCallHandle& handle);

// The TCP or TLS connection an object's last call came on, once the object
// has been tied to it: further calls on it need not tie it again (an fstat
// and the tracker's lock each). A connection is known by omniORB's object for
// it and its peer's address and port, since a later connection that reuses
// that object's memory comes from another port. Unix sockets are never
// remembered: their peers have no port to tell them apart.
class TiedConnection {
 public:
  // Whether the call came on the remembered connection.
  bool Holds(omniCallHandle& handle) const;
  // Remembers the call's connection (forgets, for another transport).
  void Remember(omniCallHandle& handle);

 private:
  const void* connection_ = nullptr;
  std::string peer_;
};

// The peer of a connected socket as "host:port" ("[host]:port" for IPv6),
// "local" for a Unix socket, "" when it cannot be told (fd -1 included).
std::string PeerAddress(int fd);

}  // namespace dravel::corba
