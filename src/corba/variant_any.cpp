/*
 * Converts between Variant and CORBA any by switching on the kind of value. Writing fills the any
 * in place and recurses for each array element; reading strips typedefs from the type, extracts by
 * the kind that is left and recurses through SequenceToVariant for nested arrays, carrying a depth
 * that bounds the recursion. Types without a variant form, and values that fail to extract, end in
 * RefuseWireType, which throws. Extracted strings and sequences stay owned by the any and are
 * copied into the Variant, while an inserted sequence is handed over to the any.
 */
#include "corba/variant_any.h"

#include <omniORB4/anyStream.h>

#include <cstring>
#include <limits>
#include <string>

#include "corba/wide_text.h"
#include "platform/errors.h"

namespace dravel::corba {

const char* WireTypeName(CORBA::TCKind kind) {
  switch (kind) {
    case CORBA::tk_struct: return "struct";
    case CORBA::tk_union: return "union";
    case CORBA::tk_enum: return "enum";
    case CORBA::tk_sequence: return "sequence";
    case CORBA::tk_array: return "array";
    case CORBA::tk_any: return "any";
    case CORBA::tk_objref: return "object reference";
    case CORBA::tk_except: return "exception";
    case CORBA::tk_TypeCode: return "TypeCode";
    case CORBA::tk_longdouble: return "long double";
    case CORBA::tk_fixed: return "fixed";
    case CORBA::tk_value:
    case CORBA::tk_value_box: return "value type";
    // ToVariant reads this kind and the four below as single values; their names serve refusals
    // such as "sequence of long".
    case CORBA::tk_short: return "short";
    case CORBA::tk_long: return "long";
    case CORBA::tk_double: return "double";
    case CORBA::tk_string: return "string";
    case CORBA::tk_wstring: return "wstring";
    default: return "unknown type";
  }
}

void RefuseWireType(const std::string& what) {
  throw VariantError("Unsupported value type in a remote call: " + what);
}

namespace {

// Follows a chain of typedefs down to the real type. The argument is duplicated first because the
// _var releases what it holds at each step; the caller owns the result and must release it, which
// a TypeCode_var does.
CORBA::TypeCode_ptr Unaliased(CORBA::TypeCode_ptr tc) {
  CORBA::TypeCode_var current = CORBA::TypeCode::_duplicate(tc);
  while (current->kind() == CORBA::tk_alias) current = current->content_type();
  return current._retn();
}

// For the types that have an extraction operator of their own. A failed extraction throws, so the
// zero `value` starts with is not returned in its place.
template <typename T>
T Extract(const CORBA::Any& any) {
  T value{};
  if (!(any >>= value)) RefuseWireType("unreadable value");
  return value;
}

Variant ToVariant(const CORBA::Any& any, int depth);

// The plain sequence<...> under one of omniORB's sequence typedefs: the wire
// shows sequence<any> and sequence<octet> with no alias around them.
CORBA::TypeCode_ptr PlainSequence(CORBA::TypeCode_ptr alias) { return alias->content_type(); }

// The bytes of a sequence<octet>, read from the any's marshalled form: an
// any that came off the wire holds nothing else, and extracting a sequence
// first would copy a data packet of many megabytes twice instead of once.
Variant OctetsToVariant(const CORBA::Any& any) {
  cdrAnyMemoryStream stream(any.PR_streamToRead(), 1);  // reads the any's buffer in place
  CORBA::ULong length = 0;
  // A marshalled sequence starts with its element count; the bytes follow directly.
  length <<= stream;
  // The count comes from the sender, so it is held against the data present before anything is
  // allocated: a few bytes claiming a length of 4000000000 are refused here.
  if (!stream.checkInputOverrun(1, length)) RefuseWireType("sequence<octet> longer than its data");
  // Straight from the buffer where it holds them all (no zero fill first).
  if (const auto* in = static_cast<const std::uint8_t*>(stream.inData(length))) {
    return Variant::Bytes(ByteArray(in, in + length));
  }
  // The fallback when inData gives no pointer: the stream copies the bytes out itself.
  ByteArray bytes(length);
  if (length > 0) stream.get_octet_array(bytes.data(), static_cast<int>(length));
  return Variant::Bytes(std::move(bytes));
}

// Handles the two element types that have a variant form; the rest are refused by name. `tc` must
// already be free of aliases, since its content type and bound are read directly.
Variant SequenceToVariant(const CORBA::Any& any, CORBA::TypeCode_ptr tc, int depth) {
  CORBA::TypeCode_var content = tc->content_type();
  CORBA::TypeCode_var element = Unaliased(content);
  if (element->kind() == CORBA::tk_octet) {
    // A length of 0 in a sequence's TypeCode means unbounded.
    if (tc->length() != 0) RefuseWireType("bounded sequence<octet>");
    return OctetsToVariant(any);
  }
  if (element->kind() == CORBA::tk_any) {
    // The outermost array has depth 0, so 64 nested arrays pass (depths 0 to 63) and the 65th is
    // refused before its items are extracted.
    if (depth >= kMaxArrayDepth) RefuseWireType("arrays nested too deep");
    // Points into storage the any keeps, so it must not be freed here.
    const CORBA::AnySeq* items = nullptr;
    if (!(any >>= items)) RefuseWireType("bounded sequence<any>");
    VariantArray array;
    array.reserve(items->length());
    for (CORBA::ULong i = 0; i < items->length(); ++i) array.push_back(ToVariant((*items)[i], depth + 1));
    return Variant::Array(std::move(array));
  }
  RefuseWireType(std::string("sequence of ") + WireTypeName(element->kind()));
}

// The switch looks at the unaliased type, while the values are extracted from the any as it came.
// `depth` counts the arrays around this value and matters only to sequences.
Variant ToVariant(const CORBA::Any& any, int depth) {
  CORBA::TypeCode_var type = any.type();
  CORBA::TypeCode_var tc = Unaliased(type);
  switch (tc->kind()) {
    case CORBA::tk_void: return Variant();
    case CORBA::tk_null: return Variant::Null();
    case CORBA::tk_short: return Variant::SmallInt(Extract<CORBA::Short>(any));
    case CORBA::tk_long: return Variant::Integer(Extract<CORBA::Long>(any));
    // Unsigned short reaches 65535, beyond the 32767 of a 16-bit signed integer, hence Integer.
    case CORBA::tk_ushort: return Variant::Integer(Extract<CORBA::UShort>(any));
    // 2147483647 stays an integer; 2147483648 becomes a double.
    case CORBA::tk_ulong: return WireIntegerOrDouble(Extract<CORBA::ULong>(any));
    case CORBA::tk_longlong: return WireIntegerOrDouble(Extract<CORBA::LongLong>(any));
    case CORBA::tk_ulonglong: return WireIntegerOrDouble(Extract<CORBA::ULongLong>(any));
    case CORBA::tk_float: return Variant::Double(Extract<CORBA::Float>(any));
    case CORBA::tk_double: return Variant::Double(Extract<CORBA::Double>(any));
    case CORBA::tk_octet: {
      CORBA::Octet value = 0;
      // In the C++ mapping octet, boolean, char and wchar need not be distinct C++ types, so a
      // plain >>= could not tell them apart; the to_ wrappers name the one that is meant.
      if (!(any >>= CORBA::Any::to_octet(value))) RefuseWireType("unreadable octet");
      return Variant::Byte(value);
    }
    case CORBA::tk_boolean: {
      CORBA::Boolean value = 0;
      if (!(any >>= CORBA::Any::to_boolean(value))) RefuseWireType("unreadable boolean");
      return Variant::Boolean(value != 0);
    }
    case CORBA::tk_char: {
      CORBA::Char value = 0;
      if (!(any >>= CORBA::Any::to_char(value))) RefuseWireType("unreadable char");
      return Variant::String(std::string(1, value));
    }
    case CORBA::tk_wchar: {
      CORBA::WChar value = 0;
      if (!(any >>= CORBA::Any::to_wchar(value))) RefuseWireType("unreadable wchar");
      return Variant::WideString(std::u16string(1, static_cast<char16_t>(value)));
    }
    case CORBA::tk_string: {
      const char* text = nullptr;
      // The bound has to be passed along for a bounded string to match; it is 0 for an unbounded
      // one. The text remains the any's.
      if (!(any >>= CORBA::Any::to_string(text, tc->length()))) RefuseWireType("unreadable string");
      return Variant::String(text != nullptr ? text : "");
    }
    case CORBA::tk_wstring: {
      const CORBA::WChar* text = nullptr;
      if (!(any >>= CORBA::Any::to_wstring(text, tc->length()))) RefuseWireType("unreadable wstring");
      return Variant::WideString(WideFromCorba(text));
    }
    case CORBA::tk_sequence: return SequenceToVariant(any, tc, depth);
    default: RefuseWireType(WireTypeName(tc->kind()));
  }
}

}  // namespace

// Writes one value, calling itself for the items of an array. Whatever the any held before is
// replaced, its type included.
void VariantToAny(const Variant& value, CORBA::Any& any) {
  using Kind = Variant::Kind;
  switch (value.kind()) {
    // An any's type may only be swapped for an equivalent one; replace() starts over.
    case Kind::kEmpty: any.replace(CORBA::_tc_void, nullptr); return;
    case Kind::kNull: any.replace(CORBA::_tc_null, nullptr); return;
    case Kind::kSmallInt: any <<= CORBA::Short(value.small_int()); return;
    case Kind::kInteger: any <<= CORBA::Long(value.integer()); return;
    case Kind::kByte: any <<= CORBA::Any::from_octet(value.byte()); return;
    case Kind::kDouble: any <<= CORBA::Double(value.dbl()); return;
    case Kind::kCurrency: any <<= CORBA::Double(value.currency()); return;
    case Kind::kDate: any <<= CORBA::Double(value.date()); return;
    case Kind::kBoolean: any <<= CORBA::Any::from_boolean(value.boolean()); return;
    case Kind::kString: any <<= value.string().c_str(); return;
    case Kind::kWideString: {
      // Inserting a const wide string copies it, so the _var still frees its own text at the end
      // of the block.
      CORBA::WString_var text = NewCorbaWide(value.wide_string());
      any <<= text.in();
      return;
    }
    case Kind::kArray: {
      const VariantArray& items = value.array();
      CORBA::AnySeq_var seq = new CORBA::AnySeq(static_cast<CORBA::ULong>(items.size()));
      seq->length(static_cast<CORBA::ULong>(items.size()));
      // Setting the length has created the empty anys; each is filled where it stands, with no
      // temporary copy.
      for (std::size_t i = 0; i < items.size(); ++i) VariantToAny(items[i], seq[static_cast<CORBA::ULong>(i)]);
      any <<= seq._retn();  // the any takes the sequence
      // Insertion sets the typedef'd type, so the swap has to come after it. The plain sequence is
      // equivalent to its alias, which is what type() demands.
      CORBA::TypeCode_var plain = PlainSequence(CORBA::_tc_AnySeq);
      any.type(plain);
      return;
    }
    case Kind::kBytes: {
      const ByteArray& bytes = value.bytes();
      CORBA::OctetSeq_var seq = new CORBA::OctetSeq(static_cast<CORBA::ULong>(bytes.size()));
      seq->length(static_cast<CORBA::ULong>(bytes.size()));
      // An empty vector may give a null data(), which memcpy must not be passed even for 0 bytes.
      if (!bytes.empty()) std::memcpy(seq->get_buffer(), bytes.data(), bytes.size());
      any <<= seq._retn();  // the any takes the sequence
      CORBA::TypeCode_var plain = PlainSequence(CORBA::_tc_OctetSeq);
      any.type(plain);
      return;
    }
  }
}

Variant AnyToVariant(const CORBA::Any& any) { return ToVariant(any, 0); }

}  // namespace dravel::corba
