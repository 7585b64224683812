#pragma once

#include <map>
#include <string>

#include "core/error.h"
#include "gamedata/dimensions/biomes.h"
#include "resources/game_resources.h"

namespace loam {

// Keyed by the biome id text "namespace:path".
using PrecipitationBiomes = std::map<std::string, BiomeClimate>;

namespace biome_list {

// Every listed biome whose document reads; the others are left out without a message, so only the
// listing itself can fail.
Result<PrecipitationBiomes> load(const GameResources& resources);

}  // namespace biome_list
}  // namespace loam
