// Which packet buffers ask the system for huge pages: only blocks that have
// an mmap of their own. A huge page in the heap stays whole after its packet
// is freed, so hinting there makes the server hold more than it uses.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/malloc_tuning.h"
#include "provider/packet_buffer.h"

namespace dravel::packet {
namespace {

// Whether the mapping that holds `address` carries the huge-page hint
// ("hg" among its VmFlags in /proc/self/smaps).
bool HugePageHintAt(const void* address) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  std::ifstream smaps("/proc/self/smaps");
  bool inside = false;
  for (std::string line; std::getline(smaps, line);) {
    std::uintptr_t begin = 0, end = 0;
    char dash = 0;
    std::istringstream head(line);
    if (head >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
      inside = begin <= at && at < end;
    } else if (inside && line.rfind("VmFlags:", 0) == 0) {
      return (line + " ").find(" hg ") != std::string::npos;
    }
  }
  ADD_FAILURE() << "no mapping holds " << address;
  return false;
}

// Fills `bytes` bytes of `buffer` in steps, as a packet writer does; returns
// where the last step went.
const char* Write(PacketBuffer& buffer, std::size_t bytes) {
  constexpr std::size_t kChunk = 1 << 20;
  const char* last = nullptr;
  for (std::size_t done = 0; done < bytes; done += kChunk) {
    char* p = buffer.Reserve(kChunk);
    std::memset(p, 'x', kChunk);
    buffer.Commit(p + kChunk);
    last = p;
  }
  return last;
}

TEST(PacketBufferPages, OnlyBlocksOfTheirOwnMmapAskForHugePages) {
  // A packet of a few megabytes lives in the heap: no hint.
  PacketBuffer heap_sized(std::size_t{8} << 20);
  EXPECT_FALSE(HugePageHintAt(Write(heap_sized, std::size_t{6} << 20)));
  // A fetch of all rows grows past the heap's block limit into a mapping of
  // its own, which takes the hint.
  PacketBuffer all_rows(std::size_t{1} << 30);
  const std::size_t past_limit = static_cast<std::size_t>(kHeapBlockLimit) + (std::size_t{16} << 20);
  EXPECT_TRUE(HugePageHintAt(Write(all_rows, past_limit)));
}

}  // namespace
}  // namespace dravel::packet
