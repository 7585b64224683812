#pragma once

// Banners as items and as placed blocks: the pattern layers of a component compound, the tinted blend
// of one pattern mask, the composed item picture, and the built-in geometry of bar, pole and flag.

#include <cstdint>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/shared.h"
#include "core/vector_math.h"
#include "gamedata/client/banners.h"
#include "models/item_sprites.h"
#include "models/special_transformation.h"
#include "persistence/nbt_tag.h"
#include "render/items/model_cuboid.h"
#include "resources/game_resources.h"
#include "resources/png.h"
#include "world/block_state.h"

namespace loam {

struct BannerGeometry {
  std::vector<ModelFace> fixed;  // the bar's six faces, then the pole's six where there is a pole
  std::vector<ModelFace> flag;   // six faces
  friend bool operator==(const BannerGeometry&, const BannerGeometry&) = default;
};

namespace banner_item {

inline constexpr std::string_view kPatternsComponent = "voxelmoor:banner_patterns";
inline constexpr std::string_view kPatternsRemoval = "!voxelmoor:banner_patterns";
inline constexpr std::string_view kBannerBaseTexture = "voxelmoor:entity/banner/banner_base";
inline constexpr std::string_view kBaseLayerTexture = "voxelmoor:entity/banner/base";

// The layers of an item's or block entity's components; none when the patterns component is malformed.
std::optional<std::vector<BannerPatternLayer>> banner_patterns_of_components(const NbtTag& components);

// Paints `mask` tinted with 0xRRGGBB over `texture` (source-over, straight alpha, rounded to nearest),
// first growing the texture to the mask's side when the mask is larger. Both must be square and the
// mask not empty; on failure the texture is left as it was.
Result<void> blend_pattern_layer(RgbaImage& texture, const RgbaImage& mask, std::uint32_t color);

// The texture of a pattern layer: the asset id's namespace with "entity/banner/{asset path}".
Result<ResourceId> pattern_texture(const GameResources& resources, const BannerPatternLayer& layer);

// The banner base sprite and the picture composed over a copy of it for an item stack.
Result<std::pair<Shared<Sprite>, Shared<RgbaImage>>> compose_texture(const GameResources& resources,
                                                                     ItemSpriteCache& cache, std::uint32_t base_color,
                                                                     std::span<const BannerPatternLayer> layers);

// The six faces of one cuboid: origin and size in model pixels, texture offset in texture pixels.
std::vector<ModelFace> model_cuboid_faces(Vec3 origin, Vec3 size, Vec2 texture_offset, Vec3 part_offset,
                                          Quat part_rotation, const SpecialTransformation& transformation);

// The banner item, placed by the special model's optional "transformation" value.
Result<BannerGeometry> banner_item_geometry(const nlohmann::json* transformation);
// A placed banner with its flag swung by phase `t`; none for a state that is no banner or a phase
// that is not finite. The traits are the state's, read by its id.
std::optional<BannerGeometry> banner_block_geometry(const BlockState& state, const BlockTraits& traits, float t);
// The banner's turn about the vertical axis; none for a state that is no valid banner.
std::optional<Quat> banner_block_turn(const BlockState& state, const BlockTraits& traits);

// The swing's cosine c of phase `t` through the renderer's 64-bit-angle sine lookup; the chunk mesher
// takes the flag's rest angle from it, so both meet at the pose the flag vertices were built at.
float flag_cosine(float t);
// The flag's turn about x for the cosine c: (0.01 c - 0.0125) pi radians.
Quat flag_rotation(float c);

}  // namespace banner_item
}  // namespace loam
