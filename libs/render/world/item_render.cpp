/*
 * Packs the item textures into one atlas when the renderer is created, then rebuilds a triangle
 * list of textured blocks each time the items are prepared. Creation comes first, then prepare and
 * draw in turn for each frame. The two share `vertex_count`: prepare clears it on entry and sets
 * it only after the upload, and draw does nothing while it is zero. Draw binds just group 0 and
 * the vertex buffer, so it relies on the pipeline already set in the pass.
 */
#include "render/world/item_render.h"

#include <algorithm>
#include <limits>
#include <memory>

#include "render/world/pass_support.h"

namespace loam::item_render {

// Every cell is as wide as the widest texture, and narrower ones are scaled to fill it.
// Fifteen-odd 16-pixel textures beside a single 32-pixel one therefore still give 32-pixel cells
// and a 256 by 384 atlas.
Result<RgbaImage> dropped_item_atlas(const std::vector<RgbaImage>& textures, std::uint32_t max_dimension) {
  if (textures.size() != kItemTextureCount) return fail("missing dropped-item textures");
  std::uint32_t side = 0;
  for (const RgbaImage& image : textures) {
    // A frame strip may be taller than wide but not the reverse, since the copy below reads a
    // square of the full width. Widening to `size_t` first keeps the product from wrapping at 32
    // bits.
    if (image.width == 0 || image.height < image.width ||
        image.pixels.size() < std::size_t{image.width} * image.height * 4) {
      return fail("invalid item texture");
    }
    side = std::max(side, image.width);
  }
  // Rows outnumber columns, so a height that fits means the width fits too. A limit of 8192 caps
  // cells at 682 pixels, 8184 for the column; a limit under 12 gives 0 and is refused.
  side = std::min(side, max_dimension / kAtlasRows);
  if (side == 0) return fail("GPU cannot support an item texture atlas");

  RgbaImage atlas{kAtlasColumns * side, kAtlasRows * side, {}};
  atlas.pixels.assign(std::size_t{atlas.width} * atlas.height * 4, 0);
  for (std::size_t i = 0; i < textures.size(); ++i) {
    // Cells fill row by row: texture 10 lands in column 2 of row 1.
    const auto cell = static_cast<std::uint32_t>(i);
    // Animated textures are strips of frames; the first frame is the square on top.
    pass_support::copy_square_nearest(atlas, side * (cell % kAtlasColumns), side * (cell / kAtlasColumns), side,
                                      textures[i], textures[i].width);
  }
  // Cell 90 is column 2 of row 11, just past the last texture, so the checkerboard overwrites none
  // of them.
  const std::uint32_t left = side * (mesh::kMissingItemCell % kAtlasColumns);
  const std::uint32_t top = side * (mesh::kMissingItemCell / kAtlasColumns);
  for (std::uint32_t y = 0; y < side; ++y) {
    for (std::uint32_t x = 0; x < side; ++x) {
      // Each term is 0 in the first half of the cell and 1 in the second, giving a two by two
      // pattern. With 16-pixel cells, (0, 0) sums to 0 and is magenta, (8, 0) to 1 and is black,
      // (8, 8) to 2 and is magenta again.
      const bool magenta = ((2 * x / side) + (2 * y / side)) % 2 == 0;
      const std::array<std::uint8_t, 4> pixel =
          magenta ? std::array<std::uint8_t, 4>{255, 0, 255, 255} : std::array<std::uint8_t, 4>{0, 0, 0, 255};
      std::copy(pixel.begin(), pixel.end(), &atlas.pixels[(std::size_t{top + y} * atlas.width + left + x) * 4]);
    }
  }
  return atlas;
}

Result<std::optional<DroppedItemRenderer>> create_dropped_item_renderer(
    const std::optional<std::vector<RgbaImage>>& textures, const DroppedItemContext& c) {
  if (!textures) return std::optional<DroppedItemRenderer>{};
  const RgbaImage image = LOAM_TRY(dropped_item_atlas(*textures, c.device.limits().max_texture_dimension_2d));
  DroppedItemRenderer r;
  r.atlas = pass_support::image_texture(c.device, c.queue, "dropped item atlas", image.pixels, image.width,
                                        image.height, gpu::TextureFormat::Rgba8UnormSrgb);
  r.atlas_view = r.atlas.create_view();
  r.bind_group = c.device.create_bind_group(
      {"dropped item textures", c.terrain_layout, {{0, c.camera_buffer}, {1, r.atlas_view}, {2, c.block_sampler}}});
  r.start = std::chrono::steady_clock::now();
  return std::optional<DroppedItemRenderer>(std::move(r));
}

// Whole seconds and the remainder are converted apart, so 2.5 s becomes 2 + 500000000 / 1e9.
float seconds_since(std::chrono::steady_clock::time_point start, std::chrono::steady_clock::time_point now) {
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - start);
  const auto whole = std::chrono::duration_cast<std::chrono::seconds>(elapsed);
  return static_cast<float>(whole.count()) + static_cast<float>((elapsed - whole).count()) / 1e9f;
}

Result<void> prepare_dropped_items(DroppedItemRenderer& r, const gpu::Device& device, const gpu::Queue& queue,
                                   std::span<const mesh::DroppedItemBlock> items, const IVec3& origin,
                                   std::optional<std::span<const std::optional<Shared<ItemModel>>>> models) {
  // Until this frame's vertices are written, nothing of the buffer may be drawn.
  r.vertex_count = 0;
  // A plain bool array, because the span needs contiguous bools and `std::vector<bool>` packs its
  // elements into bits.
  std::unique_ptr<bool[]> has_model;
  std::optional<std::span<const bool>> skip;
  if (models) {
    // Flags and items are paired by index, so lists of different lengths cannot be matched up.
    if (models->size() != items.size()) return fail("dropped item model count mismatch");
    has_model = std::make_unique<bool[]>(models->size());
    for (std::size_t i = 0; i < models->size(); ++i) has_model[i] = (*models)[i].has_value();
    skip = std::span<const bool>(has_model.get(), models->size());
  }
  const std::vector<ChunkVertex> vertices =
      mesh::dropped_item_block_mesh(items, skip, origin, seconds_since(r.start, std::chrono::steady_clock::now()));
  // The draw count has 32 bits; 2^32 vertices would wrap to 0 in the cast below.
  if (vertices.size() >= std::size_t{1} << 32) return fail("dropped item vertex count is out of range");
  // An empty frame keeps the buffer and its capacity for later ones.
  if (vertices.empty()) return {};
  const std::uint64_t bytes = std::uint64_t{vertices.size()} * sizeof(ChunkVertex);
  if (!pass_support::grow_vertex_buffer(device, r.vertex_buffer, r.capacity, bytes, "dropped item vertices")) {
    return fail("too many dropped items for the GPU");
  }
  queue.write_buffer(r.vertex_buffer, 0, pass_support::bytes_of(vertices));
  r.vertex_count = static_cast<std::uint32_t>(vertices.size());
  return {};
}

void draw_dropped_items(const DroppedItemRenderer& r, const gpu::RenderPass& pass) {
  // The buffer outlives the frame that filled it, so the count, not the buffer, tells whether this
  // frame has anything to draw.
  if (!r.vertex_buffer || r.vertex_count == 0) return;
  pass.set_bind_group(0, r.bind_group);
  pass.set_vertex_buffer(0, r.vertex_buffer);
  pass.draw({0, r.vertex_count}, {0, 1});
}

}  // namespace loam::item_render
