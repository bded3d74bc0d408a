// Bytes on the server's endpoint, written by hand: GIOP 1.2 messages (little
// endian, no service contexts, so no code sets either), well formed or not,
// over a plain TCP socket. Many short-lived clients cost no ORB each this way.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace dravel::test_support {

// GIOP message types.
enum class GiopType : std::uint8_t {
  kRequest = 0,
  kReply = 1,
  kCancelRequest = 2,
  kLocateRequest = 3,
  kLocateReply = 4,
  kCloseConnection = 5,
  kMessageError = 6,
  kFragment = 7,
};

// CDR encoding; alignment counts from the start of the message (the header
// included), as GIOP 1.2 wants it for a message's body.
class Cdr {
 public:
  Cdr& Octet(std::uint8_t value);
  Cdr& UShort(std::uint16_t value);
  Cdr& ULong(std::uint32_t value);
  Cdr& Raw(const std::string& bytes);
  Cdr& String(const std::string& text);      // length with the NUL, the text, NUL
  Cdr& Octets(const std::string& octets);    // sequence<octet>: length, octets
  Cdr& WString(const std::u16string& text);  // GIOP 1.2: length in octets, UTF-16LE with a mark
  Cdr& Align(std::size_t boundary);
  const std::string& bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// CDR decoding of one message or encapsulation: alignment counts from `base`.
// Throws std::runtime_error when the data ends too soon.
class CdrIn {
 public:
  CdrIn(const std::string& data, std::size_t position, std::size_t base = 0, bool little_endian = true)
      : data_(data), pos_(position), base_(base), little_(little_endian) {}

  std::uint8_t Octet();
  std::uint16_t UShort();
  std::uint32_t ULong();
  std::string Octets();  // sequence<octet>: length, octets
  std::string String();  // without its NUL
  void Align(std::size_t boundary);
  std::size_t position() const { return pos_; }
  std::size_t remaining() const { return data_.size() - pos_; }

 private:
  void Need(std::size_t count) const;
  std::uint64_t Number(std::size_t size);

  const std::string& data_;
  std::size_t pos_, base_;
  bool little_;
};

// The 12-byte header: magic, version 1.2, little endian, `type`, `size`.
std::string GiopHeader(GiopType type, std::uint32_t size);

// Starts a Request for `operation` on `object_key` (response expected, no
// service contexts): everything up to its parameters, which the caller
// appends; they start 8-aligned.
Cdr StartRequest(const std::string& object_key, const std::string& operation);
// The same with a target address of another disposition: `disposition`
// (0 KeyAddr, 1 ProfileAddr, 2 ReferenceAddr), then what `target` writes.
Cdr StartRequest(std::uint16_t disposition, const std::function<void(Cdr&)>& target, const std::string& operation);
// The Request message begun by StartRequest, with its id and size set.
std::string FinishRequest(const Cdr& request, std::uint32_t request_id = 1);

// A whole LocateRequest for `object_key`.
std::string LocateRequestMessage(std::uint32_t request_id, const std::string& object_key);
// The same with a target address of another disposition, as StartRequest.
std::string LocateRequestMessage(std::uint32_t request_id, std::uint16_t disposition,
                                 const std::function<void(Cdr&)>& target);

// An IIOP 1.2 profile body (an encapsulation, little endian) for `host`,
// `port` and `object_key`, without components.
std::string IiopProfileBody(const std::string& host, std::uint16_t port, const std::string& object_key);

// One message read back: its type and the whole message, header included.
struct GiopMessage {
  GiopType type = GiopType::kReply;
  std::string bytes;
  // kReply: 0 no exception, 1 user exception, 2 system exception, 3 forward.
  std::uint32_t reply_status = 0;
  // kReply: the request it answers.
  std::uint32_t request_id = 0;
  // kReply with a system exception: its repository id.
  std::string exception_id;
  // kReply without exception: the offset of the result in `bytes`.
  std::size_t result_at = 0;
};

// One TCP connection to the server's endpoint.
class RawConnection {
 public:
  // Connects, from the local address `source` when one is given (127.0.0.2
  // stands for another host on loopback); throws std::runtime_error when it
  // cannot.
  RawConnection(const std::string& host, int port, const std::string& source = "");
  ~RawConnection();
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  // Writes all of `bytes`; false when the server has closed or reset the
  // connection meanwhile (never raises SIGPIPE).
  bool Send(const std::string& bytes);
  // Closes the sending half: the server reads the end of the stream.
  void ShutdownWrite();
  // The next message, or nullopt when the connection ends, the bytes are no
  // GIOP message, or nothing comes within `timeout`.
  std::optional<GiopMessage> Receive(std::chrono::milliseconds timeout);
  // Sends a Request (the next request id) for `operation` on `object_key`
  // with the encoded parameters `params` and returns its reply. Throws
  // std::runtime_error when the connection fails or no reply to it comes
  // within `timeout`, a liveness bound.
  GiopMessage Call(const std::string& object_key, const std::string& operation, const std::string& params,
                   std::chrono::milliseconds timeout = std::chrono::seconds(60));
  // Reads and drops whatever comes until the server closes the connection;
  // whether it did within `timeout`.
  bool ClosedByServer(std::chrono::milliseconds timeout);

 private:
  // Up to `count` bytes, fewer at the end of the stream or the deadline.
  std::string ReadBytes(std::size_t count, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
  std::uint32_t last_request_id_ = 0;
};

// The object key of the first IIOP profile of an IOR that `message` holds
// as a reply's result (CreateInstance's answer). Throws std::runtime_error
// when there is none.
std::string ObjectKeyOfReply(const GiopMessage& message);

}  // namespace dravel::test_support
