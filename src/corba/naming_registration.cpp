/*
 * Binds the factory in a CORBA naming service and reports the outcome as an optional text. It
 * first resolves the initial reference, where a missing configuration counts as success, then
 * makes the remote rebind call under a timeout. CORBA exceptions from either step become the
 * returned reason.
 */
#include "corba/naming_registration.h"

#include <omniORB4/Naming.hh>
#include <omniORB4/minorCode.h>

namespace dravel::corba {

namespace {

// The minor code's name follows in parentheses only for a system exception for which omniORB has
// one; otherwise the exception's name stands alone.
std::string Describe(const CORBA::Exception& failure) {
  std::string text = failure._name();
  if (const auto* system = CORBA::SystemException::_downcast(&failure)) {
    if (const char* minor = system->NP_minorString()) text += std::string(" (") + minor + ")";
  }
  return text;
}

}  // namespace

std::optional<std::string> BindInNamingService(CORBA::ORB_ptr orb, CORBA::Object_ptr factory) {
  CORBA::Object_var service;
  try {
    service = orb->resolve_initial_references("NameService");
  } catch (const CORBA::ORB::InvalidName&) {
    return std::nullopt;  // none configured: nothing to do
  } catch (const CORBA::NO_RESOURCES& failure) {
    // omniORB's answer for a well-known service that nothing configures.
    if (failure.minor() == omni::NO_RESOURCES_InitialRefNotFound) return std::nullopt;
    return Describe(failure);
  } catch (const CORBA::Exception& failure) {
    return Describe(failure);
  }
  try {
    // Unchecked: a checked narrow would already call the service, before
    // the timeout below is set.
    CosNaming::NamingContext_var context = CosNaming::NamingContext::_unchecked_narrow(service);
    // Narrowing a nil reference yields nil without an exception, so it is caught here before a
    // call is made on it.
    if (CORBA::is_nil(context)) return std::string("the initial reference NameService is nil");
    omniORB::setClientCallTimeout(context, kNamingTimeoutMs);
    CosNaming::Name name;
    name.length(1);
    name[0].id = CORBA::string_dup(kFactoryName);
    name[0].kind = CORBA::string_dup("");
    // Unlike bind, rebind does not raise AlreadyBound when the name is left over from an earlier
    // run.
    context->rebind(name, factory);
  } catch (const CosNaming::NamingContext::NotFound&) {
    return std::string("NotFound");
  } catch (const CosNaming::NamingContext::CannotProceed&) {
    return std::string("CannotProceed");
  } catch (const CosNaming::NamingContext::InvalidName&) {
    return std::string("InvalidName");
  } catch (const CORBA::Exception& failure) {
    return Describe(failure);
  }
  return std::nullopt;
}

}  // namespace dravel::corba
