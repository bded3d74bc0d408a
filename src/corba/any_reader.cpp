#include "corba/any_reader.h"

#include <omniORB4/minorCode.h>

#include <climits>
#include <string>
#include <vector>

#include "corba/variant_any.h"
#include "corba/wide_text.h"

namespace dravel::corba {
namespace {

// The kind numbers of the TypeCodes this reader knows (CORBA 3, 15.3.5).
constexpr CORBA::ULong kIndirection = 0xFFFFFFFF;
constexpr CORBA::ULong kLastKind = CORBA::tk_local_interface;

[[noreturn]] void Malformed(CORBA::ULong minor) { throw CORBA::MARSHAL(minor, CORBA::COMPLETED_NO); }

// A type as far as a Variant needs it: aliases resolved, and for a sequence
// the (resolved) kind of its elements.
struct WireType {
  CORBA::TCKind kind = CORBA::tk_null;
  CORBA::ULong bound = 0;  // strings and sequences; 0: unbounded
  CORBA::TCKind element = CORBA::tk_null;
};

WireType ReadType(cdrStream& stream, int depth);

// The parameters of a complex TypeCode: an octet sequence that starts with
// its own byte order. The copy makes alignment relative to its start.
std::vector<CORBA::Octet> ReadEncapsulation(cdrStream& stream) {
  CORBA::ULong length = stream.unmarshalULong();
  if (length == 0 || !stream.checkInputOverrun(1, length)) Malformed(omni::MARSHAL_PassEndOfMessage);
  std::vector<CORBA::Octet> bytes(length);
  stream.get_octet_array(bytes.data(), static_cast<int>(length));
  return bytes;
}

// Repository ids and names inside TypeCodes: nothing here reads them, but
// each must be a string (its length counts the NUL that ends it).
void SkipRawString(cdrStream& stream) {
  CORBA::ULong length = stream.unmarshalULong();
  if (length == 0 || !stream.checkInputOverrun(1, length)) Malformed(omni::MARSHAL_PassEndOfMessage);
  stream.skipInput(length - 1);
  if (stream.unmarshalOctet() != 0) Malformed(omni::MARSHAL_StringNotEndWithNull);
}

WireType ReadSequenceType(cdrStream& stream, int depth) {
  std::vector<CORBA::Octet> bytes = ReadEncapsulation(stream);
  cdrEncapsulationStream params(bytes.data(), static_cast<CORBA::ULong>(bytes.size()));
  WireType element = ReadType(params, depth + 1);
  if (element.kind != CORBA::tk_octet && element.kind != CORBA::tk_any) {
    RefuseWireType(std::string("sequence of ") + WireTypeName(element.kind));
  }
  WireType type;
  type.kind = CORBA::tk_sequence;
  type.bound = params.unmarshalULong();
  type.element = element.kind;
  return type;
}

WireType ReadAliasType(cdrStream& stream, int depth) {
  std::vector<CORBA::Octet> bytes = ReadEncapsulation(stream);
  cdrEncapsulationStream params(bytes.data(), static_cast<CORBA::ULong>(bytes.size()));
  SkipRawString(params);  // repository id
  SkipRawString(params);  // name
  return ReadType(params, depth + 1);
}

WireType ReadType(cdrStream& stream, int depth) {
  if (depth > kMaxTypeDepth) RefuseWireType("types nested too deep");
  const CORBA::ULong kind = stream.unmarshalULong();
  if (kind == kIndirection) RefuseWireType("TypeCode indirection");
  if (kind > kLastKind) Malformed(omni::MARSHAL_InvalidTypeCodeKind);
  WireType type;
  type.kind = static_cast<CORBA::TCKind>(kind);
  switch (type.kind) {
    case CORBA::tk_null:
    case CORBA::tk_void:
    case CORBA::tk_short:
    case CORBA::tk_long:
    case CORBA::tk_ushort:
    case CORBA::tk_ulong:
    case CORBA::tk_float:
    case CORBA::tk_double:
    case CORBA::tk_boolean:
    case CORBA::tk_char:
    case CORBA::tk_octet:
    case CORBA::tk_any:
    case CORBA::tk_longlong:
    case CORBA::tk_ulonglong:
    case CORBA::tk_wchar: return type;
    case CORBA::tk_string:
    case CORBA::tk_wstring: type.bound = stream.unmarshalULong(); return type;
    case CORBA::tk_sequence: return ReadSequenceType(stream, depth);
    case CORBA::tk_alias: return ReadAliasType(stream, depth);
    default: RefuseWireType(WireTypeName(type.kind));  // before any of its parameters is read
  }
}

// omniORB takes string bounds as int; a bound beyond that bounds nothing.
int StringBound(CORBA::ULong bound) { return bound > INT_MAX ? 0 : static_cast<int>(bound); }

Variant ReadValue(cdrStream& stream, const WireType& type, int depth);

Variant ReadSequence(cdrStream& stream, const WireType& type, int depth) {
  if (type.bound != 0) {
    RefuseWireType(type.element == CORBA::tk_octet ? "bounded sequence<octet>" : "bounded sequence<any>");
  }
  const CORBA::ULong length = stream.unmarshalULong();
  // Every element takes at least one octet: a longer count is a lie.
  if (!stream.checkInputOverrun(1, length)) Malformed(omni::MARSHAL_PassEndOfMessage);
  if (type.element == CORBA::tk_octet) {
    ByteArray bytes(length);
    if (length > 0) stream.get_octet_array(bytes.data(), static_cast<int>(length));
    return Variant::Bytes(std::move(bytes));
  }
  if (depth >= kMaxArrayDepth) RefuseWireType("arrays nested too deep");
  VariantArray items;  // not reserved from the count: only what arrives takes memory
  for (CORBA::ULong i = 0; i < length; ++i) {
    WireType item = ReadType(stream, 0);
    items.push_back(ReadValue(stream, item, depth + 1));
  }
  return Variant::Array(std::move(items));
}

Variant ReadValue(cdrStream& stream, const WireType& type, int depth) {
  switch (type.kind) {
    case CORBA::tk_void: return Variant();
    case CORBA::tk_null: return Variant::Null();
    case CORBA::tk_short: return Variant::SmallInt(stream.unmarshalShort());
    case CORBA::tk_long: return Variant::Integer(stream.unmarshalLong());
    case CORBA::tk_ushort: return Variant::Integer(stream.unmarshalUShort());
    case CORBA::tk_ulong: return WireIntegerOrDouble(stream.unmarshalULong());
    case CORBA::tk_longlong: return WireIntegerOrDouble(stream.unmarshalLongLong());
    case CORBA::tk_ulonglong: return WireIntegerOrDouble(stream.unmarshalULongLong());
    case CORBA::tk_float: return Variant::Double(stream.unmarshalFloat());
    case CORBA::tk_double: return Variant::Double(stream.unmarshalDouble());
    case CORBA::tk_boolean: return Variant::Boolean(stream.unmarshalBoolean());
    case CORBA::tk_octet: return Variant::Byte(stream.unmarshalOctet());
    case CORBA::tk_char: return Variant::String(std::string(1, static_cast<char>(stream.unmarshalChar())));
    case CORBA::tk_wchar: return Variant::WideString(std::u16string(1, static_cast<char16_t>(stream.unmarshalWChar())));
    case CORBA::tk_string: {
      CORBA::String_var text = stream.unmarshalString(StringBound(type.bound));
      return Variant::String(text.in() != nullptr ? text.in() : "");
    }
    case CORBA::tk_wstring: {
      CORBA::WString_var text = stream.unmarshalWString(StringBound(type.bound));
      return Variant::WideString(WideFromCorba(text.in()));
    }
    case CORBA::tk_sequence: return ReadSequence(stream, type, depth);
    default: RefuseWireType(WireTypeName(type.kind));  // an any directly inside an any
  }
}

}  // namespace

Variant ReadAnyAsVariant(cdrStream& stream) {
  WireType type = ReadType(stream, 0);
  return ReadValue(stream, type, 0);
}

}  // namespace dravel::corba
