#pragma once

#include <atomic>

namespace loam {

// Set once by the GPU layer's device-lost callback, possibly on another thread; the renderers read it
// at the start of each frame.
struct DeviceLostFlag {
  mutable std::atomic<bool> lost{false};
};

}  // namespace loam
