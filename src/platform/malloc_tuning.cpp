/*
 * Tunes and trims glibc's malloc process-wide.
 */
#include "platform/malloc_tuning.h"

#include <malloc.h>

namespace dravel {

void TuneMallocForPackets() {
  mallopt(M_MMAP_THRESHOLD, kHeapBlockLimit);
  // Setting this also stops glibc adjusting its thresholds dynamically.
  mallopt(M_TRIM_THRESHOLD, kTrimThreshold);
  mallopt(M_ARENA_MAX, kHeapCount);
}

void ReturnFreeMemory() { malloc_trim(0); }

}  // namespace dravel
