/*
 * Runs a loaded game in its own window, from the start of the session until its outcome goes back
 * to the caller. On a turn that is not paused, the handler's about_to_wait advances the game by
 * the elapsed time, takes a new snapshot and then steps particles, camera, listener and sounds
 * from it; drawing follows later, when a requested redraw arrives as a window event. The renderer
 * reaches the interface and the input through two port classes, while the input routing reaches
 * the game, the renderer and the loop through the host. These share one WorldViewer, which lives
 * on the stack of run_world_viewer, so none of them may outlive that call. Failures are stored in
 * the viewer as an exit error and turned into an outcome once the loop has returned.
 */
#include "app/preview_app.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "app/play_gui_target.h"
#include "app/play_window_video.h"
#include "hud/container_layout.h"
#include "hud/game_frame.h"
#include "hud/game_gui.h"
#include "platform/fs.h"
#include "render/sky/weather_texture.h"
#include "render/world/fire_overlay.h"
#include "render/world/frame_update.h"
#include "render/world/renderer.h"
#include "resources/png.h"
#include "session/game/streamed_frame.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

// Pack images may claim any size; decoding stops at these before it allocates.
constexpr std::uint32_t kMaxTextureSide = 4096;
// The two limits agree: 4096 x 4096 pixels at four bytes each are 67,108,864 bytes, exactly 64
// MiB, so the largest square allowed by the side limit still fits.
constexpr std::uint64_t kMaxDecodeBytes = 64ull * 1024 * 1024;

// Reports a failure the viewer can live with; the callers go on without the image concerned.
void warn(std::string_view prefix, const Error& error) {
  std::fputs(fmt::format("{}{}\n", prefix, error.to_string()).c_str(), stderr);
}

// One NaN or infinite component is enough to reject the whole position.
bool finite(const ListenerPosition& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.yaw);
}

RgbaImage rgba_of(const GuiImage& image) { return RgbaImage{image.width, image.height, image.pixels}; }

// Dereferences the frame's inventory without a check, so the frame must come from a snapshot that
// has one.
bool container_open(const FrameView& frame) {
  return container_layout::screen_mode(frame.inventory->screen) != container_layout::kNoScreen;
}

// The death screen alone does not count: it must exist and also be asking whether to quit.
bool quit_confirmation_shown(const GameGui& gui) { return gui.death_screen && gui.death_screen->confirm_quit; }

// Computed when the first snapshot is taken; take_snapshot then hands the same shared object on
// from view to view.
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

// Camera positions have to be relative to the origin the current mesh was built around, which can
// differ from the origin of the newest published view. The view's origin serves only until there
// is a mesh.
IVec3 renderer_origin(const WorldViewer& viewer) {
  const FrameUpdateState& frame = viewer.render.frame;
  return frame.mesh ? frame.mesh->origin : viewer.loaded_game().published_view()->origin;
}

// The newest snapshot, for the renderer and for the interface and the routing.
void take_snapshot(WorldViewer& viewer) {
  const LoadedGame& game = viewer.loaded_game();
  WorldViewerState& r = viewer.render;
  // The first call finds no earlier view and makes the constants; later calls reuse those of the
  // view being replaced.
  r.view = view_of(game, r.view ? r.view->constants : session_constants(game));
  viewer.frame = play_services::frame_view_of(*game.published_view(), game.partial_tick());
  // The notice is kept in the viewer because the line above replaces the whole frame, so it has to
  // be copied into the new frame after being updated.
  play_services::update_lock_notice(game.locked_chest_notice, viewer.lock_notice);
  viewer.frame.locked_notice = viewer.lock_notice;
}

// Clamps to zero when the clock did not move forward: from 5 ms to 3 ms gives 0, not minus 2 ms,
// so the game is never advanced by a negative time.
FrameDuration elapsed_between(platform::Instant from, platform::Instant to) {
  return play_gui_target::duration_of(to > from ? to - from : platform::Instant::duration{});
}

// The interface's edits to the video settings, as far as they concern the viewer state: the renderer
// reads its copy, and a new render distance makes the stream plan its area again.
void sync_video(WorldViewer& viewer) {
  WorldViewerState& r = viewer.render;
  r.video = viewer.input.routing.video;
  // A render distance of 0 still streams with a radius of 1.
  const std::uint32_t radius = std::max<std::uint32_t>(r.video.render_distance, 1);
  // This function runs several times per turn. Comparing first keeps an unchanged radius from
  // resetting the player chunk, and thus from making the stream plan again, on each call.
  if (viewer.stream && viewer.stream->radius != radius) {
    viewer.stream->radius = radius;
    viewer.stream->player_chunk.reset();
  }
}

// The ports of the renderer's frame update over the interface and the input state.
class ViewerGuiPort final : public GameGuiPort {
 public:
  explicit ViewerGuiPort(WorldViewer& viewer) : viewer_(viewer) {}

  // Builds from the view the renderer passes in, not from viewer.frame, so the interface matches
  // the world drawn with it. Without a render target there is nothing to draw on, and that counts
  // as success.
  Result<void> build_game_gui(Renderer&, std::uint32_t width, std::uint32_t height, const GameView& view, IVec3,
                              float partial, const Shared<BiomeColorMap>&) override {
    if (!viewer_.gui_target) return {};
    const FrameView frame = play_services::frame_view_of(view.view(), partial);
    return loam::build_game_gui(gui(), *viewer_.gui_target, width, height, frame);
  }
  void post_screenshot_message(const Result<std::filesystem::path>& outcome, std::uint64_t tick,
                               std::chrono::nanoseconds elapsed) override {
    gui().post_screenshot_message(outcome, tick, play_gui_target::duration_of(elapsed));
  }
  void sync_death_screen(const GameView& view) override {
    gui().sync_death_screen(play_services::frame_view_of(view.view(), viewer_.loaded_game().partial_tick()));
  }
  // Resets the open menu, chat line and pointer state together, so no focus, hovered slot or drag
  // latch survives from a screen that is gone. The overlay is marked stale last so that it is
  // built again without them.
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
  // Shares its condition with world_viewer::paused: an open menu or the quit confirmation. Chat
  // and containers are not counted here.
  bool screen_keeps_cursor_free() const override {
    const GameGui& g = viewer_.gui->gui();
    return g.menu_open || quit_confirmation_shown(g);
  }
  // Missing assets are reported as nullopt rather than as an empty list, so the renderer can tell
  // that there is no set of stages at all.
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
  // The blur and clamp flags travel with the image, since they come from the same assets and
  // describe how it is to be sampled.
  std::optional<GlintTexture> glint() const override {
    const GuiAssets& assets = *viewer_.gui->gui().assets;
    if (assets.enchanted_glint.empty()) return std::nullopt;
    return GlintTexture{rgba_of(assets.enchanted_glint), assets.glint_blur, assets.glint_clamp};
  }
  std::vector<RgbaImage> images_for_upload() const override {
    std::vector<RgbaImage> uploads;
    for (const GuiImage* image : viewer_.gui->gui().assets->images_for_upload()) uploads.push_back(rgba_of(*image));
    return uploads;
  }

 private:
  // Requires viewer_.gui to be set. run_world_viewer keeps this by creating the port only when the
  // viewer has an interface.
  GameGui& gui() { return viewer_.gui->gui(); }
  WorldViewer& viewer_;
};

// Lets the renderer's frame update change the viewer's input state. It holds a plain reference,
// and cursor capture and movement records also need viewer_.host, which must exist before the
// first frame.
class ViewerInput final : public ViewerInputPort {
 public:
  explicit ViewerInput(WorldViewer& viewer) : viewer_(viewer) {}

  // The frame update settles the inventory request on its own copy; both start from the input's.
  void sync_window_state() override {
    // Settle first, then copy: the frame update must start from the settled request. The way back
    // is in window_event, which stores the frame's request in the input again after drawing.
    viewer_.input.settle_inventory_request(viewer_.frame.tick);
    viewer_.render.frame.pending_inventory_request = viewer_.input.inventory_request;
  }
  void set_cursor_captured(bool captured) override { viewer_.input.set_cursor_captured(*viewer_.host, captured); }
  void clear_held_keys() override { viewer_.input.clear_for_death(); }
  // The frame update sends the records of the released keys itself.
  void clear_held_and_toggled_keys() override {
    PlayInput& in = viewer_.input;
    const VideoSettings& video = in.video();
    MovementKeys& k = in.keys;
    k.forward = k.back = k.left = k.right = k.jump = 0;
    // The toggled state must be read before the key is cleared on the next line. With toggle_sneak
    // on and sneak at 1, this sets sneak_restore and the key drops to 0; rearm_toggles later
    // brings it back to 1. Sprint works the same way below.
    if (video.toggle_sneak && k.sneak != 0) in.sneak_restore = true;
    k.left_shift = k.right_shift = k.sneak = 0;
    if (video.toggle_sprint && k.sprint != 0) in.sprint_restore = true;
    k.left_control = k.right_control = k.sprint = 0;
  }
  void rearm_toggles() override {
    PlayInput& in = viewer_.input;
    // The option is read again here because it may have changed since the keys were cleared: if
    // toggling has been switched off meanwhile, the key comes back as 0 instead of staying stuck
    // on.
    if (in.sneak_restore) in.keys.sneak = in.video().toggle_sneak ? 1 : 0;
    if (in.sprint_restore) in.keys.sprint = in.video().toggle_sprint ? 1 : 0;
    // Clearing both marks makes a second call without a new clearing of the keys do nothing.
    in.sneak_restore = in.sprint_restore = false;
  }
  void push_movement_inputs() override { viewer_.input.push_movement(*viewer_.host); }
  MovementKeys movement_keys() const override { return viewer_.input.keys; }

 private:
  WorldViewer& viewer_;
};

// The pause on lost focus: the game menu opens once the focus has been away for more than 500 ms,
// unless something else holds the screen.
void pause_on_lost_focus(WorldViewer& viewer, platform::Instant now) {
  // Called before the paused check in about_to_wait, so the turn that opens the menu already stops
  // advancing the game.
  GameGui* gui = viewer.game_gui();
  const PlayInputState& routing = viewer.input.routing;
  if (gui == nullptr || !viewer.input.video().pause_on_lost_focus || !routing.focus_lost_at) return;
  if (now - *routing.focus_lost_at <= world_viewer::kFocusPauseDelay) return;
  // A pending inventory request counts as a screen too, although no container is open yet;
  // otherwise the menu would open over the inventory about to appear.
  if (viewer.input.inventory_request || gui->menu_open || quit_confirmation_shown(*gui) || gui->chat_line.open ||
      container_open(viewer.frame) || viewer.frame.death) {
    return;
  }
  gui->menu_open = true;
  gui->page = option_pages::kGameMenuPage;
  gui->focused_control.reset();
  gui->mark_overlay_stale();
  // The menu needs a free pointer, so the capture is given up along with opening it.
  viewer.input.set_cursor_captured(*viewer.host, false);
}

// The queued events of one turn, split by who consumes them: the interface's particle step takes
// the first part, the sound sink the second.
struct FrameQueues {
  ViewerParticleEvents particles;
  FrameSounds sounds;
};

// Collects the queues in one go before anything is stepped. The effects list in the sounds stays
// unfilled here; drain_queues adds it from the result of the particle step.
FrameQueues take_queues(LoadedGame& game) {
  FrameQueues q;
  ViewerParticleEvents& p = q.particles;
  p.particle_events = game.take_particle_events();
  p.keyed_a = game.take_keyed_events_a();
  p.keyed_b = game.take_keyed_events_b();
  p.bubble_spawns = game.take_bubble_spawns();
  p.block_events = game.take_block_events();
  p.world_events = game.take_world_events();
  p.plant_spawns = game.take_plant_spawns();
  p.effect_events = game.take_effect_events();
  p.queued_records = game.take_queued_records();
  p.washed_plants = game.take_washed_plants();
  q.sounds.ring_d = game.take_outgoing_ring_d();
  q.sounds.ring_b = game.take_outgoing_ring_b();
  q.sounds.ring_a = game.take_outgoing_ring_a();
  q.sounds.ring_e = game.take_outgoing_ring_e();
  q.sounds.ring_c = game.take_outgoing_ring_c();
  q.sounds.ring_f = game.take_outgoing_ring_f();
  q.sounds.ring_g = game.take_outgoing_ring_g();
  q.sounds.positioned = game.take_positioned_sounds();
  q.sounds.extinguish = game.take_extinguish_sounds();
  return q;
}

// The frame's sounds through the play seam's senders. The game's sound events name their sound, so
// they go as positioned sounds of their own category, as the game window sends them.
class SeamSoundSink final : public ViewerSoundSink {
 public:
  // Keeps references to the senders and the handle, so it must not outlive them; drain_queues
  // makes a new one on its stack for each use.
  SeamSoundSink(PlayAudio& audio, AudioHandle& handle) : audio_(audio), handle_(handle) {}

  void send_effect_sound(const SoundRecord& sound) override {
    audio_.send_sound_request_9(handle_, viewer_sounds::positioned_request(sound));
  }
  void send_button_sound(const ButtonSound& r) override {
    audio_.send_sound_request_2(
        handle_, {r.block_id, r.tick, r.sequence, r.position.x, r.position.y, r.position.z, r.pressed != 0});
  }
  void send_lever_sound(const LeverSound& r) override {
    audio_.send_sound_request_3(handle_,
                                {r.tick, r.sequence, r.position.x, r.position.y, r.position.z, r.powered != 0});
  }
  // The kind is narrowed to a flag: 0 is sent as false and any other value as true. Item use
  // sounds, in contrast, pass their kind on unchanged.
  void send_chest_sound(const ChestSound& r) override {
    audio_.send_sound_request_4(handle_, {r.x, r.y, r.z, r.tick, r.sequence, r.pitch, r.kind != 0});
  }
  void send_container_open_sound(const ContainerOpenSound& r) override {
    audio_.send_sound_request_5(handle_, {r.x, r.y, r.z, r.sequence});
  }
  void send_item_use_sound(const ItemUseSound& r) override {
    audio_.send_sound_request_6(handle_, {r.x, r.y, r.z, r.sequence, r.volume, r.pitch, r.kind});
  }
  void send_lodestone_sound(const LodestoneSound& r) override {
    audio_.send_lodestone_lock_sound(handle_, {r.x, r.y, r.z, r.sequence});
  }
  void send_sound_event(const SoundRecord& r) override {
    audio_.send_sound_request_9(handle_, viewer_sounds::positioned_request(r));
  }
  // Position sounds are the pickups of items (source 0) and orbs (source 1).
  void send_position_sound(const PositionSound& r) override {
    audio_.send_sound_request_8(handle_, r.source, r.record.x, r.record.y, r.record.z);
  }
  void send_extinguish_sound(const ExtinguishRecord& r) override {
    audio_.send_extinguish_fire_sound(handle_, {r.x, r.y, r.z});
  }

 private:
  PlayAudio& audio_;
  AudioHandle& handle_;
};

// Moves an error the renderer left behind into the exit error and stops the loop; without an error
// it does nothing. Moving from an optional leaves it engaged, so the reset is what keeps the same
// error from being seen again.
void end_run_with_error(WorldViewer& viewer, platform::ActiveEventLoop& loop) {
  if (!viewer.render.error) return;
  viewer.exit_error = std::move(viewer.render.error);
  viewer.render.error.reset();
  loop.exit();
}

// The window and the renderer exist now: the input, the interface and the video target reach them.
void window_opened(WorldViewer& viewer, platform::ActiveEventLoop& loop) {
  // Expects r.window to be set, which the handler's resumed checks. The renderer may still be
  // absent; then there is no interface target and the host falls back to its base class's video.
  WorldViewerState& r = viewer.render;
  viewer.input.cursor.window = *r.window;
  if (r.renderer) {
    viewer.gui_target = std::make_unique<RendererGuiTarget>(*r.renderer);
    viewer.window_video = std::make_unique<RendererWindowVideo>(viewer.input.pacing.pacer, &*r.renderer);
  }
  // The window opens on the viewer's own clock.
  const platform::Instant now = viewer.clock();
  // Restarting the step clock here keeps the time spent opening the window out of the first game
  // step that follows.
  r.last_step = r.render_start = now;
  viewer.input.pacing.start(r.video.max_fps, now);
  // The interface was created before there was a window, so it learns its real size here.
  if (GameGui* gui = viewer.game_gui()) {
    const platform::PhysicalSize size = (*r.window)->inner_size();
    gui->resize(size.width, size.height);
  }
  (void)loop;
}

}  // namespace

// With an interface, its own handle decides alone, and viewer.audio is not tried as a fallback,
// because run_world_viewer gives the output to one or the other. Null means silence, and callers
// must check for it.
AudioHandle* WorldViewer::audio_handle() {
  if (GameGui* g = game_gui()) return g->audio && g->audio->has_audio() ? &*g->audio : nullptr;
  return audio && audio->has_audio() ? &*audio : nullptr;
}

// Binds the base class to viewer.input, so that member has to stay in place for as long as the
// host exists.
ViewerHost::ViewerHost(WorldViewer& viewer, PlayClock clock)
    : PlayHost(viewer.input, std::move(clock)), viewer_(viewer) {}

void ViewerHost::push_input(PlayerInput input) { viewer_.loaded_game().push_input(std::move(input)); }
const FrameView& ViewerHost::frame() const { return viewer_.frame; }
void ViewerHost::set_fov_effect_scale(float scale) { viewer_.loaded_game().set_fov_effect_scale(scale); }
void ViewerHost::set_sprint_window(std::uint8_t ticks) { viewer_.loaded_game().set_sprint_window(ticks); }
// The loop pointer is set on entry to each handler call and cleared after the run, so a call
// outside the run has no effect.
void ViewerHost::end_loop() {
  if (viewer_.loop != nullptr) viewer_.loop->exit();
}
// Draws a frame at once, outside the redraw event. A renderer error is taken out of the render
// state and returned, so the caller decides what happens; the reset keeps end_run_with_error from
// finding it a second time.
Result<void> ViewerHost::render_frame() {
  if (viewer_.loop == nullptr) return {};
  Renderer::update_frame(viewer_.render, *viewer_.loop);
  if (viewer_.render.error) {
    Error error = std::move(*viewer_.render.error);
    viewer_.render.error.reset();
    return std::unexpected(std::move(error));
  }
  return {};
}
GuiRenderTarget* ViewerHost::renderer() { return viewer_.gui_target.get(); }
void ViewerHost::resize_surface(std::uint32_t width, std::uint32_t height) {
  if (viewer_.render.renderer) viewer_.render.renderer->resize_surface(width, height);
}
// Falls back to the base class's video until window_opened has created the one backed by the
// renderer.
PlayWindowVideo& ViewerHost::video() { return viewer_.window_video ? *viewer_.window_video : PlayHost::video(); }

namespace world_viewer {

// Tells apart a failed read, an absent asset, a failed decode and an image without pixels, each
// with its own error. On success both sides are at least 1.
Result<RgbaImage> load_underwater_overlay(const GameResources& resources) {
  std::optional<Bytes> bytes = LOAM_TRY(resources.read_asset(kUnderwaterTexture));
  if (!bytes) return fail(fmt::format("missing {}", kUnderwaterTexture));
  Result<RgbaImage> image = png::decode_rgba(*bytes, kMaxTextureSide, kMaxDecodeBytes);
  if (!image) return std::unexpected(std::move(image.error()).context(std::string(kUnderwaterTexture)));
  if (image->width == 0 || image->height == 0) return fail("empty underwater texture");
  return image;
}

void end_with_error(WorldViewer& viewer, platform::ActiveEventLoop& loop, Error error) {
  viewer.exit_error = std::move(error);
  loop.exit();
}

// Without an interface the game can't be paused. Chat and containers leave it running; the game
// menu and the quit confirmation stop it.
bool paused(WorldViewer& viewer) {
  const GameGui* gui = viewer.game_gui();
  return gui != nullptr && (gui->menu_open || quit_confirmation_shown(*gui));
}

// Must follow take_snapshot, since the look is refreshed from viewer.frame. The eye is computed
// from the published view but relative to the renderer's origin, so it fits the mesh being drawn.
void update_camera(WorldViewer& viewer) {
  const LoadedGame& game = viewer.loaded_game();
  const PublishedView& view = *game.published_view();
  viewer.render.frame.mesh_eye = frame_update::mesh_eye_position(view, renderer_origin(viewer), game.partial_tick());
  const LookCache& look = viewer.input.refresh_look(viewer.frame);
  viewer.render.yaw = look.yaw;
  viewer.render.pitch = look.pitch;
}

void publish_listener(WorldViewer& viewer) {
  AudioHandle* handle = viewer.audio_handle();
  if (handle == nullptr) return;
  const LoadedGame& game = viewer.loaded_game();
  const PublishedView& view = *game.published_view();
  const std::array<double, 3> eye = view.player_view.eye_position(game.partial_tick());
  // The eye is relative to the view's origin while the listener is absolute, so the two are added
  // as doubles: origin x 1000 and eye x 0.5 give 1000.5. The yaw is the one update_camera has just
  // stored.
  const ListenerPosition next{static_cast<double>(view.origin.x) + eye[0], static_cast<double>(view.origin.y) + eye[1],
                              static_cast<double>(view.origin.z) + eye[2], viewer.render.yaw};
  // A listener that neither moved nor turned is not written again.
  if (viewer.listener.valid && viewer.listener.position == next) return;
  if (finite(next)) viewer.audio_senders->write_listener(*handle->listener, next);
  // A position that is not finite is skipped above but still remembered, so the next finite one
  // differs from it and is written.
  viewer.listener = {true, next};
}

// The order matters: the particle step yields further sounds, the camera update sets the yaw the
// listener needs, and the listener is placed before the sounds are sent. Without an interface the
// particle events are dropped, while the queued sounds still go out if there is an audio handle.
void drain_queues(WorldViewer& viewer) {
  FrameQueues queues = take_queues(viewer.loaded_game());
  if (viewer.gui) {
    const PublishedView& view = *viewer.loaded_game().published_view();
    // Starts as a null world and is replaced only if the published view holds a LoadedWorld, so
    // the particle step has to cope with a world that isn't there.
    ParticleWorld world{static_cast<const LoadedWorld*>(nullptr)};
    if (const auto* saved = std::get_if<Shared<LoadedWorld>>(&view.world)) world = &**saved;
    queues.sounds.effects =
        viewer.gui->step_viewer_particles(world, view.tick_counter, viewer.frame, std::move(queues.particles));
  }
  update_camera(viewer);
  publish_listener(viewer);
  if (AudioHandle* handle = viewer.audio_handle()) {
    SeamSoundSink sink(*viewer.audio_senders, *handle);
    viewer_sounds::send_frame_sounds(queues.sounds, sink);
  }
}

// One turn of the loop: settle pause and video settings, advance the game unless paused, then let
// the pacing decide on a redraw and on how the loop waits. An error returns early, before any
// pacing.
void about_to_wait(WorldViewer& viewer, platform::ActiveEventLoop& loop) {
  play_input::about_to_wait(viewer.game_gui());
  const platform::Instant now = viewer.clock();
  WorldViewerState& r = viewer.render;
  pause_on_lost_focus(viewer, now);
  // Done before the advance so that a changed render distance already applies to this turn's
  // streaming.
  sync_video(viewer);

  if (!paused(viewer)) {
    const FrameDuration elapsed = elapsed_between(r.last_step, now);
    if (!viewer.stream) return end_with_error(viewer, loop, Error::msg(std::string(kStreamClosed)));
    if (Result<void> advanced = streamed_frame::advance(viewer.loaded_game(), *viewer.stream, elapsed); !advanced) {
      return end_with_error(viewer, loop, std::move(advanced.error()));
    }
    take_snapshot(viewer);
    drain_queues(viewer);
    // Asked again on each running turn until the session has a summary to give; the flag then
    // limits the output to a single line.
    if (!viewer.summary_printed) {
      if (std::optional<std::string> summary = play_session::settled_summary(*viewer.stream, viewer.loaded_game())) {
        platform::write_stdout_line(*summary);
        viewer.summary_printed = true;
      }
    }
  }

  // Updated while paused as well. After a pause of ten seconds the next step therefore covers just
  // the time since the last turn, and the game doesn't jump ahead by ten seconds.
  r.last_step = now;
  if (!r.window) return;
  const platform::PhysicalSize size = (*r.window)->inner_size();
  // A minimized window may report a size of zero, so both sides are tested in addition to the
  // occlusion flag.
  const bool visible = size.width != 0 && size.height != 0 && !viewer.input.routing.occluded;
  const PaceStep step = viewer.input.pacing.step(r.video, visible, now);
  if (step.redraw) (*r.window)->request_redraw();
  loop.set_control_flow(step.flow);
}

void window_event(WorldViewer& viewer, platform::ActiveEventLoop& loop, platform::WindowId window,
                  const platform::WindowEvent& event) {
  WorldViewerState& r = viewer.render;
  // Events that arrive before the window exists, or that belong to another window, are ignored.
  if (!r.window || (*r.window)->id() != window) return;
  if (std::holds_alternative<platform::event::RedrawRequested>(event)) {
    // The delayed sliders and the interface's video edits reach the frame before it is drawn.
    if (GameGui* gui = viewer.game_gui()) {
      gui->commit_delayed_sliders(viewer.clock());
      play_input::apply_video(viewer.input.routing, gui, *viewer.host);
      sync_video(viewer);
    }
    Renderer::update_frame(r, loop);
    // The frame update works on its own copy of the request, so what is left of it has to be
    // written back or the input would keep a request already handled.
    viewer.input.inventory_request = r.frame.pending_inventory_request;
    return end_run_with_error(viewer, loop);
  }
  // Only records the wish to quit; the event still goes through the routing below. The flag later
  // makes the outcome EndProgram instead of BackToMenu, unless an error comes first.
  if (std::holds_alternative<platform::event::CloseRequested>(event)) viewer.quit_requested = true;
  Result<void> routed =
      route_window_event(viewer.input.routing, viewer.game_gui(), *viewer.host, event, viewer.clock());
  if (!routed) end_with_error(viewer, loop, std::move(routed.error()));
  sync_video(viewer);
  // Mouse motion and the routing's keys may have turned the look; the camera follows at once.
  r.yaw = viewer.input.look.valid ? viewer.input.look.yaw : r.yaw;
  r.pitch = viewer.input.look.valid ? viewer.input.look.pitch : r.pitch;
}

// Raw motion bypasses the routing. The camera copies the look only when the input reports that the
// motion was used, so motion it turns down leaves the view as it was.
void device_event(WorldViewer& viewer, platform::ActiveEventLoop&, const platform::DeviceMouseMotion& motion) {
  if (viewer.input.mouse_motion(*viewer.host, motion.dx, motion.dy, viewer.clock())) {
    viewer.render.yaw = viewer.input.look.yaw;
    viewer.render.pitch = viewer.input.look.pitch;
  }
}

}  // namespace world_viewer

void WorldViewerHandler::resumed(platform::ActiveEventLoop& loop) {
  viewer_.loop = &loop;
  WorldViewerState& r = viewer_.render;
  // Must be read before world_viewer::resumed, which may open the window. Comparing before and
  // after makes window_opened run on the change from no window to a window, not on later resumes.
  const bool had_window = r.window.has_value();
  if (!had_window) loop.set_control_flow(platform::ControlFlow::poll());
  world_viewer::resumed(r, loop);
  if (r.error) return end_run_with_error(viewer_, loop);
  if (!had_window && r.window) window_opened(viewer_, loop);
}

void WorldViewerHandler::window_event(platform::ActiveEventLoop& loop, platform::WindowId window,
                                      const platform::WindowEvent& event) {
  viewer_.loop = &loop;
  world_viewer::window_event(viewer_, loop, window, event);
}

void WorldViewerHandler::device_event(platform::ActiveEventLoop& loop, const platform::DeviceMouseMotion& motion) {
  viewer_.loop = &loop;
  world_viewer::device_event(viewer_, loop, motion);
}

void WorldViewerHandler::about_to_wait(platform::ActiveEventLoop& loop) {
  viewer_.loop = &loop;
  // Once an exit has been requested the game is not advanced any more and the step hook is not
  // called.
  if (loop.exiting()) return;
  world_viewer::about_to_wait(viewer_, loop);
  // The hook is optional and runs on paused turns too, after the pacing has set the control flow,
  // so it can override that choice.
  if (viewer_.after_frame_step) viewer_.after_frame_step(viewer_, loop);
}

// Sets up the viewer, runs the loop until it exits and translates the final state into an outcome.
// Setup order counts: the game must sit in its port before the first snapshot, and the input must
// be assigned before the host is used.
ViewerOutcome run_world_viewer(platform::EventLoop& loop, WorldViewerStart start, const WorldViewerServices& services) {
  WorldViewer viewer;
  viewer.clock = services.play.clock;
  viewer.audio_senders = services.play.audio;
  viewer.after_frame_step = services.after_frame_step;
  WorldViewerState& r = viewer.render;
  const VideoSettings& video = start.video;

  // Valid only until start.game is moved into the port below; from then on the game is reached
  // through the viewer.
  LoadedGame& game = start.game;
  game.set_fov_effect_scale(static_cast<float>(video.fov_effect_scale));
  game.set_sprint_window(video.sprint_window);

  const Shared<PublishedView> snapshot = game.published_view();
  if (start.first_mesh) {
    r.block_atlas = start.first_mesh->atlas;
    r.frame = FrameUpdateState::starting_with(*start.first_mesh, snapshot->change_epoch, video.biome_blend);
  }
  // Applies the rule of renderer_origin to the start values, since viewer.game is not set yet.
  const IVec3 origin = start.first_mesh ? start.first_mesh->origin : snapshot->origin;
  r.frame.mesh_eye = frame_update::mesh_eye_position(*snapshot, origin, game.partial_tick());
  r.yaw = snapshot->placement.yaw;
  r.pitch = snapshot->placement.pitch;

  const GameResources& resources = *start.resources;
  if (snapshot->precipitation && snapshot->precipitation->environment) {
    Result<RgbaImage> rain = weather_texture::load(resources, "rain");
    // Weather needs both textures. If rain fails, snow is not loaded and an empty placeholder
    // stands in, so a single warning names the first failure.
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

  // Unlike the images above, the mesh worker is required: if it fails to start, the function
  // returns with an error before the loop runs.
  Result<MeshWorker> worker = services.start_mesh_worker(start.resources);
  if (!worker) {
    ViewerOutcome failed;
    failed.code = ViewerOutcome::Code::MenuWithError;
    failed.error = std::move(worker.error());
    return failed;
  }
  r.mesh_worker.emplace(std::move(*worker));

  const platform::Instant started = viewer.clock();

  auto port = std::make_unique<LoadedGamePort>(std::move(start.game));
  // The renderer state owns the port; viewer.game is a plain pointer to it and is valid only as
  // long as r.game keeps that port.
  viewer.game = port.get();
  r.game = std::move(port);

  viewer.input = PlayInput::make(PlayInputOptions::world_viewer(), video, started);
  viewer.host = std::make_unique<ViewerHost>(viewer, viewer.clock);
  viewer.hud_hidden = start.hud_hidden;
  // Needs both the assets and a factory. If either is absent the viewer runs without an interface,
  // and the audio handle goes to the viewer itself below.
  if (start.gui_assets && services.play.create_gui) viewer.gui = services.play.create_gui(*start.gui_assets);
  if (GameGui* gui = viewer.game_gui()) {
    gui->load_video_settings(video);
    if (start.audio) {
      viewer.audio_senders->attach_output(gui->audio, std::move(*start.audio), gui->volumes.volumes);
    }
    // Touches the overlay only when the setting really differs from what the interface already
    // has.
    if (gui->hide_gui != start.hud_hidden) {
      gui->hide_gui = start.hud_hidden;
      gui->mark_overlay_stale();
    }
    viewer.host->set_gui(gui);
    r.gui = std::make_unique<ViewerGuiPort>(viewer);
  } else {
    viewer.audio = std::move(start.audio);
  }
  r.input = std::make_unique<ViewerInput>(viewer);

  viewer.stream = std::move(start.stream);
  r.environment = std::move(start.environment);
  r.sky_environment = std::move(start.sky);
  r.video = video;
  r.backends = services.backends;
  viewer.screenshot_writer = std::move(start.screenshot_writer);
  r.last_step = started;
  // Gives the handlers a valid frame and view before the first event, since a redraw or input may
  // come ahead of the first advance.
  take_snapshot(viewer);

  WorldViewerHandler handler(viewer);
  Result<void> ran = loop.run_app_on_demand(handler);
  viewer.loop = nullptr;

  // The checks rank the results: a failed loop first, then a stored error, then a quit request,
  // and otherwise the menu. Only the return to the menu carries the video settings back, and with
  // an interface also the HUD state and the assets.
  ViewerOutcome outcome;
  if (!ran) {
    outcome.code = ViewerOutcome::Code::MenuWithError;
    outcome.error = std::move(ran.error()).context(std::string(world_viewer::kLoopFailed));
  } else if (viewer.exit_error) {
    outcome.code = ViewerOutcome::Code::MenuWithError;
    outcome.error = std::move(viewer.exit_error);
  } else if (viewer.quit_requested) {
    outcome.code = ViewerOutcome::Code::EndProgram;
  } else {
    outcome.code = ViewerOutcome::Code::BackToMenu;
    outcome.video = viewer.input.routing.video;
    if (GameGui* gui = viewer.game_gui()) {
      outcome.hud_hidden = gui->hide_gui;
      outcome.gui_assets = gui->assets;
    }
  }
  // The ports reach into the viewer; they go before what they reach.
  r.gui.reset();
  r.input.reset();
  return outcome;
}

// Takes a prepared session apart and hands its pieces to run_world_viewer. The session must not be
// null.
ViewerOutcome start_world_from_menu(platform::EventLoop& loop, std::unique_ptr<PreparedPlaySession> session,
                                    std::optional<AudioHandle> audio, bool hud_hidden,
                                    std::optional<Shared<MenuScreenshotWriter>> screenshot_writer,
                                    const WorldViewerServices& services) {
  PreparedPlaySession& s = *session;
  // Without a chunk reader or its stream the viewer still starts, but the first turn that isn't
  // paused ends with the kStreamClosed error.
  std::unique_ptr<ChunkStream> stream = s.chunk_reader ? s.chunk_reader->take_stream() : nullptr;
  std::optional<ChunkStream> taken;
  if (stream) taken.emplace(std::move(*stream));
  // The values are matched by position, so their order must follow the members of
  // WorldViewerStart. The sky and the video settings are passed without a move; the other session
  // pieces are moved out, which leaves the session fit only for destruction.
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
