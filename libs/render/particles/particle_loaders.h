#pragma once

// The bodies of the "plant-particle-loader" and "particle-sprite-loader" threads: each loads under
// the lock of the state it shares with the item-model loader and sends its outcomes as soon as they
// are built, so the particle systems can poll them without waiting.

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include "core/breakable_lock.h"
#include "core/channel.h"
#include "models/item_model_loader.h"
#include "models/sprites.h"
#include "render/particles/particle_sprites.h"

namespace loam {

// A loaded value, or the failure as one text with its whole chain.
template <typename T>
using LoaderOutcome = std::expected<T, std::string>;

namespace particle_loaders {

inline constexpr std::string_view kPlantThreadName = "plant-particle-loader";
inline constexpr std::string_view kSpriteThreadName = "particle-sprite-loader";
inline constexpr std::string_view kUnavailable = "particle resource loader is unavailable";
// The sprite sets, in the order of the sprite loader's channels.
inline constexpr std::array<std::string_view, 6> kSpriteSets = {"large_smoke",  "bubble", "bubble_column_up",
                                                                "current_down", "splash", "soul"};

using PlantOutcome = LoaderOutcome<BlockParticleSprites>;
using SpriteOutcome = LoaderOutcome<sprites::ParticleAtlas>;

void plant_particle_loader_main(BreakableLock<ItemModelLoader>& state, Sender<PlantOutcome> outcome);
void particle_sprite_loader_main(BreakableLock<ItemModelLoader>& state, std::array<Sender<SpriteOutcome>, 6> outcomes);

}  // namespace particle_loaders
}  // namespace loam
