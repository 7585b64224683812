/*
 * Plays an opened saved world in a window. start_world_from_menu unpacks the prepared session, and
 * run_world_viewer loads the overlay pictures, starts the mesh worker, hands the game to a
 * WorldViewer and runs its loop. The viewer joins three parties: SavedGame lets the play loop
 * advance the game and drain its events, the two ports let the renderer's frame update reach the
 * interface and the input, and the render state carries values between them. That state is filled
 * before each frame is drawn, and an error left in it afterwards ends the run or goes back to the
 * caller.
 */
#include "app/saved_world/preview_app.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <variant>

#include "app/play/play_gui_target.h"
#include "app/saved_world/play_window_video.h"
#include "hud/container_layout.h"
#include "hud/game_frame.h"
#include "hud/game_gui.h"
#include "platform/fs.h"
#include "platform/repeated_lines.h"
#include "render/sky/weather_texture.h"
#include "render/world/fire_overlay.h"
#include "render/world/frame_update.h"
#include "render/world/renderer.h"
#include "resources/png.h"
#include "session/blocks/changes/block_reads.h"
#include "session/entities/player_state.h"
#include "session/game/player/client_queries.h"
#include "session/game/setup/streamed_frame.h"
#include "session/game/state/restore.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

// Pack images may claim any size; decoding stops at these before it allocates.
constexpr std::uint32_t kMaxTextureSide = 4096;
// A picture of the largest size, 4096 by 4096 at 4 bytes a pixel, takes 67,108,864 bytes, which is
// exactly this limit. Raising the side alone would therefore not admit larger square pictures.
constexpr std::uint64_t kMaxDecodeBytes = 64ull * 1024 * 1024;

// Used for pictures the viewer can do without: the caller reports the error here and carries on.
void warn(std::string_view prefix, const Error& error) {
  std::fputs(fmt::format("{}{}\n", prefix, error.to_string()).c_str(), stderr);
}

RgbaImage rgba_of(const GuiImage& image) { return RgbaImage{image.width, image.height, image.pixels}; }

bool quit_confirmation_shown(const GameGui& gui) { return gui.death_screen && gui.death_screen->confirm_quit; }

Shared<PlaySessionConstants> session_constants(const LoadedGame& game) {
  PlaySessionConstants constants;
  constants.has_sky_light = game.opening_rules.has_skylight;
  constants.min_y = game.world.min_y;
  constants.max_y = game.world.top;
  return Shared<PlaySessionConstants>::make(constants);
}

GameView view_of(const LoadedGame& game, const Shared<PlaySessionConstants>& constants) {
  GameView view;
  view.published = game.published_view();
  view.constants = constants;
  view.heightmaps = game.world.heightmaps;
  return view;
}

// The eye is placed relative to this origin, so it has to be the one of the terrain being drawn. A
// published view may already have another origin while the old mesh is still in use, hence the
// mesh comes first.
IVec3 renderer_origin(const WorldViewer& viewer) {
  const FrameUpdateState& frame = viewer.render.frame;
  return frame.mesh ? frame.mesh->origin : viewer.loaded_game().published_view()->origin;
}

// The saved world's `LoadedGame` as the play loop drives it: each tick streams around the player, and
// the drain takes every queue the game fills.
class SavedGame final : public PlayGame {
 public:
  explicit SavedGame(WorldViewer& viewer) : viewer_(viewer) {}

  void push_input(PlayerInput input) override { game().push_input(std::move(input)); }
  void set_fov_effect_scale(float scale) override { restore::set_fov_effect_scale(game().setup, scale); }
  // Qualified because this member hides the free function of the same name.
  void set_sprint_window(std::uint8_t ticks) override { loam::set_sprint_window(game().player, ticks); }
  const Shared<PublishedView>& published() const override { return viewer_.loaded_game().published_view(); }
  float partial_tick() const override { return viewer_.loaded_game().partial_tick(); }

  // The renderer's view beside the routing's, with the game's last refused chest.
  FrameView take_snapshot() override {
    const LoadedGame& g = game();
    WorldViewerState& r = viewer_.render;
    // The constants are made for the first view and carried over from view to view afterwards, so
    // a later change to the game's rules or height does not reach them while a view exists.
    r.view = view_of(g, r.view ? r.view->constants : session_constants(g));
    FrameView frame = play_services::frame_view_of(*g.published_view(), g.partial_tick());
    // The viewer keeps the notice between snapshots. It is brought up to date from the game first,
    // and the frame then gets a copy.
    play_services::update_lock_notice(g.chests.locked_notice, viewer_.lock_notice);
    frame.locked_notice = viewer_.lock_notice;
    return frame;
  }

  Result<void> advance(FrameDuration elapsed) override {
    // The stream is empty when the session's reader had none to give, and the world cannot go on
    // without one.
    if (!viewer_.stream) return fail(std::string(world_viewer::kStreamClosed));
    LOAM_TRY(streamed_frame::advance(game(), *viewer_.stream, elapsed));
    // The summary is asked for after each advance until the chunks around the player have settled.
    // The flag then spares later ticks the check and keeps the line from being printed twice.
    if (!viewer_.summary_printed) {
      if (std::optional<std::string> summary = opening::settled_summary(*viewer_.stream, game())) {
        platform::write_stdout_line(*summary);
        viewer_.summary_printed = true;
      }
    }
    return {};
  }

  // The queues are taken whether or not there is an interface. Without one the particle events
  // gathered here are dropped, while the sounds are still returned.
  GameSounds drain_events(PlayGui* gui, const FrameView& frame) override {
    LoadedGame& g = game();
    EventQueues& queues = g.queues;
    ViewerParticleEvents particles;
    particles.particle_events = queues.particle_bursts.take();
    particles.fluid_placements = queues.fluid_placement.take();
    particles.honey_slides = queues.honey_slides.take();
    particles.bubble_spawns = queues.bubble_particles.take();
    particles.block_events = queues.bubble_surfaces.take();
    particles.world_events = queues.world_events.take();
    particles.plant_spawns = queues.plant_particles.take();
    particles.effect_events = queues.water_extinguish.take();
    particles.queued_records = queues.lava_mix.take();
    particles.washed_plants = queues.washed_plants.take();
    GameSounds sounds;
    sounds.buttons = queues.button_sounds.take();
    sounds.levers = queues.lever_sounds.take();
    sounds.chests = queues.chest_sounds.take();
    sounds.container_opens = queues.container_open_sounds.take();
    sounds.item_uses = queues.item_use_sounds.take();
    sounds.lodestones = queues.lodestone_sounds.take();
    sounds.sound_events = queues.sound_events.take();
    sounds.positioned = queues.position_sounds.take();
    sounds.extinguish = queues.extinguish_sounds.take();
    // What the rules could not do (a damage type missing, an equipment value that failed) has no
    // place on the screen; it goes to standard error, where a rule failing every tick is told once
    // with its count, and again once it has changed or stayed away a while.
    for (const std::string& line : std::exchange(g.messages.status, {})) platform::write_stderr_line(line);
    for (const std::string& line : std::exchange(g.messages.warnings, {})) platform::write_stderr_line(line);
    platform::flush_quiet_stderr_lines();
    if (gui != nullptr) {
      const PublishedView& view = *g.published_view();
      // Starts as a null world and is replaced when the published view holds a loaded one. The
      // pointer borrows from that view, which the game keeps alive during the call.
      ParticleWorld world{static_cast<const LoadedWorld*>(nullptr)};
      if (const auto* saved = std::get_if<Shared<LoadedWorld>>(&view.world)) world = &**saved;
      // Stepping the particles also yields sounds, so the effects are filled in here and not from
      // a queue.
      sounds.effects = gui->step_viewer_particles(world, view.tick_counter, frame, std::move(particles));
    }
    return sounds;
  }

 private:
  LoadedGame& game() { return viewer_.loaded_game(); }
  const LoadedGame& game() const { return viewer_.loaded_game(); }
  WorldViewer& viewer_;
};

// The ports of the renderer's frame update over the interface and the input state.
class ViewerGuiPort final : public GameGuiPort {
 public:
  explicit ViewerGuiPort(WorldViewer& viewer) : viewer_(viewer) {}

  Result<void> build_game_gui(Renderer&, std::uint32_t width, std::uint32_t height, const GameView& view,
                              IVec3 mesh_origin, float partial, const Shared<BiomeColorMap>&) override {
    // Without a target there is nothing to draw the interface on, which counts as success.
    if (!viewer_.gui_target) return {};
    FrameView frame = play_services::frame_view_of(view.view(), partial);
    // The terrain is drawn relative to the mesh in use; what lies in the world goes with it.
    frame.render_origin = mesh_origin;
    return loam::build_game_gui(gui(), *viewer_.gui_target, width, height, frame);
  }
  void post_screenshot_message(const Result<std::filesystem::path>& outcome, std::uint64_t tick,
                               std::chrono::nanoseconds elapsed) override {
    gui().post_screenshot_message(outcome, tick, play_gui_target::duration_of(elapsed));
  }
  void sync_death_screen(const GameView& view) override {
    gui().sync_death_screen(play_services::frame_view_of(view.view(), viewer_.loaded_game().partial_tick()));
  }
  // Clears what a screen leaves behind. The page returns to the game menu so that the next opening
  // does not resume on a subpage, focus and hover point at nothing, and the overlay is marked
  // stale so that it is built again without the screen.
  void close_screen_and_clear_pointer() override {
    GameGui& g = gui();
    g.menu_open = false;
    g.page = option_pages::kGameMenuPage;
    g.focused_control.reset();
    g.chat_line.open = false;
    g.hovered_slot = ContainerHit{};
    g.hover_latch = GameGui::kNoSlotDrag;
    g.mark_overlay_stale();
  }
  // A death screen by itself does not count here; its question about quitting does.
  bool screen_keeps_cursor_free() const override {
    const GameGui& g = viewer_.gui->gui();
    return g.menu_open || quit_confirmation_shown(g);
  }
  // No value, rather than an empty list, tells the renderer that the assets hold no such pictures.
  // orb_image and glint follow the same rule.
  std::optional<std::vector<RgbaImage>> breaking_images() const override {
    const GuiAssets& assets = *viewer_.gui->gui().assets;
    if (assets.destroy_stages.empty()) return std::nullopt;
    std::vector<RgbaImage> stages;
    for (const GuiImage& stage : assets.destroy_stages) stages.push_back(rgba_of(stage));
    return stages;
  }
  std::optional<RgbaImage> orb_image() const override {
    const GuiAssets& assets = *viewer_.gui->gui().assets;
    if (assets.experience_orb.empty()) return std::nullopt;
    return rgba_of(assets.experience_orb);
  }
  std::optional<GlintTexture> glint() const override {
    const GuiAssets& assets = *viewer_.gui->gui().assets;
    if (assets.enchanted_glint.empty()) return std::nullopt;
    return GlintTexture{rgba_of(assets.enchanted_glint), assets.glint_blur, assets.glint_clamp};
  }
  // The copies keep the order of the assets' list, so a position in one is valid in the other.
  std::vector<RgbaImage> images_for_upload() const override {
    std::vector<RgbaImage> uploads;
    for (const GuiImage* image : viewer_.gui->gui().assets->images_for_upload()) uploads.push_back(rgba_of(*image));
    return uploads;
  }

 private:
  GameGui& gui() { return viewer_.gui->gui(); }
  WorldViewer& viewer_;
};

// Lets the frame update act on the viewer's cursor, keys and inventory request without knowing the
// input state behind them.
class ViewerInput final : public ViewerInputPort {
 public:
  explicit ViewerInput(WorldViewer& viewer) : viewer_(viewer) {}

  // The frame update settles the inventory request on its own copy; both start from the input's.
  void sync_window_state() override {
    // Settling comes first so that the frame update gets the settled request. After the frame,
    // redraw copies the result back into the input.
    viewer_.input.settle_inventory_request(viewer_.frame.tick);
    viewer_.render.frame.pending_inventory_request = viewer_.input.inventory_request;
  }
  void set_cursor_captured(bool captured) override { viewer_.input.set_cursor_captured(viewer_.host, captured); }
  void clear_held_keys() override { viewer_.input.clear_for_death(); }
  void release_keys_for_screen() override { viewer_.input.release_keys_for_screen(viewer_.host); }
  void restore_keys() override { viewer_.input.restore_toggles(viewer_.host); }

 private:
  WorldViewer& viewer_;
};

}  // namespace

// SavedGame receives the viewer before any part of it has been constructed, so its constructor may
// store the reference but must not use it.
WorldViewer::WorldViewer(const WorldViewerServices& services, const VideoSettings& video)
    : PlayLoop(PlayLoopOptions::world_viewer(), std::make_unique<SavedGame>(*this), services.play, video),
      on_frame_step(services.after_frame_step) {}

void WorldViewer::sync_video() {
  render.video = input.routing.video;
  // Keeps the radius at 1 or more: a render distance of 0 gives 1, and one of 12 stays 12.
  const std::uint32_t radius = std::max<std::uint32_t>(render.video.render_distance, 1);
  // This runs on redraws and after routing, so the stream is left alone unless the radius has
  // really changed.
  if (stream && stream->radius != radius) {
    stream->radius = radius;
    // The remembered chunk belongs to the old radius. It is forgotten so that the new radius also
    // takes effect for a player who stands still.
    stream->player_chunk.reset();
  }
}

// Works out the eye from the published view and the partial tick, and takes the angles from the
// input's refreshed look. look_turned updates the angles alone, between two calls of this.
void WorldViewer::update_camera() {
  const LoadedGame& game = loaded_game();
  const PublishedView& view = *game.published_view();
  render.frame.mesh_eye = frame_update::mesh_eye_position(view, renderer_origin(*this), game.partial_tick());
  const LookCache& look = input.refresh_look(current_frame());
  render.yaw = look.yaw;
  render.pitch = look.pitch;
}

// Has to run before the frame update, which draws with these values. They are gathered in a local
// and moved in at the end, so the render state still holds the previous set while the probes are
// worked out.
void WorldViewer::publish_frame_values() {
  const LoadedGame& game = loaded_game();
  GameFrameValues values;
  values.partial = game.partial_tick();
  values.clocks = client_queries::world_clocks(game.restores);
  // When the render state yields no probes, the submersion keeps its default.
  if (const std::optional<frame_sky::CameraProbes> probes = frame_update::camera_probes(render, values.partial)) {
    values.submersion = client_queries::camera_submersion(BlockReads(game), probes->eye, probes->points);
  }
  render.game = std::move(values);
}

// Does nothing without an error, so it can follow each step that may leave one. The error is moved
// to exit_error for the end of the run and then reset, because a moved-from optional still counts
// as set and would be reported again.
void WorldViewer::end_run_with_error(platform::ActiveEventLoop& event_loop) {
  if (!render.error) return;
  exit_error = std::move(render.error);
  render.error.reset();
  event_loop.exit();
}

void WorldViewer::open_window(platform::ActiveEventLoop& event_loop) {
  // Noted before resumed() runs, since that call may create the window. A later resume with the
  // window already there then skips the set-up below.
  const bool had_window = render.window.has_value();
  world_viewer::resumed(render, event_loop);
  if (render.error) return end_run_with_error(event_loop);
  if (had_window || !render.window) return;
  // The window and the renderer exist now: the input, the interface and the video target reach them.
  if (render.renderer) {
    // This target and the video target below both refer to the renderer inside the render state,
    // so it must outlive them.
    gui_target = std::make_unique<RendererGuiTarget>(*render.renderer);
    renderer_video = std::make_unique<RendererWindowVideo>(input.pacing.pacer, &*render.renderer, services.clock);
  }
  window_opened(*render.window);
  render.render_start = last_step;
}

void WorldViewer::redraw(platform::ActiveEventLoop& event_loop) {
  // The delayed sliders and the interface's video edits reach the frame before it is drawn.
  if (GameGui* g = game_gui()) {
    // The order matters: committing the sliders may change settings, apply_video carries the
    // interface's edits to the routing, and sync_video copies the routing's settings into the
    // render state.
    g->commit_delayed_sliders(services.clock());
    play_input::apply_video(input.routing, g, host);
    sync_video();
  }
  publish_frame_values();
  Renderer::update_frame(render, event_loop);
  // Takes back the frame update's copy. Otherwise the next sync_window_state would start from the
  // request as it stood before the frame.
  input.inventory_request = render.frame.pending_inventory_request;
  end_run_with_error(event_loop);
}

// Draws one frame for a caller that wants the outcome: an error is taken out of the render state
// and returned, where redraw would end the run with it. Without an event loop it draws nothing and
// succeeds.
Result<void> WorldViewer::render_frame() {
  if (loop == nullptr) return {};
  publish_frame_values();
  Renderer::update_frame(render, *loop);
  if (render.error) {
    Error error = std::move(*render.error);
    render.error.reset();
    return std::unexpected(std::move(error));
  }
  return {};
}

void WorldViewer::resize_surface(std::uint32_t width, std::uint32_t height) {
  if (render.renderer) render.renderer->resize_surface(width, height);
}

// Falls back to the play loop's own video target until open_window has made the one with a
// renderer, so settings can be applied before that.
PlayWindowVideo& WorldViewer::window_video() { return renderer_video ? *renderer_video : PlayLoop::window_video(); }

void WorldViewer::after_route() {
  sync_video();
  // Mouse motion and the routing's keys may have turned the look; the camera follows at once.
  if (input.look.valid) look_turned();
}

// Copies just the angles; the eye stays where update_camera last put it.
void WorldViewer::look_turned() {
  render.yaw = input.look.yaw;
  render.pitch = input.look.pitch;
}

void WorldViewer::after_frame_step(platform::ActiveEventLoop& event_loop) {
  if (on_frame_step) on_frame_step(*this, event_loop);
}

// Without a renderer there is no surface to wait for, so the answer is no.
bool WorldViewer::frame_would_wait() { return render.renderer && render.renderer->surface.frame_would_wait(); }

// Taking in finished meshes can leave an error just as drawing can, so it is checked here and not
// left until the next frame.
void WorldViewer::between_frames(platform::ActiveEventLoop& event_loop) {
  Renderer::take_in_meshes(render, event_loop);
  end_run_with_error(event_loop);
}

namespace world_viewer {

// A failed read, a missing file, a picture that does not decode and one without pixels are all
// errors here. run_world_viewer turns each into a warning and plays on without the overlay.
Result<RgbaImage> load_underwater_overlay(const GameResources& resources) {
  std::optional<Bytes> bytes = LOAM_TRY(resources.read_asset(kUnderwaterTexture));
  if (!bytes) return fail(fmt::format("missing {}", kUnderwaterTexture));
  Result<RgbaImage> image = png::decode_rgba(*bytes, kMaxTextureSide, kMaxDecodeBytes);
  if (!image) return std::unexpected(std::move(image.error()).context(std::string(kUnderwaterTexture)));
  if (image->width == 0 || image->height == 0) return fail("empty underwater texture");
  return image;
}

}  // namespace world_viewer

// Failures differ in weight: missing pictures are warned about and left out, while a mesh worker
// that does not start ends the call and returns to the menu with the error. What is read from the
// start's game has to come before the game is moved into the viewer.
ViewerOutcome run_world_viewer(platform::EventLoop& loop, WorldViewerStart start, const WorldViewerServices& services) {
  const VideoSettings& video = start.video;
  WorldViewer viewer(services, video);
  WorldViewerState& r = viewer.render;

  LoadedGame& game = start.game;
  restore::set_fov_effect_scale(game.setup, static_cast<float>(video.fov_effect_scale));
  loam::set_sprint_window(game.player, video.sprint_window);

  const Shared<PublishedView> snapshot = game.published_view();
  if (start.first_mesh) {
    r.block_atlas = start.first_mesh->atlas;
    r.frame = FrameUpdateState::starting_with(*start.first_mesh, snapshot->change_epoch, video.biome_blend);
  }
  // The same choice renderer_origin makes. That function cannot be called yet, because it may ask
  // the viewer for a game it does not hold until later.
  const IVec3 origin = start.first_mesh ? start.first_mesh->origin : snapshot->origin;
  r.frame.mesh_eye = frame_update::mesh_eye_position(*snapshot, origin, game.partial_tick());
  r.yaw = snapshot->placement.yaw;
  r.pitch = snapshot->placement.pitch;

  const GameResources& resources = *start.resources;
  if (snapshot->precipitation && snapshot->precipitation->environment) {
    Result<RgbaImage> rain = weather_texture::load(resources, "rain");
    // Snow is not tried once rain has failed. The empty Result used instead counts as a success,
    // so rain must be tested first below; the two pictures are stored together or not at all.
    Result<RgbaImage> snow = rain ? weather_texture::load(resources, "snow") : Result<RgbaImage>{};
    if (!rain) {
      warn(world_viewer::kWeatherUnavailable, rain.error());
    } else if (!snow) {
      warn(world_viewer::kWeatherUnavailable, snow.error());
    } else {
      r.images.weather.emplace(std::move(*rain), std::move(*snow));
    }
  }
  if (Result<RgbaImage> underwater = world_viewer::load_underwater_overlay(resources)) {
    r.images.underwater = std::move(*underwater);
  } else {
    warn(world_viewer::kUnderwaterUnavailable, underwater.error());
  }
  if (Result<FireSprite> fire = fire_overlay::build_fire_overlay_sprite(resources)) {
    r.images.fire = std::move(*fire);
  } else {
    warn(world_viewer::kFireUnavailable, fire.error());
  }
  r.images.end_sky = std::move(start.end_sky);
  r.images.sun = std::move(start.sun);
  r.images.moon = std::move(start.moon);

  // The viewer's own screenshots wake the loop as each is written; without the writer there are none.
  if (Result<ViewerScreenshotService> shots = viewer_screenshots::start_service(loop.waker())) {
    r.screenshots = std::move(*shots);
  }

  // Comes before the game is handed over, so a failure returns without an interface attached or a
  // loop run.
  Result<MeshWorker> worker = services.start_mesh_worker(start.resources);
  if (!worker) {
    ViewerOutcome failed;
    failed.code = ViewerOutcome::Code::MenuWithError;
    failed.error = std::move(worker.error());
    return failed;
  }
  r.mesh_worker.emplace(std::move(*worker));

  // From here on the local game refers to a moved-from object; use viewer.loaded_game() instead.
  viewer.loaded.emplace(std::move(start.game));

  std::unique_ptr<PlayGui> gui =
      start.gui_assets && services.play.create_gui ? services.play.create_gui(*start.gui_assets) : nullptr;
  viewer.attach_interface(std::move(gui), std::move(start.audio), start.hud_hidden);
  // The port's methods follow the viewer's interface without a check, so it is made just when
  // there is one.
  if (viewer.game_gui() != nullptr) r.gui = std::make_unique<ViewerGuiPort>(viewer);
  r.input = std::make_unique<ViewerInput>(viewer);

  viewer.stream = std::move(start.stream);
  r.environment = std::move(start.environment);
  r.sky_environment = std::move(start.sky);
  r.video = video;
  r.backends = services.backends;
  viewer.screenshot_writer = std::move(start.screenshot_writer);
  // Both clocks start from one reading taken after the loading above, so that the time spent on it
  // is not counted as part of the first step.
  viewer.last_step = r.last_step = viewer.services.clock();
  viewer.refresh_frame();

  ViewerOutcome outcome = viewer.run(loop, world_viewer::kLoopFailed);
  // The ports reach into the viewer; they go before what they reach.
  r.gui.reset();
  r.input.reset();
  return outcome;
}

// Moves what the viewer needs out of the session and destroys the rest before the run, so that
// leftovers such as the trims and skins are not held while the world is played.
ViewerOutcome start_world_from_menu(platform::EventLoop& loop, std::unique_ptr<PreparedPlaySession> session,
                                    std::optional<AudioHandle> audio, bool hud_hidden,
                                    std::optional<Shared<MenuScreenshotWriter>> screenshot_writer,
                                    const WorldViewerServices& services) {
  PreparedPlaySession& s = *session;
  // A session without a reader and a reader without a stream both end in an empty optional, which
  // the game's advance reports as a closed stream.
  std::unique_ptr<ChunkStream> stream = s.chunk_reader ? s.chunk_reader->take_stream() : nullptr;
  std::optional<ChunkStream> taken;
  if (stream) taken.emplace(std::move(*stream));
  WorldViewerStart start{std::move(s.game),
                         std::move(taken),
                         std::move(s.meshes.mesh),
                         Shared<GameResources>::make(std::move(s.resources)),
                         std::move(s.environment),
                         s.sky,
                         std::move(s.end_sky),
                         std::move(s.sun),
                         std::move(s.moon),
                         std::move(s.gui_assets),
                         std::move(audio),
                         s.video,
                         hud_hidden,
                         std::move(screenshot_writer)};
  // The reader's thread ends with the stream the viewer now holds; the rest of the session goes now.
  session.reset();
  return run_world_viewer(loop, std::move(start), services);
}

}  // namespace loam
