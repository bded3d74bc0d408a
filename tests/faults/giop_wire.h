// Bytes on the server's endpoint, written by hand: GIOP 1.2 messages (little
// endian, no service contexts), well formed or not, over a plain TCP socket.
#pragma once

#include <chrono>
#include <cstdint>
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

// The 12-byte header: magic, version 1.2, little endian, `type`, `size`.
std::string GiopHeader(GiopType type, std::uint32_t size);

// Starts a Request for `operation` on `object_key` (response expected, no
// service contexts): everything up to its parameters, which the caller
// appends; they start 8-aligned.
Cdr StartRequest(const std::string& object_key, const std::string& operation);
// The Request message begun by StartRequest, with its id and size set.
std::string FinishRequest(const Cdr& request, std::uint32_t request_id = 1);

// A whole LocateRequest for `object_key`.
std::string LocateRequestMessage(std::uint32_t request_id, const std::string& object_key);

// One message read back: its type and the whole message, header included.
struct GiopMessage {
  GiopType type = GiopType::kReply;
  std::string bytes;
  // kReply: 0 no exception, 1 user exception, 2 system exception, 3 forward.
  std::uint32_t reply_status = 0;
  // kReply with a system exception: its repository id.
  std::string exception_id;
  // kReply without exception: the offset of the result in `bytes`.
  std::size_t result_at = 0;
};

// One TCP connection to the server's endpoint.
class RawConnection {
 public:
  // Connects; throws std::runtime_error when it cannot.
  RawConnection(const std::string& host, int port);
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
  // Reads and drops whatever comes until the server closes the connection;
  // whether it did within `timeout`.
  bool ClosedByServer(std::chrono::milliseconds timeout);

 private:
  // Up to `count` bytes, fewer at the end of the stream or the deadline.
  std::string ReadBytes(std::size_t count, std::chrono::steady_clock::time_point deadline);

  int fd_ = -1;
};

// The object key of the first IIOP profile of an IOR that `message` holds
// as a reply's result (CreateInstance's answer). Throws std::runtime_error
// when there is none.
std::string ObjectKeyOfReply(const GiopMessage& message);

}  // namespace dravel::test_support
