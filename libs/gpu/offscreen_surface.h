#pragma once

#include <deque>
#include <memory>
#include <vector>

#include "gpu/gpu.h"

namespace loam::gpu {

// A surface without a window system: what it offers and how its next acquisitions end. Frames
// presented to it are kept for `Surface::read_presented`.
struct OffscreenSurfaceDescriptor {
  std::vector<TextureFormat> formats{TextureFormat::Bgra8UnormSrgb, TextureFormat::Bgra8Unorm};
  std::vector<PresentMode> present_modes{PresentMode::Fifo, PresentMode::Immediate, PresentMode::Mailbox};
  bool copy_source = true;
  // Outcomes of the next acquisitions, in order; `Ready` once they run out.
  std::deque<SurfaceTextureStatus> acquisitions{};
};

// Window back ends that can stand in for a GPU window implement this beside
// `platform::WindowBackend`; `Instance::create_surface` then makes an off-screen surface on any back
// end. Main thread only.
class OffscreenWindowBackend {
 public:
  virtual ~OffscreenWindowBackend() = default;
  // The window's descriptor, which its surface reads on each acquisition; null when the window offers
  // no off-screen surface.
  virtual OffscreenSurfaceDescriptor* gpu_surface() = 0;
};

namespace backend {
class SurfaceImpl;
// The off-screen surface of `window`, which must offer one; it creates its textures on the device it
// is configured with.
std::unique_ptr<SurfaceImpl> make_offscreen_surface(platform::WindowHandle window);
// The window's off-screen descriptor, or null.
OffscreenSurfaceDescriptor* offscreen_descriptor(const platform::WindowHandle& window);
}  // namespace backend

}  // namespace loam::gpu
