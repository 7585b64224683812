/*
 * Plays the demo world in a window and reports to the menu how the game ended. The event loop
 * calls GameWindow, whose window events go through route to the input routing; the routing acts
 * back through the nested Host, which reaches the session, the drawing and the loop's exit. On
 * each pass about_to_wait advances the session by the time since last_advance_, sends its sounds
 * and may ask for a redraw, which builds a new frame view before drawing. The window and renderer
 * are created in resumed, not in the constructor. An error in a callback is stored and ends the
 * loop, and outcome reads it afterwards.
 */
#include "app/game_window.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "app/play_gui_target.h"
#include "gpu/screenshot.h"
#include "hud/game_gui.h"
#include "hud/option_pages.h"
#include "hud/play_input.h"
#include "render/world/world_viewer.h"
#include "session/game/session.h"

namespace loam {
namespace {

namespace event = platform::event;

// Splits the time between two instants into whole seconds and leftover nanoseconds: 2.25 seconds
// become 2 and 250000000. A second instant that is not later gives zero, which keeps a negative
// difference out of the unsigned casts.
FrameDuration duration_between(platform::Instant from, platform::Instant to) {
  if (to <= from) return {};
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(to - from).count();
  return {static_cast<std::uint64_t>(elapsed / kNanosPerSecond), static_cast<std::uint32_t>(elapsed % kNanosPerSecond)};
}

bool container_open(const FrameView& frame) {
  return container_layout::screen_mode(frame.inventory->screen) != container_layout::kNoScreen;
}

// Only the quit question counts here; a death screen without it does not pause the game.
bool quit_confirmation_shown(const GameGui& gui) { return gui.death_screen && gui.death_screen->confirm_quit; }

// The game window's whole state, handed to the event loop as its handler.
class GameWindow final : public platform::ApplicationHandler {
 public:
  GameWindow(const PlayServices& services, DemoLaunch launch, std::optional<AudioHandle> audio, bool hud_hidden,
             std::optional<Shared<MenuScreenshotWriter>> screenshots, platform::Waker waker);

  ViewerOutcome outcome(Result<void> ran);

  void resumed(platform::ActiveEventLoop& loop) override;
  void window_event(platform::ActiveEventLoop& loop, platform::WindowId window,
                    const platform::WindowEvent& event) override;
  void device_event(platform::ActiveEventLoop& loop, const platform::DeviceMouseMotion& motion) override;
  void about_to_wait(platform::ActiveEventLoop& loop) override;

 private:
  // The routing's window: records go to the session, the snapshot is the session's newest.
  class Host final : public PlayHost {
   public:
    Host(GameWindow& window, PlayInput& input, PlayClock clock) : PlayHost(input, std::move(clock)), window_(window) {}

    void push_input(PlayerInput input) override { window_.session_.push_input(std::move(input)); }
    const FrameView& frame() const override { return window_.frame(); }
    void set_fov_effect_scale(float scale) override { window_.session_.set_fov_effect_scale(scale); }
    void set_sprint_window(std::uint8_t ticks) override { window_.session_.set_sprint_window(ticks); }
    // There is no loop to end until the first callback has stored one.
    void end_loop() override {
      if (window_.loop_ != nullptr) window_.loop_->exit();
    }
    Result<void> render_frame() override { return window_.draw_world(); }

   private:
    GameWindow& window_;
  };

  // Null when the launch brought no interface assets, so the game also runs without an interface
  // and callers check the result.
  GameGui* gui() { return play_gui_ ? &play_gui_->gui() : nullptr; }
  const FrameView& frame() const;
  // The frame view again, for the partial tick of now.
  const FrameView& refresh_frame() const;
  bool paused();
  void fail(Error error);
  void sounds();
  void redraw();
  Result<void> draw_world();
  void route(const platform::WindowEvent& event);

  // Members are initialized in the order they are declared, and the constructor relies on it:
  // start_ reads the clock in services_, input_ takes start_, and host_ takes input_ and the
  // clock.
  PlayServices services_;
  platform::Instant start_;
  Session session_;
  demo_atlas::Image atlas_;
  std::unique_ptr<PlayGui> play_gui_;
  std::optional<AudioHandle> audio_;
  std::optional<Shared<MenuScreenshotWriter>> screenshots_;
  gpu::ScreenshotResultQueue menu_results_;
  platform::Waker waker_;

  PlayInput input_;
  Host host_;
  // Null until resumed has succeeded. Declared after input_, which holds the window, so the
  // renderer is destroyed before that handle is released.
  std::unique_ptr<PlayRenderer> renderer_;
  // The demo world's sky and height range never change.
  Shared<PlaySessionConstants> constants_ = Shared<PlaySessionConstants>::make();
  // The instant up to which game time has been accounted for; the next advance covers the time
  // from here to now.
  platform::Instant last_advance_;
  // The position last written to the audio side, kept so that an unchanged one is not written
  // again.
  std::optional<ListenerPosition> last_listener_;
  // Set when the window is closed. It makes outcome end the program instead of going back to the
  // menu, unless an error was stored.
  bool quit_requested_ = false;
  std::optional<Error> exit_error_;
  // Borrowed from the callbacks, which store it again on each call so that fail and Host::end_loop
  // can reach the loop.
  platform::ActiveEventLoop* loop_ = nullptr;

  // The frame view and the snapshot it was built from, held so that a new snapshot is always told apart.
  mutable std::optional<Shared<PublishedView>> framed_;
  // Mutable because the const frame() rebuilds it when the session has published a new snapshot.
  mutable FrameView frame_;
};

// Builds the session and, when the launch has assets, the interface. The launch is taken by value,
// so its atlas can be moved out while the recipes, video settings and assets are still read in the
// body.
GameWindow::GameWindow(const PlayServices& services, DemoLaunch launch, std::optional<AudioHandle> audio,
                       bool hud_hidden, std::optional<Shared<MenuScreenshotWriter>> screenshots, platform::Waker waker)
    : services_(services),
      start_(services_.clock()),
      session_(game_window::demo_session(launch)),
      atlas_(std::move(launch.atlas)),
      screenshots_(std::move(screenshots)),
      waker_(std::move(waker)),
      input_(PlayInput::make(PlayInputOptions::game_window(), launch.video, start_)),
      host_(*this, input_, services_.clock),
      last_advance_(start_) {
  if (launch.gui_assets) play_gui_ = services_.create_gui(*launch.gui_assets);
  if (play_gui_) {
    play_gui_->set_recipes(launch.recipes);
    play_gui_->gui().load_video_settings(launch.video);
    host_.set_gui(&play_gui_->gui());
  }

  // Copied before the handle is moved into the interface below, because sounds() needs audio_
  // whether or not there is an interface.
  audio_ = audio;
  if (GameGui* interface = gui()) {
    if (audio) {
      services_.audio->attach_output(interface->audio, std::move(*audio),
                                     std::span<const double, audio::kSoundSettingCount>(interface->volumes.volumes));
      // The sound page's sliders reach the audio thread through the handle's cells.
      if (interface->audio) interface->volume_cells = interface->audio->cells;
    }
    // The overlay is marked stale only when the flag really changes.
    if (interface->hide_gui != hud_hidden) {
      interface->hide_gui = hud_hidden;
      interface->mark_overlay_stale();
    }
  }
}

// Compares the addresses of the snapshots, not their contents. That is enough because framed_
// keeps the old snapshot alive, so a new one cannot turn up at the same address. While the
// snapshot stays the same, the view keeps the partial tick it was built with.
const FrameView& GameWindow::frame() const {
  if (!framed_ || &**framed_ != &*session_.published) return refresh_frame();
  return frame_;
}

// Replaces the held snapshot and the view together, so they always belong to each other. The
// returned reference is to the member, so the next refresh changes what earlier callers see.
const FrameView& GameWindow::refresh_frame() const {
  framed_ = session_.published;
  frame_ = play_services::frame_view_of(*session_.published, session_.partial_tick());
  return frame_;
}

// Without an interface the game is never paused. An open chat line or container does not pause it
// either.
bool GameWindow::paused() {
  const GameGui* interface = gui();
  return interface != nullptr && (interface->menu_open || quit_confirmation_shown(*interface));
}

// The callbacks return nothing to the loop, so the error waits in exit_error_ until outcome reads
// it. A later error replaces an earlier one.
void GameWindow::fail(Error error) {
  exit_error_ = std::move(error);
  if (loop_ != nullptr) loop_->exit();
}

// The order of the checks is the order of importance: a failure of the loop itself, a stored
// error, a closed window, then a plain return to the menu. A window closed after an error was
// stored therefore still gives MenuWithError. Only the plain return carries the video settings,
// the hidden HUD flag and the assets back. The stored error is moved out, so this is called once,
// after the loop has ended.
ViewerOutcome GameWindow::outcome(Result<void> ran) {
  ViewerOutcome outcome;
  if (!ran) {
    outcome.code = ViewerOutcome::Code::MenuWithError;
    outcome.error = std::move(ran).error().context(std::string(game_window::kLoopFailed));
  } else if (exit_error_) {
    outcome.code = ViewerOutcome::Code::MenuWithError;
    outcome.error = std::move(exit_error_);
  } else if (quit_requested_) {
    outcome.code = ViewerOutcome::Code::EndProgram;
  } else {
    outcome.code = ViewerOutcome::Code::BackToMenu;
    outcome.video = input_.video();
    if (GameGui* interface = gui()) {
      outcome.hud_hidden = interface->hide_gui;
      outcome.gui_assets = interface->assets;
    }
  }
  return outcome;
}

void GameWindow::resumed(platform::ActiveEventLoop& loop) {
  loop_ = &loop;
  // The loop may resume more than once; the window and renderer are made only the first time.
  if (input_.cursor.window) return;
  Result<platform::WindowHandle> window = loop.create_window(world_viewer::window_attributes(input_.video()));
  if (!window) {
    fail(std::move(window).error());
    return;
  }
  if (screenshots_) menu::wake_screenshots_into(**screenshots_, waker_);

  PlayRendererInputs inputs;
  inputs.window = *window;
  inputs.atlas = atlas_;
  if (GameGui* interface = gui()) inputs.gui_assets = interface->assets;
  inputs.vsync = input_.video().vsync;
  Result<std::unique_ptr<PlayRenderer>> created = services_.create_renderer(std::move(inputs));
  if (!created) {
    fail(std::move(created).error());
    return;
  }
  std::unique_ptr<PlayRenderer> renderer = std::move(*created);
  // The setting is used as stored, so a value outside the viewer's range is brought to the nearest
  // limit before the renderer gets it.
  renderer->set_field_of_view(
      static_cast<float>(std::clamp(input_.video().fov, world_viewer::kMinFov, world_viewer::kMaxFov)));
  renderer->set_view_bobbing(input_.video().view_bobbing);

  // The window is stored only once the renderer exists. After a failed creation it stays unset,
  // and window_event and about_to_wait then return early instead of working without a renderer.
  input_.cursor.window = std::move(*window);
  renderer_ = std::move(renderer);
  host_.set_renderer(renderer_.get());
  // The interface is laid out for the size the window really has, which may differ from the size
  // asked for.
  if (GameGui* interface = gui()) {
    const platform::PhysicalSize size = (*input_.cursor.window)->inner_size();
    interface->resize(size.width, size.height);
  }
  // Game time starts here and not at construction, so the time spent making the window and
  // renderer is not simulated.
  const platform::Instant now = services_.clock();
  last_advance_ = now;
  input_.pacing.start(input_.video().max_fps, now);
}

// Compares the pause state before and after routing, because the event itself may open or close
// the menu. Errors from the routing end the loop through fail.
void GameWindow::route(const platform::WindowEvent& event) {
  GameGui* interface = gui();
  const bool menu_was_open = paused();
  if (Result<void> routed = route_window_event(input_.routing, interface, host_, event, services_.clock()); !routed) {
    fail(std::move(routed).error());
  }
  // Opening the game menu stops the clock of the game and closing it starts it again, so the time in
  // the menu is never simulated.
  if (paused() != menu_was_open) last_advance_ = services_.clock();
}

void GameWindow::window_event(platform::ActiveEventLoop& loop, platform::WindowId window,
                              const platform::WindowEvent& event) {
  loop_ = &loop;
  // Events for another window, or from before the window is stored, are dropped.
  if (!input_.cursor.window || (*input_.cursor.window)->id() != window) return;
  if (std::holds_alternative<event::CloseRequested>(event)) {
    // Closing returns before the routing sees the event, so settings still waiting to be saved are
    // written here.
    if (GameGui* interface = gui()) interface->save_pending_settings();
    quit_requested_ = true;
    loop.exit();
    return;
  }
  // Redraws take their own way so that the frame view is rebuilt before the routing handles the
  // event.
  if (std::holds_alternative<event::RedrawRequested>(event)) {
    redraw();
    return;
  }
  route(event);
}

void GameWindow::device_event(platform::ActiveEventLoop& loop, const platform::DeviceMouseMotion& motion) {
  loop_ = &loop;
  // Raw motion carries no window id, so nothing is filtered here; the input state gets the host
  // and handles the motion itself.
  input_.mouse_motion(host_, motion.dx, motion.dy, services_.clock());
}

void GameWindow::redraw() {
  // Rebuilt on every redraw even when the snapshot is the same, since the partial tick moves on
  // between ticks.
  const FrameView& view = refresh_frame();
  GameGui* interface = gui();
  if (interface != nullptr && screenshots_) {
    // Takes finished screenshots until none is left, so several that ended since the last redraw
    // each get their message.
    while (std::optional<gpu::TakenScreenshotResult> taken =
               gpu::take_screenshot_result((*screenshots_)->writer.results, menu_results_)) {
      interface->post_screenshot_message(taken->result.outcome, view.tick, play_gui_target::duration_of(taken->age));
    }
  }
  input_.settle_redraw(view);
  // Passed on only after the view is fresh and the input has settled on it; the routing can then
  // draw through Host::render_frame.
  route(event::RedrawRequested{});
}

// Drawing before the renderer exists counts as success and does nothing. The look is refreshed
// first, so the yaw and the look direction given to the renderer come from the same values.
Result<void> GameWindow::draw_world() {
  if (!renderer_) return {};
  const FrameView& view = frame();
  const LookCache& look = input_.refresh_look(view);
  renderer_->set_yaw(look.yaw);
  GameView game_view;
  game_view.published = session_.published;
  game_view.constants = constants_;
  return renderer_->upload_snapshot_mesh(game_view, session_.partial_tick(),
                                         play_services::look_direction(look.yaw, look.pitch));
}

void GameWindow::sounds() {
  // The queues are emptied before the audio check, so a game without audio does not pile up sounds
  // in the session.
  std::vector<SoundRecord> events = session_.take_sound_events();
  std::vector<PositionSound> positioned = session_.take_position_sounds();
  std::vector<ExtinguishRecord> extinguished = session_.take_extinguish_sounds();
  if (!audio_) return;
  const PublishedView& published = *session_.published;
  // The eye position is relative to the snapshot's origin, so the origin is added back in double
  // precision: an origin x of 1000 and an eye x of 0.5 give 1000.5.
  const std::array<double, 3> eye = published.player_view.eye_position(session_.partial_tick());
  const ListenerPosition listener{static_cast<double>(published.origin.x) + eye[0],
                                  static_cast<double>(published.origin.y) + eye[1],
                                  static_cast<double>(published.origin.z) + eye[2], input_.refresh_look(frame()).yaw};
  // The first position is always written, later ones only when the place or the yaw has changed.
  // It goes out ahead of the sounds of the same pass.
  if (!last_listener_ || *last_listener_ != listener) {
    services_.audio->write_listener(*audio_->listener, listener);
    last_listener_ = listener;
  }
  GameSounds sounds;
  sounds.ring_g = std::move(events);
  sounds.positioned = std::move(positioned);
  sounds.extinguish = std::move(extinguished);
  services_.audio->send_game_sounds(*audio_, sounds);
}

void GameWindow::about_to_wait(platform::ActiveEventLoop& loop) {
  loop_ = &loop;
  GameGui* interface = gui();
  if (interface != nullptr) interface->poll_language_reload();
  // Read once, so the focus check, the advance and the pacing all work with the same instant.
  const platform::Instant now = services_.clock();

  const std::optional<platform::Instant>& lost = input_.routing.focus_lost_at;
  // Opens the game menu once focus has been lost for longer than the limit, but not over a menu,
  // the chat line, a container, a death or a pending inventory request. It comes before the
  // advance, so the pass that opens the menu already simulates nothing.
  if (interface != nullptr && input_.video().pause_on_lost_focus && lost &&
      now - *lost > game_window::kPauseAfterFocusLoss && !input_.inventory_request && !paused() &&
      !interface->chat_line.open && !container_open(frame()) && !frame().death) {
    interface->menu_open = true;
    interface->page = option_pages::kGameMenuPage;
    interface->focused_control.reset();
    interface->mark_overlay_stale();
    // The menu is opened here without an input event, so the cursor has to be released here as
    // well.
    host_.release_cursor();
  }
  if (!input_.cursor.window) return;

  if (!paused()) session_.advance(duration_between(last_advance_, now));
  // Taken even without an interface to show them, so they do not collect in the session.
  std::vector<ParticleBurst> particle_events = session_.take_particle_events();
  std::vector<WorldEvent> world_events = session_.take_world_events();
  if (play_gui_) {
    play_gui_->step_demo_particles(ParticleWorld(&session_.world), session_.published->tick_counter,
                                   std::move(world_events), std::move(particle_events));
  }
  // Runs after the advance, so sounds made in this pass are sent in this pass.
  sounds();
  // Moves on while paused too, so paused time is not made up later.
  last_advance_ = now;

  const platform::Window& window = **input_.cursor.window;
  const platform::PhysicalSize size = window.inner_size();
  // A window with no area or one that is covered is not visible. That only affects the pacing; the
  // session has already been advanced above.
  const bool visible = size.width != 0 && size.height != 0 && !input_.routing.occluded;
  const PaceStep step = input_.pacing.step(input_.video(), visible, now);
  loop.set_control_flow(step.flow);
  if (step.redraw) window.request_redraw();
}

}  // namespace

namespace game_window {

// Reads the launch without taking from it, so the caller can still move parts out. Data the launch
// does not carry is skipped, and the session keeps what new_demo gave it. Tool entries go by
// index, so entry 1 is set for the shovel.
Session demo_session(const DemoLaunch& launch) {
  Session session = Session::new_demo();
  session.set_fov_effect_scale(static_cast<float>(launch.video.fov_effect_scale));
  session.set_sprint_window(launch.video.sprint_window);
  if (launch.recipes) session.set_crafting_recipes(*launch.recipes);
  if (launch.block_interaction_loot) session.set_block_loot_tables(*launch.block_interaction_loot);
  if (launch.enchantments) session.set_enchantments(*launch.enchantments);
  constexpr std::array<ToolKind, 3> kTools{ToolKind::Axe, ToolKind::Shovel, ToolKind::Hoe};
  for (std::size_t i = 0; i < kTools.size(); ++i) {
    if (launch.tool_transformers[i]) session.set_block_transformers(kTools[i], *launch.tool_transformers[i]);
  }
  return session;
}

}  // namespace game_window

ViewerOutcome run_game_window(platform::EventLoop& loop, DemoLaunch launch, std::optional<AudioHandle> audio,
                              bool hud_hidden, std::optional<Shared<MenuScreenshotWriter>> screenshots,
                              const PlayServices& services) {
  // The window stays in one place for its whole life, because its host_ keeps a reference to it.
  auto window = std::make_unique<GameWindow>(services, std::move(launch), std::move(audio), hud_hidden,
                                             std::move(screenshots), loop.waker());
  // The loop polls from the start; the pacing takes over once the window exists.
  struct Start final : platform::ApplicationHandler {
    GameWindow& window;
    bool started = false;
    explicit Start(GameWindow& w) : window(w) {}
    void resumed(platform::ActiveEventLoop& loop) override {
      // Only on the first resume: a later one would overwrite the control flow that the pacing has
      // set.
      if (!started) loop.set_control_flow(platform::ControlFlow::poll());
      started = true;
      window.resumed(loop);
    }
    void window_event(platform::ActiveEventLoop& loop, platform::WindowId id,
                      const platform::WindowEvent& event) override {
      window.window_event(loop, id, event);
    }
    void device_event(platform::ActiveEventLoop& loop, const platform::DeviceMouseMotion& motion) override {
      window.device_event(loop, motion);
    }
    void about_to_wait(platform::ActiveEventLoop& loop) override { window.about_to_wait(loop); }
  } handler(*window);
  Result<void> ran = loop.run_app_on_demand(handler);
  // The window has to outlive the loop, since the result is read from its members.
  return window->outcome(std::move(ran));
}

ViewerOutcome run_game_window(platform::EventLoop& loop, DemoLaunch launch, std::optional<AudioHandle> audio,
                              bool hud_hidden, std::optional<Shared<MenuScreenshotWriter>> screenshots) {
  return run_game_window(loop, std::move(launch), std::move(audio), hud_hidden, std::move(screenshots),
                         play_services::real());
}

// Moves the demo data out of the slot into the game window. An empty slot and a launch of another
// kind both end in the refusal below.
ViewerOutcome play_launch(platform::EventLoop& loop, LaunchSlot& launch, MenuModelHandle& menu,
                          const PlayServices& services) {
  if (launch.request) {
    if (DemoLaunch* demo = std::get_if<DemoLaunch>(&launch.request->kind)) {
      return run_game_window(loop, std::move(*demo), menu.audio_handle(), menu.hud_hidden(), menu.screenshot_writer(),
                             services);
    }
  }
  // world viewer: the driver sends saved worlds to the world viewer; a launch without a world is refused.
  ViewerOutcome refused;
  refused.code = ViewerOutcome::Code::MenuWithError;
  refused.error = Error::msg("the launch carries no world to play");
  return refused;
}

}  // namespace loam
