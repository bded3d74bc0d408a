/*
 * Builds a GIOP request byte by byte, sends it over a fresh TCP connection and takes the reply
 * apart. CallRaw writes header, key, operation and parameters through CdrOut, fills in the size
 * last, then reads the fixed header to learn how much follows. CdrIn walks the reply to the start
 * of its body. Both coders align from the start of the message, so the header must stay in the
 * buffer.
 */
#include "raw_giop.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <stdexcept>

namespace dravel::corba_test {

namespace {

// Builds the value from the highest byte down: 0c 00 00 00 gives 12. at() throws when the data
// ends early.
std::uint32_t ReadULongAt(const std::string& data, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(data.at(at + i));
  return value;
}

class Socket {
 public:
  Socket(const std::string& host, int port) : fd_(socket(AF_INET, SOCK_STREAM, 0)) {
    if (fd_ < 0) throw std::runtime_error("socket");
    timeval timeout{30, 0};
    // A silent server makes read fail after 30 seconds, which Receive reports as an exception
    // instead of hanging the test.
    setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof(timeout));
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (inet_pton(AF_INET, host.c_str(), &address.sin_addr) != 1) throw std::runtime_error("address " + host);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) throw std::runtime_error("connect");
  }
  ~Socket() { close(fd_); }
  Socket(const Socket&) = delete;
  Socket& operator=(const Socket&) = delete;

  void Send(const std::string& data) {
    if (write(fd_, data.data(), data.size()) != static_cast<ssize_t>(data.size())) throw std::runtime_error("send");
  }
  std::string Receive(std::size_t count) {
    std::string data(count, '\0');
    std::size_t got = 0;
    // TCP may deliver the bytes in pieces, so reading goes on until the count is reached; a closed
    // connection gives 0 and throws.
    while (got < count) {
      const ssize_t n = read(fd_, data.data() + got, count - got);
      if (n <= 0) throw std::runtime_error("receive");
      got += static_cast<std::size_t>(n);
    }
    return data;
  }

 private:
  int fd_;
};

}  // namespace

// Pads with zeros up to a multiple of boundary: 13 bytes aligned to 4 become 16.
void CdrOut::Align(std::size_t boundary) {
  while (data_.size() % boundary != 0) data_.push_back('\0');
}

void CdrOut::Short(std::uint16_t value) {
  Align(2);
  Octet(value & 0xff);
  Octet(value >> 8);
}

void CdrOut::ULong(std::uint32_t value) {
  Align(4);
  for (int i = 0; i < 4; ++i) Octet((value >> (8 * i)) & 0xff);
}

void CdrOut::String(const std::string& text) {
  // The length counts the closing NUL, so "abc" is sent as 4.
  ULong(static_cast<std::uint32_t>(text.size() + 1));
  data_ += text;
  data_.push_back('\0');
}

void CdrOut::Sequence(const std::string& octets) {
  ULong(static_cast<std::uint32_t>(octets.size()));
  data_ += octets;
}

void CdrIn::Align(std::size_t boundary) {
  while (pos_ % boundary != 0) ++pos_;
}

std::uint32_t CdrIn::ULong() {
  Align(4);
  const std::uint32_t value = ReadULongAt(data_, pos_);
  pos_ += 4;
  return value;
}

std::string CdrIn::String() {
  const std::uint32_t length = ULong();
  std::string text = Octets(length);
  if (!text.empty() && text.back() == '\0') text.pop_back();
  return text;
}

std::string CdrIn::Octets(std::size_t count) {
  std::string octets = data_.substr(pos_, count);
  if (octets.size() != count) throw std::runtime_error("reply too short");
  pos_ += count;
  return octets;
}

GiopReply CallRaw(const std::string& host, int port, const std::string& key, const std::string& operation,
                  const std::string& body) {
  CdrOut message;
  message.Raw("GIOP");
  message.Octet(1);
  message.Octet(2);
  message.Octet(1);  // little-endian
  message.Octet(0);  // Request
  message.ULong(0);  // size, set below
  message.ULong(1);  // request id
  message.Octet(3);  // response expected
  message.Raw(std::string(3, '\0'));
  message.Short(0);  // target address: object key
  message.Sequence(key);
  message.String(operation);
  message.ULong(0);  // no service contexts, so no code sets either
  // GIOP 1.2 starts a body on an 8-byte boundary, but an empty body gets no padding.
  if (!body.empty()) {
    message.Align(8);
    message.Raw(body);
  }
  std::string request = message.data();
  // The size leaves out the 12-byte header: a 60-byte request writes 48 at offset 8.
  const std::uint32_t size = static_cast<std::uint32_t>(request.size() - 12);
  for (int i = 0; i < 4; ++i) request[8 + i] = static_cast<char>((size >> (8 * i)) & 0xff);

  Socket socket(host, port);
  socket.Send(request);
  GiopReply reply;
  reply.message = socket.Receive(12);
  // Bit 0 of byte 6 marks little-endian, and type 1 in byte 7 is a Reply.
  if (reply.message.compare(0, 4, "GIOP") != 0 || (reply.message[6] & 1) == 0 || reply.message[7] != 1) {
    throw std::runtime_error("not a little-endian GIOP reply");
  }
  reply.message += socket.Receive(ReadULongAt(reply.message, 8));
  CdrIn in(reply.message, 12);
  in.ULong();  // request id
  reply.status = in.ULong();
  // Skips the service contexts: an id, then length-prefixed data.
  for (std::uint32_t contexts = in.ULong(); contexts > 0; --contexts) {
    in.ULong();
    in.Octets(in.ULong());
  }
  // Without a body there is no padding, and aligning would step past the end.
  if (in.remaining() > 0) in.Align(8);
  reply.body = reply.message.size() - in.remaining();
  return reply;
}

}  // namespace dravel::corba_test
