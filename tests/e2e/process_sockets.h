// The IPv4 TCP sockets a process holds, read from /proc: which ports a
// server listens on, which connections a client has.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace dravel::e2e {

struct TcpSocket {
  std::string local;   // "127.0.0.1:PORT"
  int local_port = 0;
  std::string remote;  // "0.0.0.0:0" for a listening socket
  bool listening = false;
};

// The sockets open in process `pid` (/proc/PID/fd) that /proc/net/tcp lists.
std::vector<TcpSocket> TcpSockets(pid_t pid);

}  // namespace dravel::e2e
