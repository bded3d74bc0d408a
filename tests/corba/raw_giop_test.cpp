// Requests from a client that never negotiates code sets, written byte by byte.
#include "corba/iiop_address.h"
#include "platform/cp1251.h"
#include "giop_wire.h"
#include "server_fixture.h"

namespace dravel::corba_test {
namespace {

using test_support::Cdr;
using test_support::CdrIn;
using test_support::GiopMessage;

constexpr std::uint32_t kTkVoid = 1, kTkStruct = 15, kTkString = 18;

std::string Utf16Units(const std::u16string& text, bool big_endian) {
  std::string octets;
  for (char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xff);
    octets += big_endian ? std::string{high, low} : std::string{low, high};
  }
  return octets;
}

class RawGiopTest : public ServerTest {
 protected:
  // The reply to `operation` with the parameters `body` on a new object,
  // over a connection of its own.
  GiopMessage Call(const std::string& operation, const Cdr& body) {
    Dravel5::IDravel_var object = server_.NewObject();
    const std::optional<corba::IiopAddress> address = corba::FirstIiopAddress(object);
    if (!address) throw std::runtime_error("no IIOP address");
    test_support::RawConnection connection(address->host, address->port);
    return connection.Call(address->object_key, operation, body.bytes());
  }
};

TEST_F(RawGiopTest, WideTextsAreReadAsUtf16WithOrWithoutByteOrderMark) {
  const std::u16string name = u"Провайдер";
  const struct {
    const char* label;
    std::string octets;
  } forms[] = {
      {"little-endian with mark", "\xff\xfe" + Utf16Units(name, false)},
      {"big-endian with mark", "\xfe\xff" + Utf16Units(name, true)},
      {"no mark (big-endian)", Utf16Units(name, true)},
  };
  for (const auto& form : forms) {
    SCOPED_TRACE(form.label);
    Cdr body;
    body.Octets(form.octets);  // wstring: its length in octets, then the octets
    const GiopMessage reply = Call("AS_GetParams", body);
    ASSERT_EQ(reply.reply_status, 0u);
    CdrIn result(reply.bytes, reply.result_at);
    EXPECT_EQ(result.ULong(), kTkString);
    EXPECT_EQ(result.ULong(), 0u);  // unbounded
    EXPECT_EQ(result.String(), Utf16ToCp1251(name));
  }
}

TEST_F(RawGiopTest, SingleByteTextsAreTakenAsWindows1251) {
  const std::string text = W1251("Привет");
  Cdr body;
  body.Octets("\xff\xfe" + Utf16Units(u"Echo", false));
  body.ULong(kTkString);
  body.ULong(0);
  body.String(text);
  const GiopMessage reply = Call("AS_DataRequest", body);
  ASSERT_EQ(reply.reply_status, 0u);
  CdrIn result(reply.bytes, reply.result_at);
  EXPECT_EQ(result.ULong(), kTkString);
  EXPECT_EQ(result.ULong(), 0u);
  EXPECT_EQ(result.String(), text);
}

TEST_F(RawGiopTest, FailedCallSendsNoText) {
  Cdr body;
  body.Octets("\xff\xfe" + Utf16Units(u"FailStd", false));
  body.ULong(kTkVoid);
  const GiopMessage reply = Call("AS_DataRequest", body);
  ASSERT_EQ(reply.reply_status, 2u);  // system exception
  CdrIn exception(reply.bytes, reply.result_at);
  EXPECT_EQ(exception.String(), "IDL:omg.org/CORBA/UNKNOWN:1.0");
  EXPECT_EQ(exception.ULong(), 0x8000FFFFu);
  EXPECT_EQ(exception.ULong(), 0u);  // COMPLETED_YES
  EXPECT_EQ(exception.remaining(), 0u);
  EXPECT_EQ(reply.bytes.find("secret"), std::string::npos);
}

// A struct TypeCode that promises more members than it holds once took the
// whole server down inside omniORB's reader of TypeCodes. The server now
// reads anys itself and refuses the struct before reading its members.
TEST_F(RawGiopTest, AMalformedTypeCodeFailsOnlyItsCall) {
  Cdr encapsulation;  // the struct's parameters: little-endian, id, name, member count
  encapsulation.Octet(1);
  encapsulation.String("IDL:T/P:1.0");
  encapsulation.String("P");
  encapsulation.ULong(1000);  // and not one member follows
  Cdr body;
  body.Octets("\xff\xfe" + Utf16Units(u"Echo", false));
  body.ULong(kTkStruct);
  body.Octets(encapsulation.bytes());
  const GiopMessage reply = Call("AS_DataRequest", body);
  ASSERT_EQ(reply.reply_status, 2u);  // system exception
  CdrIn exception(reply.bytes, reply.result_at);
  EXPECT_EQ(exception.String(), "IDL:omg.org/CORBA/UNKNOWN:1.0");
  EXPECT_EQ(exception.ULong(), 0x8000FFFFu);
  EXPECT_EQ(exception.ULong(), 0u);  // COMPLETED_YES, as for every failed operation

  Cdr next;  // the server still serves
  next.Octets("\xff\xfe" + Utf16Units(u"Echo", false));
  next.ULong(kTkString);
  next.ULong(0);
  next.String("alive");
  EXPECT_EQ(Call("AS_DataRequest", next).reply_status, 0u);
}

}  // namespace
}  // namespace dravel::corba_test
