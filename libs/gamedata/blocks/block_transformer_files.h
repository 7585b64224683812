#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "gamedata/blocks/block_transformer.h"
#include "resources/game_resources.h"

namespace loam {

// The tool whose file "data/voxelmoor/block_transformer/{name}.json" holds its transformations.
enum class BlockTransformerKind : std::uint8_t { Axe = 0, Shovel = 1, Hoe = 2 };

namespace block_transformers {

std::string_view kind_name(BlockTransformerKind kind);

// The tool's document with the block tags its rules test: a tag that cannot be expanded is left out
// (a rule testing it finds no entry), while a failed read of any tag file fails the load.
Result<BlockTransformer> load(const BlockTagFiles& files, BlockTransformerKind kind);

}  // namespace block_transformers
}  // namespace loam
