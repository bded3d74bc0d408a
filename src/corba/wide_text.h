// Wide texts between omniORB and the server. With the ORB's native wide code
// set UTF-16, omniORB keeps one UTF-16 code unit in each CORBA::WChar (even
// where wchar_t is 32 bits wide), so the conversion is unit for unit: no
// surrogate pair is joined or split.
#pragma once

#include <omniORB4/CORBA.h>

#include <string>
#include <string_view>

namespace dravel::corba {

// A null pointer gives the empty text.
std::u16string WideFromCorba(const CORBA::WChar* text);
// A NUL in `text` ends the CORBA text there (a wire wstring cannot hold one).
CORBA::WChar* NewCorbaWide(std::u16string_view text);  // free with CORBA::wstring_free

}  // namespace dravel::corba
