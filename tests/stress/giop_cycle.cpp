#include "giop_cycle.h"

#include <cstdint>
#include <stdexcept>

#include "giop_wire.h"

namespace dravel::stress {

namespace {

using test_support::Cdr;
using test_support::CdrIn;
using test_support::GiopMessage;
using test_support::RawConnection;

constexpr std::uint32_t kNoException = 0, kSystemException = 2;
constexpr std::uint32_t kTkSequence = 19, kTkAlias = 21;

// Calls `operation` and returns its reply; throws unless the reply says no exception.
GiopMessage Call(RawConnection& connection, const std::string& key, const std::string& operation, const Cdr& params) {
  GiopMessage reply = connection.Call(key, operation, params.bytes());
  if (reply.reply_status != kNoException) {
    throw std::runtime_error(operation + " failed: " + (reply.reply_status == kSystemException
                                                            ? reply.exception_id
                                                            : "reply status " + std::to_string(reply.reply_status)));
  }
  return reply;
}

// A GIOP 1.2 wide string of an ASCII text: an empty one is its length alone.
void WideText(Cdr& out, const std::string& ascii) {
  if (ascii.empty()) {
    out.ULong(0);
  } else {
    out.WString(std::u16string(ascii.begin(), ascii.end()));
  }
}

// AS_GetRecords(provider, count, out recs_out, options 0, no command text):
// the records delivered.
std::int32_t FetchRecords(RawConnection& connection, const std::string& key, const std::string& provider,
                          std::int32_t count) {
  Cdr body;
  WideText(body, provider);
  body.ULong(static_cast<std::uint32_t>(count));
  body.ULong(0);
  WideText(body, "");
  const GiopMessage reply = Call(connection, key, "AS_GetRecords", body);
  // The result: an any holding the data packet (a sequence<octet>, maybe by
  // an alias), then recs_out.
  CdrIn in(reply.bytes, reply.result_at, reply.result_at);
  const std::uint32_t type = in.ULong();
  if (type != kTkSequence && type != kTkAlias) throw std::runtime_error(provider + ": no data packet in the reply");
  in.Octets();  // the type code's parameters
  in.Octets();  // the packet
  return static_cast<std::int32_t>(in.ULong());
}

}  // namespace

void RunObjectCycle(const FactoryAddress& factory) {
  RawConnection connection(factory.host, factory.port);
  Cdr name;
  name.String("stress-cycle");
  const std::string key = test_support::ObjectKeyOfReply(Call(connection, factory.key, "CreateInstance", name));
  // Whole read on DB: the object's DB connection opens, its query closes again.
  if (FetchRecords(connection, key, "Provider1", -1) <= 0) throw std::runtime_error("Provider1 gave no rows");
  // One row of a longer result on DBU: that query is still open when the object goes.
  if (FetchRecords(connection, key, "ProvTip", 1) != 1) throw std::runtime_error("ProvTip did not give one row");
}

}  // namespace dravel::stress
