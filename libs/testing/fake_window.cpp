/*
 * Runs an application against scripted events and records what it does to its windows. Each
 * window's state is shared between the loop, the window object and its software surfaces, so tests
 * can still read it after the application drops the window. A batch delivers wake-ups, then queued
 * events, then redraws, and ends with `about_to_wait`. An exit request stops the batch at the next
 * check, leaving undelivered queued events in place.
 */
#include "testing/fake_window.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace loam::testing {
FakeEventLoop::FakeEventLoop() = default;
FakeEventLoop::~FakeEventLoop() = default;
FakeEventLoop::FakeEventLoop(FakeEventLoop&&) noexcept = default;
FakeEventLoop& FakeEventLoop::operator=(FakeEventLoop&&) noexcept = default;

namespace {

class FakeSurface final : public platform::SoftwareSurface {
 public:
  explicit FakeSurface(std::shared_ptr<FakeWindowState> state) : state_(std::move(state)) {}

  Result<void> resize(std::uint32_t width, std::uint32_t height) override {
    if (width == 0 || height == 0) return fail("software surface size must not be zero");
    size_ = {width, height};
    // Resizing clears the buffer to zero even when the size stays the same.
    pixels_.assign(static_cast<std::size_t>(width) * height, 0);
    return {};
  }
  platform::PhysicalSize size() const override { return size_; }
  std::span<std::uint32_t> pixels() override { return pixels_; }
  Result<void> present() override {
    // The frame gets its own copy of the pixels, so later drawing cannot change what was recorded.
    state_->frames.push_back({size_.width, size_.height, pixels_});
    return {};
  }

 private:
  std::shared_ptr<FakeWindowState> state_;
  platform::PhysicalSize size_;
  std::vector<std::uint32_t> pixels_;
};

class FakeWindow final : public platform::WindowBackend,
                         public platform::SoftwarePresenterBackend,
                         public platform::ClipboardBackend,
                         public gpu::OffscreenWindowBackend {
 public:
  // The window keeps a plain pointer to the loop for posting redraws, so the loop must stay at the
  // same address while windows are in use.
  FakeWindow(FakeEventLoop& loop, std::shared_ptr<FakeWindowState> state) : loop_(&loop), state_(std::move(state)) {}
  // The loop checks this flag before delivering window events and redraws; the state itself stays
  // in its list.
  ~FakeWindow() override { state_->closed = true; }

  platform::WindowId id() const override { return state_->id; }
  platform::PhysicalSize inner_size() const override { return state_->size; }
  bool minimised() const override { return false; }
  platform::PhysicalPosition inner_position() const override { return state_->inner_position; }
  double scale_factor() const override { return state_->scale_factor; }
  std::optional<platform::PhysicalPosition> cursor_screen_position() const override {
    return state_->cursor_screen_position;
  }
  std::optional<std::uint32_t> refresh_rate_millihertz() const override { return state_->refresh_rate_millihertz; }
  void request_redraw() override {
    // The counter takes in each request, while the loop merges repeated ones into a single redraw
    // per batch.
    ++state_->redraw_requests;
    loop_->post_redraw(state_->id);
  }
  void set_visible(bool visible) override { state_->visible = visible; }
  void set_fullscreen(platform::FullscreenMode mode) override { state_->fullscreen = mode; }
  void set_title(const std::string& title) override { state_->attributes.title = title; }
  // The new size shows at once, but no `Resized` event is queued; a test that needs one must push
  // it.
  void set_inner_size(platform::PhysicalSize size) override { state_->size = size; }
  void set_ime_allowed(bool allowed) override { state_->ime_allowed = allowed; }
  Result<void> set_cursor_grab(platform::CursorGrabMode mode) override {
    // A refused mode leaves the previous grab recorded.
    if (std::ranges::find(state_->failing_grabs, mode) != state_->failing_grabs.end()) {
      return fail("cursor grab is not supported");
    }
    state_->grab = mode;
    return {};
  }
  void set_cursor_visible(bool visible) override { state_->cursor_visible = visible; }
  void set_ime_cursor_area(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) override {
    state_->ime_areas.push_back({x, y, width, height});
  }

  Result<std::unique_ptr<platform::SoftwareSurface>> create_software_surface() override {
    return std::make_unique<FakeSurface>(state_);
  }

  Result<std::string> clipboard_text() override {
    if (state_->clipboard_fails) return fail("clipboard unavailable");
    return state_->clipboard;
  }
  Result<void> set_clipboard_text(const std::string& text) override {
    if (state_->clipboard_fails) return fail("clipboard unavailable");
    state_->clipboard = text;
    return {};
  }

  gpu::OffscreenSurfaceDescriptor* gpu_surface() override {
    return state_->gpu_surface ? &*state_->gpu_surface : nullptr;
  }

 private:
  FakeEventLoop* loop_;
  std::shared_ptr<FakeWindowState> state_;
};

}  // namespace

Result<platform::WindowHandle> FakeEventLoop::create_window(const platform::WindowAttributes& attributes) {
  if (refuse_windows) return fail(*refuse_windows);
  auto state = std::make_shared<FakeWindowState>();
  // Ids are the list index plus one: the first window is 1 and 0 is never given out. States are
  // not removed from the list, so id - 1 stays a valid index.
  state->id = windows_.size() + 1;
  state->attributes = attributes;
  state->size = initial_size;
  state->fullscreen = attributes.fullscreen;
  state->visible = attributes.visible;
  state->gpu_surface = gpu_surface;
  windows_.push_back(state);
  redraws_.push_back(state->id);
  return platform::WindowHandle::make(std::make_unique<FakeWindow>(*this, std::move(state)));
}

platform::Waker FakeEventLoop::waker() {
  // Capturing the shared counter instead of the loop keeps a waker usable after the loop is moved
  // or destroyed, and the atomic lets other threads call it.
  std::shared_ptr<std::atomic<int>> wakes = wakes_;
  return platform::Waker([wakes] { wakes->fetch_add(1); });
}

Result<void> FakeEventLoop::run_app_on_demand(platform::ApplicationHandler& app) {
  // Clearing the flag lets the same loop run again after an earlier exit.
  exit_ = false;
  app.resumed(*this);
  for (int batch = 0; !exit_; ++batch) {
    // With `max_batches` at 3, batches 0, 1 and 2 run and the fourth pass fails.
    if (batch >= max_batches) return fail("fake event loop ran out of batches");
    // Only the event queue counts here, so `on_idle` is called even when redraws or wake-ups are
    // pending.
    if (queue_.empty() && on_idle) {
      on_idle(*this);
      if (exit_) break;
    }
    // Checked after `on_idle`, which may have queued work or changed the control flow. With
    // nothing to deliver, Wait is an error and WaitUntil sleeps.
    if (queue_.empty() && redraws_.empty() && wakes_->load() == 0) {
      {
        if (flow_.kind == platform::ControlFlow::Kind::Wait)
          return fail("fake event loop is waiting for an event that never comes");
        if (flow_.kind == platform::ControlFlow::Kind::WaitUntil) {
          // A deadline an hour away sleeps 100 ms and a past one not at all; either way the batch
          // goes on to `about_to_wait`.
          const auto limit = std::chrono::steady_clock::now() + std::chrono::milliseconds(100);
          std::this_thread::sleep_until(std::min(flow_.until, limit));
        }
      }
    }
    // Taking the whole count first means three wakes give three calls, and a wake raised during
    // them waits for the next batch.
    for (int n = wakes_->exchange(0); n > 0 && !exit_; --n) app.user_event(*this);
    while (!queue_.empty() && !exit_) {
      // The step leaves the queue before its handler runs, because the handler may push more;
      // those are delivered in this same batch.
      Step step = std::move(queue_.front());
      queue_.pop_front();
      if (std::holds_alternative<Wake>(step)) {
        app.user_event(*this);
        continue;
      }
      if (const auto* motion = std::get_if<platform::DeviceMouseMotion>(&step)) {
        app.device_event(*this, *motion);
        continue;
      }
      auto& [index, event] = std::get<0>(step);
      if (index >= windows_.size()) return fail("fake event for a window that was never created");
      // The size is stored before delivery, so `inner_size` already agrees with the event when the
      // handler asks.
      if (const auto* resized = std::get_if<platform::event::Resized>(&event)) windows_[index]->size = resized->size;
      if (windows_[index]->closed) continue;
      app.window_event(*this, windows_[index]->id, event);
    }
    // Redraws asked for while redrawing wait for the next batch, one per window.
    std::deque<platform::WindowId> due = std::exchange(redraws_, {});
    // For due ids 1, 2, 1 the third is skipped, since a search of the entries before it finds 1 at
    // the front.
    for (std::size_t i = 0; i < due.size() && !exit_; ++i) {
      const platform::WindowId id = due[i];
      if (std::find(due.begin(), due.begin() + static_cast<std::ptrdiff_t>(i), id) !=
          due.begin() + static_cast<std::ptrdiff_t>(i))
        continue;
      if (!windows_.at(id - 1)->closed) app.window_event(*this, id, platform::event::RedrawRequested{});
    }
    if (exit_) break;
    app.about_to_wait(*this);
  }
  return {};
}

}  // namespace loam::testing
