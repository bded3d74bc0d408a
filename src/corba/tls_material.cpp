#include "corba/tls_material.h"

#include <mutex>
#include <optional>
#include <string>

#include "platform/errors.h"

namespace dravel::corba {

namespace {

// The last handshake failure: written on omniORB's connection threads (or
// the probe's), read by whoever reports a failed call.
std::mutex g_failure_mu;
std::optional<std::string> g_failure;  // protected by g_failure_mu

void RecordFailure(std::string text) {
  std::scoped_lock lock(g_failure_mu);
  g_failure = std::move(text);
}

// What a server's alert means for the user of a client that showed a
// certificate (`sent_certificate`) or not.
std::string AlertText(int alert, bool sent_certificate) {
  const std::string description = SSL_alert_desc_string_long(alert);
  switch (alert & 0xff) {
    case SSL_AD_CERTIFICATE_REQUIRED:
      return "the server requires a client certificate";
    case SSL_AD_HANDSHAKE_FAILURE:  // what a TLS 1.2 server sends for a missing certificate
      if (!sent_certificate) return "the server requires a client certificate";
      break;
    case SSL_AD_BAD_CERTIFICATE:
    case SSL_AD_UNSUPPORTED_CERTIFICATE:
    case SSL_AD_CERTIFICATE_REVOKED:
    case SSL_AD_CERTIFICATE_EXPIRED:
    case SSL_AD_CERTIFICATE_UNKNOWN:
    case SSL_AD_UNKNOWN_CA:
    case SSL_AD_DECRYPT_ERROR:
    case SSL_AD_ACCESS_DENIED:
      return "the server refused the client certificate: " + description;
    default:
      break;
  }
  return "the server refused the TLS handshake: " + description;
}

}  // namespace

std::optional<std::string> LastTlsFailure() {
  std::scoped_lock lock(g_failure_mu);
  return g_failure;
}

void ForgetTlsFailure() {
  std::scoped_lock lock(g_failure_mu);
  g_failure.reset();
}

int RecordingVerifyCallback(int preverify_ok, X509_STORE_CTX* store) {
  if (preverify_ok == 0) {
    RecordFailure(std::string("certificate verify failed: ") +
                  X509_verify_cert_error_string(X509_STORE_CTX_get_error(store)));
  }
  return preverify_ok;
}

void RecordingInfoCallback(const SSL* ssl, int where, int value) {
  // SSL_CB_READ_ALERT shares its alert bit with SSL_CB_WRITE_ALERT: test both parts.
  if ((where & SSL_CB_ALERT) == 0 || (where & SSL_CB_READ) == 0 || SSL_alert_type_string(value)[0] != 'F') return;
  // Only a client says why: a server's refusals are its clients' to name.
  SSL* connection = const_cast<SSL*>(ssl);
  if (SSL_is_server(connection) != 0) return;
  RecordFailure(AlertText(value, SSL_get_certificate(connection) != nullptr));
}

TlsMaterial::TlsMaterial(const TlsFiles& files) : files_(files) {
  if (files.require_peer_cert && files.ca_file.empty()) {
    throw Error("Client certificates need the CA that signs them (--tls-ca)");
  }
  if (!files.cert_file.empty()) {
    chain_ = ReadCertificates(files.cert_file);
    key_ = ReadPrivateKey(files.key_file.empty() ? files.cert_file : files.key_file, files.key_password_file);
    if (X509_check_private_key(chain_.front().get(), key_.get()) != 1) {
      throw Error("The private key does not belong to the certificate in " + files.cert_file);
    }
  }
  if (!files.ca_file.empty()) authorities_ = ReadCertificates(files.ca_file);
}

void TlsMaterial::ApplyVersions(SSL_CTX* context) const {
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  // The operator decides what is sent: the certificate file's chain, not one
  // OpenSSL would build from the CA store.
  SSL_CTX_set_mode(context, SSL_MODE_NO_AUTO_CHAIN);
}

void TlsMaterial::ApplyAuthorities(SSL_CTX* context) const {
  X509_STORE* store = SSL_CTX_get_cert_store(context);
  for (const X509Ptr& cert : authorities_) X509_STORE_add_cert(store, cert.get());
  if (files_.require_peer_cert) {
    for (const X509Ptr& cert : authorities_) SSL_CTX_add_client_CA(context, cert.get());
  }
}

void TlsMaterial::ApplyCertificate(SSL_CTX* context) const {
  if (chain_.empty()) return;
  SSL_CTX_use_certificate(context, chain_.front().get());
  for (std::size_t i = 1; i < chain_.size(); ++i) SSL_CTX_add1_chain_cert(context, chain_[i].get());
}

void TlsMaterial::ApplyKey(SSL_CTX* context) const {
  if (key_) SSL_CTX_use_PrivateKey(context, key_.get());
}

void TlsMaterial::ApplyAll(SSL_CTX* context) const {
  ApplyVersions(context);
  ApplyAuthorities(context);
  ApplyCertificate(context);
  ApplyKey(context);
  SSL_CTX_set_verify(context, VerifyMode(), RecordingVerifyCallback);
  SSL_CTX_set_info_callback(context, RecordingInfoCallback);
}

int TlsMaterial::VerifyMode() const {
  if (!files_.verify_peer) return SSL_VERIFY_NONE;
  return SSL_VERIFY_PEER | (files_.require_peer_cert ? SSL_VERIFY_FAIL_IF_NO_PEER_CERT : 0);
}

}  // namespace dravel::corba
