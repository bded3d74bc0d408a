#include "corba/iiop_address.h"

#include <omniORB4/IIOP.h>
#include <omniORB4/omniIOR.h>

namespace dravel::corba {

std::optional<IiopAddress> FirstIiopAddress(CORBA::Object_ptr object) {
  if (CORBA::is_nil(object)) return std::nullopt;
  omniIOR_var ior = object->_PR_getobj()->_getIOR();
  const IOP::TaggedProfileList& profiles = ior->iopProfiles();
  for (CORBA::ULong i = 0; i < profiles.length(); ++i) {
    if (profiles[i].tag != IOP::TAG_INTERNET_IOP) continue;
    IIOP::ProfileBody body;
    IIOP::unmarshalProfile(profiles[i], body);
    IiopAddress address;
    address.host = static_cast<const char*>(body.address.host);
    address.port = body.address.port;
    address.object_key.assign(reinterpret_cast<const char*>(body.object_key.get_buffer()), body.object_key.length());
    return address;
  }
  return std::nullopt;
}

std::string CorbalocUrl(const IiopAddress& address, const std::string& key) {
  const bool ipv6 = address.host.find(':') != std::string::npos;
  const std::string host = ipv6 ? "[" + address.host + "]" : address.host;
  return "corbaloc::1.2@" + host + ":" + std::to_string(address.port) + "/" + key;
}

}  // namespace dravel::corba
