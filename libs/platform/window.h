#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "platform/key_code.h"

namespace loam::platform {

// The window and event-loop layer. Applications are sets of callbacks (`ApplicationHandler`) that one
// `EventLoop` drives until the application asks it to exit; the loop then returns to its caller and
// can run the next application. Everything here runs on the main thread except `Waker::wake_up`.

using Instant = std::chrono::steady_clock::time_point;
using WindowId = std::uint64_t;

struct LogicalSize {
  double width = 0;
  double height = 0;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  double x = 0;
  double y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

enum class FullscreenMode : std::uint8_t { None, Borderless };
enum class CursorGrabMode : std::uint8_t { None, Confined, Locked };
enum class ElementState : std::uint8_t { Pressed, Released };
enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

struct WindowAttributes {
  std::string title;
  LogicalSize inner_size{800, 600};
  std::optional<LogicalSize> min_inner_size;
  FullscreenMode fullscreen = FullscreenMode::None;
  bool visible = true;
  // A window the GPU renderers draw into: Vulkan-capable when the system has a Vulkan loader, else a
  // plain window whose GPU surface then fails to be created (window creation itself does not).
  bool gpu = false;
};

namespace event {
struct Resized {
  PhysicalSize size;
};
struct Moved {
  std::int32_t x = 0;
  std::int32_t y = 0;
};
struct CloseRequested {};
struct Focused {
  bool focused = false;
};
struct Occluded {
  bool occluded = false;
};
struct KeyboardInput {
  std::optional<KeyCode> key;  // none: a physical key without a code
  ElementState state = ElementState::Pressed;
  bool repeat = false;
  std::optional<std::string> text;  // what the key produced, if anything
};
struct ModifiersChanged {
  std::uint32_t state = 0;  // kModShift | kModControl | kModAlt | kModSuper
};
struct Ime {
  enum class Kind : std::uint8_t { Enabled, Preedit, Commit, Disabled };
  Kind kind = Kind::Enabled;
  std::string text;
  std::optional<std::pair<std::size_t, std::size_t>> cursor;  // byte range within a preedit text
};
struct CursorMoved {
  PhysicalPosition position;
};
struct CursorEntered {};
struct CursorLeft {};
struct MouseWheel {
  bool in_lines = true;  // lines, else pixels
  double dx = 0;
  double dy = 0;
};
struct MouseInput {
  ElementState state = ElementState::Pressed;
  MouseButton button = MouseButton::Left;
};
struct ScaleFactorChanged {
  double scale_factor = 1;
};
struct RedrawRequested {};
}  // namespace event

using WindowEvent = std::variant<event::Resized, event::Moved, event::CloseRequested, event::Focused, event::Occluded,
                                 event::KeyboardInput, event::ModifiersChanged, event::Ime, event::CursorMoved,
                                 event::CursorEntered, event::CursorLeft, event::MouseWheel, event::MouseInput,
                                 event::ScaleFactorChanged, event::RedrawRequested>;

// Raw relative mouse motion, independent of the cursor (mouse look).
struct DeviceMouseMotion {
  double dx = 0;
  double dy = 0;
};

// What a back end implements for one window.
class WindowBackend {
 public:
  virtual ~WindowBackend() = default;
  virtual WindowId id() const = 0;
  virtual PhysicalSize inner_size() const = 0;
  // Whether the window is minimised: its last size stays in `inner_size`, while nothing drawn for it shows.
  virtual bool minimised() const = 0;
  // The client area's top-left corner on the screen.
  virtual PhysicalPosition inner_position() const = 0;
  virtual double scale_factor() const = 0;
  // The system cursor on the screen, if known.
  virtual std::optional<PhysicalPosition> cursor_screen_position() const = 0;
  // The refresh rate of the window's monitor, if known.
  virtual std::optional<std::uint32_t> refresh_rate_millihertz() const = 0;
  virtual void request_redraw() = 0;
  virtual void set_visible(bool visible) = 0;
  virtual void set_fullscreen(FullscreenMode mode) = 0;
  virtual void set_title(const std::string& title) = 0;
  // Asks for a new client size; the window system may adjust it, and `Resized` reports what it gave.
  virtual void set_inner_size(PhysicalSize size) = 0;
  virtual void set_ime_allowed(bool allowed) = 0;
  virtual Result<void> set_cursor_grab(CursorGrabMode mode) = 0;
  virtual void set_cursor_visible(bool visible) = 0;
  // Game menu and option pages.
  // Where the input method's candidate window goes: a rectangle in window pixels.
  virtual void set_ime_cursor_area(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
};

// A window; shared by the application and its drawing back ends, closed with its last handle.
class Window {
 public:
  explicit Window(std::unique_ptr<WindowBackend> backend) : backend_(std::move(backend)) {}

  WindowId id() const { return backend_->id(); }
  PhysicalSize inner_size() const { return backend_->inner_size(); }
  bool minimised() const { return backend_->minimised(); }
  PhysicalPosition inner_position() const { return backend_->inner_position(); }
  double scale_factor() const { return backend_->scale_factor(); }
  std::optional<PhysicalPosition> cursor_screen_position() const { return backend_->cursor_screen_position(); }
  std::optional<std::uint32_t> refresh_rate_millihertz() const { return backend_->refresh_rate_millihertz(); }
  void request_redraw() const { backend_->request_redraw(); }
  void set_visible(bool visible) const { backend_->set_visible(visible); }
  void set_fullscreen(FullscreenMode mode) const { backend_->set_fullscreen(mode); }
  void set_title(const std::string& title) const { backend_->set_title(title); }
  void set_inner_size(PhysicalSize size) const { backend_->set_inner_size(size); }
  void set_ime_allowed(bool allowed) const { backend_->set_ime_allowed(allowed); }
  Result<void> set_cursor_grab(CursorGrabMode mode) const { return backend_->set_cursor_grab(mode); }
  void set_cursor_visible(bool visible) const { backend_->set_cursor_visible(visible); }
  // Game menu and option pages.
  void set_ime_cursor_area(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) const {
    backend_->set_ime_cursor_area(x, y, width, height);
  }

  WindowBackend& backend() const { return *backend_; }

 private:
  std::unique_ptr<WindowBackend> backend_;
};

using WindowHandle = Shared<Window>;

struct ControlFlow {
  enum class Kind : std::uint8_t { Wait, Poll, WaitUntil };
  Kind kind = Kind::Wait;
  Instant until{};

  static ControlFlow wait() { return {Kind::Wait, {}}; }
  static ControlFlow poll() { return {Kind::Poll, {}}; }
  static ControlFlow wait_until(Instant t) { return {Kind::WaitUntil, t}; }
};

// The loop as the callbacks see it while it runs.
class ActiveEventLoop {
 public:
  virtual ~ActiveEventLoop() = default;
  virtual Result<WindowHandle> create_window(const WindowAttributes& attributes) = 0;
  virtual void set_control_flow(ControlFlow flow) = 0;
  virtual ControlFlow control_flow() const = 0;
  virtual void exit() = 0;
  virtual bool exiting() const = 0;
};

class ApplicationHandler {
 public:
  virtual ~ApplicationHandler() = default;
  // The loop is ready for windows: the first callback of every run.
  virtual void resumed(ActiveEventLoop& loop) = 0;
  virtual void window_event(ActiveEventLoop& loop, WindowId window, const WindowEvent& event) = 0;
  virtual void device_event(ActiveEventLoop&, const DeviceMouseMotion&) {}
  // A wake-up posted through a `Waker`.
  virtual void user_event(ActiveEventLoop&) {}
  // After each batch of events, before the loop waits.
  virtual void about_to_wait(ActiveEventLoop&) {}
};

// Wakes a waiting loop from any thread; it then calls `user_event`. Wakes posted after the loop is
// gone are dropped.
class Waker {
 public:
  Waker() = default;
  explicit Waker(std::function<void()> wake) : wake_(std::move(wake)) {}
  void wake_up() const {
    if (wake_) wake_();
  }

 private:
  std::function<void()> wake_;
};

class EventLoop {
 public:
  virtual ~EventLoop() = default;
  // Runs the application until it asks to exit. The exit request is cleared when a run starts.
  virtual Result<void> run_app_on_demand(ApplicationHandler& app) = 0;
  virtual Waker waker() = 0;
};

// The SDL event loop; only one may be created per process.
Result<std::unique_ptr<EventLoop>> create_event_loop();

// A pixel buffer the size of the window, shown in it by `present`. Pixels are 0x00RRGGBB words.
class SoftwareSurface {
 public:
  virtual ~SoftwareSurface() = default;
  virtual Result<void> resize(std::uint32_t width, std::uint32_t height) = 0;
  virtual PhysicalSize size() const = 0;
  virtual std::span<std::uint32_t> pixels() = 0;
  virtual Result<void> present() = 0;
};

// Back ends that present software frames implement this beside `WindowBackend`.
class SoftwarePresenterBackend {
 public:
  virtual ~SoftwarePresenterBackend() = default;
  virtual Result<std::unique_ptr<SoftwareSurface>> create_software_surface() = 0;
};

Result<std::unique_ptr<SoftwareSurface>> create_software_surface(const WindowHandle& window);

// Back ends whose windows can take a Vulkan surface implement this beside `WindowBackend`. Vulkan
// handles pass as integers so that callers here need no Vulkan header.
class VulkanWindowBackend {
 public:
  virtual ~VulkanWindowBackend() = default;
  // The instance extensions a surface of this window needs; fails for a window made without Vulkan.
  virtual Result<std::vector<std::string>> vulkan_instance_extensions() const = 0;
  // A `VkSurfaceKHR` of the window for the `VkInstance`, which must have those extensions enabled.
  virtual Result<std::uint64_t> create_vulkan_surface(std::uint64_t instance) const = 0;
  // The size in pixels a swapchain of the window should have.
  virtual PhysicalSize vulkan_drawable_size() const = 0;
};

// Back ends with a clipboard of their own (windows without a window system) implement this beside
// `WindowBackend`; the clipboard of every other window is the system's.
class ClipboardBackend {
 public:
  virtual ~ClipboardBackend() = default;
  virtual Result<std::string> clipboard_text() = 0;
  virtual Result<void> set_clipboard_text(const std::string& text) = 0;
};

// Shows a modal information box with one OK button and waits until it is dismissed.
void show_message_box(const std::string& title, const std::string& text);

// The system clipboard's text; empty when it holds none.
Result<std::string> clipboard_text();
Result<void> set_clipboard_text(const std::string& text);

}  // namespace loam::platform
