#include "corba/codeset_fallback.h"

#include <omniORB4/CORBA.h>
#include <omniORB4/codeSets.h>
#include <omniORB4/omniInterceptors.h>
// The request's stream, to read and set its transmission code sets.
#include <giopStream.h>
#include <giopStrand.h>
#include <GIOP_S.h>

namespace dravel::corba {

namespace {

using omni::omniCodeSet;

CORBA::Boolean FallBack(omni::omniInterceptors::serverReceiveRequest_T::info_T& info) {
  omni::GIOP_S& request = info.giop_s;
  if (request.TCS_W() != nullptr) return true;  // negotiated: leave as it is

  GIOP::Version version = request.version();
  // GIOP 1.0 defines no wide strings; read them as a 1.1 peer would send them.
  if (version.major == 1 && version.minor == 0) version.minor = 1;
  omniCodeSet::TCS_W* wide = omniCodeSet::getTCS_W(omniCodeSet::ID_UTF_16, version);
  if (wide == nullptr) wide = omniCodeSet::getTCS_W(omniCodeSet::ID_UTF_16, GIOP::Version{1, 2});
  request.TCS_W(wide);

  omniCodeSet::TCS_C* narrow = request.TCS_C();
  if (narrow == nullptr || narrow->id() == omniCodeSet::ID_8859_1) {
    omniCodeSet::TCS_C* cp1251 = omniCodeSet::getTCS_C(omniCodeSet::ID_CP1251, request.version());
    if (cp1251 != nullptr) request.TCS_C(cp1251);
  }
  return true;
}

}  // namespace

void InstallCodeSetFallback() { omniORB::getInterceptors()->serverReceiveRequest.add(FallBack); }

}  // namespace dravel::corba
