#pragma once

// Banners placed in a loaded chunk, read from its block entities, and their pictures composed straight
// from the game resources (no sprite cache: the mesher composes each placed banner once).

#include <cstdint>
#include <map>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "gamedata/client/banners.h"
#include "persistence/nbt_tag.h"
#include "resources/game_resources.h"
#include "resources/png.h"
#include "resources/resource_id.h"
#include "world/loaded.h"

namespace loam {

struct BannerEntity {
  std::vector<BannerPatternLayer> patterns;
  std::uint32_t base_color = 0;  // 0xRRGGBB, from the banner block's colour
  friend bool operator==(const BannerEntity&, const BannerEntity&) = default;
};

// By block position, x then y then z.
using BannerEntityMap = std::map<IVec3, BannerEntity>;

namespace banner_block_entities {

inline constexpr std::size_t kMaxBannerLayers = 16;

// The well-formed banners on banner blocks of chunk (chunk_x, chunk_z); anything else is skipped.
Result<BannerEntityMap> read(const LoadedWorld& world, std::int32_t chunk_x, std::int32_t chunk_z);
// A component compound holding only "voxelmoor:banner_patterns" with a copy of `patterns`.
NbtTag wrap_banner_patterns(const NbtTag& patterns);
// The first animation frame of a banner texture.
Result<RgbaImage> load_banner_layer(const GameResources& resources, const ResourceId& texture);
Result<RgbaImage> compose_banner_texture(const GameResources& resources, const BannerEntity& banner);

}  // namespace banner_block_entities
}  // namespace loam
