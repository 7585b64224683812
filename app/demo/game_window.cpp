/*
 * Adapts a demo `Session` to the play loop and gives that loop a window, a renderer and an
 * interface. `play_launch` takes the demo out of the launch slot, and `run_game_window` moves it
 * into a `GameWindow`, which builds the session from it and hands that session to the `PlayLoop`
 * base as a `PlayGame`. The renderer is made only in `open_window`. After that, `redraw` refreshes
 * the frame view and routes the redraw event, while `render_frame` uploads the session's published
 * view. Failures go to `fail` or come back as a `Result`.
 */
#include "app/demo/game_window.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "app/play/play_gui_target.h"
#include "app/play/play_loop.h"
#include "gpu/screenshot.h"
#include "hud/game_gui.h"
#include "hud/option_pages.h"
#include "hud/play_input.h"
#include "render/world/world_viewer.h"
#include "session/game/demo/session.h"

namespace loam {
namespace {

namespace event = platform::event;

// The demo's `Session` as the play loop drives it.
class DemoGame final : public PlayGame {
 public:
  explicit DemoGame(Session session) : session_(std::move(session)) {}

  // A reference into this object, so it is valid only as long as the game itself.
  Session& session() { return session_; }

  void push_input(PlayerInput input) override { session_.push_input(std::move(input)); }
  void set_fov_effect_scale(float scale) override { session_.set_fov_effect_scale(scale); }
  void set_sprint_window(std::uint8_t ticks) override { session_.set_sprint_window(ticks); }
  const Shared<PublishedView>& published() const override { return session_.view_handle(); }
  float partial_tick() const override { return session_.partial_tick(); }
  // Built anew at each call from the published view and the partial tick as they stand at that
  // moment.
  FrameView take_snapshot() override {
    return play_services::frame_view_of(*session_.view_handle(), session_.partial_tick());
  }
  // The demo's step has no failure to report, so the loop gets success whatever `elapsed` was.
  Result<void> advance(FrameDuration elapsed) override {
    session_.advance(elapsed);
    return {};
  }
  // The particle and world events are taken before the check for an interface: with `gui` null
  // both lists are dropped at the end of the call. The sounds are returned either way.
  GameSounds drain_events(PlayGui* gui, const FrameView&) override {
    std::vector<ParticleBurst> particle_events = session_.take_particle_events();
    std::vector<WorldEvent> world_events = session_.take_world_events();
    if (gui != nullptr) {
      // The particles read the session's own world through a pointer, while the tick comes from
      // the published view.
      gui->step_demo_particles(ParticleWorld(&session_.world), session_.view_handle()->tick_counter,
                               std::move(world_events), std::move(particle_events));
    }
    GameSounds sounds;
    sounds.sound_events = session_.take_sound_events();
    sounds.positioned = session_.take_position_sounds();
    sounds.extinguish = session_.take_extinguish_sounds();
    return sounds;
  }

 private:
  Session session_;
};

// The demo's window: the renderer of the demo world, drawn at every redraw the pacing asks for.
class GameWindow final : public PlayLoop {
 public:
  GameWindow(const PlayServices& services, DemoLaunch launch, std::optional<AudioHandle> audio, bool hud_hidden,
             std::optional<Shared<MenuScreenshotWriter>> screenshots, platform::Waker waker);

 protected:
  void open_window(platform::ActiveEventLoop& loop) override;
  void redraw(platform::ActiveEventLoop& loop) override;
  Result<void> render_frame() override;

 private:
  // The cast is unchecked. It holds because the constructor gives `PlayLoop` a `DemoGame`; with
  // another `PlayGame` in `game` it would be undefined behaviour.
  Session& session() { return static_cast<DemoGame&>(*game).session(); }

  // Kept from the launch because the renderer that needs it is made later, in `open_window`.
  demo_atlas::Image atlas_;
  std::optional<Shared<MenuScreenshotWriter>> screenshots_;
  // A member rather than a local, so that successive redraws hand `take_screenshot_result` the
  // same queue.
  gpu::ScreenshotResultQueue menu_results_;
  platform::Waker waker_;
  // Null until `open_window` has succeeded. `host` gets only the raw pointer, so replacing this
  // renderer must go with another `set_renderer`.
  std::unique_ptr<PlayRenderer> renderer_;
  // The demo world's sky and height range never change.
  Shared<PlaySessionConstants> constants_ = Shared<PlaySessionConstants>::make();
};

// The base is initialised before the members, so `demo_session` reads the whole launch before its
// atlas is moved out. The body then uses only parts of the launch that were not moved.
GameWindow::GameWindow(const PlayServices& services, DemoLaunch launch, std::optional<AudioHandle> audio,
                       bool hud_hidden, std::optional<Shared<MenuScreenshotWriter>> screenshots, platform::Waker waker)
    : PlayLoop(PlayLoopOptions::game_window(), std::make_unique<DemoGame>(game_window::demo_session(launch)), services,
               launch.video),
      atlas_(std::move(launch.atlas)),
      screenshots_(std::move(screenshots)),
      waker_(std::move(waker)) {
  // The interface stays null without GUI assets or when `create_gui` makes none.
  // `attach_interface` is called all the same, as it also passes on the audio handle and the HUD
  // flag.
  std::unique_ptr<PlayGui> interface = launch.gui_assets ? services.create_gui(*launch.gui_assets) : nullptr;
  if (interface) interface->set_recipes(launch.recipes);
  attach_interface(std::move(interface), std::move(audio), hud_hidden);
}

// Does nothing when the window is already there. The renderer is made and set up in a local first,
// so a failure on the way leaves `renderer_` and `host` as they were and `window_opened` uncalled.
void GameWindow::open_window(platform::ActiveEventLoop& loop) {
  if (input.cursor.window) return;
  Result<platform::WindowHandle> window = loop.create_window(world_viewer::window_attributes(input.video()));
  if (!window) return fail(std::move(window).error());
  if (screenshots_) menu::wake_screenshots_into(**screenshots_, waker_);

  PlayRendererInputs inputs;
  inputs.window = *window;
  inputs.atlas = atlas_;
  // Without an interface the renderer gets no GUI assets.
  if (GameGui* interface = game_gui()) inputs.gui_assets = interface->assets;
  inputs.vsync = input.video().vsync;
  Result<std::unique_ptr<PlayRenderer>> created = services.create_renderer(std::move(inputs));
  if (!created) return fail(std::move(created).error());
  std::unique_ptr<PlayRenderer> renderer = std::move(*created);
  // A setting outside the viewer's range is drawn at the nearer bound instead of being refused.
  renderer->set_field_of_view(
      static_cast<float>(std::clamp(input.video().fov, world_viewer::kMinFov, world_viewer::kMaxFov)));
  renderer->set_view_bobbing(input.video().view_bobbing);

  renderer_ = std::move(renderer);
  // The host has its renderer before `window_opened` hands over the window, so what follows from
  // opening finds both.
  host.set_renderer(renderer_.get());
  window_opened(std::move(*window));
}

void GameWindow::redraw(platform::ActiveEventLoop&) {
  const FrameView& view = refresh_frame();
  GameGui* interface = game_gui();
  if (interface != nullptr && screenshots_) {
    // Empties the queue, so several screenshots finished between two redraws are all told in this
    // one. Without an interface to show them, the results are not taken at all.
    while (std::optional<gpu::TakenScreenshotResult> taken =
               gpu::take_screenshot_result((*screenshots_)->writer.results, menu_results_)) {
      interface->post_screenshot_message(taken->result.outcome, view.tick, play_gui_target::duration_of(taken->age));
    }
  }
  // Input is settled against the view just refreshed, before the redraw event is routed.
  input.settle_redraw(view);
  if (Result<void> routed = route_window_event(input, interface, host, event::RedrawRequested{}, services.clock());
      !routed) {
    fail(std::move(routed).error());
  }
}

Result<void> GameWindow::render_frame() {
  // No renderer yet is not an error: there is simply nothing to draw.
  if (!renderer_) return {};
  const FrameView& view = current_frame();
  // The yaw and the look direction come from the same `LookCache`, so the two agree within a
  // frame.
  const LookCache& look = input.refresh_look(view);
  renderer_->set_yaw(look.yaw);
  GameView game_view;
  game_view.published = session().view_handle();
  game_view.constants = constants_;
  return renderer_->upload_snapshot_mesh(game_view, session().partial_tick(),
                                         play_services::look_direction(look.yaw, look.pitch));
}

}  // namespace

namespace game_window {

// Leaves the launch unchanged, since the window's constructor still takes the atlas, the GUI
// assets and the recipes from it afterwards.
Session demo_session(const DemoLaunch& launch) {
  Session session = Session::new_demo();
  session.set_fov_effect_scale(static_cast<float>(launch.video.fov_effect_scale));
  session.set_sprint_window(launch.video.sprint_window);
  if (launch.recipes) session.set_crafting_recipes(*launch.recipes);
  if (launch.block_interaction_loot) session.set_block_loot_tables(*launch.block_interaction_loot);
  if (launch.enchantments) session.set_enchantments(*launch.enchantments);
  // The order must match that of `launch.tool_transformers`, as both are read with the same index:
  // entry 1, for example, goes to the shovel.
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
  // The window is destroyed on return, with its session and renderer, before the caller can act on
  // the outcome.
  auto window = std::make_unique<GameWindow>(services, std::move(launch), std::move(audio), hud_hidden,
                                             std::move(screenshots), loop.waker());
  return window->run(loop, game_window::kLoopFailed);
}

ViewerOutcome run_game_window(platform::EventLoop& loop, DemoLaunch launch, std::optional<AudioHandle> audio,
                              bool hud_hidden, std::optional<Shared<MenuScreenshotWriter>> screenshots) {
  // The temporary services live until the end of this full expression, so the reference stays
  // valid for the whole run.
  return run_game_window(loop, std::move(launch), std::move(audio), hud_hidden, std::move(screenshots),
                         play_services::real());
}

ViewerOutcome play_launch(platform::EventLoop& loop, LaunchSlot& launch, MenuModelHandle& menu,
                          const PlayServices& services) {
  if (launch.request) {
    // `get_if` gives null for another kind of launch, which then falls through to the refusal
    // below.
    if (DemoLaunch* demo = std::get_if<DemoLaunch>(&launch.request->kind)) {
      // Moves the demo out of the slot; `launch.request` still holds a value afterwards, but its
      // contents are spent.
      return run_game_window(loop, std::move(*demo), menu.audio_handle(), menu.hud_hidden(), menu.screenshot_writer(),
                             services);
    }
  }
  // world viewer: the driver sends saved worlds to the world viewer; a launch without a world is refused.
  ViewerOutcome refused;
  // With this code the driver goes back to the launch's return screen and shows the error as the
  // status line.
  refused.code = ViewerOutcome::Code::MenuWithError;
  refused.error = Error::msg("the launch carries no world to play");
  return refused;
}

}  // namespace loam
