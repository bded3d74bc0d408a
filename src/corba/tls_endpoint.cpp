/*
 * Turns a ServerSecurity into ORB command-line arguments and into the file set behind omniORB's
 * SSL context. The two entry points share no state, and both treat an absent `tls` as TLS switched
 * off.
 */
#include "corba/tls_endpoint.h"

#include "corba/tls_context.h"
#include "corba/transport_rules.h"

namespace dravel::corba {

namespace {

bool NamesTlsEndpoint(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    if (arg.starts_with("giop:ssl:")) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> WithSecurityArgs(std::vector<std::string> args, const ServerSecurity& security) {
  // An endpoint named by the caller wins; otherwise port 5906 becomes "giop:ssl::5906".
  if (security.tls && !NamesTlsEndpoint(args)) {
    args.push_back("-ORBendPoint");
    args.push_back("giop:ssl::" + std::to_string(security.tls->port));
  }
  for (const std::string& rule : ServerTransportRules(security)) {
    args.push_back("-ORBserverTransportRule");
    args.push_back(rule);
  }
  return args;
}

void InstallServerTls(const std::optional<TlsServerSettings>& settings) {
  if (!settings) {
    InstallTlsContext(TlsFiles{});
    return;
  }
  const TlsServerSettings& tls = *settings;
  TlsFiles files;
  files.cert_file = tls.cert_file;
  files.key_file = tls.key_file;
  files.key_password_file = tls.key_password_file;
  files.ca_file = tls.ca_file;
  // Without a CA there is nothing to verify against; require_client_cert then makes
  // InstallTlsContext throw.
  files.verify_peer = !tls.ca_file.empty();
  files.require_peer_cert = tls.require_client_cert;
  InstallTlsContext(files);
}

}  // namespace dravel::corba
