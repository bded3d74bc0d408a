// Code sets for requests that negotiated none.
//
// omniORB takes ISO-8859-1 for char and no code set at all for wchar when a
// request carries no code-set context (GIOP 1.0, or a client of another ORB
// that never sends one); a wide string would then fail to decode. For such
// requests the server reads and answers wide texts as UTF-16 (with or without
// a byte order mark) and single-byte texts as Windows-1251, unconverted.
// Requests that did negotiate keep what they negotiated.
#pragma once

namespace dravel::corba {

// Installs the server request interceptor. REQUIRES: after ORB_init, so that
// it runs after omniORB's own code-set interceptor. It goes with the ORB
// (destroying the ORB drops every interceptor).
void InstallCodeSetFallback();

}  // namespace dravel::corba
