// A TCP relay on loopback that keeps a copy of every byte it passes on, both
// ways: what someone on the network between a client and the server sees.
#pragma once

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dravel::e2e {

class ByteRelay {
 public:
  // Listens on a loopback port the system picks and passes each connection
  // on to 127.0.0.1:`target_port`. Throws std::runtime_error when it cannot.
  explicit ByteRelay(int target_port);
  // Closes every connection and waits for its threads.
  ~ByteRelay();
  ByteRelay(const ByteRelay&) = delete;
  ByteRelay& operator=(const ByteRelay&) = delete;

  int port() const { return port_; }
  // Every byte relayed so far, in either direction.
  std::string Seen() const;
  // Connections accepted so far.
  int Connections() const;

 private:
  void Accept();
  void Pump(int from, int to);

  const int target_port_;
  int listener_ = -1;
  int port_ = 0;
  mutable std::mutex mu_;
  std::string seen_;            // protected by mu_
  std::vector<int> sockets_;    // protected by mu_
  std::vector<std::thread> pumps_;  // protected by mu_
  std::thread acceptor_;
};

// A loopback port that was free a moment ago, for an endpoint that must be
// known before its server starts.
int FreeLoopbackPort();

}  // namespace dravel::e2e
