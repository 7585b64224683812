#pragma once

// Dropped items without a resolved item model, drawn as small textured blocks in the terrain pass
// right after the opaque terrain, with the terrain pipeline and its light and fog.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "gpu/gpu.h"
#include "render/chunks/mesh.h"
#include "resources/png.h"

namespace loam {

struct ItemModel;

struct DroppedItemRenderer {
  std::chrono::steady_clock::time_point start;  // the dropped items' animation clock
  gpu::Texture atlas;                           // "dropped item atlas"
  gpu::TextureView atlas_view;
  gpu::BindGroup bind_group;   // "dropped item textures"
  gpu::Buffer vertex_buffer;   // "dropped item vertices"; none until a frame has a vertex
  std::uint64_t capacity = 0;  // bytes
  std::uint32_t vertex_count = 0;
};

namespace item_render {

inline constexpr std::size_t kItemTextureCount = 90;
inline constexpr std::uint32_t kAtlasColumns = 8;
inline constexpr std::uint32_t kAtlasRows = 12;

// The 8 by 12 cell atlas: the item textures' top squares in their order, the missing-texture
// checkerboard in cell 90, the rest transparent. `max_dimension` is the device's 2D texture limit.
Result<RgbaImage> dropped_item_atlas(const std::vector<RgbaImage>& textures, std::uint32_t max_dimension);

// What the dropped item renderer is built from: the renderer's shared objects.
struct DroppedItemContext {
  const gpu::Device& device;
  const gpu::Queue& queue;
  const gpu::BindGroupLayout& terrain_layout;
  const gpu::Buffer& camera_buffer;
  const gpu::Sampler& block_sampler;
};

// None without item textures: dropped items are then neither prepared nor drawn here.
Result<std::optional<DroppedItemRenderer>> create_dropped_item_renderer(
    const std::optional<std::vector<RgbaImage>>& textures, const DroppedItemContext& context);

// Seconds since `start` as the mesh's animation clock takes them.
float seconds_since(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now);

// Rebuilds this frame's vertices, relative to `origin`. With a model list (one entry per item) the
// items that have a model are left to the ground item renderer. A failure leaves nothing to draw.
Result<void> prepare_dropped_items(DroppedItemRenderer& renderer, const gpu::Device& device, const gpu::Queue& queue,
                                   std::span<const mesh::DroppedItemBlock> items, const IVec3& origin,
                                   std::optional<std::span<const std::optional<Shared<ItemModel>>>> models);

// Draws with the pipeline and the light and fog groups the terrain pass bound for the opaque terrain.
void draw_dropped_items(const DroppedItemRenderer& renderer, const gpu::RenderPass& pass);

}  // namespace item_render
}  // namespace loam
