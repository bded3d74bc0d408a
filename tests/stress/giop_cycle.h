// One server object's whole life over a connection of its own, spoken in
// GIOP 1.2 by hand, so that thousands of them take seconds rather than an ORB
// (or a process) each: connect, CreateInstance on the factory, a fetch on DB
// read to its end, a fetch on DBU left half-read, close. The server ties the
// object to the connection and destroys it when the connection closes.
#pragma once

#include <string>

namespace dravel::stress {

// Where the factory listens, and its object key (raw octets).
struct FactoryAddress {
  std::string host;
  int port = 0;
  std::string key;
};

// Runs one cycle. Throws std::runtime_error naming the step that failed (the
// connection is closed all the same).
void RunObjectCycle(const FactoryAddress& factory);

}  // namespace dravel::stress
