// Requests must name their target by object key.
//
// GIOP 1.2 lets a request or a LocateRequest name its target by an IOR
// profile (ProfileAddr) or a whole IOR (ReferenceAddr) instead of the object
// key. omniORB 4.2 never finished reading those: it fails an internal
// assertion while reading the header, answers, and then reads the rest of the
// same request as further requests, logging two lines each time, hundreds of
// times for one request. The server refuses such a message before omniORB
// reads its target: a GIOP MessageError, and the connection is closed, as for
// any request header it cannot read. No client of this server addresses by
// profile (omniORB, JacORB and TAO send the object key unless told otherwise).
#pragma once

namespace dravel::corba {

// Puts the check in front of omniORB's GIOP 1.2 request and LocateRequest
// header readers. REQUIRES: after ORB_init and before the POA managers are
// activated (no request is read yet). Idempotent; it stays for the process.
void InstallKeyAddressing();

}  // namespace dravel::corba
