/*
 * Carries one redraw from the game's published view to the frame content: interface changes first,
 * then the snapshot hand-off, the adoption of finished meshes, the sky stage and the content
 * itself. FrameUpdateState is the memory between frames, and its posted and applied revision pairs
 * tell which mesh was asked for and which is in use. Adoption comes before the sky stage because
 * that stage reads the mesh's origin, eye and lighting. A wake-up without a frame runs just the
 * mesh steps. Errors travel up as Result values until the two Renderer methods at the end store
 * them and stop the event loop.
 */
#include "render/world/frame_update.h"

#include <fmt/format.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <utility>

#include "render/world/frame_content.h"
#include "render/world/renderer.h"
#include "render/world/world_viewer.h"
#include "session/items/inventory_screens.h"

namespace loam {

// Posted and applied start out equal, so the first hand-off finds nothing to do. The lighting
// handles and the atlas size are read before the mesh is moved from. mesh_synced stays false,
// which marks the mesh's chunk lists as still to be taken up by the terrain cache.
FrameUpdateState FrameUpdateState::starting_with(WorldMesh mesh, std::uint64_t revision, std::uint8_t biome_blend) {
  FrameUpdateState state;
  state.posted_revision = state.applied_revision = revision;
  state.posted_biome_blend = state.applied_biome_blend = biome_blend;
  state.light = MeshLightSlot{mesh.lighting_parameters, mesh.lightmap};
  if (mesh.atlas) state.gpu_atlas_size = {mesh.atlas->width, mesh.atlas->height};
  state.mesh = std::move(mesh);
  return state;
}

namespace frame_update {
namespace {

void write_atlas(const Renderer& renderer, const Atlas& atlas) {
  // The row pitch is 4 bytes per texel, so an atlas 256 texels wide has rows of 1024 bytes. The
  // texture must already have the atlas's size, which is why resize_atlas runs before this.
  renderer.queue.write_texture({.texture = renderer.block_atlas}, atlas.pixels, {0, 4 * atlas.width, atlas.height},
                               {atlas.width, atlas.height, 1});
}

// A new atlas texture and the terrain bind group over it, when the size changed.
Result<void> resize_atlas(FrameUpdateState& state, Renderer& renderer, const Atlas& atlas) {
  const std::pair<std::uint32_t, std::uint32_t> size{atlas.width, atlas.height};
  // The usual case: a rebuilt atlas of the same size goes into the existing texture, and the bind
  // group stays valid.
  if (size == state.gpu_atlas_size) return {};
  const std::uint32_t maximum = renderer.device.limits().max_texture_dimension_2d;
  if (atlas.width == 0 || atlas.width > maximum || atlas.height == 0 || atlas.height > maximum) {
    return fail(fmt::format("rebuilt world atlas {}x{} exceeds GPU limits", atlas.width, atlas.height));
  }
  // Texture, view and bind group are built as locals and moved into the renderer together, so the
  // bind group there refers to the view stored beside it.
  gpu::Texture texture =
      renderer.device.create_texture({.label = "world texture atlas",
                                      .size = {atlas.width, atlas.height, 1},
                                      .format = gpu::TextureFormat::Rgba8UnormSrgb,
                                      .usage = gpu::TextureUsage::CopyDst | gpu::TextureUsage::TextureBinding});
  gpu::TextureView view = texture.create_view();
  gpu::BindGroup bind_group =
      renderer.device.create_bind_group({"terrain bind group",
                                         renderer.terrain_layout,
                                         {{0, renderer.camera_buffer}, {1, view}, {2, renderer.block_sampler}}});
  std::fputs(fmt::format("World texture atlas resized: {}x{} -> {}x{}\n", state.gpu_atlas_size.first,
                         state.gpu_atlas_size.second, atlas.width, atlas.height)
                 .c_str(),
             stdout);
  renderer.block_atlas = std::move(texture);
  renderer.block_atlas_view = std::move(view);
  renderer.terrain_bind_group = std::move(bind_group);
  state.gpu_atlas_size = size;
  // The terrain bind group was just replaced, so draws prepared with the old one have to be made
  // again.
  state.terrain.draws_dirty = true;
  return {};
}

// The uploads of a mesh that is replaced before the terrain cache took it up, kept for the lists the
// new mesh still holds: two replies adopted in one frame upload the first one's lists as prepared.
void carry_uploads(WorldMesh& from, WorldMesh& to) {
  if (!from.uploads) return;
  if (!to.uploads) to.uploads = Shared<ChunkUploads>::make();
  // Neither map is held anywhere else, so neither is copied.
  ChunkUploads& kept = to.uploads.make_mut();
  for (auto& [pos, upload] : from.uploads.make_mut()) {
    // An upload is worth keeping only if the new mesh holds the very same opaque list, compared by
    // handle and not by content. A chunk that was removed or rebuilt fails this test and its old
    // upload is dropped.
    const auto chunk = to.meshes->find(pos);
    if (chunk == to.meshes->end() || !Shared<std::vector<ChunkVertex>>::same(chunk->second->opaque, upload.opaque))
      continue;
    // try_emplace leaves an upload the new mesh brought itself in place, so the older one cannot
    // overwrite it.
    kept.try_emplace(pos, std::move(upload));
  }
  from.uploads = {};
  // An empty map goes back to an empty handle, the same form as a mesh without uploads.
  if (kept.empty()) to.uploads = {};
}

// A reply is worth adopting if it is not older than the mesh in use, has the blend set now, and
// differs from that mesh in revision or blend. With revision 7 and blend 2 in use and the setting
// moved to 5, a reply for 7 with blend 5 passes, while 6 with blend 5 and 7 with blend 2 are
// dropped.
bool stale(const FrameUpdateState& state, const MeshReply& reply, std::uint8_t biome_blend) {
  return reply.revision < state.applied_revision || reply.biome_blend != biome_blend ||
         (reply.revision == state.applied_revision && reply.biome_blend == state.applied_biome_blend);
}

// The screenshots finished since the last frame, into the chat history; their ages count to the
// frame's time.
void post_screenshots(WorldViewerState& viewer, const PublishedView& view, platform::Instant now) {
  // Without an interface there is no chat to post to, so the results stay queued.
  if (!viewer.gui) return;
  if (viewer.screenshots) {
    while (std::optional<gpu::TakenScreenshotResult> taken =
               viewer_screenshots::take_finished(*viewer.screenshots, now)) {
      viewer.gui->post_screenshot_message(taken->result.outcome, view.tick_counter,
                                          std::chrono::duration_cast<std::chrono::nanoseconds>(taken->age));
    }
  }
  // Errors and writer results carry no age, so both are posted with an age of zero.
  if (!viewer.renderer) return;
  Renderer& renderer = *viewer.renderer;
  while (!renderer.screenshot_errors.empty()) {
    Error error = std::move(renderer.screenshot_errors.front());
    renderer.screenshot_errors.pop_front();
    viewer.gui->post_screenshot_message(std::unexpected(std::move(error)), view.tick_counter, {});
  }
  if (!renderer.screenshot_writer) return;
  while (auto result = renderer.screenshot_writer->results.try_recv()) {
    viewer.gui->post_screenshot_message(result->outcome, view.tick_counter, {});
  }
}

bool cursor_may_be_captured(const WorldViewerState& viewer) {
  return !viewer.gui || !viewer.gui->screen_keeps_cursor_free();
}

// Any screen the game opened on the inventory (a chest, a crafting table, the inventory itself) wants
// the pointer: the open-container record names only the chest opened last and outlives its screen.
bool screen_open(const PublishedView& view) { return view.inventory && has_screen(view.inventory->screen); }

// Works on changes, not on states: death_shown and container_open hold what the last frame saw,
// and keys and cursor are touched only when one of them flips. Doing so each frame would undo a
// capture or release made elsewhere in between.
void sync_interface(WorldViewerState& viewer, const GameView& game_view, platform::Instant now) {
  const PublishedView& view = game_view.view();
  FrameUpdateState& state = viewer.frame;
  post_screenshots(viewer, view, now);

  const bool dead = death_state(view) != DeathState::Alive;
  if (dead != state.death_shown) {
    state.death_shown = dead;
    // A request made before dying or respawning must not count for the state after it.
    state.pending_inventory_request.reset();
    if (dead) {
      if (viewer.gui) viewer.gui->close_screen_and_clear_pointer();
      if (viewer.window) (*viewer.window)->set_ime_allowed(false);
      if (viewer.input) {
        viewer.input->clear_held_keys();
        viewer.input->set_cursor_captured(false);
      }
    } else if (!screen_open(view) && cursor_may_be_captured(viewer) && viewer.input) {
      viewer.input->set_cursor_captured(true);
    }
  }
  if (viewer.gui) viewer.gui->sync_death_screen(game_view);
  // A request lasts for the tick it was asked at: asked at tick 100, it is kept while the counter
  // reads 100 and dropped at 101.
  if (state.pending_inventory_request && *state.pending_inventory_request < view.tick_counter) {
    state.pending_inventory_request.reset();
  }

  const bool open = screen_open(view);
  if (open == state.container_open) return;
  // Recorded even while dead, so a screen that closes during the death screen is not taken for a
  // fresh change later. The dead check below keeps that closing from capturing the pointer.
  state.container_open = open;
  if (open) {
    if (viewer.input) {
      viewer.input->release_keys_for_screen();
      viewer.input->set_cursor_captured(false);
    }
  } else if (!dead && cursor_may_be_captured(viewer) && viewer.input) {
    viewer.input->restore_keys();
    viewer.input->set_cursor_captured(true);
  }
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> window_size(const WorldViewerState& viewer) {
  if (!viewer.window) return std::nullopt;
  const platform::PhysicalSize size = (*viewer.window)->inner_size();
  return std::pair{size.width, size.height};
}

}  // namespace

void write_lightmap(Renderer& renderer, const Lightmap& lightmap) {
  // Four floats for each of the 256 cells, with cell i starting at index 4 * i: cell 2 fills 8 to
  // 11.
  std::array<float, 1024> values{};
  for (std::size_t i = 0; i < kLightmapCells; ++i) {
    const LightmapColour& c = lightmap.cells[i];
    values[i * 4] = c[0];
    values[i * 4 + 1] = c[1];
    values[i * 4 + 2] = c[2];
    values[i * 4 + 3] = 1.0f;
  }
  // The sky stage and mesh adoption can both bring a lightmap, and comparing the values spares the
  // queue a write that would change nothing.
  if (renderer.lightmap_upload && *renderer.lightmap_upload == values) return;
  renderer.queue.write_buffer(renderer.lightmap_buffer, 0,
                              {reinterpret_cast<const std::uint8_t*>(values.data()), sizeof(values)});
  renderer.lightmap_upload = values;
}

DeathState death_state(const PublishedView& view) { return view.death ? view.death->state : DeathState::Alive; }

// The origins are widened before they are subtracted, so the difference cannot overflow 32 bits,
// and narrowing waits until the large parts have cancelled out. With a view origin of 1000, a mesh
// origin of 984 and an eye at 3.5, the axis gives 19.5. Narrowing first would lose fractions far
// from the world's centre.
Vec3 mesh_eye_position(const PublishedView& view, IVec3 mesh_origin, float partial) {
  const std::array<double, 3> eye = view.player_view.eye_position(partial);
  const std::array<double, 3> shift{static_cast<double>(view.origin.x) - static_cast<double>(mesh_origin.x),
                                    static_cast<double>(view.origin.y) - static_cast<double>(mesh_origin.y),
                                    static_cast<double>(view.origin.z) - static_cast<double>(mesh_origin.z)};
  return Vec3{static_cast<float>(shift[0] + eye[0]), static_cast<float>(shift[1] + eye[1]),
              static_cast<float>(shift[2] + eye[2])};
}

// Yields a unit vector: yaw 0 and pitch 0 look along -z, a yaw of a quarter turn looks along +x,
// and positive pitch looks up.
Vec3 view_direction(float yaw, float pitch) {
  return Vec3{std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

Result<void> hand_off_snapshot(FrameUpdateState& state, MeshWorker& worker, const GameView& game_view,
                               std::uint8_t biome_blend) {
  const PublishedView& view = game_view.view();
  if (view.change_epoch == state.posted_revision && biome_blend == state.posted_biome_blend) return {};
  // Only a saved world can be meshed by the worker; get_if gives null for a demo world. Failing
  // here leaves the posted values as they were.
  const Shared<LoadedWorld>* world = std::get_if<Shared<LoadedWorld>>(&view.world);
  if (world == nullptr || !*world) return fail("play session returned the wrong world type");
  worker.submit_snapshot(MeshJob{*world, view.change_epoch, {}, view.origin, biome_blend});
  // Recorded when the job is posted, not when its mesh arrives, so the frames in between don't
  // post the same job again.
  state.posted_revision = view.change_epoch;
  state.posted_biome_blend = biome_blend;
  return {};
}

Result<void> adopt_replies(FrameUpdateState& state, MeshWorker& worker, Renderer* renderer, const GameView& game_view,
                           std::uint8_t biome_blend, float partial) {
  const PublishedView& view = game_view.view();
  for (;;) {
    // An empty queue is the normal way out of the loop; only a worker that is gone counts as an
    // error.
    std::expected<MeshReply, TryRecvError> received = worker.replies().try_recv();
    if (!received) {
      if (received.error() == TryRecvError::Disconnected) return fail("world mesh worker stopped unexpectedly");
      return {};
    }
    MeshReply& reply = *received;
    if (reply.chunk_filter || stale(state, reply, biome_blend)) continue;
    if (!reply.outcome) {
      // A failure for the view's current revision ends the viewer, since no newer job is due to
      // replace it. For an older revision it is only logged, because the world has moved on.
      if (reply.revision == view.change_epoch) return std::unexpected(std::move(reply.outcome.error()));
      std::fputs(
          fmt::format("Outdated world mesh revision {} failed: {}\n", reply.revision, reply.outcome.error().to_string())
              .c_str(),
          stderr);
      continue;
    }
    if (renderer == nullptr) return fail("renderer is not initialized");
    WorldMesh mesh = std::move(*reply.outcome);
    // Equal generations mean the GPU already holds the right atlas, so this branch uploads neither
    // atlas nor lightmap.
    if (mesh.materials_generation && state.mesh && state.mesh->materials_generation &&
        *mesh.materials_generation == *state.mesh->materials_generation) {
      // The renderer goes on animating the atlas it has rather than starting over from the reply's.
      std::swap(mesh.atlas, state.mesh->atlas);
    } else {
      if (!mesh.atlas) return fail("world mesh has no texture atlas");
      // Resizing can fail and return here, before the mesh in use and its revision have been
      // changed.
      LOAM_TRY(resize_atlas(state, *renderer, *mesh.atlas));
      if (mesh.lightmap) write_lightmap(*renderer, *mesh.lightmap);
      write_atlas(*renderer, *mesh.atlas);
    }
    // An unsynced mesh still has uploads the terrain cache hasn't seen, and they would be lost
    // with it. This has to happen before the new mesh is moved into the state.
    if (state.mesh && !state.mesh_synced) carry_uploads(*state.mesh, mesh);
    state.mesh_synced = false;
    state.light = MeshLightSlot{mesh.lighting_parameters, mesh.lightmap};
    // The new mesh may have another origin, so the eye is taken relative to it again; the sky
    // stage reads both in the same frame.
    state.mesh_eye = mesh_eye_position(view, mesh.origin, partial);
    state.mesh = std::move(mesh);
    state.applied_revision = reply.revision;
    state.applied_biome_blend = reply.biome_blend;
    std::fputs(fmt::format("World play mesh updated: revision {}\n", reply.revision).c_str(), stdout);
  }
}

std::optional<frame_sky::CameraProbes> camera_probes(const WorldViewerState& viewer, float partial) {
  if (!viewer.view || !viewer.sky || !viewer.renderer) return std::nullopt;
  return frame_sky::camera_probes(frame_content::sky_frame_view(*viewer.view), partial, viewer.renderer->fov,
                                  window_size(viewer));
}

Result<void> run(WorldViewerState& viewer, platform::Instant now) {
  if (viewer.input) viewer.input->sync_window_state();
  // Every stage works on this one reference, whatever the game publishes meanwhile.
  const std::optional<GameView> view = viewer.game ? viewer.view : std::nullopt;
  Renderer* renderer = viewer.renderer ? &*viewer.renderer : nullptr;
  FrameUpdateState& state = viewer.frame;
  const float partial = viewer.game ? viewer.game->partial : 0.0f;

  if (view) sync_interface(viewer, *view, now);

  if (view) {
    state.animation_tick = view->view().tick_counter;
  } else if (renderer) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(now - renderer->created_at);
    // Without a game the animations run on wall time at 50 ms a tick, so 1234 ms gives tick 24. A
    // time before the renderer's creation gives 0.
    state.animation_tick = elapsed.count() > 0 ? static_cast<std::uint64_t>(elapsed.count()) / 50 : 0;
  }

  if (view && viewer.mesh_worker) {
    LOAM_TRY(hand_off_snapshot(state, *viewer.mesh_worker, *view, viewer.video.biome_blend));
    LOAM_TRY(adopt_replies(state, *viewer.mesh_worker, renderer, *view, viewer.video.biome_blend, partial));
  }

  // Lives to the end of the function because the sky inputs and the frame content both receive
  // pointers to it.
  std::optional<SkyFrameView> sky_view;
  if (view) sky_view = frame_content::sky_frame_view(*view);
  if (viewer.sky && renderer) {
    SkyStageInputs inputs;
    inputs.view = sky_view ? &*sky_view : nullptr;
    inputs.environment = viewer.environment ? &*viewer.environment : nullptr;
    inputs.sky_environment = viewer.sky_environment ? &*viewer.sky_environment : nullptr;
    inputs.render_distance = viewer.video.render_distance;
    inputs.fov_degrees = renderer->fov;
    inputs.window_size = window_size(viewer);
    inputs.mesh_eye = state.mesh_eye;
    inputs.mesh_origin = state.mesh ? state.mesh->origin : IVec3{};
    const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(now - renderer->created_at).count();
    // Clamped before the cast, as a negative count would turn into a huge unsigned time.
    inputs.now_ms = since > 0 ? static_cast<std::uint64_t>(since) : 0;
    inputs.game = sky_view ? &*viewer.game : nullptr;
    update_frame_sky(*viewer.sky, renderer, renderer->sky_passes, state.light, inputs);
    // The lightmap the sky stage made is the mesh's from now on, so the terrain cache never writes
    // the mesh's own one over it.
    if (state.mesh && state.light.lightmap) state.mesh->lightmap = state.light.lightmap;
  }

  return frame_content::run(viewer, view ? &*view : nullptr, sky_view ? &*sky_view : nullptr, partial);
}

// Uses the same two mesh steps as run, in the same order, and then syncs the terrain itself, since
// no frame content follows to do it. If the game, view, worker or renderer is absent, it succeeds
// without doing anything.
Result<void> take_in_meshes(WorldViewerState& viewer) {
  if (!viewer.game || !viewer.view || !viewer.mesh_worker || !viewer.renderer) return {};
  FrameUpdateState& state = viewer.frame;
  LOAM_TRY(hand_off_snapshot(state, *viewer.mesh_worker, *viewer.view, viewer.video.biome_blend));
  LOAM_TRY(adopt_replies(state, *viewer.mesh_worker, &*viewer.renderer, *viewer.view, viewer.video.biome_blend,
                         viewer.game->partial));
  return frame_content::sync_terrain(state, *viewer.renderer);
}

}  // namespace frame_update

// The error is stored before the loop is told to exit, so it is there for whoever looks at the
// viewer afterwards.
void Renderer::take_in_meshes(WorldViewerState& viewer, platform::ActiveEventLoop& loop) {
  Result<void> done = frame_update::take_in_meshes(viewer);
  if (done) return;
  viewer.error = std::move(done.error());
  loop.exit();
}

void Renderer::update_frame(WorldViewerState& viewer, platform::ActiveEventLoop& loop) {
  Result<void> done = frame_update::run(viewer, std::chrono::steady_clock::now());
  if (done) return;
  viewer.error = std::move(done.error());
  loop.exit();
}

}  // namespace loam
