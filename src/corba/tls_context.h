// omniORB's SSL transport set up from this system's files: the context it
// uses for every TLS connection, and the reason the last handshake failed
// (omniORB itself only reports TRANSIENT or COMM_FAILURE).
#pragma once

#include <optional>
#include <string>

namespace dravel::corba {

// One side's certificate files. Paths are file-system texts; "" leaves one out.
struct TlsFiles {
  std::string cert_file;          // own certificate (and chain); none: no certificate is shown
  std::string key_file;           // own private key; "" with a cert_file: the key is in cert_file
  std::string key_password_file;  // the key's passphrase on its first line
  std::string ca_file;            // the CA the peer's certificate must verify against
  bool verify_peer = true;        // ask for the peer's certificate and check it (needs ca_file)
  bool require_peer_cert = false; // a peer without a certificate gets no connection
};

// Reads the files and makes their context the SSL transport's, before each
// CORBA::ORB_init (which then offers "giop:ssl" endpoints and reaches SSL
// profiles); the ORB owns it from then on. Throws Error with a message naming
// the file and the check that failed. TlsFiles{} (no files) is TLS switched
// off: every handshake fails, and omniORB does not warn that its SSL
// transport has no CA, as it does when no context is installed at all.
void InstallTlsContext(const TlsFiles& files);

// Why the last TLS handshake of this process failed, as a message for users
// ("certificate verify failed: certificate has expired", "the server
// requires a client certificate", ...); nullopt when none failed. Thread-safe.
std::optional<std::string> LastTlsFailure();

}  // namespace dravel::corba
