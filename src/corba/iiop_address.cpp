/*
 * Takes host, port and object key from a reference's IOR and writes corbaloc URLs. FirstAddress
 * walks the IIOP profiles and leaves the port to a callback, so the plain and TLS lookups differ
 * only in where they find it: in the profile's own address or in its SSL component.
 */
#include "corba/iiop_address.h"

#include <omniORB4/IIOP.h>
#include <omniORB4/omniIOR.h>

namespace dravel::corba {

namespace {

// TAG_SSL_SEC_TRANS: an encapsulation of { ushort target_supports,
// target_requires, port } (SSLIOP).
constexpr IOP::ComponentId kSslComponent = 20;

std::optional<int> SslPort(const IOP::TaggedComponent& component) {
  // Eight octets are the byte-order flag, one of padding and three ushorts at offsets 2, 4 and 6.
  if (component.tag != kSslComponent || component.component_data.length() < 8) return std::nullopt;
  const CORBA::Octet* data = component.component_data.get_buffer();
  const bool little_endian = (data[0] & 1) != 0;
  // Port 7000 is 0x1B58: octets 58 1B in little-endian order, 1B 58 in big-endian.
  return little_endian ? data[6] | data[7] << 8 : data[6] << 8 | data[7];
}

std::string HostText(const std::string& host) {
  // A colon marks an IPv6 address, which would otherwise run into the port.
  return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

// The address of the first IIOP profile for which `port_of` finds a port.
template <typename PortOf>
std::optional<IiopAddress> FirstAddress(CORBA::Object_ptr object, PortOf port_of) {
  if (CORBA::is_nil(object)) return std::nullopt;
  omniIOR_var ior = object->_PR_getobj()->_getIOR();
  const IOP::TaggedProfileList& profiles = ior->iopProfiles();
  for (CORBA::ULong i = 0; i < profiles.length(); ++i) {
    if (profiles[i].tag != IOP::TAG_INTERNET_IOP) continue;
    IIOP::ProfileBody body;
    IIOP::unmarshalProfile(profiles[i], body);
    const std::optional<int> port = port_of(body);
    // A profile without a suitable port is passed over and the search goes on.
    if (!port) continue;
    IiopAddress address;
    address.host = static_cast<const char*>(body.address.host);
    address.port = *port;
    // The explicit length keeps zero octets inside the key.
    address.object_key.assign(reinterpret_cast<const char*>(body.object_key.get_buffer()), body.object_key.length());
    return address;
  }
  return std::nullopt;
}

}  // namespace

std::optional<IiopAddress> FirstTlsAddress(CORBA::Object_ptr object) {
  return FirstAddress(object, [](const IIOP::ProfileBody& body) -> std::optional<int> {
    for (CORBA::ULong c = 0; c < body.components.length(); ++c) {
      if (std::optional<int> port = SslPort(body.components[c])) return port;
    }
    return std::nullopt;
  });
}

std::string TlsCorbalocUrl(const IiopAddress& address, const std::string& key) {
  // The key is the caller's and goes in as given; address.object_key is not used.
  return "corbaloc:ssliop:1.2@" + HostText(address.host) + ":" + std::to_string(address.port) + "/" + key;
}

std::optional<IiopAddress> FirstIiopAddress(CORBA::Object_ptr object) {
  // Always yields a port, even 0, so the first IIOP profile wins.
  return FirstAddress(object, [](const IIOP::ProfileBody& body) -> std::optional<int> { return body.address.port; });
}

std::string CorbalocUrl(const IiopAddress& address, const std::string& key) {
  return "corbaloc::1.2@" + HostText(address.host) + ":" + std::to_string(address.port) + "/" + key;
}

}  // namespace dravel::corba
