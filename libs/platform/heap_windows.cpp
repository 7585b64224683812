#include <malloc.h>
#include <windows.h>

#include "platform/heap.h"

namespace loam::platform {

// The Windows heap keeps freed memory committed for reuse on its own, in one heap for all threads.
void keep_heap_between_frames() {}

// The C runtime's heap hands its free blocks back to the process heap, which then decommits what it can.
void give_back_free_heap() {
  _heapmin();
  HeapCompact(GetProcessHeap(), 0);
}

}  // namespace loam::platform
