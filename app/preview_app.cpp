#include "app/preview_app.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <variant>

#include "app/play_gui_target.h"
#include "render/sky/weather_texture.h"
#include "render/world/fire_overlay.h"
#include "render/world/frame_update.h"
#include "render/world/renderer.h"
#include "resources/png.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

// Pack images may claim any size; decoding stops at these before it allocates.
constexpr std::uint32_t kMaxTextureSide = 4096;
constexpr std::uint64_t kMaxDecodeBytes = 64ull * 1024 * 1024;

void warn(std::string_view prefix, const Error& error) {
  std::fputs(fmt::format("{}{}\n", prefix, error.to_string()).c_str(), stderr);
}

bool finite(const ListenerPosition& p) {
  return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z) && std::isfinite(p.yaw);
}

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

IVec3 renderer_origin(const WorldViewer& viewer) {
  const FrameUpdateState& frame = viewer.render.frame;
  return frame.mesh ? frame.mesh->origin : viewer.loaded_game().published_view()->origin;
}

// The game's whole queues of one frame: nine for particles and smoke, nine for sounds.
struct FrameQueues {
  std::vector<ParticleBurst> particle_events;
  std::vector<BlockEffect> keyed_a;
  std::vector<HoneySlide> keyed_b;
  std::vector<BubbleParticle> bubble_spawns;
  std::vector<BubbleSurface> block_events;
  std::vector<WorldEvent> world_events;
  std::vector<PlantParticle> plant_spawns;
  std::vector<BlockEffect> effect_events;
  std::vector<BlockEffect> queued_records;
  FrameSounds sounds;
};

FrameQueues take_queues(LoadedGame& game) {
  FrameQueues q;
  q.particle_events = game.take_particle_events();
  q.keyed_a = game.take_keyed_events_a();
  q.keyed_b = game.take_keyed_events_b();
  q.bubble_spawns = game.take_bubble_spawns();
  q.block_events = game.take_block_events();
  q.world_events = game.take_world_events();
  q.plant_spawns = game.take_plant_spawns();
  q.effect_events = game.take_effect_events();
  q.queued_records = game.take_queued_records();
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

FrameDuration elapsed_between(platform::Instant from, platform::Instant to) {
  return play_gui_target::duration_of(to > from ? to - from : platform::Instant::duration{});
}

// The frame rate in force and the redraw; the loop never sleeps longer than 50 ms.
void pace(WorldViewer& viewer, platform::ActiveEventLoop& loop, platform::Instant now) {
  WorldViewerState& r = viewer.render;
  const VideoSettings& video = r.video;
  const auto idle = now > r.last_input ? now - r.last_input : platform::Instant::duration{};
  const std::uint16_t target = frame_pacer::choose_rate(video.max_fps, video.max_fps, video.inactivity_fps_limit,
                                                        std::chrono::duration_cast<std::chrono::nanoseconds>(idle));
  if (target != r.pacer.rate) r.pacer.reset(target, now);
  if (!r.pacer.interval) {
    (*r.window)->request_redraw();
    loop.set_control_flow(platform::ControlFlow::poll());
    return;
  }
  if (now >= r.pacer.deadline) {
    r.pacer.deadline = frame_pacer::next_deadline(r.pacer.deadline, now, *r.pacer.interval);
    (*r.window)->request_redraw();
  }
  loop.set_control_flow(
      platform::ControlFlow::wait_until(std::min(r.pacer.deadline, now + world_viewer::kLongestWait)));
}

}  // namespace

namespace world_viewer {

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

void update_camera(WorldViewer& viewer) {
  const LoadedGame& game = viewer.loaded_game();
  const PublishedView& view = *game.published_view();
  const float fraction = game.partial_tick();
  viewer.render.frame.mesh_eye = frame_update::mesh_eye_position(view, renderer_origin(viewer), fraction);
  LookCache& look = viewer.look;
  if (!look.valid || look.tick != view.tick_counter) {
    look = {true, view.tick_counter, view.placement.yaw, view.placement.pitch};
  }
  viewer.render.yaw = look.yaw;
  viewer.render.pitch = look.pitch;
}

void publish_listener(WorldViewer& viewer) {
  if (!viewer.audio || !viewer.audio->has_audio()) return;
  const LoadedGame& game = viewer.loaded_game();
  const PublishedView& view = *game.published_view();
  const std::array<double, 3> eye = view.player_view.eye_position(game.partial_tick());
  const ListenerPosition next{static_cast<double>(view.origin.x) + eye[0], static_cast<double>(view.origin.y) + eye[1],
                              static_cast<double>(view.origin.z) + eye[2], viewer.render.yaw};
  if (viewer.listener.valid && viewer.listener.position == next) return;
  if (finite(next)) viewer.audio->listener->store(next);
  viewer.listener = {true, next};
}

void drain_queues(WorldViewer& viewer) {
  FrameQueues queues = take_queues(viewer.loaded_game());
  update_camera(viewer);
  publish_listener(viewer);
  if (viewer.audio && viewer.audio->has_audio()) {
    AudioSoundSink sink(*viewer.audio);
    viewer_sounds::send_frame_sounds(queues.sounds, sink);
  }
}

void about_to_wait(WorldViewer& viewer, platform::ActiveEventLoop& loop) {
  const platform::Instant now = viewer.clock();
  WorldViewerState& r = viewer.render;

  const FrameDuration elapsed = elapsed_between(r.last_step, now);
  if (Result<void> streamed = chunk_stream::update(*r.stream, *viewer.game); !streamed) {
    return end_with_error(viewer, loop, std::move(streamed.error()));
  }
  viewer.loaded_game().advance_frame(elapsed);
  if (Result<void> streamed = chunk_stream::update(*r.stream, *viewer.game); !streamed) {
    return end_with_error(viewer, loop, std::move(streamed.error()));
  }
  r.view = view_of(viewer.loaded_game(), r.view ? r.view->constants : session_constants(viewer.loaded_game()));
  drain_queues(viewer);

  r.last_step = now;
  if (!r.window) return;
  const platform::PhysicalSize size = (*r.window)->inner_size();
  if (size.width == 0 || size.height == 0 || viewer.occluded) {
    loop.set_control_flow(platform::ControlFlow::wait_until(now + kLongestWait));
    return;
  }
  pace(viewer, loop, now);
}

void window_event(WorldViewer& viewer, platform::ActiveEventLoop& loop, platform::WindowId window,
                  const platform::WindowEvent& event) {
  WorldViewerState& r = viewer.render;
  if (!r.window || (*r.window)->id() != window) return;
  if (const auto* resized = std::get_if<platform::event::Resized>(&event)) {
    if (r.renderer) r.renderer->resize_surface(resized->size.width, resized->size.height);
    return;
  }
  if (std::holds_alternative<platform::event::RedrawRequested>(event)) {
    Renderer::update_frame(r, loop);
    if (r.error) {
      viewer.exit_error = std::move(r.error);
      r.error.reset();
    }
    return;
  }
  if (std::holds_alternative<platform::event::CloseRequested>(event)) {
    viewer.quit_requested = true;
    loop.exit();
    return;
  }
  if (const auto* occluded = std::get_if<platform::event::Occluded>(&event)) {
    viewer.occluded = occluded->occluded;
    return;
  }
}

void device_event(WorldViewer&, platform::ActiveEventLoop&, const platform::DeviceMouseMotion&) {}

}  // namespace world_viewer

void WorldViewerHandler::resumed(platform::ActiveEventLoop& loop) {
  WorldViewerState& r = viewer_.render;
  const bool had_window = r.window.has_value();
  if (!had_window) loop.set_control_flow(platform::ControlFlow::poll());
  world_viewer::resumed(r, loop);
  if (r.error) {
    viewer_.exit_error = std::move(r.error);
    r.error.reset();
    return;
  }
  if (had_window || !r.window) return;
  // The window opens on the viewer's own clock.
  const platform::Instant now = viewer_.clock();
  r.last_step = r.render_start = r.last_input = now;
  r.pacer.reset(r.video.max_fps, now);
}

void WorldViewerHandler::window_event(platform::ActiveEventLoop& loop, platform::WindowId window,
                                      const platform::WindowEvent& event) {
  world_viewer::window_event(viewer_, loop, window, event);
}

void WorldViewerHandler::device_event(platform::ActiveEventLoop& loop, const platform::DeviceMouseMotion& motion) {
  world_viewer::device_event(viewer_, loop, motion);
}

void WorldViewerHandler::about_to_wait(platform::ActiveEventLoop& loop) {
  if (loop.exiting()) return;
  world_viewer::about_to_wait(viewer_, loop);
}

ViewerOutcome run_world_viewer(platform::EventLoop& loop, WorldViewerStart start, const WorldViewerServices& services) {
  WorldViewer viewer;
  viewer.clock = services.clock;
  WorldViewerState& r = viewer.render;
  const VideoSettings& video = start.video;

  LoadedGame& game = start.game;
  game.set_fov_effect_scale(static_cast<float>(video.fov_effect_scale));
  game.set_sprint_window(video.sprint_window);

  const Shared<PublishedView> snapshot = game.published_view();
  if (start.first_mesh) {
    r.block_atlas = start.first_mesh->atlas;
    r.frame = FrameUpdateState::starting_with(*start.first_mesh, snapshot->change_epoch, video.biome_blend);
  }
  const IVec3 origin = start.first_mesh ? start.first_mesh->origin : snapshot->origin;
  r.frame.mesh_eye = frame_update::mesh_eye_position(*snapshot, origin, game.partial_tick());
  r.yaw = snapshot->placement.yaw;
  r.pitch = snapshot->placement.pitch;

  const GameResources& resources = *start.resources;
  if (snapshot->precipitation && snapshot->precipitation->environment) {
    Result<RgbaImage> rain = weather_texture::load(resources, "rain");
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
  viewer.game = port.get();
  r.game = std::move(port);
  r.stream.emplace(std::move(start.stream));
  r.environment = std::move(start.environment);
  r.sky_environment = std::move(start.sky);
  r.video = video;
  r.backends = services.backends;
  viewer.audio = std::move(start.audio);
  viewer.hud_hidden = start.hud_hidden;
  viewer.screenshot_writer = std::move(start.screenshot_writer);

  r.pacer.reset(video.max_fps, started);
  r.last_step = r.last_input = started;
  r.view = view_of(viewer.loaded_game(), session_constants(viewer.loaded_game()));

  WorldViewerHandler handler(viewer);
  Result<void> ran = loop.run_app_on_demand(handler);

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
    outcome.video = r.video;
    outcome.hud_hidden = viewer.hud_hidden;
  }
  return outcome;
}

}  // namespace loam
