// A handshake of the client's own, made after omniORB could not connect over
// TLS: omniORB reports only COMM_FAILURE or TRANSIENT, and the server's
// alert (a missing client certificate, say) may be lost when it closes the
// connection under the request omniORB had sent. This one sends nothing and
// reads the server's answer to the handshake.
#pragma once

#include <optional>
#include <string>

#include "corba/tls_context.h"

namespace dravel::corba {

// Connects to `host`:`port`, shakes hands with `files` as the client does
// and waits up to `patience_ms` for the server to accept or refuse. The
// failed check as a message (as LastTlsFailure words it); nullopt when the
// handshake succeeds or the server cannot be reached at all.
std::optional<std::string> ProbeTls(const std::string& host, int port, const TlsFiles& files, int patience_ms = 5000);

}  // namespace dravel::corba
