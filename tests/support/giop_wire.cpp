/*
 * Builds and reads GIOP messages byte by byte and carries them over a blocking TCP socket. A
 * request grows in a Cdr behind a header whose size is still 0; the caller appends parameters, and
 * FinishRequest then patches in the id and the size. Receive takes one message off the stream and
 * decodes the leading fields of a reply with CdrIn, leaving the offset where the result starts.
 * Writing is little endian throughout, while reading follows the byte order flag of the data
 * received.
 */
#include "giop_wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

namespace dravel::test_support {

namespace {

using Clock = std::chrono::steady_clock;

// The size field at offset 8 leaves out the 12-byte header, so this must run after the last byte
// is appended. A message of 300 bytes gets 288 (0x120), stored as 20 01 00 00.
void SetSize(std::string& message) {
  const auto size = static_cast<std::uint32_t>(message.size() - 12);
  for (int i = 0; i < 4; ++i) message[8 + i] = static_cast<char>((size >> (8 * i)) & 0xff);
}

// A deadline that has passed gives 0, so poll just checks for bytes already there; a negative
// timeout would make it wait without limit.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

std::uint8_t CdrIn::Octet() {
  Need(1);
  return static_cast<std::uint8_t>(data_[pos_++]);
}

std::uint16_t CdrIn::UShort() { return static_cast<std::uint16_t>(Number(2)); }

std::uint32_t CdrIn::ULong() { return static_cast<std::uint32_t>(Number(4)); }

// The length is checked against the data before anything is copied, so a length that runs past the
// end throws instead of returning a shortened text.
std::string CdrIn::Octets() {
  const std::uint32_t length = ULong();
  Need(length);
  std::string octets = data_.substr(pos_, length);
  pos_ += length;
  return octets;
}

std::string CdrIn::String() {
  std::string text = Octets();
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

// May step past the end of the data without an error; the Need of the next read catches that.
void CdrIn::Align(std::size_t boundary) {
  while ((pos_ - base_) % boundary != 0) ++pos_;
}

void CdrIn::Need(std::size_t count) const {
  if (pos_ + count > data_.size()) throw std::runtime_error("message too short");
}

// Collects the most significant byte first in either byte order. For little endian 20 01 00 00 it
// reads from the last byte back and gets 0x120, which is 288.
std::uint64_t CdrIn::Number(std::size_t size) {
  Align(size);
  Need(size);
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < size; ++i) {
    const std::size_t at = little_ ? pos_ + size - 1 - i : pos_ + i;
    value = (value << 8) | static_cast<std::uint8_t>(data_[at]);
  }
  pos_ += size;
  return value;
}

Cdr& Cdr::Octet(std::uint8_t value) {
  bytes_.push_back(static_cast<char>(value));
  return *this;
}

Cdr& Cdr::UShort(std::uint16_t value) {
  Align(2);
  Octet(value & 0xff);
  return Octet(value >> 8);
}

Cdr& Cdr::ULong(std::uint32_t value) {
  Align(4);
  for (int i = 0; i < 4; ++i) Octet((value >> (8 * i)) & 0xff);
  return *this;
}

Cdr& Cdr::Raw(const std::string& bytes) {
  bytes_ += bytes;
  return *this;
}

// "abc" is written as length 4, the three letters and a NUL, because the length counts the NUL.
Cdr& Cdr::String(const std::string& text) {
  ULong(static_cast<std::uint32_t>(text.size() + 1));
  bytes_ += text;
  return Octet(0);
}

Cdr& Cdr::Octets(const std::string& octets) {
  ULong(static_cast<std::uint32_t>(octets.size()));
  return Raw(octets);
}

// The length counts octets and includes the mark: u"A" gives 4, then ff fe 41 00. A character
// outside the BMP takes two units, hence four octets.
Cdr& Cdr::WString(const std::u16string& text) {
  std::string octets = "\xff\xfe";  // byte order mark: little endian
  for (char16_t unit : text) {
    octets += static_cast<char>(unit & 0xff);
    octets += static_cast<char>(unit >> 8);
  }
  return Octets(octets);
}

// Pads by the buffer's own length, so offsets come out right only when the buffer starts where the
// message or encapsulation starts.
Cdr& Cdr::Align(std::size_t boundary) {
  while (bytes_.size() % boundary != 0) bytes_.push_back('\0');
  return *this;
}

std::string GiopHeader(GiopType type, std::uint32_t size) {
  Cdr header;
  // The third Octet(1) is the flags byte, whose lowest bit means little endian. Eight bytes
  // precede the size, so ULong adds no padding and the header is exactly 12 bytes.
  header.Raw("GIOP").Octet(1).Octet(2).Octet(1).Octet(static_cast<std::uint8_t>(type)).ULong(size);
  return header.bytes();
}

Cdr StartRequest(const std::string& object_key, const std::string& operation) {
  return StartRequest(0, [&](Cdr& out) { out.Octets(object_key); }, operation);
}

Cdr StartRequest(std::uint16_t disposition, const std::function<void(Cdr&)>& target, const std::string& operation) {
  Cdr message;
  message.Raw(GiopHeader(GiopType::kRequest, 0));
  // Has to follow the header directly, since FinishRequest patches the id at offset 12.
  message.ULong(0);  // request id, set by FinishRequest
  message.Octet(3);  // response expected
  // Reserved octets; they bring the position to 20, where the disposition follows without padding.
  message.Raw(std::string(3, '\0'));
  message.UShort(disposition);
  target(message);
  message.String(operation);
  message.ULong(0);  // no service contexts
  // Parameters are appended with Raw, which does not align, so they must be encoded as if they
  // began at an offset divisible by 8.
  message.Align(8);
  return message;
}

std::string IiopProfileBody(const std::string& host, std::uint16_t port, const std::string& object_key) {
  // A buffer of its own makes alignment count from the byte order octet: three octets, one of
  // padding, then the host's length at offset 4. Appending it to a message takes Octets, which
  // adds the length.
  Cdr body;
  body.Octet(1).Octet(1).Octet(2);  // little endian, IIOP 1.2
  body.String(host).UShort(port).Octets(object_key);
  body.ULong(0);  // no components
  return body.bytes();
}

// Works on a copy, so one started request can be finished several times under different ids.
std::string FinishRequest(const Cdr& request, std::uint32_t request_id) {
  std::string message = request.bytes();
  for (int i = 0; i < 4; ++i) message[12 + i] = static_cast<char>((request_id >> (8 * i)) & 0xff);
  SetSize(message);
  return message;
}

std::string LocateRequestMessage(std::uint32_t request_id, const std::string& object_key) {
  return LocateRequestMessage(request_id, 0, [&](Cdr& out) { out.Octets(object_key); });
}

std::string LocateRequestMessage(std::uint32_t request_id, std::uint16_t disposition,
                                 const std::function<void(Cdr&)>& target) {
  Cdr message;
  message.Raw(GiopHeader(GiopType::kLocateRequest, 0));
  message.ULong(request_id);
  message.UShort(disposition);
  target(message);
  std::string bytes = message.bytes();
  SetSize(bytes);
  return bytes;
}

// The destructor does not run when a constructor throws, so each failure after the socket exists
// closes it here first.
RawConnection::RawConnection(const std::string& host, int port, const std::string& source)
    : fd_(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
  if (fd_ < 0) throw std::runtime_error("socket");
  if (!source.empty()) {
    sockaddr_in local{};
    local.sin_family = AF_INET;
    if (inet_pton(AF_INET, source.c_str(), &local.sin_addr) != 1 ||
        bind(fd_, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
      close(fd_);
      throw std::runtime_error("cannot bind to " + source);
    }
  }
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) {
    close(fd_);
    throw std::runtime_error("address " + host);
  }
  if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd_);
    throw std::runtime_error("cannot connect to " + host + ":" + std::to_string(port));
  }
}

RawConnection::~RawConnection() { close(fd_); }

// send may take only part of the bytes, so the loop goes on from `sent` until all are handed over.
bool RawConnection::Send(const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    sent += static_cast<std::size_t>(n);
  }
  return true;
}

void RawConnection::ShutdownWrite() { shutdown(fd_, SHUT_WR); }

std::string RawConnection::ReadBytes(std::size_t count, Clock::time_point deadline) {
  std::string data;
  char chunk[65536];
  while (data.size() < count) {
    pollfd fd{fd_, POLLIN, 0};
    if (poll(&fd, 1, RemainingMs(deadline)) <= 0) break;
    // Never asks for more than is still missing, so the bytes of a following message stay in the
    // socket for the next Receive.
    const std::size_t want = std::min(sizeof chunk, count - data.size());
    const ssize_t n = recv(fd_, chunk, want, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    data.append(chunk, static_cast<std::size_t>(n));
  }
  return data;
}

std::optional<GiopMessage> RawConnection::Receive(std::chrono::milliseconds timeout) {
  // Header and body share one deadline, so `timeout` bounds the whole message. Bytes read before a
  // nullopt are not put back.
  const auto deadline = Clock::now() + timeout;
  std::string header = ReadBytes(12, deadline);
  if (header.size() < 12 || header.compare(0, 4, "GIOP") != 0) return std::nullopt;
  const bool little = (header[6] & 1) != 0;
  const std::uint32_t size = CdrIn(header, 8, 0, little).ULong();
  std::string body = ReadBytes(size, deadline);
  if (body.size() < size) return std::nullopt;

  GiopMessage message;
  message.type = static_cast<GiopType>(header[7]);
  message.bytes = header + body;
  // Other message types keep the defaults in these fields and are returned with just their type
  // and bytes.
  if (message.type == GiopType::kReply) {
    CdrIn in(message.bytes, 12, 0, little);
    message.request_id = in.ULong();
    message.reply_status = in.ULong();
    for (std::uint32_t contexts = in.ULong(); contexts > 0; --contexts) {
      in.ULong();
      in.Octets();
    }
    // A reply without a result may end right after its contexts, with no padding. Aligning there
    // could put result_at past the end.
    if (in.position() < message.bytes.size()) in.Align(8);
    message.result_at = in.position();
    if (message.reply_status == 2) message.exception_id = in.String();
  }
  return message;
}

GiopMessage RawConnection::Call(const std::string& object_key, const std::string& operation,
                                 const std::string& params, std::chrono::milliseconds timeout) {
  // Ids run from 1 upwards on each connection. The next message must answer this id, so a reply
  // still due from an earlier Send makes Call throw.
  const std::uint32_t id = ++last_request_id_;
  Cdr request = StartRequest(object_key, operation);
  request.Raw(params);
  if (!Send(FinishRequest(request, id))) throw std::runtime_error(operation + ": the server closed the connection");
  const std::optional<GiopMessage> reply = Receive(timeout);
  if (!reply) throw std::runtime_error(operation + ": no reply");
  if (reply->type != GiopType::kReply || reply->request_id != id) {
    throw std::runtime_error(operation + ": a message that is not its reply");
  }
  return *reply;
}

bool RawConnection::ClosedByServer(std::chrono::milliseconds timeout) {
  // Fixed once, so a server that keeps sending cannot prolong the wait.
  const auto deadline = Clock::now() + timeout;
  char chunk[65536];
  for (;;) {
    pollfd fd{fd_, POLLIN, 0};
    if (poll(&fd, 1, RemainingMs(deadline)) <= 0) return false;
    const ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;  // the end of the stream, or a reset
  }
}

std::string ObjectKeyOfReply(const GiopMessage& message) {
  const bool little = (message.bytes.at(6) & 1) != 0;
  CdrIn ior(message.bytes, message.result_at, 0, little);
  ior.String();  // repository id
  for (std::uint32_t profiles = ior.ULong(); profiles > 0; --profiles) {
    const std::uint32_t tag = ior.ULong();
    // Needs a name of its own: CdrIn keeps a reference to the string and would dangle on a
    // temporary.
    const std::string data = ior.Octets();
    if (tag != 0 || data.empty()) continue;  // not TAG_INTERNET_IOP
    // An encapsulation: its first octet is its byte order.
    CdrIn profile(data, 1, 0, (data[0] & 1) != 0);
    // Reading starts at 1 but alignment counts from 0, the byte order octet. After the version at
    // 1 and 2, the host's length is therefore read at 4. Version, host and port are read just to
    // reach the key.
    profile.Octet();  // version
    profile.Octet();
    profile.String();  // host
    profile.UShort();  // port
    return profile.Octets();
  }
  throw std::runtime_error("the reply holds no IIOP profile");
}

}  // namespace dravel::test_support
