/*
 * Copies wide text between the two representations one unit at a time, stopping at the first NUL
 * in either direction.
 */
#include "corba/wide_text.h"

#include <algorithm>

namespace dravel::corba {

std::u16string WideFromCorba(const CORBA::WChar* text) {
  std::u16string result;
  if (text == nullptr) return result;
  for (; *text != 0; ++text) result.push_back(static_cast<char16_t>(*text));
  return result;
}

CORBA::WChar* NewCorbaWide(std::u16string_view text) {
  // Without a NUL, find gives npos, the largest size_t, and min picks the full size.
  const std::size_t length = std::min(text.find(u'\0'), text.size());
  CORBA::WChar* result = CORBA::wstring_alloc(static_cast<CORBA::ULong>(length));
  for (std::size_t i = 0; i < length; ++i) result[i] = static_cast<CORBA::WChar>(text[i]);
  // wstring_alloc reserves one unit beyond `length` for this terminator.
  result[length] = 0;
  return result;
}

}  // namespace dravel::corba
