#pragma once

// The menu's side of the "menu-renderer" thread: starting it, answering its surface requests on the
// main thread and stopping it.

#include <atomic>
#include <cstdint>
#include <functional>
#include <thread>
#include <utility>

#include "core/channel.h"
#include "core/error.h"
#include "core/shared.h"
#include "gpu/gpu.h"
#include "gui/menu_renderer.h"
#include "platform/window.h"

namespace loam {

// Sent by the renderer thread: a surface of the menu window on `instance`, answered on `reply`.
struct SurfaceRequest {
  Sender<Result<gpu::Surface>> reply;
  gpu::Instance instance;
};

// What the renderer thread holds to reach the UI thread; `wake` brings the UI thread's loop round.
struct SurfaceRequester {
  Sender<SurfaceRequest> requests;
  std::function<void()> wake;
};

// The window's client size as the UI thread last saw it, for the renderer thread.
struct MenuWindowSize {
  mutable std::atomic<std::uint64_t> packed{0};
  void store(std::uint32_t width, std::uint32_t height) const { packed.store((std::uint64_t{width} << 32) | height); }
  std::pair<std::uint32_t, std::uint32_t> load() const {
    const std::uint64_t value = packed.load();
    return {static_cast<std::uint32_t>(value >> 32), static_cast<std::uint32_t>(value)};
  }
};

struct RendererThreadDone {
  mutable std::atomic<bool> done{false};
};

// The main thread's ends of a running "menu-renderer". Releasing it closes the slot, answering the
// screenshots of a job not taken yet, refuses a surface request still waiting and joins the thread,
// which ends at its next wait.
class GpuMenuRendererHandle {
 public:
  GpuMenuRendererHandle(Receiver<Error> errors, Receiver<SurfaceRequest> surface_requests,
                        Shared<MenuRenderJobSlot> frame_slot, std::jthread thread, Shared<RendererThreadDone> done)
      : errors(std::move(errors)),
        surface_requests(std::move(surface_requests)),
        frame_slot(std::move(frame_slot)),
        thread_(std::move(thread)),
        done_(std::move(done)) {}
  GpuMenuRendererHandle(GpuMenuRendererHandle&&) noexcept = default;
  GpuMenuRendererHandle& operator=(GpuMenuRendererHandle&&) = delete;
  ~GpuMenuRendererHandle();

  Receiver<Error> errors;
  Receiver<SurfaceRequest> surface_requests;
  Shared<MenuRenderJobSlot> frame_slot;

 private:
  std::jthread thread_;
  Shared<RendererThreadDone> done_;
};

// What a renderer start needs of the menu application.
struct GpuRendererStart {
  bool vsync = true;
  Shared<MenuWindowSize> window_size;
  // Asks the UI thread for a redraw; callable from any thread.
  std::function<void()> request_redraw;
};

using GpuRendererStarter = std::function<Result<GpuMenuRendererHandle>(GpuRendererStart start)>;

namespace menu {
// Starts "menu-renderer" on the default GPU back ends.
Result<GpuMenuRendererHandle> start_gpu_renderer(GpuRendererStart start);
// As above on `factory`'s back ends, which must outlive the thread.
Result<GpuMenuRendererHandle> start_gpu_renderer_on(GpuRendererStart start, const gpu::InstanceFactory& factory);
// Creates a surface for every waiting request; a reply nobody waits for is dropped.
void answer_surface_requests(Receiver<SurfaceRequest>& requests, const platform::WindowHandle& window);
}  // namespace menu

namespace menu_renderer {
// Called on the renderer thread: asks the UI thread for a surface and waits for the answer.
Result<gpu::Surface> request_window_surface(const SurfaceRequester& requester, const gpu::Instance& instance);
}  // namespace menu_renderer
}  // namespace loam
