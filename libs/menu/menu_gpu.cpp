#include "menu/menu_gpu.h"

#include <system_error>

#include "platform/thread.h"

namespace loam {

GpuMenuRendererHandle::~GpuMenuRendererHandle() {
  if (!frame_slot) return;
  gpu::close_menu_render_slot(*frame_slot);
  // A renderer waiting for a surface is answered by the dropped request: its reply end goes with it.
  surface_requests = {};
  // Joined, never left running: its device and its surface of the window must be gone before the
  // window is, and before the program lets the Vulkan loader go.
  if (thread_.joinable()) thread_.join();
}

namespace menu_renderer {

Result<gpu::Surface> request_window_surface(const SurfaceRequester& requester, const gpu::Instance& instance) {
  auto [reply, answer] = bounded_channel<Result<gpu::Surface>>(1);
  Sender<SurfaceRequest> requests = requester.requests;
  if (!requests.try_send(SurfaceRequest{std::move(reply), instance})) return fail("menu window is no longer available");
  if (requester.wake) requester.wake();
  std::optional<Result<gpu::Surface>> surface = answer.recv();
  if (!surface) return fail("menu window closed during surface creation");
  return std::move(*surface);
}

}  // namespace menu_renderer

namespace menu {

Result<GpuMenuRendererHandle> start_gpu_renderer(GpuRendererStart start) {
  static const gpu::InstanceFactory factory = gpu::InstanceFactory::defaults();
  return start_gpu_renderer_on(std::move(start), factory);
}

Result<GpuMenuRendererHandle> start_gpu_renderer_on(GpuRendererStart start, const gpu::InstanceFactory& factory) {
  auto slot = Shared<MenuRenderJobSlot>::make();
  auto [error_sender, error_receiver] = unbounded_channel<Error>();
  auto [request_sender, request_receiver] = unbounded_channel<SurfaceRequest>();
  auto done = Shared<RendererThreadDone>::make();
  const SurfaceRequester requester{std::move(request_sender), start.request_redraw};
  MenuRendererWindow window{
      [requester](const gpu::Instance& instance) { return menu_renderer::request_window_surface(requester, instance); },
      start.request_redraw, [size = start.window_size] { return size->load(); }};
  std::jthread thread;
  try {
    thread = platform::spawn_named("menu-renderer", [window = std::move(window), slot, errors = std::move(error_sender),
                                                     vsync = start.vsync, &factory, done](std::stop_token) {
      menu_renderer::thread_main(window, slot, errors, vsync, factory);
      done->done.store(true);
    });
  } catch (const std::system_error& error) {
    return std::unexpected(Error::msg(error.what()).context("cannot start menu renderer"));
  }
  return GpuMenuRendererHandle(std::move(error_receiver), std::move(request_receiver), std::move(slot),
                               std::move(thread), std::move(done));
}

void answer_surface_requests(Receiver<SurfaceRequest>& requests, const platform::WindowHandle& window) {
  while (auto request = requests.try_recv()) {
    Result<gpu::Surface> surface = request->instance.create_surface(window);
    if (!surface) surface = std::unexpected(std::move(surface).error().context("cannot create menu surface"));
    // A renderer that stopped waiting no longer wants it.
    (void)request->reply.try_send(std::move(surface));
  }
}

}  // namespace menu
}  // namespace loam
