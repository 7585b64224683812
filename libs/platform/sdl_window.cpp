// The window layer on SDL2.
#include <SDL.h>
#include <SDL_vulkan.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/native.h"
#include "platform/native_window.h"
#include "platform/vulkan_loader.h"
#include "platform/window.h"

namespace loam::platform {
namespace {

// Set by the first `create_event_loop` and never cleared, so a later call is refused even when the
// first one failed.
std::atomic<bool> g_loop_created{false};

// Whether SDL's video driver hint (a driver name, or several separated by commas) names `driver`.
bool video_driver_asked_for(std::string_view driver) {
  const char* hint = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  std::string_view asked = hint != nullptr ? hint : "";
  while (!asked.empty()) {
    const std::size_t comma = asked.find(',');
    // Names are compared whole. For "x11,dummy" the first round compares "x11" and drops four
    // characters, the second compares "dummy"; with no comma left, `substr` takes the rest.
    if (asked.substr(0, comma) == driver) return true;
    if (comma == std::string_view::npos) break;
    asked.remove_prefix(comma + 1);
  }
  return false;
}

// SDL keeps only the latest error text, so this must be called straight after the failed call,
// before another SDL call can replace it.
Error sdl_error(std::string_view what) { return Error::msg(SDL_GetError()).context(std::string(what)); }

// Goes by scancode, the key's place on the keyboard, so the result does not change with the
// player's layout. The ranges rely on both enums running in the same order: SDL_SCANCODE_C is two
// past A and becomes `KeyA` + 2.
std::optional<KeyCode> key_code_of(SDL_Scancode sc) {
  using K = KeyCode;
  if (sc >= SDL_SCANCODE_A && sc <= SDL_SCANCODE_Z)
    return static_cast<K>(static_cast<int>(K::KeyA) + (sc - SDL_SCANCODE_A));
  // SDL numbers 0 after 9, so the run holds 1 to 9 only and 0 has its own case below; the keypad
  // digits are split the same way.
  if (sc >= SDL_SCANCODE_1 && sc <= SDL_SCANCODE_9) {
    return static_cast<K>(static_cast<int>(K::Digit1) + (sc - SDL_SCANCODE_1));
  }
  if (sc >= SDL_SCANCODE_F1 && sc <= SDL_SCANCODE_F12)
    return static_cast<K>(static_cast<int>(K::F1) + (sc - SDL_SCANCODE_F1));
  // SDL's F13 does not follow its F12, so one range over F1 to F24 would take in unrelated keys.
  if (sc >= SDL_SCANCODE_F13 && sc <= SDL_SCANCODE_F24) {
    return static_cast<K>(static_cast<int>(K::F13) + (sc - SDL_SCANCODE_F13));
  }
  if (sc >= SDL_SCANCODE_KP_1 && sc <= SDL_SCANCODE_KP_9) {
    return static_cast<K>(static_cast<int>(K::Numpad1) + (sc - SDL_SCANCODE_KP_1));
  }
  switch (sc) {
    case SDL_SCANCODE_0: return K::Digit0;
    case SDL_SCANCODE_GRAVE: return K::Backquote;
    case SDL_SCANCODE_BACKSLASH: return K::Backslash;
    case SDL_SCANCODE_LEFTBRACKET: return K::BracketLeft;
    case SDL_SCANCODE_RIGHTBRACKET: return K::BracketRight;
    case SDL_SCANCODE_COMMA: return K::Comma;
    case SDL_SCANCODE_EQUALS: return K::Equal;
    case SDL_SCANCODE_NONUSBACKSLASH: return K::IntlBackslash;
    case SDL_SCANCODE_INTERNATIONAL1: return K::IntlRo;
    case SDL_SCANCODE_INTERNATIONAL3: return K::IntlYen;
    case SDL_SCANCODE_MINUS: return K::Minus;
    case SDL_SCANCODE_PERIOD: return K::Period;
    case SDL_SCANCODE_APOSTROPHE: return K::Quote;
    case SDL_SCANCODE_SEMICOLON: return K::Semicolon;
    case SDL_SCANCODE_SLASH: return K::Slash;
    case SDL_SCANCODE_LALT: return K::AltLeft;
    case SDL_SCANCODE_RALT: return K::AltRight;
    case SDL_SCANCODE_BACKSPACE: return K::Backspace;
    case SDL_SCANCODE_CAPSLOCK: return K::CapsLock;
    case SDL_SCANCODE_APPLICATION: return K::ContextMenu;
    case SDL_SCANCODE_LCTRL: return K::ControlLeft;
    case SDL_SCANCODE_RCTRL: return K::ControlRight;
    case SDL_SCANCODE_RETURN: return K::Enter;
    case SDL_SCANCODE_LGUI: return K::SuperLeft;
    case SDL_SCANCODE_RGUI: return K::SuperRight;
    case SDL_SCANCODE_LSHIFT: return K::ShiftLeft;
    case SDL_SCANCODE_RSHIFT: return K::ShiftRight;
    case SDL_SCANCODE_SPACE: return K::Space;
    case SDL_SCANCODE_TAB: return K::Tab;
    case SDL_SCANCODE_DELETE: return K::Delete;
    case SDL_SCANCODE_END: return K::End;
    case SDL_SCANCODE_HELP: return K::Help;
    case SDL_SCANCODE_HOME: return K::Home;
    case SDL_SCANCODE_INSERT: return K::Insert;
    case SDL_SCANCODE_PAGEDOWN: return K::PageDown;
    case SDL_SCANCODE_PAGEUP: return K::PageUp;
    case SDL_SCANCODE_DOWN: return K::ArrowDown;
    case SDL_SCANCODE_LEFT: return K::ArrowLeft;
    case SDL_SCANCODE_RIGHT: return K::ArrowRight;
    case SDL_SCANCODE_UP: return K::ArrowUp;
    case SDL_SCANCODE_NUMLOCKCLEAR: return K::NumLock;
    case SDL_SCANCODE_KP_0: return K::Numpad0;
    case SDL_SCANCODE_KP_PLUS: return K::NumpadAdd;
    case SDL_SCANCODE_KP_BACKSPACE: return K::NumpadBackspace;
    case SDL_SCANCODE_KP_CLEAR: return K::NumpadClear;
    case SDL_SCANCODE_KP_COMMA: return K::NumpadComma;
    case SDL_SCANCODE_KP_PERIOD: return K::NumpadDecimal;
    case SDL_SCANCODE_KP_DIVIDE: return K::NumpadDivide;
    case SDL_SCANCODE_KP_ENTER: return K::NumpadEnter;
    case SDL_SCANCODE_KP_EQUALS: return K::NumpadEqual;
    case SDL_SCANCODE_KP_MULTIPLY: return K::NumpadMultiply;
    case SDL_SCANCODE_KP_LEFTPAREN: return K::NumpadParenLeft;
    case SDL_SCANCODE_KP_RIGHTPAREN: return K::NumpadParenRight;
    case SDL_SCANCODE_KP_MINUS: return K::NumpadSubtract;
    case SDL_SCANCODE_ESCAPE: return K::Escape;
    case SDL_SCANCODE_PRINTSCREEN: return K::PrintScreen;
    case SDL_SCANCODE_SCROLLLOCK: return K::ScrollLock;
    case SDL_SCANCODE_PAUSE: return K::Pause;
    case SDL_SCANCODE_MUTE: return K::AudioVolumeMute;
    case SDL_SCANCODE_VOLUMEUP: return K::AudioVolumeUp;
    case SDL_SCANCODE_VOLUMEDOWN: return K::AudioVolumeDown;
    case SDL_SCANCODE_COPY: return K::Copy;
    case SDL_SCANCODE_CUT: return K::Cut;
    case SDL_SCANCODE_PASTE: return K::Paste;
    case SDL_SCANCODE_FIND: return K::Find;
    case SDL_SCANCODE_UNDO: return K::Undo;
    // A key without a match is still delivered by `dispatch`, with an empty `key`, so its typed
    // text and its press are not lost.
    default: return std::nullopt;
  }
}

// Each KMOD mask covers the left and the right key, so either one sets the flag. Caps Lock and Num
// Lock are left out, and toggling them therefore brings no `ModifiersChanged`.
std::uint32_t modifiers_of(Uint16 mod) {
  std::uint32_t out = 0;
  if (mod & KMOD_SHIFT) out |= kModShift;
  if (mod & KMOD_CTRL) out |= kModControl;
  if (mod & KMOD_ALT) out |= kModAlt;
  if (mod & KMOD_GUI) out |= kModSuper;
  return out;
}

// Declared ahead because a window points back to its loop; the window members that call the loop
// are defined below the loop class.
class SdlEventLoop;

// What other threads' wake-ups share with the loop's thread. SDL 2.26 wakes a waiting loop through its
// newest window, reading that window's system data from the waking thread and holding no lock a window's
// destruction takes: a wake-up is pushed only under this lock, which a window's destruction and the
// loop's end take too.
struct LoopLife {
  std::mutex lock;
  bool alive = true;  // written only by the loop's thread, under the lock
};

// One SDL window behind the interfaces for windows, software frames, Vulkan and the system handle.
// It owns `window_` as long as the loop lives; the loop keeps only a plain pointer to it, which
// the destructor takes out again.
class SdlWindow final : public WindowBackend,
                        public SoftwarePresenterBackend,
                        public VulkanWindowBackend,
                        public NativeWindowBackend {
 public:
  SdlWindow(SdlEventLoop& loop, SDL_Window* window, std::shared_ptr<LoopLife> loop_life, bool vulkan)
      : loop_(&loop), window_(window), loop_life_(std::move(loop_life)), vulkan_(vulkan) {}
  ~SdlWindow() override;

  // The same number SDL puts in each event's `windowID`, which is how the loop finds the window an
  // event belongs to.
  WindowId id() const override { return SDL_GetWindowID(window_); }
  PhysicalSize inner_size() const override {
    int w = 0, h = 0;
    SDL_GetWindowSizeInPixels(window_, &w, &h);
    return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  }
  bool minimised() const override { return (SDL_GetWindowFlags(window_) & SDL_WINDOW_MINIMIZED) != 0; }
  // SDL's desktop coordinates, passed on unscaled; `cursor_screen_position` uses the same ones, so
  // the two can be compared.
  PhysicalPosition inner_position() const override {
    int x = 0, y = 0;
    SDL_GetWindowPosition(window_, &x, &y);
    return {static_cast<double>(x), static_cast<double>(y)};
  }
  double scale_factor() const override {
    int w = 0, pw = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    SDL_GetWindowSizeInPixels(window_, &pw, &h);
    // Pixels per window point, by width alone: 2560 pixels over 1280 points give 2.0. A window
    // without points gives 1.0, while one with points but no pixels gives 0, so a caller that
    // divides by the result has to mind that.
    return w > 0 ? static_cast<double>(pw) / w : 1.0;
  }
  std::optional<PhysicalPosition> cursor_screen_position() const override {
    int x = 0, y = 0;
    SDL_GetGlobalMouseState(&x, &y);
    return PhysicalPosition{static_cast<double>(x), static_cast<double>(y)};
  }
  std::optional<std::uint32_t> refresh_rate_millihertz() const override {
    SDL_DisplayMode mode{};
    // SDL gives whole hertz and 0 for an unknown rate, so 60 becomes 60000 and an unknown rate
    // becomes no value.
    if (SDL_GetWindowDisplayMode(window_, &mode) != 0 || mode.refresh_rate <= 0) return std::nullopt;
    return static_cast<std::uint32_t>(mode.refresh_rate) * 1000;
  }
  void request_redraw() override;
  void set_visible(bool visible) override { visible ? SDL_ShowWindow(window_) : SDL_HideWindow(window_); }
  void set_fullscreen(FullscreenMode mode) override {
    // The desktop kind of fullscreen keeps the display's mode and covers it with the window; 0
    // brings the window back.
    SDL_SetWindowFullscreen(window_, mode == FullscreenMode::Borderless ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
  }
  void set_title(const std::string& title) override { SDL_SetWindowTitle(window_, title.c_str()); }
  void set_inner_size(PhysicalSize size) override {
    // SDL sizes windows in screen coordinates, which a high-density display scales.
    const double scale = scale_factor();
    // At a scale of 2, a wanted size of 2560 by 1440 pixels asks SDL for 1280 by 720; fractions
    // are cut off.
    SDL_SetWindowSize(window_, static_cast<int>(size.width / scale), static_cast<int>(size.height / scale));
  }
  // Only remembered here. `dispatch` reads it when text arrives that no key press claimed; SDL's
  // own text input stays on for all windows.
  void set_ime_allowed(bool allowed) override { ime_allowed_ = allowed; }
  Result<void> set_cursor_grab(CursorGrabMode mode) override {
    switch (mode) {
      case CursorGrabMode::None:
        // Undoes both other modes, since the caller does not say which one was in force.
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowMouseGrab(window_, SDL_FALSE);
        return {};
      case CursorGrabMode::Confined:
        SDL_SetWindowMouseGrab(window_, SDL_TRUE);
        // SDL's setter returns nothing, so the grab is read back to learn whether the window
        // system granted it.
        if (!SDL_GetWindowMouseGrab(window_)) return std::unexpected(sdl_error("cannot confine the cursor"));
        return {};
      case CursorGrabMode::Locked:
        // Relative mode hides the cursor and goes on reporting movement, which `dispatch` hands
        // over as device motion. It holds for the mouse as a whole, not for this window alone.
        if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) return std::unexpected(sdl_error("cannot lock the cursor"));
        return {};
    }
    return {};
  }
  // SDL keeps one cursor visibility for all windows, so this reaches beyond the window it is
  // called on.
  void set_cursor_visible(bool visible) override { SDL_ShowCursor(visible ? SDL_ENABLE : SDL_DISABLE); }
  void set_ime_cursor_area(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override {
    // SDL takes the rectangle in window points, which a high-density display scales; a window without
    // pixels (minimised) keeps the points as they are.
    const double factor = scale_factor();
    const double scale = factor > 0 ? factor : 1.0;
    SDL_Rect rect{static_cast<int>(x / scale), static_cast<int>(y / scale), static_cast<int>(width / scale),
                  static_cast<int>(height / scale)};
    SDL_SetTextInputRect(&rect);
  }

  Result<std::unique_ptr<SoftwareSurface>> create_software_surface() override;

  Result<std::vector<std::string>> vulkan_instance_extensions() const override {
    // True also for a window that was asked for with GPU support but made without it, after
    // `create_window` fell back to a plain one.
    if (!vulkan_) return fail(std::string(kNotVulkanWindow));
    unsigned count = 0;
    // The first call only fetches the count, the second fills a list of that size. The names are
    // then copied into strings, so the result does not depend on SDL's memory.
    if (SDL_Vulkan_GetInstanceExtensions(window_, &count, nullptr) != SDL_TRUE) {
      return std::unexpected(sdl_error("cannot list the window's Vulkan extensions"));
    }
    std::vector<const char*> names(count);
    if (SDL_Vulkan_GetInstanceExtensions(window_, &count, names.data()) != SDL_TRUE) {
      return std::unexpected(sdl_error("cannot list the window's Vulkan extensions"));
    }
    return std::vector<std::string>(names.begin(), names.begin() + count);
  }
  // Handles travel as 64-bit numbers. `instance` must have been created with the extensions listed
  // by `vulkan_instance_extensions`. The caller owns the surface and has to destroy it before both
  // the instance and the window.
  Result<std::uint64_t> create_vulkan_surface(std::uint64_t instance) const override {
    if (!vulkan_) return fail(std::string(kNotVulkanWindow));
    VkSurfaceKHR surface = VK_NULL_HANDLE;
    if (SDL_Vulkan_CreateSurface(window_, reinterpret_cast<VkInstance>(instance), &surface) != SDL_TRUE) {
      return std::unexpected(sdl_error("cannot create a Vulkan surface for the window"));
    }
    return reinterpret_cast<std::uint64_t>(surface);
  }
  PhysicalSize vulkan_drawable_size() const override {
    int w = 0, h = 0;
    SDL_Vulkan_GetDrawableSize(window_, &w, &h);
    return {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
  }

  Result<NativeWindow> native_window() const override { return native::sdl_native_window(window_); }

  SDL_Window* sdl() const { return window_; }
  bool ime_allowed() const { return ime_allowed_; }

 private:
  // Not owned, and valid only while `loop_life_->alive` is true; check that before every use.
  SdlEventLoop* loop_;
  SDL_Window* window_;
  std::shared_ptr<LoopLife> loop_life_;  // a window may outlive the loop that made it
  bool vulkan_;                          // made with SDL_WINDOW_VULKAN
  bool ime_allowed_ = false;

  static constexpr std::string_view kNotVulkanWindow = "the window was made without Vulkan support";
};

// Holds a frame of its own, 32 bits a pixel, which the caller fills through `pixels` and `present`
// copies to the window. It borrows the SDL window, so it must not be used once that window is
// destroyed.
class SdlSurface final : public SoftwareSurface {
 public:
  explicit SdlSurface(SDL_Window* window) : window_(window) {}

  Result<void> resize(std::uint32_t width, std::uint32_t height) override {
    // Checked before anything changes, so a refused size leaves the old frame whole.
    if (width == 0 || height == 0) return fail("software surface size must not be zero");
    size_ = {width, height};
    // Clears the frame to black even when the size stays the same, and may move it: take `pixels`
    // again after each resize.
    pixels_.assign(static_cast<std::size_t>(width) * height, 0);
    return {};
  }
  PhysicalSize size() const override { return size_; }
  std::span<std::uint32_t> pixels() override { return pixels_; }
  Result<void> present() override {
    // Asked for on each frame, never kept: SDL drops the window surface when the window changes
    // size.
    SDL_Surface* target = SDL_GetWindowSurface(window_);
    if (target == nullptr) return std::unexpected(sdl_error("cannot reach the window surface"));
    // The window may have been resized since the frame was, so only the part both share is copied:
    // a frame of 800 by 600 on a surface of 1024 by 500 copies 800 by 500.
    const int w = std::min<int>(target->w, static_cast<int>(size_.width));
    const int h = std::min<int>(target->h, static_cast<int>(size_.height));
    if (w > 0 && h > 0) {
      SDL_LockSurface(target);
      // SDL_PIXELFORMAT_RGB888 is four bytes a pixel with an unused top byte, hence the row length
      // of width times 4. That length follows the frame, not the copied width, or the rows would
      // shear when the window is narrower.
      const int converted =
          SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, pixels_.data(), static_cast<int>(size_.width * 4),
                            target->format->format, target->pixels, target->pitch);
      SDL_UnlockSurface(target);
      if (converted != 0) return std::unexpected(sdl_error("cannot copy the software frame"));
    }
    if (SDL_UpdateWindowSurface(window_) != 0) return std::unexpected(sdl_error("cannot present the software frame"));
    return {};
  }

 private:
  SDL_Window* window_;
  PhysicalSize size_;
  std::vector<std::uint32_t> pixels_;
};

Result<std::unique_ptr<SoftwareSurface>> SdlWindow::create_software_surface() {
  return std::make_unique<SdlSurface>(window_);
}

// Turns SDL's event queue into calls on the application's handler, and passes itself along as the
// `ActiveEventLoop` the handler may act on. Redraws are kept apart from the queue, in a set
// emptied once per round. Everything runs on the loop's thread except the function `waker`
// returns.
class SdlEventLoop final : public EventLoop, public ActiveEventLoop {
 public:
  SdlEventLoop() { wake_event_ = SDL_RegisterEvents(2); }
  ~SdlEventLoop() override {
    {
      // Taking the lock waits for a wake-up being pushed right now. Once `alive` is false, later
      // wake-ups return at once and windows leave SDL alone, so SDL_Quit must come after this.
      std::lock_guard lock(life_->lock);
      life_->alive = false;
    }
    SDL_Quit();
  }

  Result<WindowHandle> create_window(const WindowAttributes& a) override {
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (!a.visible) flags |= SDL_WINDOW_HIDDEN;
    if (a.fullscreen == FullscreenMode::Borderless) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // Without a loader SDL refuses a Vulkan window; a plain one still shows software frames.
    bool vulkan = a.gpu && vulkan_loader().has_value();
    const auto create = [&](Uint32 with) {
      return SDL_CreateWindow(a.title.c_str(), SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                              static_cast<int>(a.inner_size.width), static_cast<int>(a.inner_size.height), with);
    };
    SDL_Window* w = create(vulkan ? flags | SDL_WINDOW_VULKAN : flags);
    if (w == nullptr && vulkan) {
      // Video drivers without Vulkan (the dummy one) refuse the flag; the GPU surface then fails instead.
      vulkan = false;
      w = create(flags);
    }
    if (w == nullptr) return std::unexpected(sdl_error("cannot create window"));
    if (a.min_inner_size) {
      SDL_SetWindowMinimumSize(w, static_cast<int>(a.min_inner_size->width),
                               static_cast<int>(a.min_inner_size->height));
    }
    auto backend = std::make_unique<SdlWindow>(*this, w, life_, vulkan);
    // Kept because the handle takes over the backend below. The entry cannot outlast the window:
    // its destructor calls `forget_window`.
    SdlWindow* raw = backend.get();
    windows_[raw->id()] = raw;
    // A new window draws once by itself, as window systems do with their first paint.
    pending_redraws_.insert(raw->id());
    return WindowHandle::make(std::move(backend));
  }
  // Takes effect at the next `wait_for_event`; a wait already under way is not cut short.
  void set_control_flow(ControlFlow flow) override { flow_ = flow; }
  ControlFlow control_flow() const override { return flow_; }
  void exit() override { exit_requested_ = true; }
  bool exiting() const override { return exit_requested_; }

  // The returned function may be called from any thread and after the loop has gone, so it
  // captures the shared `life_` and the event number, never `this`. The pushed event ends a
  // blocking wait and arrives as `user_event`.
  Waker waker() override {
    const Uint32 type = wake_event_;
    return Waker([type, life = life_] {
      // Held until the push is done, so no window can be destroyed while SDL reaches through it to
      // wake the loop.
      std::lock_guard lock(life->lock);
      if (!life->alive) return;
      SDL_Event e{};
      e.type = type;
      SDL_PushEvent(&e);
    });
  }

  Result<void> run_app_on_demand(ApplicationHandler& app) override {
    // Lets the loop be run again after an earlier run was ended by `exit`.
    exit_requested_ = false;
    app.resumed(*this);
    while (!exit_requested_) {
      SDL_Event e;
      // Waits for at most one event, then empties the queue without waiting. Redraws come after
      // that, so ten mouse movements that each ask for a redraw cost one drawing, made with the
      // newest state.
      bool have = wait_for_event(e);
      while (have && !exit_requested_) {
        dispatch(app, e);
        have = SDL_PollEvent(&e) == 1;
      }
      deliver_redraws(app);
      if (exit_requested_) break;
      // The last call before the next wait, so a control flow set here decides how long that wait
      // is.
      app.about_to_wait(*this);
    }
    return {};
  }

  // Called from the window's destructor. The pending redraw goes too, as otherwise it would keep
  // the next wait from blocking for a window that no longer exists.
  void forget_window(WindowId id) {
    windows_.erase(id);
    pending_redraws_.erase(id);
  }
  // A set, so any number of requests before the next batch give one redraw.
  void post_redraw(WindowId id) { pending_redraws_.insert(id); }

 private:
  bool wait_for_event(SDL_Event& e) {
    // A blocking wait would hold back the redraws already due, perhaps for as long as no input
    // comes.
    if (!pending_redraws_.empty()) return SDL_PollEvent(&e) == 1;
    switch (flow_.kind) {
      case ControlFlow::Kind::Poll: return SDL_PollEvent(&e) == 1;
      case ControlFlow::Kind::Wait: return SDL_WaitEvent(&e) == 1;
      case ControlFlow::Kind::WaitUntil: {
        const auto now = std::chrono::steady_clock::now();
        if (flow_.until <= now) return SDL_PollEvent(&e) == 1;
        // Rounded up: 0.4 ms cut to 0 would return at once and keep the loop spinning until the
        // time came. The cap, about 12 days, keeps the number within an `int`; after so long a
        // wait the loop simply comes round and waits again.
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(flow_.until - now).count();
        return SDL_WaitEventTimeout(&e, static_cast<int>(std::min<long long>(ms, 1 << 30))) == 1;
      }
    }
    return false;
  }

  // Redraws asked for while redrawing wait for the next batch.
  void deliver_redraws(ApplicationHandler& app) {
    const std::set<WindowId> due = std::exchange(pending_redraws_, {});
    for (WindowId id : due) {
      if (exit_requested_) return;
      // A redraw earlier in this batch may have closed a window that is still in `due`, so each is
      // looked up again.
      if (windows_.contains(id)) app.window_event(*this, id, event::RedrawRequested{});
    }
  }

  void dispatch(ApplicationHandler& app, const SDL_Event& e) {
    // Tested apart from the switch because SDL assigns this number at run time, and a case label
    // must be a constant.
    if (e.type == wake_event_) {
      app.user_event(*this);
      return;
    }
    switch (e.type) {
      case SDL_QUIT:
        // The last window's close button already arrives as a window event.
        return;
      case SDL_WINDOWEVENT: window_event(app, e.window); return;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        event::KeyboardInput k;
        k.key = key_code_of(e.key.keysym.scancode);
        k.state = e.type == SDL_KEYDOWN ? ElementState::Pressed : ElementState::Released;
        k.repeat = e.key.repeat != 0;
        // SDL reports typed text as a separate event right after the key; join them as one key press.
        SDL_Event next;
        // Looks only at what is already queued. A key that types nothing, or a release, keeps
        // `text` empty.
        if (e.type == SDL_KEYDOWN && SDL_PeepEvents(&next, 1, SDL_PEEKEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT) == 1) {
          // Taken off the queue, or the same characters would come a second time as an `Ime`
          // commit.
          SDL_PeepEvents(&next, 1, SDL_GETEVENT, SDL_TEXTINPUT, SDL_TEXTINPUT);
          k.text = std::string(next.text.text);
        }
        const std::uint32_t mods = modifiers_of(static_cast<Uint16>(SDL_GetModState()));
        // Told before the key itself, so for Ctrl+C the handler knows Ctrl is held when C arrives.
        // Without a change nothing is sent, which keeps key repeats from repeating it.
        if (mods != modifiers_) {
          modifiers_ = mods;
          app.window_event(*this, e.key.windowID, event::ModifiersChanged{mods});
        }
        app.window_event(*this, e.key.windowID, k);
        return;
      }
      case SDL_TEXTINPUT: {
        // Text reaches this case when no key press took it, as when an input method commits a
        // word. A window that did not allow input methods never sees it.
        auto it = windows_.find(e.text.windowID);
        if (it != windows_.end() && it->second->ime_allowed()) {
          app.window_event(*this, e.text.windowID, event::Ime{event::Ime::Kind::Commit, e.text.text, std::nullopt});
        }
        return;
      }
      case SDL_TEXTEDITING: {
        const std::string text = e.edit.text;
        // A negative start counts as 0. The same value is given twice, which marks a cursor
        // position and no selected range.
        const auto start = static_cast<std::size_t>(std::max(0, e.edit.start));
        app.window_event(*this, e.edit.windowID, event::Ime{event::Ime::Kind::Preedit, text, std::pair{start, start}});
        return;
      }
      case SDL_MOUSEMOTION:
        // Movement goes out first, as a device event tied to no window. With the cursor locked it
        // is the part that matters, since the cursor itself does not travel.
        if (e.motion.xrel != 0 || e.motion.yrel != 0) {
          app.device_event(*this,
                           DeviceMouseMotion{static_cast<double>(e.motion.xrel), static_cast<double>(e.motion.yrel)});
        }
        app.window_event(*this, e.motion.windowID,
                         event::CursorMoved{{static_cast<double>(e.motion.x), static_cast<double>(e.motion.y)}});
        return;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP: {
        // Buttons SDL has no name for arrive as `Other`, so their press and release are still
        // told.
        MouseButton b = MouseButton::Other;
        switch (e.button.button) {
          case SDL_BUTTON_LEFT: b = MouseButton::Left; break;
          case SDL_BUTTON_RIGHT: b = MouseButton::Right; break;
          case SDL_BUTTON_MIDDLE: b = MouseButton::Middle; break;
          case SDL_BUTTON_X1: b = MouseButton::Back; break;
          case SDL_BUTTON_X2: b = MouseButton::Forward; break;
          default: break;
        }
        app.window_event(
            *this, e.button.windowID,
            event::MouseInput{e.type == SDL_MOUSEBUTTONDOWN ? ElementState::Pressed : ElementState::Released, b});
        return;
      }
      case SDL_MOUSEWHEEL:
        // The precise values keep the fractions of touchpads and fine wheels, which SDL's
        // whole-step fields would hold back until a full step has added up.
        app.window_event(*this, e.wheel.windowID, event::MouseWheel{true, e.wheel.preciseX, e.wheel.preciseY});
        return;
      default: return;
    }
  }

  void window_event(ApplicationHandler& app, const SDL_WindowEvent& w) {
    const WindowId id = w.windowID;
    switch (w.event) {
      case SDL_WINDOWEVENT_SIZE_CHANGED: {
        // The event may have been queued before its window was destroyed, and the size has to be
        // asked of a living window.
        auto it = windows_.find(id);
        if (it == windows_.end()) return;
        // Asks for the size in pixels; the numbers in the event itself are window points and
        // differ on a high-density display.
        app.window_event(*this, id, event::Resized{it->second->inner_size()});
        // `deliver_redraws` runs later in the same round, so the new size is painted without the
        // application asking.
        pending_redraws_.insert(id);
        return;
      }
      case SDL_WINDOWEVENT_MOVED: app.window_event(*this, id, event::Moved{w.data1, w.data2}); return;
      case SDL_WINDOWEVENT_CLOSE: app.window_event(*this, id, event::CloseRequested{}); return;
      case SDL_WINDOWEVENT_FOCUS_GAINED: app.window_event(*this, id, event::Focused{true}); return;
      case SDL_WINDOWEVENT_FOCUS_LOST: app.window_event(*this, id, event::Focused{false}); return;
      case SDL_WINDOWEVENT_HIDDEN:
      // Hiding and minimising are told alike, as are showing and restoring below: the application
      // learns only whether the window can be seen.
      case SDL_WINDOWEVENT_MINIMIZED: app.window_event(*this, id, event::Occluded{true}); return;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_RESTORED: app.window_event(*this, id, event::Occluded{false}); return;
      // Queued, not delivered here, so that several exposed parts and a resize end in one redraw.
      case SDL_WINDOWEVENT_EXPOSED: pending_redraws_.insert(id); return;
      case SDL_WINDOWEVENT_ENTER: app.window_event(*this, id, event::CursorEntered{}); return;
      case SDL_WINDOWEVENT_LEAVE: app.window_event(*this, id, event::CursorLeft{}); return;
      default: return;
    }
  }

  Uint32 wake_event_ = 0;
  // Shared with every window and every waker, since each of them may outlive the loop.
  std::shared_ptr<LoopLife> life_ = std::make_shared<LoopLife>();
  ControlFlow flow_;
  bool exit_requested_ = false;
  // The modifiers last told to the application, whichever window had the key.
  std::uint32_t modifiers_ = 0;
  // Borrowed pointers; the handles given out by `create_window` own the windows.
  std::map<WindowId, SdlWindow*> windows_;
  std::set<WindowId> pending_redraws_;
};

SdlWindow::~SdlWindow() {
  // Held to the end, so no other thread's wake-up can be reading this window while it is taken
  // down.
  std::lock_guard lock(loop_life_->lock);
  if (!loop_life_->alive) return;  // SDL_Quit has destroyed the window already
  // Comes before SDL_DestroyWindow, because `id` asks SDL about the window.
  loop_->forget_window(id());
  SDL_DestroyWindow(window_);
}

void SdlWindow::request_redraw() {
  // Read without the lock, which is sound only on the loop's thread, the one that writes `alive`.
  // The set of pending redraws has no lock either, so call this from that thread alone.
  if (loop_life_->alive) loop_->post_redraw(id());
}

}  // namespace

Result<std::unique_ptr<EventLoop>> create_event_loop() {
  if (g_loop_created.exchange(true)) return fail("the event loop can be created only once per process");
  // SDL keeps the screen saver off unless told otherwise. This and the hints below are set before
  // SDL_Init, which reads them as it starts.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  // Ctrl+C and SIGTERM end the program as they do any other; SDL would turn them into a quit event
  // that no window asked for.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // Software frames go to the window system's own framebuffer. Through an accelerated one, SDL would
  // give a window made for Vulkan a new OpenGL window in its place on the first software frame (after
  // the menu's GPU renderer failed): another native window, no longer a Vulkan one.
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  native::prepare_window_system();
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return std::unexpected(sdl_error("cannot start the window system"));
  // When no display answers (none set, or a server that refused the connection), SDL goes on to a
  // video driver whose windows nobody sees, and the program would run on with nothing shown and no way
  // to end it. Those drivers are only for whoever names them.
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string_view current = driver != nullptr ? driver : "";
  if ((current == "offscreen" || current == "dummy") && !video_driver_asked_for(current)) {
    // No `SdlEventLoop` exists yet whose destructor would shut SDL down, so it is done here.
    SDL_Quit();
    return fail("no display to show the window on (only SDL's \"" + std::string(current) + "\" video driver started)");
  }
  // Without text input switched on, SDL sends no SDL_TEXTINPUT events, and key presses would carry
  // no `text`.
  SDL_StartTextInput();
  return std::make_unique<SdlEventLoop>();
}

Result<std::unique_ptr<SoftwareSurface>> create_software_surface(const WindowHandle& window) {
  // The presenter is a separate interface that a window backend may or may not implement, so the
  // cast crosses from one base to another and gives null where it is lacking.
  auto* presenter = dynamic_cast<SoftwarePresenterBackend*>(&window->backend());
  if (presenter == nullptr) return fail("this window cannot present software frames");
  return presenter->create_software_surface();
}

Result<std::string> clipboard_text() {
  // An empty clipboard is an empty string, not an error.
  if (!SDL_HasClipboardText()) return std::string();
  char* text = SDL_GetClipboardText();
  if (text == nullptr) return std::unexpected(sdl_error("cannot read clipboard text"));
  // Copied first, because SDL allocated `text` for the caller and it must go back through
  // SDL_free.
  std::string out(text);
  SDL_free(text);
  return out;
}

Result<void> set_clipboard_text(const std::string& text) {
  if (SDL_SetClipboardText(text.c_str()) != 0) return std::unexpected(sdl_error("cannot write clipboard text"));
  return {};
}

}  // namespace loam::platform
