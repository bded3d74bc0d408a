// Who may reach the server and over what: TLS, address rules and the limit on
// live server objects. The host fills it from the command line
// (host/security_options.h); the ORB layer applies it. With the defaults the
// server serves as it always has: plain IIOP to everyone.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace dravel::corba {

// The server's side of TLS (docs/SECURITY.md). Paths are file-system texts.
struct TlsServerSettings {
  std::string cert_file;               // PEM: the certificate, then any intermediates
  std::string key_file;                // PEM private key; may be cert_file itself
  std::string key_password_file;       // first line is the key's passphrase; "" when none
  std::string ca_file;                 // CA for client certificates; "" when none is asked for
  int port = 5906;                     // the giop:ssl endpoint's port, unless -ORBendPoint names one
  bool require_client_cert = false;    // mutual TLS: no certificate signed by ca_file, no connection
};

// One address rule: an IPv4 network in omniORB's notation "A.B.C.D/M.M.M.M".
struct AddressRange {
  std::string network;
};

struct ServerSecurity {
  std::optional<TlsServerSettings> tls;
  bool no_plain = false;                   // no plain TCP endpoint, and every rule allows TLS only
  std::vector<AddressRange> allow;         // only these may connect (empty: everyone)
  std::vector<AddressRange> allow_plain;   // these may use plain TCP; everyone else TLS only
  int max_objects = 4096;                  // live server objects; the service unit's LimitNOFILE agrees
};

}  // namespace dravel::corba
