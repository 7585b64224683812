#pragma once

// The one loop both play applications run: the same stages for the demo world and a saved world, in
// this order on every wake-up: route input (the interface's share, capture and release, the screens,
// pause on lost focus), tick, drain the game's events into particles, audio (the listener, then the
// frame's sounds in one call), draw. Each application brings only what is its own: the game it drives
// (`PlayGame`) and how it opens its window and draws a frame (the hooks at the end of `PlayLoop`).

#include <memory>
#include <optional>
#include <string_view>

#include "app/play/play_services.h"
#include "app/shell/menu_handle.h"
#include "audio/audio_thread.h"
#include "audio/game_sounds.h"
#include "core/error.h"
#include "core/shared.h"
#include "hud/frame_view.h"
#include "hud/key_state.h"
#include "platform/window.h"
#include "session/entities/published_view.h"

namespace loam {

// What the loop drives: the demo's `Session` or a saved world's `LoadedGame`, the sink of the records
// the key state makes.
class PlayGame : public PlayerInputSink {
 public:
  virtual void set_fov_effect_scale(float scale) = 0;
  virtual void set_sprint_window(std::uint8_t ticks) = 0;
  virtual const Shared<PublishedView>& published() const = 0;
  virtual float partial_tick() const = 0;
  // The newest snapshot as the interface and the routing read it; the game may keep its own copies.
  virtual FrameView take_snapshot() = 0;
  // Runs the game for `elapsed`; an error ends the run.
  virtual Result<void> advance(FrameDuration elapsed) = 0;
  // Takes every outgoing queue whole, whether or not it is used: the particle queues go to the
  // interface's particles when there is an interface, the sounds come back.
  virtual GameSounds drain_events(PlayGui* gui, const FrameView& frame) = 0;
};

// Where the two games play differently by design.
struct PlayLoopOptions {
  PlayInputOptions input;
  // The demo drains its queues, spawns particles and sends sounds on every step, also while paused.
  bool drain_while_paused = false;
  // A saved world is simulated from the first step; the demo waits for its window.
  bool step_before_window = true;

  static PlayLoopOptions world_viewer() { return {PlayInputOptions::world_viewer(), false, true}; }
  static PlayLoopOptions game_window() { return {PlayInputOptions::game_window(), true, false}; }
};

// The listener last handed to the audio thread, or last refused for not being finite.
struct PublishedListener {
  bool valid = false;
  ListenerPosition position;
};

class PlayLoop : public platform::ApplicationHandler {
 public:
  PlayLoop(PlayLoopOptions options, std::unique_ptr<PlayGame> game, PlayServices services, const VideoSettings& video);

  // The interface (none without the driver's asset set) with the menu's audio handle and HUD flag: the
  // handle goes to the interface, whose volumes it publishes and whose sound sliders reach its cells;
  // without an interface the loop keeps it.
  void attach_interface(std::unique_ptr<PlayGui> interface, std::optional<AudioHandle> handle, bool hud_hidden);

  void resumed(platform::ActiveEventLoop& loop) override;
  void window_event(platform::ActiveEventLoop& loop, platform::WindowId window,
                    const platform::WindowEvent& event) override;
  void device_event(platform::ActiveEventLoop& loop, const platform::DeviceMouseMotion& motion) override;
  void about_to_wait(platform::ActiveEventLoop& loop) override;

  // Runs the event loop with this as its handler and builds the outcome; `loop_failed` is the context of
  // the loop's own failure.
  ViewerOutcome run(platform::EventLoop& loop, std::string_view loop_failed);

  GameGui* game_gui() { return gui ? &gui->gui() : nullptr; }
  // The audio handle in use: the interface's, or the loop's own without one; none without audio.
  AudioHandle* audio_handle();
  // The game menu or the death screen's quit confirmation is up: the game does not run.
  bool paused();
  // The view of the newest snapshot, built again only when the game published a new one.
  const FrameView& current_frame();
  const FrameView& refresh_frame();
  // The listener from the newest snapshot's eye and the look's yaw, when it changed and is finite.
  void publish_listener();
  // Stores the error that ends the run (dropping an earlier one) and asks the loop to exit.
  void fail(Error error);
  // The window exists: the input, the pacing and the interface take it.
  void window_opened(platform::WindowHandle window);

  // The routing's window: records go to the game, the snapshot is the game's newest; the drawing side
  // is the application's.
  class Host final : public PlayHost {
   public:
    explicit Host(PlayLoop& loop);

    void push_input(PlayerInput input) override;
    const FrameView& frame() const override;
    void set_fov_effect_scale(float scale) override;
    void set_sprint_window(std::uint8_t ticks) override;
    void end_loop() override;
    Result<void> render_frame() override;
    GuiRenderTarget* renderer() override;
    void resize_surface(std::uint32_t width, std::uint32_t height) override;
    PlayWindowVideo& video() override;

   private:
    PlayLoop& loop_;
  };

  PlayLoopOptions options;
  PlayServices services;
  std::unique_ptr<PlayGame> game;
  PlayInput input;
  Host host;
  std::unique_ptr<PlayGui> gui;      // none without the driver's asset set
  std::optional<AudioHandle> audio;  // without an interface; with one the interface holds it
  PublishedListener listener;
  // The newest snapshot as the interface and the routing read it, and the snapshot it was built from.
  FrameView frame;
  std::optional<Shared<PublishedView>> framed;
  // The last frame step, or the moment play resumed: time before it is never simulated.
  platform::Instant last_step{};
  bool quit_requested = false;
  std::optional<Error> exit_error;
  platform::ActiveEventLoop* loop = nullptr;  // while a callback runs

 protected:
  // The first resume and any later one: the window and its renderer, once.
  virtual void open_window(platform::ActiveEventLoop& loop) = 0;
  virtual void redraw(platform::ActiveEventLoop& loop) = 0;
  virtual Result<void> render_frame() = 0;
  // The routing's renderer, surface and video target; the host's own unless the application has others.
  virtual GuiRenderTarget* render_target() { return host.PlayHost::renderer(); }
  virtual void resize_surface(std::uint32_t width, std::uint32_t height) {
    host.PlayHost::resize_surface(width, height);
  }
  virtual PlayWindowVideo& window_video() { return host.PlayHost::video(); }
  // Before the tick, after the drain, after a routed event, after mouse motion turned the look, after
  // the whole step.
  virtual void before_tick() {}
  virtual void after_drain() {}
  virtual void after_route() {}
  virtual void look_turned() {}
  virtual void after_frame_step(platform::ActiveEventLoop&) {}
  // Whether a frame recorded now would wait for the GPU to finish earlier ones; such a frame is held
  // back, and `between_frames` runs on each wake-up until it is drawn.
  virtual bool frame_would_wait() { return false; }
  virtual void between_frames(platform::ActiveEventLoop&) {}

 private:
  void frame_step(platform::ActiveEventLoop& loop);
  void pause_on_lost_focus(platform::Instant now);
  void route(const platform::WindowEvent& event);
  void pace(platform::ActiveEventLoop& loop, platform::Instant now);

  bool started_ = false;
  bool frame_owed_ = false;  // a frame came due while the GPU was busy and is not drawn yet
};

}  // namespace loam
