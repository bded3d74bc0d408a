// The test process as a CORBA client: its ORB and the conversions of values
// between the server's forms and the static stubs'.
#pragma once

#include <omniORB4/CORBA.h>

#include <string>

#include "platform/variant.h"

namespace dravel::test_support {

// This process's ORB, set up as a client of this server should be (idle
// connections kept, large messages, Windows-1251), started at the first call
// and destroyed after the last test. omniORB has one ORB per process: every
// object reference of the process goes through it, and references to one
// server share its connections.
// REQUIRES: the process does not run a server ORB of its own.
CORBA::ORB_ptr ClientOrb();

// A wide text for a stub's wstring argument; the caller frees it (WString_var).
CORBA::WChar* Wide(const std::string& cp1251);
// A value for a stub's any argument; the caller frees it (Any_var).
CORBA::Any* AnyOf(const Variant& value);
// The value an any carries. Throws VariantError for a type with no value form.
Variant ValueOf(const CORBA::Any& any);

}  // namespace dravel::test_support
