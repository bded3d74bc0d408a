// Hostile bytes on the server's endpoint: garbage, truncated and oversized
// GIOP messages, requests for objects that do not exist, malformed values in
// otherwise good requests, and many connections left half-open. After each
// the server still runs, a normal client fetches and edits, and no server
// object or descriptor is left behind.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "client_program.h"
#include "corba/iiop_address.h"
#include "giop_wire.h"
#include "server_watch.h"

namespace dravel::test_support {
namespace {

using std::chrono::milliseconds;

// How long the server may take to answer or to close a connection it refuses.
constexpr milliseconds kAnswerPatience(30000);

// TypeCode kinds.
constexpr std::uint32_t kTkLong = 3, kTkOctet = 10, kTkAny = 11, kTkString = 18, kTkSequence = 19;

std::string RandomBytes(std::size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(count, '\0');
  for (char& c : bytes) c = static_cast<char>(random() & 0xff);
  return bytes;
}

// The parameters of sequence<`element`>'s TypeCode: an encapsulation of the
// element's kind and bound 0.
void SequenceTypeCode(Cdr& out, std::uint32_t element) {
  out.ULong(kTkSequence);
  out.ULong(12);
  out.Octet(1).Octet(0).Octet(0).Octet(0);  // little endian, padding
  out.ULong(element).ULong(0);
}

class HostileGiopTest : public ServerTest {
 protected:
  HostileGiopTest() : watch_(server()) {
    CORBA::Object_var factory = ClientOrb()->string_to_object(server().ior().c_str());
    const std::optional<corba::IiopAddress> address = corba::FirstIiopAddress(factory);
    if (!address) throw std::runtime_error("the server's IOR has no IIOP profile");
    host_ = address->host;
    port_ = address->port;
    factory_key_ = address->object_key;
  }

  void SetUp() override { start_fds_ = watch_.SteadyFds(); }

  void TearDown() override {
    EXPECT_TRUE(watch_.ClientCountSettlesAt(0));
    EXPECT_TRUE(watch_.OpenFdsSettleAt(start_fds_))
        << watch_.OpenFds() << " descriptors open, " << start_fds_ << " at the start";
    ServerTest::TearDown();
  }

  std::unique_ptr<RawConnection> Connect() { return std::make_unique<RawConnection>(host_, port_); }

  // The server runs, and a client of its own fetches and inserts a row; no
  // server object is left over afterwards.
  void ExpectServerServes(const std::string& after) {
    ASSERT_TRUE(server().running()) << "the server died after " << after;
    const std::string p0 = std::to_string(800 + checks_++);
    const ProgramRun run = RunClientProgram(
        server(), {"fetch", "Provider1", "--csv", "--output", "/dev/null", "--", "insert", "Provider1", "--set",
                   "P0=" + p0, "--set", "NAIM=" + after.substr(0, 50), "--set", "SOKR=ok"});
    EXPECT_EQ(run.exit_code, 0) << after << ": " << run.err;
    EXPECT_EQ(work_dir().Count("DB", "S1 WHERE P0 = " + p0), 1) << after;
    EXPECT_TRUE(watch_.ClientCountSettlesAt(0)) << after;
  }

  // CreateInstance over `connection`: the new object's key. The object lives
  // as long as the connection.
  std::string CreateInstance(RawConnection& connection) {
    Cdr request = StartRequest(factory_key_, "CreateInstance");
    request.String("raw");
    EXPECT_TRUE(connection.Send(FinishRequest(request)));
    const std::optional<GiopMessage> reply = connection.Receive(kAnswerPatience);
    if (!reply || reply->type != GiopType::kReply || reply->reply_status != 0) {
      throw std::runtime_error("CreateInstance was not answered with an object");
    }
    return ObjectKeyOfReply(*reply);
  }

  std::string host_;
  int port_ = 0;
  std::string factory_key_;
  ServerWatch watch_;
  int start_fds_ = 0;
  int checks_ = 0;
};

// ---------------------------------------------------------------------------
// Garbage and cut-off messages

TEST_F(HostileGiopTest, GarbageAndCutOffMessagesOnlyEndTheirConnection) {
  Cdr create = StartRequest(factory_key_, "CreateInstance");
  create.String("cut off");
  const std::string whole_request = FinishRequest(create);
  const struct Case {
    const char* label;
    std::string bytes;
    bool server_closes;  // the server refuses the bytes at once; else it waits for more
  } cases[] = {
      {"one random byte", RandomBytes(1, 1), false},
      {"eleven random bytes", RandomBytes(11, 2), false},
      {"random header", RandomBytes(12, 3), true},
      {"64 KB of random bytes", RandomBytes(64 << 10, 4), true},
      {"magic then random bytes", "GIOP" + RandomBytes(4096, 5), false},
      {"GIOP version 9.9", "GIOP\x09\x09\x01" + std::string(1, '\0') + std::string(4, '\0'), true},
      {"unknown message type", GiopHeader(static_cast<GiopType>(42), 0), true},
      {"header of a request that never comes", GiopHeader(GiopType::kRequest, 100), false},
      {"request cut in half", whole_request.substr(0, whole_request.size() / 2), false},
      {"request without its last byte", whole_request.substr(0, whole_request.size() - 1), false},
      {"reply sent to the server", GiopHeader(GiopType::kReply, 8) + RandomBytes(8, 6), true},
      {"fragment of no request", GiopHeader(GiopType::kFragment, 8) + RandomBytes(8, 7), false},
      {"message error from the client", GiopHeader(GiopType::kMessageError, 0), true},
      {"close connection from the client", GiopHeader(GiopType::kCloseConnection, 0), true},
      {"cancel of no request", GiopHeader(GiopType::kCancelRequest, 4) + std::string(4, '\x07'), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    {
      auto connection = Connect();
      connection->Send(c.bytes);
      if (c.server_closes) {
        EXPECT_TRUE(connection->ClosedByServer(kAnswerPatience));
      } else {
        connection->ShutdownWrite();
      }
    }
    ExpectServerServes(c.label);
  }
}

// ---------------------------------------------------------------------------
// Oversized messages

TEST_F(HostileGiopTest, MessagesOverTheSizeLimitAreRefusedUnread) {
  // giopMaxMsgSize is 256 MB. The server reads on from such a header (a
  // header alone is a half-open connection, below) but refuses the message
  // long before the size it claims has come.
  constexpr int kMegabytesAtMost = 64;
  Cdr create = StartRequest(factory_key_, "CreateInstance");
  create.String("oversized");
  const std::string request = FinishRequest(create);
  for (const std::uint32_t size : {0x10000001u, 0x7fffffffu, 0xfffffff0u}) {
    SCOPED_TRACE(size);
    for (const bool random_fields : {false, true}) {
      std::string start = random_fields ? GiopHeader(GiopType::kRequest, size) + RandomBytes(64, size) : request;
      for (int i = 0; i < 4; ++i) start[8 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
      {
        auto connection = Connect();
        connection->Send(start);
        const std::string megabyte(1 << 20, '\0');
        int sent = 0;
        while (sent < kMegabytesAtMost && connection->Send(megabyte)) ++sent;
        EXPECT_TRUE(connection->ClosedByServer(kAnswerPatience)) << "after " << sent << " MB";
      }
      EXPECT_TRUE(watch_.ClientCountSettlesAt(0));  // no CreateInstance ran
      ExpectServerServes("a header claiming " + std::to_string(size) + " bytes");
    }
  }
}

TEST_F(HostileGiopTest, MegabytesOfBogusBodyAreReadAndRefused) {
  constexpr std::size_t kBody = 4 << 20;
  // A Request header, then random bytes where its fields should be.
  {
    auto connection = Connect();
    connection->Send(GiopHeader(GiopType::kRequest, kBody) + RandomBytes(kBody, 8));
    const std::optional<GiopMessage> answer = connection->Receive(kAnswerPatience);
    if (answer) {
      EXPECT_NE(answer->type, GiopType::kReply);  // a MessageError, or nothing but the close
    }
    EXPECT_TRUE(connection->ClosedByServer(kAnswerPatience));
  }
  ExpectServerServes("a body of random bytes");

  // A good CreateInstance whose name claims all of a 4 MB body and has no end.
  {
    Cdr request = StartRequest(factory_key_, "CreateInstance");
    request.ULong(kBody).Raw(RandomBytes(kBody - 4, 9));
    auto connection = Connect();
    connection->Send(FinishRequest(request));
    const std::optional<GiopMessage> answer = connection->Receive(kAnswerPatience);
    if (answer && answer->type == GiopType::kReply) {
      EXPECT_EQ(answer->reply_status, 2u);
      EXPECT_EQ(answer->exception_id, "IDL:omg.org/CORBA/MARSHAL:1.0");
    }
  }
  ExpectServerServes("a name of 4 MB without its end");

  // A header promising 200 MB, within the limit, then 1 MB and the end.
  {
    auto connection = Connect();
    connection->Send(GiopHeader(GiopType::kRequest, 200u << 20) + RandomBytes(1 << 20, 10));
  }
  ExpectServerServes("200 MB promised, 1 MB sent");
}

// ---------------------------------------------------------------------------
// Objects that do not exist

TEST_F(HostileGiopTest, RequestsForMissingObjectsAreAnsweredObjectNotExist) {
  for (const std::string& key : {std::string(), std::string("NoSuchFactory"), RandomBytes(64, 11),
                                 factory_key_ + std::string(1, '\0'), RandomBytes(1 << 20, 12)}) {
    SCOPED_TRACE("a key of " + std::to_string(key.size()) + " bytes");
    auto connection = Connect();
    Cdr request = StartRequest(key, "AS_GetProviderNames");
    ASSERT_TRUE(connection->Send(FinishRequest(request, 7)));
    const std::optional<GiopMessage> reply = connection->Receive(kAnswerPatience);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->type, GiopType::kReply);
    EXPECT_EQ(reply->reply_status, 2u);
    EXPECT_EQ(reply->exception_id, "IDL:omg.org/CORBA/OBJECT_NOT_EXIST:1.0");

    // A LocateRequest for it: unknown object (status 0).
    ASSERT_TRUE(connection->Send(LocateRequestMessage(8, key)));
    const std::optional<GiopMessage> located = connection->Receive(kAnswerPatience);
    ASSERT_TRUE(located.has_value());
    EXPECT_EQ(located->type, GiopType::kLocateReply);
    EXPECT_EQ(located->bytes.substr(16, 4), std::string(4, '\0'));
  }
  ExpectServerServes("requests for missing objects");

  // The key of an object whose client has gone.
  std::string gone;
  {
    auto connection = Connect();
    gone = CreateInstance(*connection);
    EXPECT_TRUE(watch_.ClientCountSettlesAt(1));
  }
  EXPECT_TRUE(watch_.ClientCountSettlesAt(0));
  auto connection = Connect();
  ASSERT_TRUE(connection->Send(FinishRequest(StartRequest(gone, "AS_GetProviderNames"))));
  const std::optional<GiopMessage> reply = connection->Receive(kAnswerPatience);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->exception_id, "IDL:omg.org/CORBA/OBJECT_NOT_EXIST:1.0");
}

// ---------------------------------------------------------------------------
// Malformed values in a request to a live object

TEST_F(HostileGiopTest, MalformedValuesFailOnlyTheirCall) {
  const auto data_request = [&](const std::string& key, const std::function<void(Cdr&)>& value) {
    Cdr request = StartRequest(key, "AS_DataRequest");
    request.WString(u"Provider1");
    value(request);
    return FinishRequest(request);
  };
  // sequence<any> nested `depth` deep around a long.
  const auto nested = [](int depth) {
    return [depth](Cdr& out) {
      for (int i = 0; i < depth; ++i) {
        SequenceTypeCode(out, kTkAny);
        out.ULong(1);
      }
      out.ULong(kTkLong).ULong(5);
    };
  };
  const struct Case {
    const char* label;
    std::function<void(Cdr&)> value;
  } cases[] = {
      {"sequence<any> of 2^31 - 1 elements, none sent",
       [](Cdr& out) {
         SequenceTypeCode(out, kTkAny);
         out.ULong(0x7fffffff);
       }},
      {"sequence<octet> of 4 GB, none sent",
       [](Cdr& out) {
         SequenceTypeCode(out, kTkOctet);
         out.ULong(0xfffffff0);
       }},
      {"string of 4 GB", [](Cdr& out) { out.ULong(kTkString).ULong(0).ULong(0xffffffff).Raw("abc"); }},
      {"string without its end", [](Cdr& out) { out.ULong(kTkString).ULong(0).ULong(4).Raw("abcd"); }},
      {"unknown TypeCode kind", [](Cdr& out) { out.ULong(0x12345).ULong(0); }},
      {"TypeCode that refers to itself", [](Cdr& out) { out.ULong(0xffffffff).ULong(static_cast<std::uint32_t>(-4)); }},
      {"sequence TypeCode whose encapsulation overruns",
       [](Cdr& out) { out.ULong(kTkSequence).ULong(0x00ffffff).Octet(1); }},
      {"values nested 100 deep", nested(100)},
      {"values nested 20000 deep", nested(20000)},
      {"values nested 200000 deep", nested(200000)},
  };

  auto connection = Connect();
  const std::string key = CreateInstance(*connection);
  EXPECT_TRUE(watch_.ClientCountSettlesAt(1));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_TRUE(connection->Send(data_request(key, c.value)));
    // The call fails (MARSHAL where the ORB refuses the value, UNKNOWN where
    // the server does) and the connection stays.
    const std::optional<GiopMessage> answer = connection->Receive(kAnswerPatience);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->type, GiopType::kReply);
    EXPECT_EQ(answer->reply_status, 2u);
    EXPECT_TRUE(answer->exception_id == "IDL:omg.org/CORBA/MARSHAL:1.0" ||
                answer->exception_id == "IDL:omg.org/CORBA/UNKNOWN:1.0")
        << answer->exception_id;
    // The object serves the next call.
    ASSERT_TRUE(connection->Send(FinishRequest(StartRequest(key, "AS_GetProviderNames"), 2)));
    const std::optional<GiopMessage> names = connection->Receive(kAnswerPatience);
    ASSERT_TRUE(names.has_value());
    EXPECT_EQ(names->reply_status, 0u);
  }
  EXPECT_TRUE(watch_.ClientCountSettlesAt(1));
  connection.reset();
  EXPECT_TRUE(watch_.ClientCountSettlesAt(0));
  ExpectServerServes("malformed values");
}

// ---------------------------------------------------------------------------
// Target addresses other than an object key

// Lines of the server's output that are not status lines (SIGUSR1).
int LogLines(const std::string& output) {
  int lines = 0;
  std::size_t start = 0;
  for (std::size_t end; (end = output.find('\n', start)) != std::string::npos; start = end + 1) {
    if (output.compare(start, 22, "Dravel5: ClientCount =") != 0) ++lines;
  }
  return lines;
}

TEST_F(HostileGiopTest, RequestsAddressedByProfileOrReferenceCostOneAnswer) {
  auto holder = Connect();
  const std::string object_key = CreateInstance(*holder);
  const auto port = static_cast<std::uint16_t>(port_);
  const auto profile = [&](const std::string& key) {
    return [this, port, key](Cdr& out) { out.ULong(0).Octets(IiopProfileBody(host_, port, key)); };
  };
  const auto reference = [&](std::uint32_t index, const std::string& key) {
    return [this, port, index, key](Cdr& out) {
      out.ULong(index).String("IDL:Dravel5/IDravel:1.0").ULong(1);
      out.ULong(0).Octets(IiopProfileBody(host_, port, key));
    };
  };
  const struct Case {
    const char* label;
    std::uint16_t disposition;
    std::function<void(Cdr&)> target;
    const char* operation;
    std::string params;
  } cases[] = {
      {"ProfileAddr of the factory", 1, profile(factory_key_), "CreateInstance", Cdr().String("p").bytes()},
      {"ProfileAddr of a live object", 1, profile(object_key), "AS_GetProviderNames", ""},
      {"ReferenceAddr of the factory", 2, reference(0, factory_key_), "CreateInstance", Cdr().String("r").bytes()},
      {"ReferenceAddr of a live object", 2, reference(0, object_key), "AS_GetProviderNames", ""},
      {"ReferenceAddr whose index is past its profiles", 2, reference(7, object_key), "AS_GetProviderNames", ""},
      {"ProfileAddr of another tag", 1, [](Cdr& out) { out.ULong(1).Octets(std::string("\x01\0\0\0", 4)); },
       "AS_GetProviderNames", ""},
      {"ProfileAddr whose body is random bytes", 1, [](Cdr& out) { out.ULong(0).Octets(RandomBytes(40, 13)); },
       "AS_GetProviderNames", ""},
      {"unknown disposition", 9, [](Cdr& out) { out.ULong(4).Raw("abcd"); }, "AS_GetProviderNames", ""},
  };
  for (const Case& c : cases) {
    for (const bool locate : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + (locate ? " in a LocateRequest" : " in a Request"));
      const int lines_before = LogLines(server().Stderr());
      {
        auto connection = Connect();
        std::string message;
        if (locate) {
          message = LocateRequestMessage(5, c.disposition, c.target);
        } else {
          Cdr request = StartRequest(c.disposition, c.target, c.operation);
          request.Raw(c.params);
          message = FinishRequest(request, 5);
        }
        ASSERT_TRUE(connection->Send(message));
        // One answer that keeps the connection, or a refusal that ends it.
        const std::optional<GiopMessage> answer = connection->Receive(kAnswerPatience);
        if (answer && (answer->type == GiopType::kReply || answer->type == GiopType::kLocateReply)) {
          // The next request on the connection is answered next: nothing
          // else came of this one.
          EXPECT_EQ(connection->Call(object_key, "AS_GetProviderNames", "").reply_status, 0u);
        } else {
          if (answer) {
            EXPECT_EQ(answer->type, GiopType::kMessageError);
          }
          EXPECT_TRUE(connection->ClosedByServer(kAnswerPatience));
        }
      }
      // The object held over another connection still serves.
      EXPECT_EQ(holder->Call(object_key, "AS_GetProviderNames", "").reply_status, 0u);
      const std::string output = server().Stderr();
      EXPECT_LE(LogLines(output) - lines_before, 1) << output;
      EXPECT_EQ(output.find("Assertion failed"), std::string::npos);
    }
  }
  holder.reset();
  ExpectServerServes("requests addressed by profile or reference");
}

// ---------------------------------------------------------------------------
// Half-open connections

TEST_F(HostileGiopTest, ManyHalfOpenConnectionsDoNotHoldTheServerUp) {
  constexpr int kConnections = 150;
  std::vector<std::unique_ptr<RawConnection>> open;
  for (int i = 0; i < kConnections; ++i) {
    auto connection = Connect();
    switch (i % 3) {
      case 0:  // connected, nothing sent
        break;
      case 1:  // half a header
        connection->Send(GiopHeader(GiopType::kRequest, 64).substr(0, 6));
        break;
      case 2:  // a header and part of its body, then the sending half closed
        connection->Send(GiopHeader(GiopType::kRequest, 64) + RandomBytes(20, i));
        connection->ShutdownWrite();
        break;
    }
    open.push_back(std::move(connection));
  }
  // Served while they hang on.
  ExpectServerServes("half-open connections");
  // And a client that opens its object over a raw connection of its own.
  {
    auto connection = Connect();
    CreateInstance(*connection);
    EXPECT_TRUE(watch_.ClientCountSettlesAt(1));
  }
  open.clear();
  EXPECT_TRUE(watch_.ClientCountSettlesAt(0));
  ExpectServerServes("closing the half-open connections");
}

}  // namespace
}  // namespace dravel::test_support
