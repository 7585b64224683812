#pragma once

// Item textures as shared sprites: read from their file, or recoloured from a base texture by the
// paletted permutations of the item atlas definition when no file exists. A cache of weak handles lets
// every model loaded at the same time share one sprite per texture without keeping any alive.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <unordered_map>

#include "core/error.h"
#include "core/shared.h"
#include "models/sprites.h"
#include "resources/game_resources.h"
#include "resources/png.h"
#include "resources/resource_id.h"

namespace loam {

// Asset path → the sprite while some model holds it. Used only under the loader state's lock.
struct ItemSpriteCache {
  // Dead entries are pruned only once the cache grows past this many.
  static constexpr std::size_t kPruneAbove = 256;

  std::unordered_map<std::string, Weak<Sprite>> entries;
};

namespace item_sprites {

inline constexpr std::uint32_t kMaxTextureSide = 4096;
inline constexpr std::uint32_t kMaxColormapSide = 256;
inline constexpr std::uint64_t kMaxDecodeBytes = 64ull * 1024 * 1024;
inline constexpr std::string_view kItemAtlasPath = "assets/voxelmoor/atlases/items.json";

Result<Shared<Sprite>> load_item_sprite(const GameResources& resources, ItemSpriteCache& cache,
                                        const ResourceId& texture);
Result<RgbaImage> load_palette_image(const GameResources& resources, const ResourceId& palette);
// `max_side` bounds width and height apart; 4096 for textures and palettes, 256 for the grass colormap.
Result<RgbaImage> decode_png_limited(std::span<const std::uint8_t> bytes, std::uint32_t max_side);
// Recolours `image` by the colours of `key` mapped, pixel by pixel in row order, to those of `target`.
Result<RgbaImage> palette_color_map(RgbaImage image, const RgbaImage& key, const RgbaImage& target);

}  // namespace item_sprites
}  // namespace loam
