#pragma once

// The world viewer's redraw step: the in-game interface brought in line with the game's newest view,
// the mesh worker kept supplied with snapshots and its meshes adopted into the renderer, then the sky
// stage, the frame content with the terrain GPU cache in its middle, and the recorded frame. Every
// failure ends the world viewer through its error slot.

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "core/vector_math.h"
#include "platform/window.h"
#include "render/chunks/mesh_worker.h"
#include "render/chunks/world_mesh.h"
#include "render/world/frame_sky.h"
#include "render/world/game_view.h"
#include "render/world/terrain_cache.h"

namespace loam {

struct Renderer;
struct WorldViewerState;

// What the weather columns were last prepared for; equal keys skip both weather calls.
struct WeatherKey {
  std::uint64_t tick = 0;
  std::uint64_t revision = 0;
  std::array<double, 3> eye{};  // world position, relative to the view's origin
  float partial = 0.0f;
  IVec3 origin;
  std::uint8_t radius = 0;
  friend bool operator==(const WeatherKey&, const WeatherKey&) = default;
};

struct FrameUpdateState {
  std::uint64_t posted_revision = 0;
  std::uint8_t posted_biome_blend = 0;
  std::uint64_t applied_revision = 0;
  std::uint8_t applied_biome_blend = 0;
  std::optional<WorldMesh> mesh;  // the mesh in use
  Vec3 mesh_eye{};                // relative to the mesh's origin
  std::pair<std::uint32_t, std::uint32_t> gpu_atlas_size{};
  // Cleared when a mesh or its atlas was adopted, set once the terrain cache has caught up.
  bool mesh_synced = false;
  bool death_shown = false;
  bool container_open = false;
  std::optional<std::uint64_t> pending_inventory_request;  // the tick it was asked at
  // The lighting of the mesh in use and the lightmap the sky stage last made for it.
  MeshLightSlot light;
  terrain_cache::TerrainGpuCache terrain;
  // What the frame content captured of the view for the terrain cache.
  std::optional<WeatherKey> weather_key;
  Shared<std::vector<ChestLidEntry>> chest_lids;
  float chest_partial = 0.0f;
  std::int64_t banner_time = 0;
  float banner_partial = 0.0f;
  std::uint64_t animation_tick = 0;

  // The state of a viewer that starts with `mesh`, made for `revision` with `biome_blend`: no job is
  // posted until either changes.
  static FrameUpdateState starting_with(WorldMesh mesh, std::uint64_t revision, std::uint8_t biome_blend);
};

namespace frame_update {

// The view's death state: alive while it carries no death.
DeathState death_state(const PublishedView& view);
// (view origin - mesh origin) + the eye at `partial`, per axis in double precision, then as f32.
Vec3 mesh_eye_position(const PublishedView& view, IVec3 mesh_origin, float partial);
// The look direction of yaw and pitch (radians).
Vec3 view_direction(float yaw, float pitch);

// Posts a job when the view's revision or the blend setting moved since the last post.
Result<void> hand_off_snapshot(FrameUpdateState& state, MeshWorker& worker, const GameView& view,
                               std::uint8_t biome_blend);
// Drains the worker's replies and adopts the ones newer than the mesh in use. `renderer` may be
// absent, which only a mesh reply minds.
Result<void> adopt_replies(FrameUpdateState& state, MeshWorker& worker, Renderer* renderer, const GameView& view,
                           std::uint8_t biome_blend, float partial);

// Where the frame's sky stage needs the camera's submersion: the eye and the points of the near
// rectangle for the view, the renderer's field of view and the window's size; none when the frame runs
// no sky stage. The game's owner asks the game there and hands the answer in with the frame's values.
std::optional<frame_sky::CameraProbes> camera_probes(const WorldViewerState& viewer, float partial);

// Writes the lightmap's 256 entries (1.0 as the fourth) unless they equal what was last written.
void write_lightmap(Renderer& renderer, const Lightmap& lightmap);

// The whole step without its error handling; `now` is the step's instant.
Result<void> run(WorldViewerState& viewer, platform::Instant now);

// The frame's snapshot hand-off, reply adoption and chunk buffer sync alone, for a wake-up whose frame
// waits for the GPU: what the mesh worker finished meanwhile is on the GPU when the frame is recorded.
Result<void> take_in_meshes(WorldViewerState& viewer);

}  // namespace frame_update
}  // namespace loam
