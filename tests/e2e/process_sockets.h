// The IPv4 TCP sockets a process holds, read from /proc: which ports a
// server listens on, which connections a client has; and free ports.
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

// A loopback port that is free now (the system picks it), for a program that
// needs its port on its command line. Another process may take it before
// that program does: the caller checks with ListensOn and tries again.
int FreePort();

// Whether process `pid` itself listens on TCP `port`: a socket it holds is a
// listening socket of that port. A connection test alone would take another
// process that got the port in between for the program.
bool ListensOn(pid_t pid, int port);

}  // namespace dravel::e2e
