/*
 * Extrudes a sprite into a slab one unit thick. Two quads carry the full picture on the front and
 * back; then a scan over the pixels adds a thin quad wherever a solid pixel borders a transparent
 * one or the edge of the image. All quads share the sprite, tint and layer passed in, and an empty
 * image or too many side quads fails the whole layer.
 */
#include "render/items/generated_item.h"

namespace loam::generated_item {
namespace {

constexpr float kBack = 7.5f;
constexpr float kFront = 8.5f;

}  // namespace

Result<std::vector<ItemQuad>> extrude_layer(const Shared<RgbaImage>& sprite, Vec3 tint, std::uint8_t layer) {
  const RgbaImage& image = *sprite;
  if (image.width == 0 || image.height == 0) return fail("empty generated item sprite");
  const std::uint32_t width = image.width;
  const std::uint32_t height = image.height;
  // The slab measures 16 units whatever the resolution, so a pixel of a 32-wide sprite is 0.5
  // units wide.
  const float sx = 16.0f / static_cast<float>(width);
  const float sy = 16.0f / static_cast<float>(height);

  std::vector<ItemQuad> quads;
  const auto add = [&](Direction direction, const Vec3f& from, const Vec3f& to, const std::array<float, 4>& uv) {
    const auto normal = direction.unit();
    quads.push_back(
        ItemQuad{sprite, geometry::box_face_vertices(direction, from, to, uv),
                 Vec3{static_cast<float>(normal[0]), static_cast<float>(normal[1]), static_cast<float>(normal[2])},
                 tint, layer});
  };
  add(Direction::South, {0, 0, kBack}, {16, 16, kFront}, {0, 0, 16, 16});
  // The u range is reversed so that both pictures line up through the slab when seen from behind.
  add(Direction::North, {0, 0, kBack}, {16, 16, kFront}, {16, 0, 0, 16});

  // Coordinates are signed because the neighbour of column 0 is -1. Outside the image counts as
  // transparent, which closes the slab at the border; an alpha of 1 already counts as solid.
  const auto transparent = [&](std::int64_t x, std::int64_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return true;
    return image.pixels[static_cast<std::size_t>((static_cast<std::uint64_t>(y) * width + x) * 4 + 3)] == 0;
  };
  // Counts side quads alone; the front and back do not use up the limit. A lone solid pixel adds
  // four.
  std::size_t sides = 0;
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      if (transparent(x, y)) continue;
      const float fx = static_cast<float>(x), fy = static_cast<float>(y);
      const float x0 = sx * fx, x1 = sx * (fx + 1);
      // Image rows run downward and model y upward, so row 0 has its top at 16.
      const float top = 16 - sy * fy, bottom = 16 - sy * (fy + 1);
      // Insetting by a tenth of a pixel keeps samples inside the pixel: column 3 of a 16-wide
      // sprite spans 3.1 to 3.9, so neighbours do not bleed in.
      const float u_left = (fx + 0.1f) * sx, u_right = ((fx + 1) - 0.1f) * sx;
      const float v_top = (fy + 0.1f) * sy, v_bottom = ((fy + 1) - 0.1f) * sy;
      const struct {
        std::int64_t nx, ny;
        Direction direction;
        Vec3f from, to;
        std::array<float, 4> uv;
      } candidates[] = {
          {x,
           std::int64_t{y} - 1,
           Direction::Up,
           {x0, top, kBack},
           {x1, top, kFront},
           {u_left, v_top, u_right, v_bottom}},
          {x,
           std::int64_t{y} + 1,
           Direction::Down,
           {x0, bottom, kBack},
           {x1, bottom, kFront},
           {u_left, v_top, u_right, v_bottom}},
          {std::int64_t{x} - 1,
           y,
           Direction::East,
           {x0, top, kBack},
           {x0, bottom, kFront},
           {u_left, v_bottom, u_right, v_top}},
          {std::int64_t{x} + 1,
           y,
           Direction::West,
           {x1, top, kBack},
           {x1, bottom, kFront},
           {u_left, v_bottom, u_right, v_top}},
      };
      for (const auto& candidate : candidates) {
        if (!transparent(candidate.nx, candidate.ny)) continue;
        // Returning the error drops every quad built so far with its handle on the image.
        if (++sides > kMaxSideQuads) return fail("generated item sprite has too many boundary faces");
        add(candidate.direction, candidate.from, candidate.to, candidate.uv);
      }
    }
  }
  return quads;
}

}  // namespace loam::generated_item
