/*
 * Runs one redraw of the demo window and hands out finished screenshot results. A redraw takes its
 * camera values from the published player view, meshes the whole demo world again only when the
 * sections or the revision differ from the last mesh, then refreshes breaking decals, dropped
 * items and experience orbs. All of it lands in the shared Renderer, so record_frame comes last,
 * and a failed step returns before a frame is recorded.
 */
#include "render/world/demo_renderer.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "render/chunks/mesh.h"
#include "render/world/breaking_render.h"
#include "render/world/frame_recording.h"

namespace loam {

Result<void> upload_snapshot_mesh(Renderer& renderer, const GameView& view, float partial, Vec3 direction) {
  const PublishedView& published = view.view();
  const PlayerView& player = published.player_view;
  renderer.fov_multiplier = player.fov_modifier(partial);
  renderer.view_bob_matrix.m = player.bob_transform(partial);
  // This path fills only the opaque vertex buffer, so the cached draws and the translucent count
  // are reset for the frame.
  renderer.cached_terrain_draws = false;
  renderer.translucent_vertex_count = 0;

  const DemoWorldView* world = view.demo_world();
  if (world == nullptr) return fail("demo renderer received a saved-world snapshot");

  // The mesh is kept while both the sections object and its revision match. Either one changing
  // meshes everything again.
  if (!renderer.meshed_world || !renderer.meshed_world->is(world->sections, world->revision)) {
    std::vector<ChunkVertex> vertices = mesh::mesh_section_simple(*world->sections);
    if (vertices.size() > std::numeric_limits<std::uint32_t>::max()) return fail("too many terrain vertices");
    renderer.opaque_vertex_count = static_cast<std::uint32_t>(vertices.size());
    // With no vertices the buffer stays default-constructed and still replaces the old one below,
    // so old terrain does not linger beside a count of 0.
    gpu::Buffer buffer;
    if (!vertices.empty()) {
      buffer = renderer.device.create_buffer(gpu::BufferInitDescriptor{
          "terrain vertices",
          {reinterpret_cast<const std::uint8_t*>(vertices.data()), vertices.size() * sizeof(ChunkVertex)},
          gpu::BufferUsage::Vertex});
    }
    renderer.opaque_vertices = std::move(buffer);
    // Marked only after the mesh is in place. The "too many" failure above leaves the old mark, so
    // the next redraw tries again.
    renderer.meshed_world = Renderer::MeshedWorld{world->sections, world->revision};
  }

  if (renderer.breaking) {
    // Stays empty when nothing is being mined, and the decal update still runs with that empty
    // state.
    std::optional<breaking_render::BreakingState> state;
    if (published.mining) state = breaking_render::BreakingState{published.mining->position, published.mining->stage};
    LOAM_TRY(breaking_render::update_breaking_decals(*renderer.breaking, renderer.queue, state, published.origin));
  }
  // The in-game GUI frame prepares the dropped items with their models when it runs; otherwise
  // every item is drawn as a block and no ground item is left over from an earlier frame.
  if (!renderer.gui_prepared_items) {
    if (renderer.dropped_items) {
      const std::vector<DroppedItemView>& dropped = *published.dropped_items;
      std::vector<mesh::DroppedItemBlock> blocks;
      blocks.reserve(dropped.size());
      for (const DroppedItemView& item : dropped) {
        // A negative age is raised to 0 before the unsigned cast, since -1 would turn into
        // 4294967295.
        blocks.push_back({item.stack.id, item.position, static_cast<std::uint32_t>(std::max(item.age, 0))});
      }
      LOAM_TRY(item_render::prepare_dropped_items(*renderer.dropped_items, renderer.device, renderer.queue, blocks,
                                                  published.origin, std::nullopt));
    }
    if (renderer.ground_items) renderer.ground_items->clear_draws();
  }
  // The flag counts for one redraw only, so the GUI frame has to set it again each time it
  // prepares the items.
  renderer.gui_prepared_items = false;
  if (renderer.orbs) {
    LOAM_TRY(orb_render::prepare_experience_orbs(*renderer.orbs, renderer.device, renderer.queue,
                                                 *published.experience_orbs, published.origin, direction,
                                                 camera_up(direction, renderer.yaw), partial));
  }

  const std::array<double, 3> eye = player.eye_position(partial);
  return renderer.record_frame(Vec3{static_cast<float>(eye[0]), static_cast<float>(eye[1]), static_cast<float>(eye[2])},
                               direction);
}

std::optional<gpu::ScreenshotResult> poll_pending_result(Renderer& renderer) {
  // One outcome leaves per call, so a caller that wants them all repeats until it gets nothing.
  if (!renderer.screenshot_errors.empty()) {
    Error error = std::move(renderer.screenshot_errors.front());
    renderer.screenshot_errors.pop_front();
    return gpu::ScreenshotResult{std::unexpected(std::move(error)), gpu::ScreenshotClock::now()};
  }
  if (!renderer.screenshot_writer) return std::nullopt;
  auto reply = renderer.screenshot_writer->results.try_recv();
  if (!reply) return std::nullopt;
  return std::move(*reply);
}

}  // namespace loam
