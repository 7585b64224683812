/*
 * Drives a running game from the platform's callbacks. Window events and mouse motion go through
 * the input routing, which reaches the game, the renderer and the loop again through the nested
 * host. Each wake-up then takes one frame step: advance the game by the time since the last step,
 * drain its events, publish sound, and let the pacing decide on a redraw. An error is stored and
 * the loop asked to exit; run turns whatever ended the loop into the outcome the menu receives.
 */
#include "app/play/play_loop.h"

#include <cmath>
#include <utility>
#include <variant>

#include "app/play/play_gui_target.h"
#include "hud/container_layout.h"
#include "hud/game_gui.h"
#include "hud/option_pages.h"
#include "hud/play_input.h"

namespace loam {
namespace {

namespace event = platform::event;

// Opened after the focus has been away for more than this, unless something else holds the screen.
constexpr auto kFocusPauseDelay = std::chrono::milliseconds(500);
// How often a frame held back for a busy GPU asks again.
constexpr auto kGpuRecheck = std::chrono::milliseconds(2);

bool container_open(const FrameView& frame) {
  return container_layout::screen_mode(frame.inventory->screen) != container_layout::kNoScreen;
}

bool quit_confirmation_shown(const GameGui& gui) { return gui.death_screen && gui.death_screen->confirm_quit; }

bool finite(const ListenerPosition& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.yaw);
}

// Gives zero when the end is not after the start, so a step never runs the game backwards.
FrameDuration elapsed_between(platform::Instant from, platform::Instant to) {
  return play_gui_target::duration_of(to > from ? to - from : platform::Instant::duration{});
}

}  // namespace

PlayLoop::Host::Host(PlayLoop& loop) : PlayHost(loop.input, loop.services.clock), loop_(loop) {}

void PlayLoop::Host::push_input(PlayerInput input) { loop_.game->push_input(std::move(input)); }
const FrameView& PlayLoop::Host::frame() const { return loop_.current_frame(); }
void PlayLoop::Host::set_fov_effect_scale(float scale) { loop_.game->set_fov_effect_scale(scale); }
void PlayLoop::Host::set_sprint_window(std::uint8_t ticks) { loop_.game->set_sprint_window(ticks); }
void PlayLoop::Host::end_loop() {
  // The pointer is null before the first callback and after run returns; there is then no loop to
  // stop.
  if (loop_.loop != nullptr) loop_.loop->exit();
}
Result<void> PlayLoop::Host::render_frame() { return loop_.render_frame(); }
GuiRenderTarget* PlayLoop::Host::renderer() { return loop_.render_target(); }
void PlayLoop::Host::resize_surface(std::uint32_t width, std::uint32_t height) { loop_.resize_surface(width, height); }
PlayWindowVideo& PlayLoop::Host::video() { return loop_.window_video(); }

// The initialisers depend on the order the members are declared in: the input needs the options
// and the clock, and the host needs the input and the services, so these must stay ahead of them
// in the class.
PlayLoop::PlayLoop(PlayLoopOptions options_in, std::unique_ptr<PlayGame> game_in, PlayServices services_in,
                   const VideoSettings& video)
    : options(options_in),
      services(std::move(services_in)),
      game(std::move(game_in)),
      input(PlayInput::make(options.input, video, services.clock())),
      host(*this),
      last_step(services.clock()) {}

void PlayLoop::attach_interface(std::unique_ptr<PlayGui> interface, std::optional<AudioHandle> handle,
                                bool hud_hidden) {
  gui = std::move(interface);
  GameGui* g = game_gui();
  if (g == nullptr) {
    // There is no interface to own the handle, so the loop keeps it, and the volumes, cells and
    // HUD flag do not apply.
    audio = std::move(handle);
    return;
  }
  g->load_video_settings(input.video());
  if (handle) {
    services.audio->attach_output(g->audio, std::move(*handle),
                                  std::span<const double, audio::kSoundSettingCount>(g->volumes.volumes));
    // The sound page's sliders reach the audio thread through the handle's cells.
    if (g->audio) g->volume_cells = g->audio->cells;
  }
  if (g->hide_gui != hud_hidden) {
    g->hide_gui = hud_hidden;
    // The overlay is marked stale only when the flag really changes.
    g->mark_overlay_stale();
  }
}

AudioHandle* PlayLoop::audio_handle() {
  if (GameGui* g = game_gui()) return g->audio && g->audio->has_audio() ? &*g->audio : nullptr;
  return audio && audio->has_audio() ? &*audio : nullptr;
}

bool PlayLoop::paused() {
  const GameGui* g = game_gui();
  return g != nullptr && (g->menu_open || quit_confirmation_shown(*g));
}

const FrameView& PlayLoop::current_frame() {
  // Compares the addresses of the two snapshots, not their contents, so an unchanged game costs no
  // rebuild.
  if (!framed || &**framed != &*game->published()) return refresh_frame();
  return frame;
}

const FrameView& PlayLoop::refresh_frame() {
  // The snapshot is remembered together with the view built from it. Callers get a reference to
  // the one stored view, so a reference obtained earlier shows the new contents after this call.
  framed = game->published();
  frame = game->take_snapshot();
  return frame;
}

void PlayLoop::fail(Error error) {
  exit_error = std::move(error);
  if (loop != nullptr) loop->exit();
}

void PlayLoop::window_opened(platform::WindowHandle window) {
  input.cursor.window = std::move(window);
  // The window opens on the loop's own clock; the time before it is not simulated.
  const platform::Instant now = services.clock();
  last_step = now;
  input.pacing.start(input.video().max_fps, now);
  if (GameGui* g = game_gui()) {
    const platform::PhysicalSize size = (*input.cursor.window)->inner_size();
    g->resize(size.width, size.height);
  }
}

void PlayLoop::publish_listener() {
  AudioHandle* handle = audio_handle();
  if (handle == nullptr) return;
  const PublishedView& view = *game->published();
  const std::array<double, 3> eye = view.player_view.eye_position(game->partial_tick());
  // The eye is relative to the view's origin, so the two are added in double: origin 1000 and eye
  // 0.5 give 1000.5. The partial tick places the eye between ticks.
  const ListenerPosition next{static_cast<double>(view.origin.x) + eye[0], static_cast<double>(view.origin.y) + eye[1],
                              static_cast<double>(view.origin.z) + eye[2], input.refresh_look(current_frame()).yaw};
  if (listener.valid && listener.position == next) return;
  // A position that is not finite is recorded below but not sent, so the audio thread keeps the
  // last one it was given.
  if (finite(next)) services.audio->write_listener(*handle->listener, next);
  listener = {true, next};
}

void PlayLoop::pause_on_lost_focus(platform::Instant now) {
  GameGui* g = game_gui();
  const PlayInputState& routing = input.routing;
  if (g == nullptr || !input.video().pause_on_lost_focus || !routing.focus_lost_at) return;
  // Exactly 500 ms is still too early; the menu opens on the first step past it. Once it is open,
  // the paused check below keeps later steps from opening it again.
  if (now - *routing.focus_lost_at <= kFocusPauseDelay) return;
  const FrameView& view = current_frame();
  if (input.inventory_request || paused() || g->chat_line.open || container_open(view) || view.death) return;
  g->menu_open = true;
  g->page = option_pages::kGameMenuPage;
  g->focused_control.reset();
  g->mark_overlay_stale();
  // The cursor is let go so that the menu can be used when the focus returns.
  host.release_cursor();
}

void PlayLoop::route(const platform::WindowEvent& event) {
  // Opening the game menu stops the game's clock and closing it starts it again, so the time in the
  // menu is never simulated.
  const bool was_paused = paused();
  if (Result<void> routed = route_window_event(input, game_gui(), host, event, services.clock()); !routed) {
    fail(std::move(routed.error()));
  }
  if (paused() != was_paused) last_step = services.clock();
}

void PlayLoop::pace(platform::ActiveEventLoop& event_loop, platform::Instant now) {
  const platform::Window& window = **input.cursor.window;
  const platform::PhysicalSize size = window.inner_size();
  // A window with a zero side or one that is fully covered has nothing to draw to. A frame still
  // owed then stays owed until the window is visible again.
  const bool visible = size.width != 0 && size.height != 0 && !input.routing.occluded;
  PaceStep step = input.pacing.step(input.video(), visible, now);
  if (step.redraw || (frame_owed_ && visible)) {
    if (frame_would_wait()) {
      // Recording now would only block the loop until the GPU is done with the frames it has: the
      // frame is drawn at the first wake-up that finds the GPU ready, and the game, its chunks and
      // the meshes go on meanwhile.
      frame_owed_ = true;
      between_frames(event_loop);
      const platform::Instant recheck = now + kGpuRecheck;
      // Brings the next wake-up forward, never back: a wait of 16 ms is cut to 2 ms, while a wait
      // of 1 ms stays. Polling wakes at once anyway and is left alone.
      if (step.flow.kind != platform::ControlFlow::Kind::Poll && step.flow.until > recheck)
        step.flow = platform::ControlFlow::wait_until(recheck);
    } else {
      frame_owed_ = false;
      window.request_redraw();
    }
  }
  event_loop.set_control_flow(step.flow);
}

void PlayLoop::frame_step(platform::ActiveEventLoop& event_loop) {
  // Route input: what the interface loaded in the background and the pause on lost focus.
  play_input::about_to_wait(game_gui());
  const platform::Instant now = services.clock();
  // Runs before the paused state is read below, so a menu opened here already stops this step's
  // tick.
  pause_on_lost_focus(now);
  before_tick();
  const bool has_window = input.cursor.window.has_value();
  // Leaves last_step alone, which is harmless because window_opened sets it again before the first
  // simulated step.
  if (!has_window && !options.step_before_window) return;

  // Tick.
  const bool running = !paused();
  if (running) {
    if (Result<void> advanced = game->advance(elapsed_between(last_step, now)); !advanced) {
      // Ends the step at once: no events are drained and no redraw is asked for after a failed
      // tick.
      return fail(std::move(advanced.error()));
    }
  }
  // Drain events into particles, then audio: the listener and the frame's sounds.
  if (running || options.drain_while_paused) {
    // The view is rebuilt after the tick, so particles are spawned against the state the tick has
    // just produced.
    const GameSounds sounds = game->drain_events(gui.get(), refresh_frame());
    after_drain();
    publish_listener();
    if (AudioHandle* handle = audio_handle()) services.audio->send_game_sounds(*handle, sounds);
  }
  // Moves on while paused as well, so paused time does not pile up and reach the game in one large
  // step.
  last_step = now;

  // Draw: a redraw when the pacing asks for one.
  if (has_window) pace(event_loop, now);
}

void PlayLoop::resumed(platform::ActiveEventLoop& event_loop) {
  loop = &event_loop;
  // The loop polls from the start; the pacing takes over once the window exists.
  if (!started_) event_loop.set_control_flow(platform::ControlFlow::poll());
  started_ = true;
  open_window(event_loop);
}

void PlayLoop::window_event(platform::ActiveEventLoop& event_loop, platform::WindowId window,
                            const platform::WindowEvent& event) {
  loop = &event_loop;
  // Events for another window, or arriving before this one exists, are dropped.
  if (!input.cursor.window || (*input.cursor.window)->id() != window) return;
  if (std::holds_alternative<event::RedrawRequested>(event)) return redraw(event_loop);
  // Only records how the run should end; the event still goes through the routing like the others.
  if (std::holds_alternative<event::CloseRequested>(event)) quit_requested = true;
  route(event);
  after_route();
}

void PlayLoop::device_event(platform::ActiveEventLoop& event_loop, const platform::DeviceMouseMotion& motion) {
  loop = &event_loop;
  if (input.mouse_motion(host, motion.dx, motion.dy, services.clock())) look_turned();
}

void PlayLoop::about_to_wait(platform::ActiveEventLoop& event_loop) {
  loop = &event_loop;
  // Once an exit is asked for, the game takes no further step.
  if (event_loop.exiting()) return;
  frame_step(event_loop);
  after_frame_step(event_loop);
}

ViewerOutcome PlayLoop::run(platform::EventLoop& event_loop, std::string_view loop_failed) {
  Result<void> ran = event_loop.run_app_on_demand(*this);
  // The loop is no longer running, so fail and end_loop must not reach it through the old pointer.
  loop = nullptr;
  ViewerOutcome outcome;
  if (!ran) {
    outcome.code = ViewerOutcome::Code::MenuWithError;
    outcome.error = std::move(ran.error()).context(std::string(loop_failed));
  } else if (exit_error) {
    // The order of the branches sets the priority: a failure of the loop itself outranks a stored
    // error, and a stored error outranks a close request, so closing the window does not hide what
    // went wrong.
    outcome.code = ViewerOutcome::Code::MenuWithError;
    outcome.error = std::move(exit_error);
  } else if (quit_requested) {
    outcome.code = ViewerOutcome::Code::EndProgram;
  } else {
    outcome.code = ViewerOutcome::Code::BackToMenu;
    // Only a plain return to the menu carries the video settings, HUD flag and interface assets
    // back.
    outcome.video = input.video();
    if (GameGui* g = game_gui()) {
      outcome.hud_hidden = g->hide_gui;
      outcome.gui_assets = g->assets;
    }
  }
  return outcome;
}

}  // namespace loam
