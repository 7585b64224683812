#include <malloc.h>

#include "platform/heap.h"

namespace loam::platform {

void keep_heap_between_frames() {
  // Up to 128 MiB of free memory at the top of the heap stays, and the heap grows 64 MiB at a time
  // beyond what a request needs. Measured on the software driver at 1280x720 with the saved world at
  // render distance 12, the frame rate goes up about half; larger figures gave no more.
  mallopt(M_TRIM_THRESHOLD, 128 << 20);
  mallopt(M_TOP_PAD, 64 << 20);
}

}  // namespace loam::platform
