#include "giop_cycle.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace dravel::stress {

namespace {

constexpr std::uint8_t kMsgRequest = 0, kMsgReply = 1;
constexpr std::uint32_t kNoException = 0;
constexpr std::uint32_t kTagInternetIop = 0;
constexpr std::uint32_t kTkSequence = 19, kTkAlias = 21;
constexpr int kReplyTimeoutS = 60;  // liveness bound for one reply

// CDR, little-endian, aligned relative to the start of what is being built.
class CdrWriter {
 public:
  void Octet(std::uint8_t value) { data_.push_back(static_cast<char>(value)); }
  void Align(std::size_t boundary) {
    while (data_.size() % boundary != 0) data_.push_back('\0');
  }
  void UShort(std::uint16_t value) {
    Align(2);
    Octet(value & 0xff);
    Octet(value >> 8);
  }
  void ULong(std::uint32_t value) {
    Align(4);
    for (int i = 0; i < 4; ++i) Octet((value >> (8 * i)) & 0xff);
  }
  void Long(std::int32_t value) { ULong(static_cast<std::uint32_t>(value)); }
  void Raw(const std::string& bytes) { data_ += bytes; }
  void Octets(const std::string& bytes) {
    ULong(static_cast<std::uint32_t>(bytes.size()));
    data_ += bytes;
  }
  void String(const std::string& text) {
    ULong(static_cast<std::uint32_t>(text.size() + 1));
    data_ += text;
    data_.push_back('\0');
  }
  // GIOP 1.2 wide string: its length in octets, then UTF-16 with a byte order
  // mark (ASCII texts only).
  void WString(const std::string& ascii) {
    if (ascii.empty()) {
      ULong(0);
      return;
    }
    std::string octets = "\xff\xfe";
    for (char c : ascii) octets += std::string{c, '\0'};
    Octets(octets);
  }
  std::string& data() { return data_; }

 private:
  std::string data_;
};

class CdrReader {
 public:
  // Reads `data` from `position`; alignment counts from index 0 of `data`.
  CdrReader(const std::string& data, std::size_t position) : data_(data), pos_(position) {}
  void Align(std::size_t boundary) { pos_ = (pos_ + boundary - 1) / boundary * boundary; }
  std::uint8_t Octet() { return static_cast<std::uint8_t>(Take(1)[0]); }
  std::uint16_t UShort() {
    Align(2);
    const std::string bytes = Take(2);
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[0]) | static_cast<std::uint8_t>(bytes[1]) << 8);
  }
  std::uint32_t ULong() {
    Align(4);
    const std::string bytes = Take(4);
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return value;
  }
  std::string Octets() { return Take(ULong()); }
  std::string String() {
    std::string text = Octets();
    if (!text.empty() && text.back() == '\0') text.pop_back();
    return text;
  }
  std::size_t remaining() const { return data_.size() - pos_; }

 private:
  std::string Take(std::size_t count) {
    if (count > remaining()) throw std::runtime_error("GIOP message too short");
    std::string bytes = data_.substr(pos_, count);
    pos_ += count;
    return bytes;
  }

  const std::string& data_;
  std::size_t pos_;
};

class Connection {
 public:
  Connection(const std::string& host, int port) : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    if (fd_ < 0) throw std::runtime_error("socket");
    timeval timeout{kReplyTimeoutS, 0};
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
      close(fd_);
      throw std::runtime_error("not an IPv4 address: " + host);
    }
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      throw std::runtime_error("cannot connect to " + host + ":" + std::to_string(port));
    }
  }
  ~Connection() { close(fd_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends a Request and returns the reply's body (after its header and
  // service contexts, aligned); throws unless the reply says no exception.
  std::string Call(const std::string& key, const std::string& operation, const std::string& body) {
    const std::uint32_t id = ++last_id_;
    CdrWriter message;
    message.Raw("GIOP");
    message.Octet(1);
    message.Octet(2);
    message.Octet(1);  // little-endian
    message.Octet(kMsgRequest);
    message.ULong(0);  // size, set below
    message.ULong(id);
    message.Octet(3);  // response expected
    message.Raw(std::string(3, '\0'));
    message.UShort(0);  // target address: object key
    message.Octets(key);
    message.String(operation);
    message.ULong(0);  // no service contexts: the server reads wide texts as UTF-16
    if (!body.empty()) {
      message.Align(8);
      message.Raw(body);
    }
    std::string& bytes = message.data();
    const std::uint32_t size = static_cast<std::uint32_t>(bytes.size() - 12);
    for (int i = 0; i < 4; ++i) bytes[8 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
    Send(bytes);
    return ReadReply(id, operation);
  }

 private:
  void Send(const std::string& bytes) {
    for (std::size_t sent = 0; sent < bytes.size();) {
      const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
      if (n <= 0) throw std::runtime_error("the server closed the connection");
      sent += static_cast<std::size_t>(n);
    }
  }
  std::string Receive(std::size_t count) {
    std::string bytes(count, '\0');
    for (std::size_t got = 0; got < count;) {
      const ssize_t n = read(fd_, bytes.data() + got, count - got);
      if (n <= 0) throw std::runtime_error(n == 0 ? "the server closed the connection" : "no reply in time");
      got += static_cast<std::size_t>(n);
    }
    return bytes;
  }
  std::string ReadReply(std::uint32_t id, const std::string& operation) {
    reply_ = Receive(12);
    if (reply_.compare(0, 4, "GIOP") != 0 || (reply_[6] & 1) == 0) throw std::runtime_error("not a little-endian GIOP message");
    if (reply_[7] != kMsgReply) throw std::runtime_error(operation + ": GIOP message of type " + std::to_string(reply_[7]));
    CdrReader size(reply_, 8);
    reply_ += Receive(size.ULong());
    CdrReader in(reply_, 12);
    if (in.ULong() != id) throw std::runtime_error(operation + ": a reply to another request");
    const std::uint32_t status = in.ULong();
    for (std::uint32_t contexts = in.ULong(); contexts > 0; --contexts) {
      in.ULong();
      in.Octets();
    }
    if (in.remaining() > 0) in.Align(8);
    std::string body = reply_.substr(reply_.size() - in.remaining());
    if (status != kNoException) {
      CdrReader exception(body, 0);
      throw std::runtime_error(operation + " failed: " + (status == 2 ? exception.String() : "reply status " + std::to_string(status)));
    }
    return body;
  }

  int fd_;
  std::uint32_t last_id_ = 0;
  std::string reply_;
};

// The object key of the first IIOP profile of a marshalled IOR.
std::string ObjectKeyOf(const std::string& body) {
  CdrReader ior(body, 0);
  ior.String();  // type id
  for (std::uint32_t profiles = ior.ULong(); profiles > 0; --profiles) {
    const std::uint32_t tag = ior.ULong();
    const std::string profile = ior.Octets();
    if (tag != kTagInternetIop) continue;
    CdrReader in(profile, 0);  // an encapsulation: aligned from its own start
    if (in.Octet() != 1) throw std::runtime_error("a big-endian IIOP profile");
    in.Octet();  // version
    in.Octet();
    in.String();  // host
    in.UShort();  // port
    return in.Octets();
  }
  throw std::runtime_error("CreateInstance answered a reference without an IIOP profile");
}

// AS_GetRecords(provider, count, out recs_out, options 0, no command text):
// the records delivered.
std::int32_t FetchRecords(Connection& connection, const std::string& key, const std::string& provider, std::int32_t count) {
  CdrWriter body;
  body.WString(provider);
  body.Long(count);
  body.Long(0);
  body.WString("");
  const std::string reply = connection.Call(key, "AS_GetRecords", body.data());
  // The result: an any holding the data packet (a sequence<octet>, maybe by
  // an alias), then recs_out.
  CdrReader in(reply, 0);
  const std::uint32_t type = in.ULong();
  if (type != kTkSequence && type != kTkAlias) throw std::runtime_error(provider + ": no data packet in the reply");
  in.Octets();  // the type code's parameters
  in.Octets();  // the packet
  return static_cast<std::int32_t>(in.ULong());
}

}  // namespace

void RunObjectCycle(const FactoryAddress& factory) {
  Connection connection(factory.host, factory.port);
  CdrWriter name;
  name.String("stress-cycle");
  const std::string key = ObjectKeyOf(connection.Call(factory.key, "CreateInstance", name.data()));
  // Whole read on DB: the object's DB connection opens, its query closes again.
  if (FetchRecords(connection, key, "Provider1", -1) <= 0) throw std::runtime_error("Provider1 gave no rows");
  // One row of a longer result on DBU: that query is still open when the object goes.
  if (FetchRecords(connection, key, "ProvTip", 1) != 1) throw std::runtime_error("ProvTip did not give one row");
}

}  // namespace dravel::stress
