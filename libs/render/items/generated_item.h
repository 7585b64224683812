#pragma once

// Layer textures of generated item models extruded into thin slabs: a front and a back quad over the
// whole sprite and one side quad for every edge between an opaque pixel and a transparent one or the
// sprite's border.

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "core/vector_math.h"
#include "models/geometry.h"
#include "resources/png.h"

namespace loam {

struct ItemQuad {
  Shared<RgbaImage> sprite;              // every quad holds its own reference
  std::array<ModelVertex, 4> corners{};  // UV over the sprite 0..1, positions in block units
  Vec3 normal{0, 0, 0};
  Vec3 tint{1, 1, 1};
  std::uint8_t layer = 0;  // 0 to 4
};

namespace generated_item {

// Side quads beyond this many fail the layer.
inline constexpr std::size_t kMaxSideQuads = 65536;

Result<std::vector<ItemQuad>> extrude_layer(const Shared<RgbaImage>& sprite, Vec3 tint, std::uint8_t layer);

}  // namespace generated_item
}  // namespace loam
