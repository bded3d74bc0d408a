// The growing byte buffer a packet is written into. Writers reserve room for
// the worst case of one value, write through a raw pointer and commit what
// they used, so that no value costs a heap allocation of its own.
//
// A packet may be hundreds of megabytes, and then touching fresh memory is
// what costs most. So the bytes go straight into the byte array that is
// handed over (no copy at the end); its capacity is reserved up front from
// the caller's estimate (address space only: pages are not touched until
// written), the array is extended in small steps that stay in the cache, and
// large reservations ask for huge pages, which cut the page faults. A very
// large estimate (all rows of a query, whose size nobody knows) is reserved
// only once the packet outgrows its first megabyte: mapping and unmapping
// that much address space costs a small packet more than writing it.
//
// A buffer may have a limit: it never takes more than that, and a Reserve
// beyond it throws Error "Data packet exceeds the message size limit of N
// bytes; fetch fewer records at a time" (the buffer is unusable then).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/variant.h"

namespace dravel::packet {

class PacketBuffer {
 public:
  // `capacity` is the expected final size; more is taken when needed, up
  // to `limit` bytes.
  explicit PacketBuffer(std::size_t capacity = 4096, std::size_t limit = SIZE_MAX);

  // Past every reservation lie this many bytes more that a writer may
  // scribble on (block copies that run ahead of what they keep); they never
  // count against the limit.
  static constexpr std::size_t kScratch = 16;

  // Room for at least `n` more bytes (and kScratch after them); returns
  // where they go. The pointer is valid until the next Reserve or Append.
  char* Reserve(std::size_t n) {
    if (bytes_.size() - size_ < n + kScratch) Extend(n);
    return data() + size_;
  }
  // Whether a Reserve of `n` bytes stays within the limit.
  bool Fits(std::size_t n) const { return n <= limit_ - size_; }
  // REQUIRES: `end` lies within the room the last Reserve returned.
  void Commit(const char* end) { size_ = static_cast<std::size_t>(end - data()); }

  void Append(std::string_view text) {
    char* p = Reserve(text.size());
    std::memcpy(p, text.data(), text.size());
    size_ += text.size();
  }
  void Append(char c) {
    *Reserve(1) = c;
    ++size_;
  }

  std::size_t size() const { return size_; }
  // Drops what was written after the first `size` bytes. REQUIRES: size <= size().
  void Truncate(std::size_t size) { size_ = size; }
  std::string_view view() const { return {reinterpret_cast<const char*>(bytes_.data()), size_}; }

  // Hands over the bytes written; the buffer is empty afterwards.
  ByteArray Release();

 private:
  char* data() { return reinterpret_cast<char*>(bytes_.data()); }
  void Extend(std::size_t n);

  ByteArray bytes_;       // bytes_.size(): the part touched so far
  std::size_t size_ = 0;  // the part written
  std::size_t planned_;   // the capacity to take when the first reservation is outgrown
  std::size_t limit_;     // the most bytes the buffer may hold
};

}  // namespace dravel::packet
