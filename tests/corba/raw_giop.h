// A hand-made GIOP 1.2 client, little-endian, that sends no service context
// at all: the requests of a client that never negotiates code sets.
#pragma once

#include <cstdint>
#include <string>

namespace dravel::corba_test {

// CDR encoding, aligned relative to the start of the message being built.
class CdrOut {
 public:
  void Octet(std::uint8_t value) { data_.push_back(static_cast<char>(value)); }
  void Short(std::uint16_t value);
  void ULong(std::uint32_t value);
  void Raw(const std::string& bytes) { data_ += bytes; }
  void String(const std::string& text);      // with its NUL
  void Sequence(const std::string& octets);  // length, then the octets
  void Align(std::size_t boundary);
  const std::string& data() const { return data_; }

 private:
  std::string data_;
};

class CdrIn {
 public:
  CdrIn(const std::string& message, std::size_t position) : data_(message), pos_(position) {}
  std::uint32_t ULong();
  std::string String();  // without its NUL
  std::string Octets(std::size_t count);
  void Align(std::size_t boundary);
  std::size_t remaining() const { return data_.size() - pos_; }

 private:
  const std::string& data_;
  std::size_t pos_;
};

struct GiopReply {
  std::uint32_t status = 0;  // 0 no exception, 1 user exception, 2 system exception
  std::string message;       // the whole reply
  std::size_t body = 0;      // where its body starts in `message`
};

// Sends a Request for `operation` on the object `key` at host:port with the
// encoded parameters `body` and waits for the reply. Throws std::runtime_error
// on a transport failure.
GiopReply CallRaw(const std::string& host, int port, const std::string& key, const std::string& operation,
                  const std::string& body);

}  // namespace dravel::corba_test
