#pragma once

// The walk over a whole blockstate document that selects the model entries of one block state: for the
// particle lookup (read through the game resources) and for the chunk mesher (read through the baker's
// own source, every selected model baked). Nothing is cached: each call reads the document again.

#include <string_view>
#include <vector>

#include "core/error.h"
#include "models/block_model.h"
#include "models/blockstates.h"
#include "models/resolved_model.h"
#include "resources/game_resources.h"

namespace loam {

struct BlockstateSelection {
  BlockstateModels models;
  // One list of baked, rotated models per group of `models`, in the same order.
  std::vector<std::vector<BlockModel>> baked;
};

namespace blockstates {

Result<BlockstateModels> parse_for_items(const GameResources& resources, std::string_view block,
                                         const StateProperties& properties);
// `reader` reads the blockstate and model documents; the baker passes its `texture_or_missing`.
Result<BlockstateSelection> parse_for_meshing(const ModelReader& reader, std::string_view block,
                                              const StateProperties& properties);

// The models of one variant list, resolved and rotated in order; the first failure drops them all.
Result<std::vector<BlockModel>> variant_models(const std::vector<BlockstateVariant>& variants,
                                               const ModelReader& reader, std::string_view block);

}  // namespace blockstates
}  // namespace loam
