// Where an object reference points: the first IIOP profile of its IOR.
#pragma once

#include <omniORB4/CORBA.h>

#include <optional>
#include <string>

namespace dravel::corba {

struct IiopAddress {
  std::string host;
  int port = 0;
  std::string object_key;  // raw octets
};

// nullopt for a nil reference or one without an IIOP profile.
std::optional<IiopAddress> FirstIiopAddress(CORBA::Object_ptr object);

// The TLS address of the first IIOP profile that offers one: its host and the
// port of its SSL component (port 0 in the profile itself when the server
// has no plain endpoint). nullopt when there is none.
std::optional<IiopAddress> FirstTlsAddress(CORBA::Object_ptr object);

// "corbaloc:ssliop:1.2@HOST:PORT/KEY", the corbaloc form omniORB's SSL
// transport reads.
std::string TlsCorbalocUrl(const IiopAddress& address, const std::string& key);

// "corbaloc::1.2@HOST:PORT/KEY" (an IPv6 host in brackets). GIOP 1.2 makes
// the client negotiate code sets, which wide strings need.
std::string CorbalocUrl(const IiopAddress& address, const std::string& key);

}  // namespace dravel::corba
