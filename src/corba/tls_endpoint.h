// The server's ORB command line and SSL context for its ServerSecurity.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "corba/server_security.h"

namespace dravel::corba {

// `args` with the TLS endpoint "giop:ssl::PORT" (unless they name a giop:ssl
// endpoint already) and one "-ORBserverTransportRule" per address rule.
std::vector<std::string> WithSecurityArgs(std::vector<std::string> args, const ServerSecurity& security);

// Reads the server's certificate, key and CA and hands them to omniORB's SSL
// transport; without `tls`, a context that refuses every handshake (and
// keeps omniORB from warning about a transport without a CA). Throws Error
// naming the file and the check that failed.
void InstallServerTls(const std::optional<TlsServerSettings>& tls);

}  // namespace dravel::corba
