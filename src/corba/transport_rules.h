// The address rules of the command line as omniORB's server transport rules,
// which refuse a connection before any request is read from it.
#pragma once

#include <string>
#include <vector>

#include "corba/server_security.h"

namespace dravel::corba {

// "A.B.C.D", "A.B.C.D/BITS" or "A.B.C.D/M.M.M.M" as an AddressRange; the host
// bits are cleared. Throws Error naming `option` for anything else.
AddressRange ParseAddressRange(const std::string& text, const std::string& option);

// The values of "-ORBserverTransportRule", in order (the first matching rule
// decides): each --allow-plain range may use plain TCP or TLS; each --allow
// range may connect (over TLS only when plain TCP is kept to some ranges or
// refused altogether); the rest are refused, or must use TLS when only
// --allow-plain was given. Empty when no rule was asked for: omniORB's
// default then lets everyone in over every transport.
std::vector<std::string> ServerTransportRules(const ServerSecurity& security);

}  // namespace dravel::corba
