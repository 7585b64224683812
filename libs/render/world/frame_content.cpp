/*
 * Turns the state of one frame into what the renderer draws: `run` builds the in-game GUI, feeds
 * weather, orbs, breaking decals and items from the game view, brings the terrain up to date and
 * ends by recording the frame. Data flows from the view through FrameUpdateState, which carries
 * the mesh, its eye and the pose inputs between steps, into fields of Renderer that the recording
 * reads. The order matters: yaw, field of view and bob are set before the terrain is culled, and
 * culling follows syncing and posing. A step that fails ends the stage before the frame is
 * recorded.
 */
#include "render/world/frame_content.h"

#include <algorithm>
#include <vector>

#include "render/chunks/mesh.h"
#include "render/world/breaking_render.h"
#include "render/world/frame_recording.h"
#include "render/world/renderer.h"
#include "render/world/weather_columns.h"
#include "render/world/world_viewer.h"

namespace loam::frame_content {
namespace {

std::array<float, 3> as_array(Vec3 v) { return {v.x, v.y, v.z}; }

// Rain and snow columns only when something they depend on moved; the key is kept only once the
// upload worked, so a failed one is tried again.
Result<void> prepare_weather(FrameUpdateState& state, Renderer& renderer, const WorldViewerState& viewer,
                             const GameView& game_view, const SkyFrameView& sky_view, float partial) {
  const PublishedView& view = game_view.view();
  const IVec3 origin = state.mesh ? state.mesh->origin : IVec3{};
  // The eye is kept relative to the mesh origin. The world position is summed in double, since a
  // float near 30,000,000 can only move in steps of 2.
  const std::array<double, 3> eye{static_cast<double>(state.mesh_eye.x) + origin.x,
                                  static_cast<double>(state.mesh_eye.y) + origin.y,
                                  static_cast<double>(state.mesh_eye.z) + origin.z};
  // The partial tick is part of the key, so the columns are rebuilt on each frame in which it
  // moves, and reused only when everything else in the key stands still too.
  const WeatherKey key{view.tick_counter, view.change_epoch, eye, partial, origin, viewer.video.weather_radius};
  if (state.weather_key && *state.weather_key == key) return {};
  SkyPasses& passes = renderer.sky_passes;
  prepare_weather_columns(passes.rain_vertices, passes.snow_vertices, passes.weather_columns, sky_view, origin, eye,
                          partial, viewer.video.weather_radius);
  if (passes.weather) {
    LOAM_TRY(weather_gpu::build_weather_vertices(*passes.weather, renderer.device, renderer.queue, passes.rain_vertices,
                                                 passes.snow_vertices));
  }
  state.weather_key = key;
  return {};
}

}  // namespace

SkyFrameView sky_frame_view(const GameView& game_view) {
  const PublishedView& view = game_view.view();
  const PlaySessionConstants& constants = *game_view.constants;
  SkyFrameView out;
  out.tick = view.tick_counter;
  out.revision = view.change_epoch;
  // The variant must hold a loaded world and its handle must not be null; if either fails,
  // `out.world` keeps its default and the mismatch is marked instead.
  if (const Shared<LoadedWorld>* world = std::get_if<Shared<LoadedWorld>>(&view.world); world && *world) {
    out.world = *world;
  } else {
    out.world_kind_mismatch = 1;
  }
  out.origin = view.origin;
  out.player_view = view.player_view;
  out.weather = view.weather_levels;
  out.night_vision = view.night_vision;
  for (const EffectView& effect : *view.status_effects) out.status_effects.emplace_back(effect.name);
  out.underwater_visibility = view.underwater_fraction;
  out.feet = view.player_view.current_position;
  out.yaw = view.placement.yaw;
  out.pitch = view.placement.pitch;
  out.pose = view.placement.pose;
  out.eyes_in_water = view.flags.eyes_in_water != 0;
  out.on_fire = view.flags.burning != 0;
  out.game_mode = view.flags.game_mode;
  out.has_sky_light = constants.has_sky_light;
  out.sky_light_kind = constants.sky_light_kind;
  out.game_time = static_cast<std::uint64_t>(view.game_time);
  out.heightmaps = game_view.heightmaps;
  // Both the precipitation and its environment can be absent; the biomes then keep their default.
  if (view.precipitation && view.precipitation->environment) out.biomes = *view.precipitation->environment;
  out.weather_topology = constants.weather_topology;
  out.sea_level = constants.sea_level;
  out.min_y = constants.min_y;
  out.max_y = constants.max_y;
  return out;
}

Vec3 orb_up_hint(Vec3 direction, float yaw) { return camera_up(direction, yaw); }

// The setup holds pointers into the renderer, so it must not outlive it. No fog reach is given
// here; update_terrain adds one to its own copy for culling.
terrain_cache::TerrainDrawSetup terrain_draw_setup(const Renderer& renderer) {
  return {renderer.surface_config.format,
          &renderer.terrain_pipeline,
          {&renderer.terrain_bind_group, &renderer.lightmap_bind_group, &renderer.fog_bind_group},
          &renderer.solid_terrain_pipeline,
          &renderer.unfogged_terrain_pipeline,
          std::nullopt};
}

Result<void> sync_terrain(FrameUpdateState& state, Renderer& renderer) {
  if (!state.mesh || state.mesh_synced) return {};
  WorldMesh& mesh = *state.mesh;
  LOAM_TRY(
      terrain_cache::sync_chunks(state.terrain, renderer.device, renderer.queue, mesh, terrain_draw_setup(renderer)));
  // Reached only when the sync succeeded, so after a failure the mesh still counts as unsynced and
  // the next call tries again.
  state.mesh_synced = true;
  // The uploads are on the GPU now: what the mesh step prepared of them is not needed again.
  mesh.uploads = {};
  return {};
}

Result<void> update_terrain(FrameUpdateState& state, Renderer& renderer, Vec3 direction) {
  if (!state.mesh) return {};
  WorldMesh& mesh = *state.mesh;
  terrain_cache::TerrainGpuCache& cache = state.terrain;
  const terrain_cache::TerrainDrawSetup setup = terrain_draw_setup(renderer);
  // On every frame, as a mesh taken up between frames may not have had its lightmap written; an
  // unchanged lightmap writes nothing.
  if (mesh.lightmap) frame_update::write_lightmap(renderer, *mesh.lightmap);
  LOAM_TRY(sync_terrain(state, renderer));
  if (state.chest_lids) {
    LOAM_TRY(terrain_cache::pose_chest_lids(cache, renderer.queue, *state.chest_lids, state.chest_partial));
  }
  LOAM_TRY(terrain_cache::pose_banner_flags(cache, renderer.queue, state.banner_time, state.banner_partial));
  // After the posing, which may have grown a chunk's box; with the camera and fog the frame draws with
  // (the sky stage has set this frame's fog).
  terrain_cache::TerrainDrawSetup culling = setup;
  culling.fog = terrain_cache::FogReach{as_array(state.mesh_eye), renderer.fog_enabled, renderer.fog_start};
  // This is the matrix record_frame draws with, so the chunks kept are those the camera sees. It
  // is absent for a surface without width or height.
  terrain_cache::cull_draws(cache, renderer.device, culling, renderer.world_view_projection(state.mesh_eye, direction));
  terrain_cache::animate_atlas(mesh, renderer.queue, renderer.block_atlas, state.animation_tick);
  LOAM_TRY(terrain_cache::order_translucent(cache, renderer.device, renderer.queue, mesh, as_array(state.mesh_eye)));

  // Makes record_frame execute the bundles in place of `opaque_vertices`. The list is emptied
  // first, so a cache without draws leaves no bundle of an earlier frame behind.
  renderer.cached_terrain_draws = true;
  renderer.terrain_bundles.clear();
  if (cache.cached_draws) renderer.terrain_bundles.push_back(*cache.cached_draws);
  // Count and buffer are reset together when the cache has no translucent buffer; record_frame
  // checks both before it draws.
  renderer.translucent_vertex_count = cache.translucent_buffer ? cache.translucent_vertex_count : 0;
  renderer.translucent_vertices = cache.translucent_buffer ? *cache.translucent_buffer : gpu::Buffer{};
  return {};
}

Result<void> run(WorldViewerState& viewer, const GameView* view, const SkyFrameView* sky_view, float partial) {
  FrameUpdateState& state = viewer.frame;
  const IVec3 origin = state.mesh ? state.mesh->origin : IVec3{};

  if (viewer.gui && viewer.renderer && viewer.window && view) {
    const platform::PhysicalSize size = (*viewer.window)->inner_size();
    const Shared<BiomeColorMap> colors = state.mesh ? state.mesh->biome_colors : Shared<BiomeColorMap>{};
    LOAM_TRY(viewer.gui->build_game_gui(*viewer.renderer, size.width, size.height, *view, origin, partial, colors));
  }
  if (!viewer.renderer) return {};
  Renderer& renderer = *viewer.renderer;
  // camera_up needs the yaw when looking straight up or down, where the direction alone no longer
  // tells which way the top of the screen points.
  renderer.yaw = viewer.yaw;
  const Vec3 direction = frame_update::view_direction(viewer.yaw, viewer.pitch);

  // Without a view the lids, banner time, field of view multiplier and bob keep the values of the
  // last frame that had one.
  if (view) {
    const PublishedView& published = view->view();
    if (sky_view) LOAM_TRY(prepare_weather(state, renderer, viewer, *view, *sky_view, partial));
    state.chest_lids = published.container_lids;
    state.chest_partial = partial;
    state.banner_time = published.game_time;
    state.banner_partial = partial;
    renderer.fov_multiplier = published.player_view.fov_modifier(partial);
    renderer.view_bob_matrix.m = published.player_view.bob_transform(partial);
    if (renderer.orbs) {
      LOAM_TRY(orb_render::prepare_experience_orbs(*renderer.orbs, renderer.device, renderer.queue,
                                                   *published.experience_orbs, origin, direction,
                                                   orb_up_hint(direction, viewer.yaw), partial));
    }
  }
  const Vec3 eye = state.mesh_eye;

  LOAM_TRY(update_terrain(state, renderer, direction));

  if (renderer.breaking) {
    std::optional<breaking_render::BreakingState> breaking;
    if (view && view->view().mining) {
      breaking = breaking_render::BreakingState{view->view().mining->position, view->view().mining->stage};
    }
    // Called with an empty state when nothing is being mined, so the pass also learns that mining
    // has stopped.
    LOAM_TRY(breaking_render::update_breaking_decals(*renderer.breaking, renderer.queue, breaking, origin));
  }
  // With the flag set, the item draws already prepared are left alone. Otherwise the view's
  // dropped items are passed on as blocks, an empty list without a view, and the ground item draws
  // are cleared.
  if (!renderer.gui_prepared_items) {
    if (renderer.dropped_items) {
      std::vector<mesh::DroppedItemBlock> blocks;
      if (view) {
        for (const DroppedItemView& item : *view->view().dropped_items) {
          // A negative age counts as 0; cast straight to unsigned, -1 would become 4294967295.
          blocks.push_back({item.stack.id, item.position, static_cast<std::uint32_t>(std::max(item.age, 0))});
        }
      }
      LOAM_TRY(item_render::prepare_dropped_items(*renderer.dropped_items, renderer.device, renderer.queue, blocks,
                                                  origin, std::nullopt));
    }
    if (renderer.ground_items) renderer.ground_items->clear_draws();
  }
  // Cleared before recording, so the flag does not carry over to the next frame even when the
  // recording fails.
  renderer.gui_prepared_items = false;
  return renderer.record_frame(eye, direction);
}

}  // namespace loam::frame_content
