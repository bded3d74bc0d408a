// The socket under the connection a call arrives on. Reads omniORB's
// transport objects (the only place in the server that does).
#pragma once

#include <string>

class omniCallHandle;

namespace dravel::corba {

// The socket of the call's client connection (TCP, TLS or Unix), or -1 for an
// in-process call or another transport. Valid for the duration of the upcall.
int CallSocket(omniCallHandle& handle);

// The peer of a connected socket as "host:port" ("[host]:port" for IPv6),
// "local" for a Unix socket, "" when it cannot be told (fd -1 included).
std::string PeerAddress(int fd);

}  // namespace dravel::corba
