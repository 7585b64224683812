#pragma once

// The palettes a world snapshot carries to the mesh builder, which has no access to the registries: the
// block state behind each block state id and the biome name behind each biome id its sections use.

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/error.h"
#include "world/block_state.h"

namespace loam {

using BlockStatePalette = std::vector<std::pair<BlockStateId, BlockState>>;
using BiomePalette = std::vector<std::pair<NameId, std::string>>;

namespace snapshot_palette {

// In increasing id order; the first id the registry does not hold fails the whole palette.
Result<BlockStatePalette> block_states(const BlockStateRegistry& registry, const std::set<BlockStateId>& ids);
Result<BiomePalette> biomes(const NameRegistry& registry, const std::set<NameId>& ids);

}  // namespace snapshot_palette
}  // namespace loam
