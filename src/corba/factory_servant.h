// The factory DravelFactory: "CreateInstance" (matched exactly, case
// included, by the static skeleton) makes one new server object per call.
#pragma once

#include <omniORB4/CORBA.h>

#include "Dravel5.hh"
#include "corba/orb_server.h"
#include "corba/server_objects.h"

namespace dravel::corba {

class FactoryServant : public POA_Dravel5::DravelFactory {
 public:
  // `objects` must outlive the servant's calls.
  FactoryServant(ObjectCreator creator, ServerObjects& objects);

  // Notes the call's connection, for the object CreateInstance makes.
  CORBA::Boolean _dispatch(omniCallHandle& handle) override;

  // Several may run at once. A creator that throws fails the call with
  // CORBA::UNKNOWN (completed no) and no text; nothing is created or counted.
  Dravel5::IDravel_ptr CreateInstance(const char* instance_name) override;

 private:
  const ObjectCreator creator_;
  ServerObjects& objects_;
};

}  // namespace dravel::corba
