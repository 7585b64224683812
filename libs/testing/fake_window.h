#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "gpu/offscreen_surface.h"
#include "platform/window.h"

namespace loam::testing {

// A presented software frame, as the window would have shown it.
struct PresentedFrame {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint32_t> pixels;  // 0x00RRGGBB
  std::uint32_t at(std::uint32_t x, std::uint32_t y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// What a fake window records of what the application asked of it.
struct FakeWindowState {
  platform::WindowId id = 0;
  platform::WindowAttributes attributes;
  platform::PhysicalSize size;
  double scale_factor = 1;
  std::optional<platform::PhysicalPosition> cursor_screen_position;
  platform::PhysicalPosition inner_position;
  std::optional<std::uint32_t> refresh_rate_millihertz = 60000;
  int redraw_requests = 0;
  bool visible = true;
  bool ime_allowed = false;
  bool cursor_visible = true;
  platform::FullscreenMode fullscreen = platform::FullscreenMode::None;
  platform::CursorGrabMode grab = platform::CursorGrabMode::None;
  // Grab modes that fail, to test the fallbacks.
  std::vector<platform::CursorGrabMode> failing_grabs;
  bool closed = false;  // the application dropped its last handle
  // The window's own clipboard; set to fail, both reading and writing it fail.
  std::string clipboard;
  bool clipboard_fails = false;
  std::vector<PresentedFrame> frames;
  // Set: the window offers an off-screen GPU surface with this descriptor, on every GPU back end.
  std::optional<gpu::OffscreenSurfaceDescriptor> gpu_surface;
  // Game menu and option pages.
  // Every input-method candidate area asked for, in order: x, y, width, height.
  std::vector<std::array<std::int32_t, 4>> ime_areas;
};

// An event loop without a window system: tests queue window events and wake-ups, run an application,
// and read back what it did. Like the real layer it posts one redraw for a new window and delivers
// redraws after each batch of events, then calls about-to-wait.
class FakeEventLoop final : public platform::EventLoop, public platform::ActiveEventLoop {
 public:
  // Out of line: compiled once rather than in every file that holds one.
  FakeEventLoop();
  ~FakeEventLoop();
  FakeEventLoop(FakeEventLoop&&) noexcept;
  FakeEventLoop& operator=(FakeEventLoop&&) noexcept;

  struct Wake {};
  using Step = std::variant<std::pair<std::size_t, platform::WindowEvent>, Wake, platform::DeviceMouseMotion>;

  // Queues an event for the `window`-th window created (0 is the first).
  void push(platform::WindowEvent event, std::size_t window = 0) {
    queue_.emplace_back(std::pair{window, std::move(event)});
  }
  void push_wake() { queue_.emplace_back(Wake{}); }
  // Queues raw mouse motion, as the device delivers it while the cursor is captured.
  void push_motion(double dx, double dy) { queue_.emplace_back(platform::DeviceMouseMotion{dx, dy}); }

  // Called before a batch whenever no events are queued; it may queue more, or ask the loop to exit.
  std::function<void(FakeEventLoop&)> on_idle;
  // A run that delivers this many batches without exiting fails instead of hanging the test.
  int max_batches = 10000;
  // When set, window creation fails with this message.
  std::optional<std::string> refuse_windows;
  platform::PhysicalSize initial_size{1280, 720};
  // Given to each new window's state.
  std::optional<gpu::OffscreenSurfaceDescriptor> gpu_surface;

  const std::vector<std::shared_ptr<FakeWindowState>>& windows() const { return windows_; }
  FakeWindowState& window(std::size_t index = 0) { return *windows_.at(index); }

  // platform::EventLoop
  Result<void> run_app_on_demand(platform::ApplicationHandler& app) override;
  platform::Waker waker() override;

  // platform::ActiveEventLoop
  Result<platform::WindowHandle> create_window(const platform::WindowAttributes& attributes) override;
  void set_control_flow(platform::ControlFlow flow) override { flow_ = flow; }
  platform::ControlFlow control_flow() const override { return flow_; }
  void exit() override { exit_ = true; }
  bool exiting() const override { return exit_; }

  // Used by the fake windows.
  void post_redraw(platform::WindowId id) { redraws_.push_back(id); }

 private:
  std::deque<Step> queue_;
  std::deque<platform::WindowId> redraws_;
  std::vector<std::shared_ptr<FakeWindowState>> windows_;
  std::shared_ptr<std::atomic<int>> wakes_ = std::make_shared<std::atomic<int>>(0);
  platform::ControlFlow flow_;
  bool exit_ = false;
};

}  // namespace loam::testing
