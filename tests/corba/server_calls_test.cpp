// The seven operations over a real ORB: names, values, failures, and one call
// at a time per object.
#include <omniORB4/CORBA.h>
#include <omniORB4/dynAny.h>

#include <functional>
#include <future>
#include <thread>

#include "platform/cp1251.h"
#include "server_fixture.h"

namespace dravel::corba_test {
namespace {

// The minor code expected in the UNKNOWN exception of a failed call, whichever way the provider
// failed.
constexpr CORBA::ULong kEUnexpected = 0x8000FFFF;

// Gives 0 for a value that is not a byte array, so a wrong kind shows up as a size mismatch and
// bytes() is not called on it.
std::size_t PacketSize(const Variant& packet) {
  return packet.kind() == Variant::Kind::kBytes ? packet.bytes().size() : 0;
}

// Sends a request built by `build` and returns the exception it raised (null
// when none), whether the ORB throws it or leaves it in the request.
CORBA::Exception* InvokeDii(CORBA::Object_ptr target, const char* operation,
                            const std::function<void(CORBA::Request_ptr)>& build, CORBA::Any* result = nullptr) {
  // The dynamic interface sends the operation name as plain text, so tests can use spellings that
  // the generated stubs would not produce.
  CORBA::Request_var request = target->_request(operation);
  build(request);
  try {
    request->invoke();
  } catch (const CORBA::Exception& failure) {
    // The caught exception ends with this handler, and the one in env() belongs to the request,
    // which is released on return. Both are therefore duplicated; the caller owns the copy and
    // puts it in a unique_ptr.
    return CORBA::Exception::_duplicate(&failure);
  }
  if (CORBA::Exception* failure = request->env()->exception()) return CORBA::Exception::_duplicate(failure);
  // The value is copied out of the request before Request_var releases it.
  if (result != nullptr) *result = request->return_value();
  return nullptr;
}

class CallsTest : public ServerTest {
 protected:
  Variant DataRequest(Dravel5::IDravel_ptr object, const std::string& provider, const Variant& data) {
    CORBA::WString_var name = Wide(provider);
    CORBA::Any_var value = AnyOf(data);
    CORBA::Any_var result = object->AS_DataRequest(name, value.in());
    return ValueOf(result.in());
  }
  // Takes a ready-made Any, so a test can send types that AnyOf would not build from a Variant.
  Variant Echo(const CORBA::Any& value) {
    CORBA::WString_var name = Wide("Echo");
    CORBA::Any_var result = object_->AS_DataRequest(name, value);
    return ValueOf(result.in());
  }

  // Created after the ServerTest base, so server_ already exists. Each test thus begins with one
  // object made, which the created count in the factory test relies on.
  Dravel5::IDravel_var object_ = server_.NewObject();
};

TEST_F(CallsTest, OperationNamesIgnoreAsciiCase) {
  for (const char* name : {"as_getprovidernames", "AS_GETPROVIDERNAMES", "As_GetProviderNames"}) {
    SCOPED_TRACE(name);
    CORBA::Any result;
    // The return type has to be set before invoke, because the ORB needs it to decode the reply.
    std::unique_ptr<CORBA::Exception> failure(
        InvokeDii(object_, name, [](CORBA::Request_ptr r) { r->set_return_type(CORBA::_tc_any); }, &result));
    ASSERT_EQ(failure, nullptr) << failure->_name();
    // The operation returns an any, so result holds an any inside an any. The extracted pointer
    // refers to storage that result keeps, so it is not freed here.
    const CORBA::Any* names = nullptr;
    ASSERT_TRUE(result >>= names);
    EXPECT_EQ(ValueOf(*names).array().size(), 4u);
  }
}

TEST_F(CallsTest, UnknownOperationIsRefusedAndTheObjectServesOn) {
  // The name lacks only the final s. Ignoring case must not turn into accepting near misses, and
  // the Echo call afterwards shows that the refusal left the object usable.
  std::unique_ptr<CORBA::Exception> failure(
      InvokeDii(object_, "AS_GetProviderName", [](CORBA::Request_ptr r) { r->set_return_type(CORBA::_tc_any); }));
  ASSERT_NE(failure, nullptr);
  EXPECT_NE(CORBA::BAD_OPERATION::_downcast(failure.get()), nullptr) << failure->_name();
  EXPECT_EQ(DataRequest(object_, "Echo", Variant::Integer(7)), Variant::Integer(7));
}

TEST_F(CallsTest, FactoryMatchesCreateInstanceExactly) {
  // Unlike the object's own operations, the factory's name is matched with its case, so the
  // lower-case form is refused.
  std::unique_ptr<CORBA::Exception> failure(InvokeDii(server_.Factory(), "createinstance", [](CORBA::Request_ptr r) {
    r->add_in_arg() <<= "x";
    r->set_return_type(Dravel5::_tc_IDravel);
  }));
  ASSERT_NE(failure, nullptr);
  EXPECT_NE(CORBA::BAD_OPERATION::_downcast(failure.get()), nullptr) << failure->_name();
  // The one object counted is the fixture's object_; the refused call made none.
  EXPECT_EQ(server_.State().created, 1);
}

TEST_F(CallsTest, ObjectIsATheThreeRepositoryIds) {
  const std::pair<const char*, bool> cases[] = {{"IDL:Dravel5/IDravel:1.0", true},
                                                {"IDL:Midas/IAppServer:1.0", true},
                                                {"IDL:omg.org/CORBA/Object:1.0", true},
                                                {"IDL:Dravel5/DravelFactory:1.0", false}};
  for (const auto& [repo_id, expected] : cases) {
    SCOPED_TRACE(repo_id);
    CORBA::Any result;
    // Asking through a built request sends the question to the server, where the stub's own _is_a
    // could answer from the interfaces it knows locally.
    std::unique_ptr<CORBA::Exception> failure(InvokeDii(
        object_, "_is_a",
        [id = repo_id](CORBA::Request_ptr r) {
          r->add_in_arg() <<= id;
          r->set_return_type(CORBA::_tc_boolean);
        },
        &result));
    ASSERT_EQ(failure, nullptr) << failure->_name();
    CORBA::Boolean is_a = false;
    // CORBA::Boolean may share its C++ type with other small CORBA types, so extraction needs the
    // to_boolean wrapper to say which is meant.
    ASSERT_TRUE(result >>= CORBA::Any::to_boolean(is_a));
    EXPECT_EQ(is_a != 0, expected);
  }
}

TEST_F(CallsTest, FailedCallIsUnknownCompletedAndTheObjectServesOn) {
  // The three providers must look alike to the client: the same exception, minor code and
  // completion status.
  for (const char* provider : {"Fail", "FailStd", "FailOther"}) {
    SCOPED_TRACE(provider);
    try {
      DataRequest(object_, provider, Variant());
      // Reached when no exception came. Without it, a call that wrongly succeeded would pass
      // unnoticed.
      FAIL() << "the call succeeded";
    } catch (const CORBA::UNKNOWN& failure) {
      EXPECT_EQ(failure.minor(), kEUnexpected);
      EXPECT_EQ(failure.completed(), CORBA::COMPLETED_YES);
    }
    // The object's lock was released.
    EXPECT_EQ(DataRequest(object_, "Echo", Variant::Integer(1)), Variant::Integer(1));
  }
  try {
    CORBA::WString_var provider = Wide("Fail");
    CORBA::Any_var owner;
    // The same rule for an operation with an out parameter, since a failure there must also arrive
    // as UNKNOWN.
    CORBA::Any_var result = object_->AS_GetParams(provider, owner.out());
    FAIL() << "the call succeeded";
  } catch (const CORBA::UNKNOWN& failure) {
    EXPECT_EQ(failure.minor(), kEUnexpected);
  }
}

TEST_F(CallsTest, EveryValueKindSurvivesTheWire) {
  // What comes back is not always what was sent, so a row names the value sent, its TypeCode kind
  // on the wire and the value received.
  struct Row {
    Variant sent;
    CORBA::TCKind wire_kind;
    Variant received;
  };
  // Currency and Date travel as plain doubles and lose their kind: Currency 12.34 comes back as
  // Double 12.34. Arrays and byte arrays share tk_sequence, so the received value is what tells
  // them apart.
  const Row rows[] = {
      {Variant(), CORBA::tk_void, Variant()},
      {Variant::Null(), CORBA::tk_null, Variant::Null()},
      {Variant::SmallInt(-12), CORBA::tk_short, Variant::SmallInt(-12)},
      {Variant::Integer(-70000), CORBA::tk_long, Variant::Integer(-70000)},
      {Variant::Byte(200), CORBA::tk_octet, Variant::Byte(200)},
      {Variant::Double(2.5), CORBA::tk_double, Variant::Double(2.5)},
      {Variant::Currency(12.34), CORBA::tk_double, Variant::Double(12.34)},
      {Variant::Date(45000.25), CORBA::tk_double, Variant::Double(45000.25)},
      {Variant::Boolean(true), CORBA::tk_boolean, Variant::Boolean(true)},
      {Variant::String(W1251("Текст")), CORBA::tk_string, Variant::String(W1251("Текст"))},
      {Variant::WideString(u"Текст \U0001F600"), CORBA::tk_wstring, Variant::WideString(u"Текст \U0001F600")},
      {Variant::Array({Variant::Integer(1), Variant::Array({Variant::String("a")}), Variant::Null()}),
       CORBA::tk_sequence,
       Variant::Array({Variant::Integer(1), Variant::Array({Variant::String("a")}), Variant::Null()})},
      {Variant::Bytes({0, 1, 255}), CORBA::tk_sequence, Variant::Bytes({0, 1, 255})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(KindName(row.sent.kind()));
    CORBA::WString_var name = Wide("Echo");
    CORBA::Any_var value = AnyOf(row.sent);
    CORBA::Any_var result = object_->AS_DataRequest(name, value.in());
    // This is the type of the server's answer, so the wire kind checked is the one the server
    // chose when encoding.
    CORBA::TypeCode_var type = result->type();
    EXPECT_EQ(type->kind(), row.wire_kind);
    EXPECT_EQ(ValueOf(result.in()), row.received);
  }
}

// Sizes around omniORB's fragment and buffer boundaries, up to several megabytes.
TEST_F(CallsTest, LargePacketsTravelBothWays) {
  for (std::size_t size : {8000u, 32000u, 100000u, 2100000u, 8000000u}) {
    SCOPED_TRACE(size);
    const Variant packet = Variant::Bytes(ByteArray(size, 0x5a));
    // Echo carries the packet in both directions, while the Data call below sends a small request
    // and gets a large answer, with the record count serving as the packet size.
    EXPECT_EQ(DataRequest(object_, "Echo", packet), packet);
    CORBA::WString_var provider = Wide("Data");
    CORBA::Long records = 0;
    CORBA::Any_var params, owner;
    CORBA::Any_var fetched = object_->AS_GetRecords(provider, static_cast<CORBA::Long>(size), records, 0, provider,
                                                    params.out(), owner.out());
    EXPECT_EQ(PacketSize(ValueOf(fetched.in())), size);
  }
}

TEST_F(CallsTest, ValuesWithoutVariantFormFailTheCallOnly) {
  // DynAny builds a struct value from a TypeCode made at run time, so no IDL type has to be
  // compiled for this test.
  CORBA::Object_var factory_object = ClientOrb()->resolve_initial_references("DynAnyFactory");
  DynamicAny::DynAnyFactory_var dyn = DynamicAny::DynAnyFactory::_narrow(factory_object);
  CORBA::StructMemberSeq members;
  members.length(1);
  // The member owns its name and type and frees them with the sequence, so it is given a copy of
  // the string and a reference of its own.
  members[0].name = CORBA::string_dup("x");
  members[0].type = CORBA::TypeCode::_duplicate(CORBA::_tc_long);
  CORBA::TypeCode_var point = ClientOrb()->create_struct_tc("IDL:Test/Point:1.0", "Point", members);
  DynamicAny::DynAny_var point_value = dyn->create_dyn_any_from_type_code(point);
  CORBA::Any_var a_struct = point_value->to_any();

  CORBA::Any a_long_sequence;
  CORBA::LongSeq longs;
  longs.length(2);
  a_long_sequence <<= longs;

  CORBA::Any an_any_in_an_any;
  CORBA::Any inner;
  inner <<= CORBA::Long(1);
  an_any_in_an_any <<= inner;

  // Three shapes that must be refused: a struct, a sequence of longs, and an any directly inside
  // an any. After each refusal an Echo on the same object must still work.
  for (const CORBA::Any* value :
       std::initializer_list<const CORBA::Any*>{&a_struct.in(), &a_long_sequence, &an_any_in_an_any}) {
    CORBA::TypeCode_var type = value->type();
    SCOPED_TRACE(type->kind());
    EXPECT_THROW(Echo(*value), CORBA::UNKNOWN);
    EXPECT_EQ(DataRequest(object_, "Echo", Variant::Integer(5)), Variant::Integer(5));
  }
}

TEST_F(CallsTest, WiderNumbersArriveAsIntegersOrDoubles) {
  struct Case {
    // A function instead of a stored value, because the C++ type at the insertion is what selects
    // the CORBA type.
    std::function<void(CORBA::Any&)> put;
    Variant expected;
  };
  // The value decides, not the width of its type: what fits a signed 32-bit integer becomes
  // Integer, the rest Double. So ULong 7 gives Integer 7, while ULong 4000000000 exceeds
  // 2147483647 and gives Double. The same holds below zero for -5 and -5000000000.
  const Case cases[] = {
      {[](CORBA::Any& a) { a <<= CORBA::UShort(65535); }, Variant::Integer(65535)},
      {[](CORBA::Any& a) { a <<= CORBA::ULong(7); }, Variant::Integer(7)},
      {[](CORBA::Any& a) { a <<= CORBA::ULong(4000000000u); }, Variant::Double(4000000000.0)},
      {[](CORBA::Any& a) { a <<= CORBA::LongLong(-5); }, Variant::Integer(-5)},
      {[](CORBA::Any& a) { a <<= CORBA::LongLong(-5000000000LL); }, Variant::Double(-5000000000.0)},
      {[](CORBA::Any& a) { a <<= CORBA::ULongLong(9); }, Variant::Integer(9)},
      {[](CORBA::Any& a) { a <<= CORBA::Float(0.5f); }, Variant::Double(0.5)},
      {[](CORBA::Any& a) { a <<= CORBA::Any::from_char('Z'); }, Variant::String("Z")},
  };
  for (const Case& c : cases) {
    CORBA::Any value;
    c.put(value);
    EXPECT_EQ(Echo(value), c.expected);
  }
}

TEST_F(CallsTest, ProviderNamesArriveInWindows1251) {
  // The name is held in Windows-1251, widened for the call, and must come back as the same
  // single-byte text.
  const std::string name = W1251("Провайдер");
  CORBA::WString_var provider = Wide(name);
  CORBA::Any_var owner;
  CORBA::Any_var result = object_->AS_GetParams(provider, owner.out());
  EXPECT_EQ(ValueOf(result.in()), Variant::String(name));
  EXPECT_EQ(ValueOf(owner.in()), Variant::Boolean(true));  // owner data started empty
}

TEST_F(CallsTest, OutParametersStartEmptyAndComeBack) {
  CORBA::WString_var provider = Wide("Data");
  CORBA::WString_var command = Wide(W1251("команда"));
  CORBA::Long records = 0;
  CORBA::Any_var params, owner;
  // The 5 sets both the packet, bytes 0 to 4, and the returned record count; the 3 comes back
  // through the owner data. The first element of params is true because the server saw it empty on
  // entry.
  CORBA::Any_var packet = object_->AS_GetRecords(provider, 5, records, 3, command, params.out(), owner.out());
  EXPECT_EQ(ValueOf(packet.in()), Variant::Bytes({0, 1, 2, 3, 4}));
  EXPECT_EQ(records, 5);
  EXPECT_EQ(ValueOf(params.in()), Variant::Array({Variant::Boolean(true), Variant::String(W1251("команда"))}));
  EXPECT_EQ(ValueOf(owner.in()), Variant::Integer(3));

  // params and owner still hold the previous results, and out() frees them before the call. The
  // owner data coming back as true shows that the earlier 3 did not reach the server.
  object_->AS_Execute(provider, command, params.out(), owner.out());
  EXPECT_EQ(ValueOf(params.in()), Variant::String(W1251("команда")));
  EXPECT_EQ(ValueOf(owner.in()), Variant::Boolean(true));

  CORBA::Long errors = 0;
  CORBA::Any_var delta = AnyOf(Variant::Bytes({9}));
  // The 4 passed as the error limit returns in errors, and the delta returns as the result, so a
  // mix-up of the parameters would show.
  CORBA::Any_var applied = object_->AS_ApplyUpdates(provider, delta.in(), 4, errors, owner.out());
  EXPECT_EQ(ValueOf(applied.in()), Variant::Bytes({9}));
  EXPECT_EQ(errors, 4);

  CORBA::Any_var row = AnyOf(Variant::String("r"));
  CORBA::Any_var answered = object_->AS_RowRequest(provider, row.in(), 6, owner.out());
  EXPECT_EQ(ValueOf(answered.in()), Variant::String("r"));
  EXPECT_EQ(ValueOf(owner.in()), Variant::Integer(6));
}

// "Meet" waits for another "Meet" call running at the same time.
TEST_F(CallsTest, CallsOnOneObjectRunOneAtATime) {
  auto meet = [&] { return DataRequest(object_, "Meet", Variant::Integer(1500)); };
  // The async policy starts a real thread at once. With a deferred start the calls would run one
  // after the other inside get(), and the test would prove nothing about the object's lock.
  auto first = std::async(std::launch::async, meet);
  auto second = std::async(std::launch::async, meet);
  // The second call cannot enter the object until the first has stopped waiting, so neither meets
  // the other and both answer false.
  EXPECT_EQ(first.get(), Variant::Boolean(false));
  EXPECT_EQ(second.get(), Variant::Boolean(false));
  EXPECT_EQ(server_.State().violations, 0);
}

TEST_F(CallsTest, CallsOnTwoObjectsRunAtTheSameTime) {
  Dravel5::IDravel_var other = server_.NewObject();
  // Separate objects must not share a lock. The calls overlap, find each other and both answer
  // true; the larger number leaves a slow machine time to start the second call.
  auto first = std::async(std::launch::async, [&] { return DataRequest(object_, "Meet", Variant::Integer(20000)); });
  auto second = std::async(std::launch::async, [&] { return DataRequest(other, "Meet", Variant::Integer(20000)); });
  EXPECT_EQ(first.get(), Variant::Boolean(true));
  EXPECT_EQ(second.get(), Variant::Boolean(true));
}

}  // namespace
}  // namespace dravel::corba_test
