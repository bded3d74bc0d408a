// One side's TLS certificates, key and CA, read once and then set on every
// OpenSSL context that needs them: omniORB's, and the client's own probe of
// a failed handshake (corba/tls_probe.h).
#pragma once

#include <openssl/ssl.h>

#include <vector>

#include "corba/tls_context.h"
#include "corba/tls_files.h"

namespace dravel::corba {

class TlsMaterial {
 public:
  // Reads the files. Throws Error naming the file and the check that failed
  // (unreadable, no certificate, a key others may read, a wrong passphrase,
  // a key that does not belong to the certificate).
  explicit TlsMaterial(const TlsFiles& files);

  // REQUIRES: `context` made by SSL_CTX_new.
  // TLS 1.2 at least; only the chain of the certificate file is sent.
  void ApplyVersions(SSL_CTX* context) const;
  void ApplyAuthorities(SSL_CTX* context) const;
  void ApplyCertificate(SSL_CTX* context) const;
  void ApplyKey(SSL_CTX* context) const;
  // All of the above, and the verify mode with the failure-recording callbacks.
  void ApplyAll(SSL_CTX* context) const;

  // The SSL_VERIFY_... flags for these files.
  int VerifyMode() const;

 private:
  const TlsFiles files_;
  std::vector<X509Ptr> chain_;
  PkeyPtr key_;
  std::vector<X509Ptr> authorities_;
};

// Forgets the last failure, before a handshake whose own failure is wanted.
void ForgetTlsFailure();

// The callbacks that note why a handshake failed (LastTlsFailure).
int RecordingVerifyCallback(int preverify_ok, X509_STORE_CTX* store);
void RecordingInfoCallback(const SSL* ssl, int where, int value);

}  // namespace dravel::corba
