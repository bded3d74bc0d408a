// The server object one run of the client works with, and the ORB behind it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Dravel5.hh"
#include "corba/orb_args.h"
#include "corba/tls_context.h"

namespace dravel::client {

// Where the factory is: the reference text, and the file it was read from.
struct ServerAddress {
  std::string reference;  // a corbaloc:, corbaname:, IOR: or file: text
  std::string file;       // empty when the text was given as it is
};

// The factory's address: `server` (a corbaloc/IOR text, or the path of a file
// holding one), else $DRAVEL_SERVER, else the local server's default.
// Throws std::runtime_error when a named file cannot be read or holds no
// reference.
ServerAddress ResolveServer(const std::optional<std::string>& server);

// A failure that means the server cannot be reached (not there, gone, or the
// reference is no good), as opposed to a call that failed on it.
bool IsUnreachable(const CORBA::Exception& failure);
// "UNKNOWN (minor 0x8000ffff, completed yes)"
std::string Describe(const CORBA::Exception& failure);

class ServerSession {
 public:
  // Starts the ORB with `orb_args` (argv[0] first) plus what a client of this
  // server needs (idle connections kept open, large messages, Windows-1251),
  // then asks the factory at `address` for a server object. With `tls`, the
  // ORB speaks TLS with those files and nothing else (no fall-back to plain
  // TCP). Throws CORBA exceptions; TlsRefused when TLS is why the server
  // cannot be reached; corba's Error when a TLS file cannot be used.
  // `endpoint`, when given, is set to the HOST:PORT the reference names as
  // soon as that is known, so that a failure to reach it can name it.
  ServerSession(const std::vector<std::string>& orb_args, const std::string& address, const std::string& instance,
                const std::optional<corba::TlsFiles>& tls = std::nullopt, std::string* endpoint = nullptr);
  // Shuts the ORB down; its connections close, and the server releases the object.
  ~ServerSession();
  ServerSession(const ServerSession&) = delete;
  ServerSession& operator=(const ServerSession&) = delete;

  Dravel5::IDravel_ptr object() const { return object_.in(); }

 private:
  corba::OrbArgv args_;
  CORBA::ORB_var orb_;
  Dravel5::IDravel_var object_;
};

}  // namespace dravel::client
