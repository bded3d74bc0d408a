// Variant <-> any, in process: every row of the wire table both ways, the
// wider types read from other ORBs, and what is refused.
#include <gtest/gtest.h>
#include <omniORB4/CORBA.h>
#include <omniORB4/dynAny.h>

#include <functional>

#include "corba/variant_any.h"
#include "platform/cp1251.h"
#include "platform/errors.h"

namespace dravel::corba {
namespace {

// Texts in an any need the ORB's native code sets: an ORB for the whole run.
class OrbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    // ORB_init takes argc by reference and may edit argv, hence the local count and the writable
    // arrays. The count of 3 covers the name, the option and its value, but not the closing null.
    int argc = 3;
    char name[] = "variant_any_test", option[] = "-ORBnativeCharCodeSet", code_set[] = "windows-1251";
    char* argv[] = {name, option, code_set, nullptr};
    orb_ = CORBA::ORB_init(argc, argv);
  }
  void TearDown() override { orb_->destroy(); }
  CORBA::ORB_ptr orb() const { return orb_.in(); }

 private:
  CORBA::ORB_var orb_;
};

// Registered while globals are initialised, so before the tests start. GoogleTest owns the object
// and deletes it. The ORB is made in SetUp, so Orb() is usable only while tests run.
OrbEnvironment* const g_orb = static_cast<OrbEnvironment*>(::testing::AddGlobalTestEnvironment(new OrbEnvironment));

CORBA::ORB_ptr Orb() { return g_orb->orb(); }

CORBA::TCKind KindOf(const CORBA::Any& any) {
  CORBA::TypeCode_var type = any.type();
  return type->kind();
}

// The expected result is kept apart from the input because some kinds share a wire type: Currency
// 1234.5678 travels as tk_double and returns as Double 1234.5678.
struct Row {
  Variant value;
  CORBA::TCKind kind;
  Variant back;
};

TEST(VariantAnyTest, EveryRowOfTheTableGoesThereAndBack) {
  const Row rows[] = {
      {Variant(), CORBA::tk_void, Variant()},
      {Variant::Null(), CORBA::tk_null, Variant::Null()},
      {Variant::SmallInt(-32768), CORBA::tk_short, Variant::SmallInt(-32768)},
      {Variant::Integer(2147483647), CORBA::tk_long, Variant::Integer(2147483647)},
      {Variant::Byte(255), CORBA::tk_octet, Variant::Byte(255)},
      {Variant::Double(-0.125), CORBA::tk_double, Variant::Double(-0.125)},
      {Variant::Currency(1234.5678), CORBA::tk_double, Variant::Double(1234.5678)},
      {Variant::Date(36526.5), CORBA::tk_double, Variant::Double(36526.5)},
      {Variant::Boolean(false), CORBA::tk_boolean, Variant::Boolean(false)},
      {Variant::String(W1251("Ёлка")), CORBA::tk_string, Variant::String(W1251("Ёлка"))},
      {Variant::String(""), CORBA::tk_string, Variant::String("")},
      {Variant::WideString(u"Ёлка \U0001F332"), CORBA::tk_wstring, Variant::WideString(u"Ёлка \U0001F332")},
      {Variant::Array({}), CORBA::tk_sequence, Variant::Array({})},
      {Variant::Array({Variant::Integer(1), Variant::Array({Variant::Bytes({7}), Variant()})}), CORBA::tk_sequence,
       Variant::Array({Variant::Integer(1), Variant::Array({Variant::Bytes({7}), Variant()})})},
      {Variant::Bytes({}), CORBA::tk_sequence, Variant::Bytes({})},
      {Variant::Bytes({0, 10, 13, 255}), CORBA::tk_sequence, Variant::Bytes({0, 10, 13, 255})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(KindName(row.value.kind()));
    CORBA::Any any;
    VariantToAny(row.value, any);
    // Checked by itself because the round trip would also pass if both directions agreed on a
    // wrong type.
    EXPECT_EQ(KindOf(any), row.kind);
    EXPECT_EQ(AnyToVariant(any), row.back);
  }
}

// Byte arrays and variant arrays are both tk_sequence, so the element type is what tells them
// apart, even when they are empty.
TEST(VariantAnyTest, SequencesCarryTheirElementType) {
  CORBA::Any bytes, array;
  VariantToAny(Variant::Bytes({1}), bytes);
  VariantToAny(Variant::Array({Variant::Integer(1)}), array);
  CORBA::TypeCode_var bytes_type = bytes.type(), array_type = array.type();
  CORBA::TypeCode_var octet = bytes_type->content_type(), any = array_type->content_type();
  EXPECT_EQ(octet->kind(), CORBA::tk_octet);
  EXPECT_EQ(any->kind(), CORBA::tk_any);
}

// An any read off the wire holds its value only in marshalled form; byte
// arrays are read from it in place. Sizes across omniORB's buffer steps, and
// contents that show any shift or cut.
TEST(VariantAnyTest, ByteArraysReadOffTheWireComeBackWhole) {
  for (std::size_t size : {0u, 1u, 7u, 8193u, 3000017u}) {
    SCOPED_TRACE(size);
    ByteArray bytes(size);
    // The pattern repeats every 251 bytes, which fits no power of two: 8192 % 251 is 160, so a
    // shift by 8192 bytes would change every byte.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 % 251);
    CORBA::Any sent;
    VariantToAny(Variant::Bytes(bytes), sent);
    cdrMemoryStream wire;
    wire.marshalOctet(1);  // the any does not start the message
    // With a stream, omniORB's operators work the other way round from value insertion: >>= writes
    // the any and <<= reads one. The leading octet has to be read back first, so that reading
    // starts where the any begins.
    sent >>= wire;
    wire.rewindInputPtr();
    EXPECT_EQ(wire.unmarshalOctet(), 1);
    CORBA::Any received;
    received <<= wire;
    EXPECT_EQ(AnyToVariant(received), Variant::Bytes(bytes));
  }
}

TEST(VariantAnyTest, WiderTypesOfOtherOrbsAreRead) {
  // The integer cases sit on both sides of the signed 32-bit limits: ULong 2147483647 fits and
  // becomes Integer, while 2147483648 is one too many and becomes Double. The largest ULongLong
  // rounds to 2^64 as a double, and so does the expected literal, so exact comparison holds.
  const struct {
    std::function<void(CORBA::Any&)> put;
    Variant expected;
  } cases[] = {
      {[](CORBA::Any& a) { a <<= CORBA::UShort(65535); }, Variant::Integer(65535)},
      {[](CORBA::Any& a) { a <<= CORBA::ULong(2147483647u); }, Variant::Integer(2147483647)},
      {[](CORBA::Any& a) { a <<= CORBA::ULong(2147483648u); }, Variant::Double(2147483648.0)},
      {[](CORBA::Any& a) { a <<= CORBA::LongLong(-2147483648LL); }, Variant::Integer(-2147483647 - 1)},
      {[](CORBA::Any& a) { a <<= CORBA::LongLong(-2147483649LL); }, Variant::Double(-2147483649.0)},
      {[](CORBA::Any& a) { a <<= CORBA::ULongLong(18446744073709551615ULL); }, Variant::Double(18446744073709551615.0)},
      {[](CORBA::Any& a) { a <<= CORBA::Float(1.5f); }, Variant::Double(1.5)},
      {[](CORBA::Any& a) { a <<= CORBA::Any::from_char('\xC0'); }, Variant::String("\xC0")},
      {[](CORBA::Any& a) { a <<= CORBA::Any::from_wchar(0x0416); }, Variant::WideString(u"\u0416")},
      {[](CORBA::Any& a) { a <<= CORBA::Any::from_string("bounded", 10); }, Variant::String("bounded")},
      {[](CORBA::Any& a) {
         CORBA::OctetSeq aliased;  // CORBA::OctetSeq is a typedef of sequence<octet>
         aliased.length(1);
         aliased[0] = 9;
         // The any carries the typedef's type code, so the conversion must look through the alias
         // to find the sequence.
         a <<= aliased;
       },
       Variant::Bytes({9})},
  };
  for (const auto& c : cases) {
    CORBA::Any any;
    c.put(any);
    EXPECT_EQ(AnyToVariant(any), c.expected);
  }
}

TEST(VariantAnyTest, TypesWithoutVariantFormAreRefused) {
  CORBA::Object_var factory_object = Orb()->resolve_initial_references("DynAnyFactory");
  DynamicAny::DynAnyFactory_var factory = DynamicAny::DynAnyFactory::_narrow(factory_object);
  // The struct has no generated C++ type here, so its type code is built at run time and DynAny
  // makes a default value of it.
  CORBA::StructMemberSeq members;
  members.length(1);
  // The member takes over what it is given, so the literal is copied here and the shared type code
  // below is duplicated.
  members[0].name = CORBA::string_dup("x");
  members[0].type = CORBA::TypeCode::_duplicate(CORBA::_tc_long);
  CORBA::TypeCode_var point_type = Orb()->create_struct_tc("IDL:Test/Point:1.0", "Point", members);
  DynamicAny::DynAny_var point = factory->create_dyn_any_from_type_code(point_type);
  CORBA::Any_var a_struct = point->to_any();

  // sequence<octet, 4>: only the unbounded sequence is a byte array
  CORBA::TypeCode_var bounded_type = Orb()->create_sequence_tc(4, CORBA::_tc_octet);
  DynamicAny::DynAny_var bounded = factory->create_dyn_any_from_type_code(bounded_type);
  CORBA::Any_var bounded_bytes = bounded->to_any();

  CORBA::Any longs, any_in_any, inner, object;
  longs <<= CORBA::LongSeq();
  inner <<= CORBA::Long(1);
  // Arrays do hold their elements as anys; what is refused is an any directly inside an any.
  any_in_any <<= inner;
  object <<= CORBA::Object::_nil();

  // The list type is spelled out because the addresses mix const and non-const pointers, from
  // which no single type is deduced.
  for (const CORBA::Any* any :
       std::initializer_list<const CORBA::Any*>{&a_struct.in(), &bounded_bytes.in(), &longs, &any_in_any, &object}) {
    SCOPED_TRACE(KindOf(*any));
    try {
      AnyToVariant(*any);
      // FAIL returns from the test without throwing, so the handler below does not catch it.
      FAIL() << "no refusal";
    } catch (const VariantError& failure) {
      EXPECT_NE(std::string(failure.what()).find("Unsupported value type"), std::string::npos);
    }
  }
}

TEST(VariantAnyTest, ArraysNestedTooDeepAreRefused) {
  // Depth counts the arrays and not the integer inside them: nested(2) is [[1]].
  auto nested = [](int depth) {
    Variant value = Variant::Integer(1);
    for (int i = 0; i < depth; ++i) value = Variant::Array({value});
    return value;
  };
  CORBA::Any any;
  VariantToAny(nested(kMaxArrayDepth), any);
  EXPECT_EQ(AnyToVariant(any), nested(kMaxArrayDepth));
  // Writing one level too many must still succeed; the refusal comes on reading.
  VariantToAny(nested(kMaxArrayDepth + 1), any);
  EXPECT_THROW(AnyToVariant(any), VariantError);
}

}  // namespace
}  // namespace dravel::corba
