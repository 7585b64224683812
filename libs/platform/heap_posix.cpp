#include <malloc.h>

#include "platform/heap.h"

namespace loam::platform {
namespace {

// glibc gives every thread that meets a locked heap a new one, up to eight per core: the mesh
// workers and chunk readers of each world then leave their freed memory in heaps of their own, which
// the next world's threads, meeting other locks, need not take again. Two heaps beside the main one
// keep the workers' waits for a lock short.
constexpr int kHeaps = 3;

}  // namespace

void keep_heap_between_frames() {
  // Up to 128 MiB of free memory at the top of the heap stays, and the heap grows 64 MiB at a time
  // beyond what a request needs. Measured on the software driver at 1280x720 with the saved world at
  // render distance 12, the frame rate goes up about half; larger figures gave no more.
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
  mallopt(M_ARENA_MAX, kHeaps);
}

void give_back_free_heap() { malloc_trim(0); }

}  // namespace loam::platform
