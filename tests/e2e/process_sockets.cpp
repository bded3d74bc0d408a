/*
 * Finds a process's IPv4 TCP sockets by joining two views of /proc on the inode: the links under
 * the process's fd directory say which sockets it holds, the kernel's table says what each one is
 * doing. ListensOn filters that result. FreePort stands apart: it asks the kernel for a port and
 * gives it straight back.
 */
#include "process_sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace dravel::e2e {
namespace {

// Inodes of the sockets among the process's open files.
std::set<std::string> SocketInodes(pid_t pid) {
  std::set<std::string> inodes;
  std::error_code error;
  // The error_code overloads end the loop instead of throwing when the process is gone or its
  // directory cannot be read; what was collected until then is returned.
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error);
       !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    const std::string target = std::filesystem::read_symlink(it->path(), error).string();
    // "socket:[12345]" has 14 characters: skipping 8 and taking 14 - 9 = 5 leaves "12345". Links
    // to files and pipes do not match.
    if (target.rfind("socket:[", 0) == 0) inodes.insert(target.substr(8, target.size() - 9));
  }
  return inodes;
}

// "0100007F:1F90" -> "127.0.0.1", 8080.
std::string HexAddress(const std::string& hex, int& port) {
  // The kernel prints the address word as a number in host order, so storing that number back
  // restores the network byte order without htonl. The port is printed already converted: 1F90 is
  // 8080.
  const in_addr address{static_cast<in_addr_t>(std::stoul(hex.substr(0, 8), nullptr, 16))};
  port = std::stoi(hex.substr(9), nullptr, 16);
  char text[INET_ADDRSTRLEN] = "";
  inet_ntop(AF_INET, &address, text, sizeof text);
  return std::string(text) + ":" + std::to_string(port);
}

}  // namespace

std::vector<TcpSocket> TcpSockets(pid_t pid) {
  const std::set<std::string> inodes = SocketInodes(pid);
  // Lines of /proc/net/tcp: sl, local address:port (hex), remote, state (0A
  // listening), queues, timer, retransmits, uid, timeout, inode.
  std::ifstream table("/proc/net/tcp");
  std::vector<TcpSocket> sockets;
  std::string line;
  std::getline(table, line);  // the heading
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
    fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode;
    // The table lists other processes' sockets too; the inode tells them apart.
    if (inodes.count(inode) == 0) continue;
    TcpSocket socket;
    int remote_port = 0;
    socket.local = HexAddress(local, socket.local_port);
    socket.remote = HexAddress(remote, remote_port);
    socket.listening = state == "0A";
    sockets.push_back(socket);
  }
  return sockets;
}

int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) throw std::runtime_error("socket");
  sockaddr_in address{};
  address.sin_family = AF_INET;
  // sin_port stays 0, which makes bind choose a port; getsockname then writes it into address.
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  const bool ok = bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
                  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  // Closed before the result is checked, so neither path leaks the descriptor, and the port is
  // free for the program to bind.
  close(fd);
  if (!ok) throw std::runtime_error("no free port");
  return ntohs(address.sin_port);
}

bool ListensOn(pid_t pid, int port) {
  for (const TcpSocket& socket : TcpSockets(pid)) {
    if (socket.listening && socket.local_port == port) return true;
  }
  return false;
}

}  // namespace dravel::e2e
