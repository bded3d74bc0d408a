// Registration of the factory in a CORBA naming service, for sites whose
// clients look the server up by name instead of by address.
#pragma once

#include <omniORB4/CORBA.h>

#include <optional>
#include <string>

namespace dravel::corba {

// The name under which the factory is bound: one component, no kind.
inline constexpr const char* kFactoryName = "DravelFactory";

// How long the naming service may take to answer, connecting included, so
// that an unreachable one cannot hold up the start.
inline constexpr CORBA::ULong kNamingTimeoutMs = 10000;

// When `orb` has the initial reference "NameService" configured
// (-ORBInitRef NameService=..., -ORBDefaultInitRef, or omniORB's
// configuration file), binds `factory` there under kFactoryName, replacing
// whatever that name was bound to. Returns nullopt when the binding was made
// or no naming service is configured, else the reason it failed. Never throws.
std::optional<std::string> BindInNamingService(CORBA::ORB_ptr orb, CORBA::Object_ptr factory);

}  // namespace dravel::corba
