// The server's options for TLS, address rules and the object limit, beside
// the ORB's "-ORB..." options (which go to the ORB unchanged):
//
//   --tls-cert FILE  --tls-key FILE  --tls-key-password-file FILE
//   --tls-port N  --tls-ca FILE  --require-client-cert  --no-plain
//   --allow ADDRESS[/MASK]...  --allow-plain ADDRESS[/MASK]...  --max-objects N
//
// Each takes its value as the next argument or after "=". docs/SECURITY.md
// says what each one is for.
#pragma once

#include <string>
#include <vector>

#include "corba/server_security.h"

namespace dravel {

// The settings the command line `args` (argv[0] first) gives; with none of
// the options, the defaults (plain IIOP for everyone, 4096 objects). The
// value of a "-ORB..." option is never taken for an option. Throws Error for
// a missing or malformed value, or options that do not go together
// (--no-plain without a certificate, ...): the start fails with its text.
corba::ServerSecurity SecurityOptions(const std::vector<std::string>& args);

}  // namespace dravel
