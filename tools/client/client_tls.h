// The client's side of TLS: its certificate files from the command line or
// the environment, and what it tells the user when a server cannot be reached
// over TLS.
#pragma once

#include <omniORB4/CORBA.h>

#include <optional>
#include <stdexcept>
#include <string>

#include "corba/tls_context.h"

namespace dravel::client {

// What --tls-ca, --tls-cert and --tls-key gave ("" for not given).
struct TlsOptions {
  std::string ca_file, cert_file, key_file;
};

// The files to use: each option, else DRAVEL_TLS_CA, DRAVEL_TLS_CERT,
// DRAVEL_TLS_KEY. nullopt when no CA is named: the client then speaks plain
// IIOP only. Throws UsageError for a certificate or key without a CA.
std::optional<corba::TlsFiles> ClientTlsFiles(const TlsOptions& options);

// The server could not be reached over TLS, or only TLS would reach it; the
// text says which check failed. Exit code 2.
class TlsRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why a connection to `reference` failed when TLS is at stake: with `tls`,
// the check that fails in a handshake of the client's own (corba/tls_probe.h);
// without, that the server takes TLS only. nullopt when TLS is not the cause.
std::optional<std::string> TlsCause(CORBA::Object_ptr reference, const std::optional<corba::TlsFiles>& tls);

}  // namespace dravel::client
