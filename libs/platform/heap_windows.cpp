#include "platform/heap.h"

namespace loam::platform {

// The Windows heap keeps freed memory committed for reuse on its own.
void keep_heap_between_frames() {}

}  // namespace loam::platform
