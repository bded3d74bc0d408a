// Values as the client prints them, in UTF-8.
#pragma once

#include <string>

#include "platform/variant.h"

namespace dravel::client {

// Empty: "" (nothing is printed); null: "(null)"; numbers in C notation;
// booleans "True"/"False"; texts converted from Windows-1251 or UTF-16;
// byte arrays "<N bytes>"; arrays "[a, b, [c]]".
std::string ValueText(const Variant& value);

// UTF-16 to UTF-8 (a lone surrogate becomes U+FFFD).
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace dravel::client
