#pragma once

// The layouts of the game's own "items" and "blocks" atlases from the atlas definitions of the client
// archive and every resource pack. Only PNG headers are read; no pixel is composed.

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string_view>

#include "core/error.h"
#include "models/vanilla_stitcher.h"
#include "resources/game_resources.h"
#include "resources/png.h"
#include "resources/resource_id.h"

namespace re2 {
class RE2;
}

namespace loam::atlases {

inline constexpr std::size_t kMaxAtlasSprites = 100000;
inline constexpr std::uint32_t kMaxLayoutSide = 0x4000;
inline constexpr std::uint32_t kItemAtlasMipLevel = 0;
inline constexpr std::uint32_t kMissingSpriteSide = 16;

Result<AtlasLayout> load_item_atlas(const GameResources& resources);
Result<AtlasLayout> load_block_atlas(const GameResources& resources, std::uint32_t mip_level);
Result<AtlasLayout> load_atlas_layout(const GameResources& resources, std::string_view name, std::uint32_t mip_level);

// None for an absent value; otherwise an expression that must match the whole text.
Result<std::unique_ptr<re2::RE2>> compile_filter_pattern(const nlohmann::json* value);

// Palette id to pixel count, for one layout call.
using PaletteSizes = std::map<ResourceId, std::uint64_t>;
Result<std::uint64_t> palette_size(const GameResources& resources, PaletteSizes& cache, const ResourceId& palette);

// Under the decoder limits of every texture read for an atlas.
Result<ImageSize> png_size(std::span<const std::uint8_t> png);

}  // namespace loam::atlases
