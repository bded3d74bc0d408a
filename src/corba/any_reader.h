// Reads an any that a client sends (an in parameter of a request) straight
// into a Variant.
//
// omniORB's own reader of TypeCodes is never given what a client sends: it
// crashes on some malformed ones (a struct whose members end early frees
// members it never read), and one request would take the whole server down.
// This reader knows only the types of the wire table (variant_any.h) and
// refuses every other type as soon as it sees its kind, before reading any
// further.
//
// Accepted, as AnyToVariant reads them: void, null, short, long, unsigned
// short/long, long long, unsigned long long, float, double, boolean, octet,
// char, wchar, string and wstring (bounded or not), sequence<octet> and
// sequence<any> (unbounded), and aliases of any of these. TypeCode
// indirections, which only recursive types need, are refused.
#pragma once

#include <omniORB4/CORBA.h>

#include "platform/variant.h"

namespace dravel::corba {

// An alias chain or sequence element type nested deeper than this is refused.
inline constexpr int kMaxTypeDepth = 32;

// Reads one any (its TypeCode, then its value) from `stream`. Throws
// VariantError (the texts of AnyToVariant) for a type with no variant form,
// arrays nested deeper than kMaxArrayDepth or types deeper than
// kMaxTypeDepth; CORBA::MARSHAL or the stream's own exceptions for data
// that is no any. After a throw the stream's position is unspecified: the
// rest of the request cannot be read.
Variant ReadAnyAsVariant(cdrStream& stream);

}  // namespace dravel::corba
