/*
 * Turns banner data into tinted pictures and textured boxes, for items and for placed blocks.
 * Pattern layers are read from a component compound, and each layer's mask is then blended over a
 * copy of the banner base, the plain base layer first. Geometry is built from constant cuboids
 * that pass through one face builder; the fixed parts stay unrotated while the flag gets its own
 * swing. Placed banners add a turn read from the block state, and items a transformation read from
 * JSON.
 */
#include "render/items/banner_item.h"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "core/sine_table.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam::banner_item {
namespace {

// The item's flag hangs at the swing's pose for c = 1 (almost exactly).
constexpr Quat kItemFlagRotation{-0.0039269808f, 0, 0, 0.9999923f};

struct CuboidPart {
  Vec3 origin;
  Vec3 size;
  Vec2 texture_offset;
  Vec3 part_offset;
};

// Model y grows downward: the bar spans -44 to -42 and the pole runs on from -42 to 0. The flag is
// 40 tall from its own y = 0 and carries -44 as part offset, so its top edge lines up with the
// bar's, and its back at z = -1 touches the bar's front. The wall pair repeats this around y =
// -20.5, where the flag's back lands at 10.5 - 1 = 9.5.
constexpr CuboidPart kBar{{-10, -44, -1}, {20, 2, 2}, {0, 42}, {0, 0, 0}};
constexpr CuboidPart kPole{{-1, -42, -1}, {2, 42, 2}, {44, 0}, {0, 0, 0}};
constexpr CuboidPart kFlag{{-10, 0, -2}, {20, 40, 1}, {0, 0}, {0, -44, 0}};
constexpr CuboidPart kWallBar{{-10, -20.5f, 9.5f}, {20, 2, 2}, {0, 42}, {0, 0, 0}};
constexpr CuboidPart kWallFlag{{-10, 0, -2}, {20, 40, 1}, {0, 0}, {0, -20.5f, 10.5f}};

void append_part(const CuboidPart& part, Quat rotation, const SpecialTransformation& transformation,
                 std::vector<ModelFace>& out) {
  const auto faces =
      model_cuboid_faces(part.origin, part.size, part.texture_offset, part.part_offset, rotation, transformation);
  out.insert(out.end(), faces.begin(), faces.end());
}

// Uses the width for both axes, so the image must be square. Growing side 2 to 4 maps target rows
// 0, 1, 2, 3 to source rows 0, 0, 1, 1.
RgbaImage scale_nearest(const RgbaImage& image, std::uint32_t side) {
  RgbaImage out = RgbaImage::blank(side, side);
  const std::uint64_t from = image.width;
  for (std::uint32_t y = 0; y < side; ++y) {
    const std::uint64_t sy = std::uint64_t{y} * from / side;
    for (std::uint32_t x = 0; x < side; ++x) {
      const std::uint64_t sx = std::uint64_t{x} * from / side;
      const std::size_t source = static_cast<std::size_t>((sy * from + sx) * 4);
      const std::size_t target = (std::size_t{y} * side + x) * 4;
      std::copy_n(image.pixels.begin() + static_cast<std::ptrdiff_t>(source), 4,
                  out.pixels.begin() + static_cast<std::ptrdiff_t>(target));
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<BannerPatternLayer>> banner_patterns_of_components(const NbtTag& components) {
  // The removal marker is tested first and wins over a patterns component beside it. An absent
  // component means zero layers, but one that is not a list gives none, so callers can tell plain
  // from malformed.
  if (components.compound_get(kPatternsRemoval)) return std::vector<BannerPatternLayer>{};
  const NbtTag* patterns = components.compound_get(kPatternsComponent);
  if (!patterns) return std::vector<BannerPatternLayer>{};
  const NbtList* list = patterns->list();
  if (!list) return std::nullopt;
  return banner_patterns::read_layers(list->elements);
}

Result<void> blend_pattern_layer(RgbaImage& texture, const RgbaImage& mask, std::uint32_t color) {
  // An empty texture is refused too: growing it would sample pixels it does not have.
  if (texture.width != texture.height || texture.width == 0 || mask.width != mask.height || mask.width == 0 ||
      texture.pixels.size() != std::size_t{texture.width} * texture.height * 4 ||
      mask.pixels.size() != std::size_t{mask.width} * mask.height * 4)
    return fail("invalid banner texture dimensions");
  // Growing must come before the side is read below. A mask smaller than the texture is not
  // resized; the loops sample it by nearest pixel instead.
  if (mask.width > texture.width) texture = scale_nearest(texture, mask.width);
  const std::uint64_t side = texture.width;
  const std::uint64_t mask_side = mask.width;
  const std::array<std::uint32_t, 3> tint{color >> 16 & 0xFF, color >> 8 & 0xFF, color & 0xFF};
  for (std::uint64_t y = 0; y < side; ++y) {
    const std::uint64_t my = y * mask_side / side;
    for (std::uint64_t x = 0; x < side; ++x) {
      const std::uint64_t mx = x * mask_side / side;
      const std::uint8_t* m = &mask.pixels[static_cast<std::size_t>((my * mask_side + mx) * 4)];
      const std::uint32_t mask_alpha = m[3];
      // Skipping clear mask pixels also keeps e above zero: from a mask alpha of 1 upward, e is at
      // least 255, so the division below is defined.
      if (mask_alpha == 0) continue;
      std::uint8_t* p = &texture.pixels[static_cast<std::size_t>((y * side + x) * 4)];
      const std::uint32_t alpha = p[3];
      // The resulting alpha times 255, kept unrounded as the divisor. Mask alpha 128 over an
      // opaque pixel gives 128 * 255 + 127 * 255 = 65025, which is stored as alpha 255.
      const std::uint32_t e = mask_alpha * 255 + (255 - mask_alpha) * alpha;
      for (std::size_t c = 0; c < 3; ++c) {
        const std::uint32_t t = (m[c] * tint[c] + 127) / 255;
        // Adding e / 2 rounds to nearest. With the alphas above, t = 100 over a channel of 200
        // gives 9741000 + 32512, divided by 65025: 150. The sum stays below 17 million, well
        // inside 32 bits.
        p[c] = static_cast<std::uint8_t>((mask_alpha * 255 * t + (255 - mask_alpha) * alpha * p[c] + e / 2) / e);
      }
      p[3] = static_cast<std::uint8_t>((e + 127) / 255);
    }
  }
  return {};
}

Result<ResourceId> pattern_texture(const GameResources& resources, const BannerPatternLayer& layer) {
  const ResourceId asset = LOAM_TRY(banner_assets::resolve_asset_id(resources, layer));
  return ResourceId{asset.ns, fmt::format("entity/banner/{}", asset.path)};
}

Result<std::pair<Shared<Sprite>, Shared<RgbaImage>>> compose_texture(const GameResources& resources,
                                                                     ItemSpriteCache& cache, std::uint32_t base_color,
                                                                     std::span<const BannerPatternLayer> layers) {
  const ResourceId banner_base = LOAM_TRY(ResourceId::parse(kBannerBaseTexture));
  Shared<Sprite> sprite = LOAM_TRY(item_sprites::load_item_sprite(resources, cache, banner_base));
  // The canvas must be a copy, because the sprite is shared with the cache and is also returned
  // unpainted beside the result.
  RgbaImage canvas = *sprite->image;
  const ResourceId base_layer = LOAM_TRY(ResourceId::parse(kBaseLayerTexture));
  const Shared<Sprite> base = LOAM_TRY(item_sprites::load_item_sprite(resources, cache, base_layer));
  LOAM_TRY(blend_pattern_layer(canvas, *base->image, base_color));
  for (const BannerPatternLayer& layer : layers) {
    const ResourceId texture = LOAM_TRY(pattern_texture(resources, layer));
    const Shared<Sprite> mask = LOAM_TRY(item_sprites::load_item_sprite(resources, cache, texture));
    LOAM_TRY(blend_pattern_layer(canvas, *mask->image, layer.color));
  }
  return std::pair{std::move(sprite), make_shared_value<RgbaImage>(std::move(canvas))};
}

std::vector<ModelFace> model_cuboid_faces(Vec3 origin, Vec3 size, Vec2 texture_offset, Vec3 part_offset,
                                          Quat part_rotation, const SpecialTransformation& transformation) {
  const float x0 = origin.x, y0 = origin.y, z0 = origin.z;
  const float x1 = origin.x + size.x, y1 = origin.y + size.y, z1 = origin.z + size.z;
  const float w = size.x, h = size.y, d = size.z;
  const float u = texture_offset.x, v = texture_offset.y;
  // Each face pairs four texture corners with four positions by index. The box unfolds into a
  // sheet 2(d + w) wide and d + h tall: the two y faces in the top strip, the four sides below.
  // The flag (20, 40, 1) at (0, 0) covers 42 by 41 pixels, so the bar's sheet at (0, 42) starts
  // clear beneath it.
  const std::array<CuboidFace, 6> faces{{
      {{{{u + d + w, v}, {u + d, v}, {u + d, v + d}, {u + d + w, v + d}}},
       {{{x1, y0, z1}, {x0, y0, z1}, {x0, y0, z0}, {x1, y0, z0}}},
       {0, -1, 0}},
      {{{{u + d + w + w, v + d}, {u + d + w, v + d}, {u + d + w, v}, {u + d + w + w, v}}},
       {{{x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}}},
       {0, 1, 0}},
      {{{{u + d, v + d}, {u, v + d}, {u, v + d + h}, {u + d, v + d + h}}},
       {{{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}}},
       {-1, 0, 0}},
      {{{{u + d + w, v + d}, {u + d, v + d}, {u + d, v + d + h}, {u + d + w, v + d + h}}},
       {{{x1, y0, z0}, {x0, y0, z0}, {x0, y1, z0}, {x1, y1, z0}}},
       {0, 0, -1}},
      {{{{u + d + d + w, v + d}, {u + d + w, v + d}, {u + d + w, v + d + h}, {u + d + d + w, v + d + h}}},
       {{{x1, y0, z1}, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}}},
       {1, 0, 0}},
      {{{{u + d + d + w + w, v + d},
         {u + d + d + w, v + d},
         {u + d + d + w, v + d + h},
         {u + d + d + w + w, v + d + h}}},
       {{{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}}},
       {0, 0, 1}},
  }};
  std::vector<ModelFace> out;
  out.reserve(6);
  model_cuboid::transform_faces(faces, part_rotation, part_offset, transformation, out);
  return out;
}

Result<BannerGeometry> banner_item_geometry(const nlohmann::json* transformation) {
  const SpecialTransformation placed = LOAM_TRY(special_transformation::parse(transformation));
  BannerGeometry geometry;
  append_part(kBar, Quat{}, placed, geometry.fixed);
  append_part(kPole, Quat{}, placed, geometry.fixed);
  append_part(kFlag, kItemFlagRotation, placed, geometry.flag);
  return geometry;
}

float flag_cosine(float t) {
  // The product is rounded to 32 bits before it is widened; multiplying in double would give
  // slightly different angles. A phase of 1 is one full swing.
  const float a = t * 6.2831855f;
  return sine_table::cos_f64(static_cast<double>(a));
}

Quat flag_rotation(float c) {
  // This is half the turn, as a quaternion needs. c = 1 gives a turn of -0.0025 pi (-0.45 degrees)
  // and c = -1 gives -0.0225 pi (-4.05 degrees), so the flag never swings through zero.
  const float f = ((c * 0.01f) + (-0.0125f)) * 3.1415927f * 0.5f;
  return Quat{std::sin(f), 0, 0, std::cos(f)};
}

std::optional<Quat> banner_block_turn(const BlockState& state, const BlockTraits& traits) {
  if (!collision::banner_props(state, traits)) return std::nullopt;
  // Holds degrees times -pi until the division by 180 below. West is 90 * -pi = -282.74, which
  // makes h = -0.785, half of a negative quarter turn. South's negative zero equals what rotation
  // 0 produces in the other branch.
  float a = 0;
  if (traits.has(BlockFlag::WallBanner)) {
    const auto facing = state.properties.find("facing");
    if (facing == state.properties.end()) return std::nullopt;
    if (facing->second == "south") {
      a = -0.0f;
    } else if (facing->second == "west") {
      a = -282.74335f;
    } else if (facing->second == "north") {
      a = -565.4867f;
    } else if (facing->second == "east") {
      a = -848.23004f;
    } else {
      return std::nullopt;
    }
  } else {
    const auto rotation = state.properties.find("rotation");
    if (rotation == state.properties.end()) return std::nullopt;
    const std::string& text = rotation->second;
    unsigned r = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), r);
    // The whole text must be a number from 0 to 15: an empty value, a sign, or trailing characters
    // as in "3a" are refused.
    if (error != std::errc() || end != text.data() + text.size() || r > 15) return std::nullopt;
    a = static_cast<float>(r) * 22.5f * -3.1415927f;
  }
  const float h = a / 180.0f * 0.5f;
  return Quat{0, std::sin(h), 0, std::cos(h)};
}

std::optional<BannerGeometry> banner_block_geometry(const BlockState& state, const BlockTraits& traits, float t) {
  if (!collision::banner_props(state, traits)) return std::nullopt;
  if (!std::isfinite(t)) return std::nullopt;
  const bool wall = traits.has(BlockFlag::WallBanner);
  const auto yaw = banner_block_turn(state, traits);
  if (!yaw) return std::nullopt;
  SpecialTransformation placed;
  placed.left_rotation = *yaw;
  placed.translation = {0.5f, 0, 0.5f};
  // Negative y stands the downward-growing parts upright. Negating z as well keeps this a rotation
  // rather than a mirror image, so the faces keep their winding.
  placed.scale = {0.6666667f, -0.6666667f, -0.6666667f};
  const Quat swing = flag_rotation(flag_cosine(t));
  BannerGeometry geometry;
  if (wall) {
    append_part(kWallBar, Quat{}, placed, geometry.fixed);
    append_part(kWallFlag, swing, placed, geometry.flag);
  } else {
    append_part(kBar, Quat{}, placed, geometry.fixed);
    append_part(kPole, Quat{}, placed, geometry.fixed);
    append_part(kFlag, swing, placed, geometry.flag);
  }
  return geometry;
}

}  // namespace loam::banner_item
