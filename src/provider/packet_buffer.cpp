#include "provider/packet_buffer.h"

#include <sys/mman.h>

#include <algorithm>
#include <new>
#include <string>

#include "platform/errors.h"
#include "platform/malloc_tuning.h"

namespace dravel::packet {
namespace {

// How far the array is extended (and zero-filled) at a time: small enough to
// stay in the cache until the writer fills it. The first steps are smaller
// and grow with what has been written, so that a small packet in a large
// reservation touches a few pages instead of a quarter megabyte.
constexpr std::size_t kFirstStep = 16 << 10;
constexpr std::size_t kStep = 256 << 10;
constexpr std::size_t kHugePage = 2 << 20;
// Below this, a packet is copied into an array of its own size when handed
// over, so that a small packet does not keep a large reservation.
constexpr std::size_t kShrinkBelow = 1 << 20;
// Estimates above kLazyAbove start with kFirstReserve; the rest is reserved
// when the packet outgrows it (one copy of at most kFirstReserve bytes).
constexpr std::size_t kLazyAbove = std::size_t{64} << 20;
constexpr std::size_t kFirstReserve = std::size_t{1} << 20;

// The largest reservation made ahead of need. AddressSanitizer poisons the
// shadow of a whole block when it is freed, so a sanitized build would pay
// for address space it never used; it reserves less.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t kMaxAhead = std::size_t{16} << 20;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t kMaxAhead = std::size_t{16} << 20;
#else
constexpr std::size_t kMaxAhead = std::size_t{1} << 30;
#endif
#else
constexpr std::size_t kMaxAhead = std::size_t{1} << 30;
#endif

// Huge pages for the whole 2 MB pages inside [start, start + length) of a
// block that has an mmap of its own; the hint is harmless where the system
// has no huge pages. Not for blocks in the heap: there a huge page stays
// whole after the packet is freed, and one touched at its edge brings in
// 2 MB (a million-row fetch held 6 MB more for nothing).
void AdviseHugePages(void* start, std::size_t length, std::size_t block) {
  if (block < static_cast<std::size_t>(kHeapBlockLimit) || length < 2 * kHugePage) return;
  auto begin = reinterpret_cast<std::uintptr_t>(start);
  std::uintptr_t first = (begin + kHugePage - 1) & ~(kHugePage - 1);
  std::uintptr_t last = (begin + length) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

// Reserves `want` bytes of capacity, settling for less (but at least `need`)
// where the system refuses that much address space.
void ReserveAtLeast(ByteArray& bytes, std::size_t need, std::size_t want) {
  want = std::max(need, std::min(want, need + kMaxAhead));
  while (true) {
    try {
      bytes.reserve(want);
      break;
    } catch (const std::bad_alloc&) {
      if (want <= need) throw;
      want = std::max(need, want / 2);
    }
  }
  AdviseHugePages(bytes.data() + bytes.size(), bytes.capacity() - bytes.size(), bytes.capacity());
}

}  // namespace

PacketBuffer::PacketBuffer(std::size_t capacity, std::size_t limit)
    : planned_(std::min(capacity, limit)), limit_(limit) {
  const std::size_t first = std::max<std::size_t>(planned_ > kLazyAbove ? kFirstReserve : planned_, 64);
  ReserveAtLeast(bytes_, 0, std::min(first, limit_));
}

void PacketBuffer::Extend(std::size_t n) {
  if (n > limit_ - size_) {
    throw Error(FormatMessage("Data packet exceeds the message size limit of %s bytes; fetch fewer records at a time",
                              std::to_string(limit_)));
  }
  const std::size_t need = size_ + n + kScratch;
  if (need > bytes_.capacity()) {
    const std::size_t most = limit_ > SIZE_MAX - kScratch ? SIZE_MAX : limit_ + kScratch;
    ReserveAtLeast(bytes_, need, std::min(most, std::max({need, bytes_.capacity() * 2, planned_})));
  }
  const std::size_t step = std::clamp(bytes_.size(), kFirstStep, kStep);
  bytes_.resize(std::min(bytes_.capacity(), std::max(need, bytes_.size() + step)));
}

ByteArray PacketBuffer::Release() {
  bytes_.resize(size_);
  if (size_ < kShrinkBelow && bytes_.capacity() > 2 * size_) bytes_.shrink_to_fit();
  size_ = 0;
  ByteArray out = std::move(bytes_);
  bytes_ = ByteArray();
  return out;
}

}  // namespace dravel::packet
