// Values on the wire: a Variant travels in a CORBA any, both ways.
//
//   Variant                        any
//   empty                          tk_void
//   null                           tk_null
//   small integer / integer / byte tk_short / tk_long / tk_octet
//   double, currency, date         tk_double (a currency or date arrives as a double)
//   boolean                        tk_boolean
//   text (Windows-1251)            tk_string
//   wide text (UTF-16)             tk_wstring
//   array of variants              sequence<any>
//   byte array                     sequence<octet>
//
// Incoming values are read more widely, since other ORBs send what their
// language holds: unsigned short becomes an integer; unsigned long, long long
// and unsigned long long an integer when they fit in 32 bits, else a double;
// float a double; char a one-character text, wchar a one-character wide text.
// Aliases (typedefs) and bounded strings are read as their base type.
// Every other type (struct, union, enum, object reference, long double, a
// sequence of anything but any or octet, an any inside an any, ...) is refused.
#pragma once

#include <omniORB4/CORBA.h>

#include <cstdint>
#include <limits>
#include <string>

#include "platform/variant.h"

namespace dravel::corba {

// Arrays nested deeper than this are refused (a client cannot make the server
// recurse without end).
inline constexpr int kMaxArrayDepth = 64;

// Replaces the content of `any` with `value`.
void VariantToAny(const Variant& value, CORBA::Any& any);

// Throws VariantError naming the type when `any` holds a type with no variant
// form, or arrays nested deeper than kMaxArrayDepth.
Variant AnyToVariant(const CORBA::Any& any);

// What the readers of wire values share (variant_any.cpp, any_reader.cpp).
// The name of a type in a refusal ("struct", "object reference", ...).
const char* WireTypeName(CORBA::TCKind kind);
// Throws VariantError "Unsupported value type in a remote call: <what>".
[[noreturn]] void RefuseWireType(const std::string& what);
// An integer that may not fit in 32 bits: an integer when it does, else a double.
template <typename T>
Variant WireIntegerOrDouble(T value) {
  const bool fits = value >= 0 ? value <= static_cast<T>(std::numeric_limits<std::int32_t>::max())
                               : static_cast<long long>(value) >= std::numeric_limits<std::int32_t>::min();
  if (fits) return Variant::Integer(static_cast<std::int32_t>(value));
  return Variant::Double(static_cast<double>(value));
}

}  // namespace dravel::corba
