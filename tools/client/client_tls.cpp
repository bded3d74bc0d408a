/*
 * Settles which TLS files the client uses and explains connection failures that involve TLS.
 * ClientTlsFiles merges options with the environment and checks the combination; its result, where
 * nullopt means plain IIOP, is what TlsCause takes to choose between probing the TLS endpoint and
 * looking for a plain one.
 */
#include "client/client_tls.h"

#include <cstdlib>

#include "client/client_errors.h"
#include "corba/iiop_address.h"
#include "corba/tls_probe.h"

namespace dravel::client {

namespace {

std::string OptionOrEnv(const std::string& option, const char* variable) {
  if (!option.empty()) return option;
  const char* value = std::getenv(variable);
  return value != nullptr ? value : "";
}

}  // namespace

std::optional<corba::TlsFiles> ClientTlsFiles(const TlsOptions& options) {
  corba::TlsFiles files;
  files.ca_file = OptionOrEnv(options.ca_file, "DRAVEL_TLS_CA");
  files.cert_file = OptionOrEnv(options.cert_file, "DRAVEL_TLS_CERT");
  files.key_file = OptionOrEnv(options.key_file, "DRAVEL_TLS_KEY");
  if (files.ca_file.empty()) {
    if (!files.cert_file.empty() || !files.key_file.empty()) {
      throw UsageError("a client certificate is used over TLS, which needs the server's CA: --tls-ca FILE");
    }
    return std::nullopt;
  }
  // The check runs on the merged values, so a key named only in the environment needs a
  // certificate too.
  if (!files.key_file.empty() && files.cert_file.empty()) throw UsageError("--tls-key needs --tls-cert");
  files.verify_peer = true;
  return files;
}

std::optional<std::string> TlsCause(CORBA::Object_ptr reference, const std::optional<corba::TlsFiles>& tls) {
  const std::optional<corba::IiopAddress> secure = corba::FirstTlsAddress(reference);
  if (tls) {
    if (!secure) return std::string("the server offers no TLS endpoint");
    return corba::ProbeTls(secure->host, secure->port, *tls);
  }
  const std::optional<corba::IiopAddress> plain = corba::FirstIiopAddress(reference);
  // A plain address with port 0 counts as no plain endpoint. TLS is blamed only when no usable
  // plain address exists and a TLS one does.
  if ((plain && plain->port != 0) || !secure) return std::nullopt;
  return std::string("the server accepts TLS connections only: give the CA that signed its certificate with "
                     "--tls-ca FILE (or DRAVEL_TLS_CA)");
}

}  // namespace dravel::client
