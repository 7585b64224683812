#pragma once

// The last stage of the world viewer's frame: the in-game GUI frame, what the entity, weather and
// decal passes are given, the terrain GPU cache brought up to date, and the recorded frame.

#include <array>

#include "core/error.h"
#include "core/vector_math.h"
#include "render/world/frame_update.h"
#include "render/world/game_view.h"
#include "render/world/sky_frame_view.h"

namespace loam {

struct Renderer;
struct WorldViewerState;

namespace frame_content {

// What the sky, weather and light code reads of a view; handles are shared with it.
SkyFrameView sky_frame_view(const GameView& view);

// The up hint the orbs face with: (0, 1, 0), or from the yaw when looking straight up or down.
Vec3 orb_up_hint(Vec3 direction, float yaw);

// The renderer's terrain pipeline and bind groups, which the terrain cache records its draws with.
terrain_cache::TerrainDrawSetup terrain_draw_setup(const Renderer& renderer);

// Brings the chunk buffers and the cached draws in line with the mesh in use, once per adopted mesh;
// nothing without a mesh or once it is synced.
Result<void> sync_terrain(FrameUpdateState& state, Renderer& renderer);

// Chunk buffers (only while the mesh is not synced), chest lids, banner flags, the chunks in view of
// the eye looking along `direction`, the atlas animation and the translucent order, then the draws
// the frame recording takes. Nothing without a mesh.
Result<void> update_terrain(FrameUpdateState& state, Renderer& renderer, Vec3 direction);

// The stage for one frame: `view` and `sky_view` absent without a game; `partial` is the frame's
// partial tick.
Result<void> run(WorldViewerState& viewer, const GameView* view, const SkyFrameView* sky_view, float partial);

}  // namespace frame_content
}  // namespace loam
