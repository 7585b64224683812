#pragma once

// The particle textures of the plant and honey particles, found through the blocks' own models.

#include <array>
#include <cstdint>
#include <map>
#include <string_view>
#include <utility>

#include "core/shared.h"
#include "models/item_sprites.h"
#include "models/sprites.h"
#include "resources/game_resources.h"

namespace loam {

// Block index → (sprite, true when every pixel's alpha is 0 or 255).
using BlockParticleSprites = std::map<std::uint8_t, std::pair<Shared<Sprite>, bool>>;

namespace particle_sprites {

// The blocks by index: 0 short grass, 1 fern, 2 dead bush, 3 honey block.
inline constexpr std::array<std::string_view, 4> kParticleBlocks = {"voxelmoor:short_grass", "voxelmoor:fern",
                                                                    "voxelmoor:dead_bush", "voxelmoor:honey_block"};

// Never fails: a block that cannot be loaded is reported on standard error and left out.
BlockParticleSprites block_particle_sprite(const GameResources& resources, ItemSpriteCache& cache);

}  // namespace particle_sprites
}  // namespace loam
