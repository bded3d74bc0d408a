// The process's malloc settings for multi-megabyte data packets.
#pragma once

namespace dravel {

// Blocks up to kHeapBlockLimit stay in the heap rather than in mmaps of their
// own, so a packet buffer freed and asked for again with the next packet is
// not mapped and faulted in afresh each time (that made a fetch of large
// packets 40 % slower); free memory beyond kTrimThreshold at a heap's top
// goes back to the system by itself, and ReturnFreeMemory gives back the
// free pages inside it.
inline constexpr int kHeapBlockLimit = 64 * 1024 * 1024;
inline constexpr int kTrimThreshold = 32 * 1024 * 1024;
// One heap for all threads: the ORB runs calls on whichever of its threads is
// free, and with a heap per thread each of them kept a packet's worth of free
// memory of its own (a 1,000,000-row fetch held 96 MB instead of 56 MB).
// Small blocks still come from each thread's own cache without the lock.
inline constexpr int kHeapCount = 1;

// Sets all three; called once as the process starts.
void TuneMallocForPackets();

// Gives every free page of the heap back to the system, inside it as well
// as at its top. Called when a fetch of large packets ends, so that what its
// packets took is not kept for the rest of the process's life; it costs a
// walk over the heap's free blocks and faults those pages in again when they
// are next used, so not after every packet.
void ReturnFreeMemory();

}  // namespace dravel
