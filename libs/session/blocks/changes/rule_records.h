#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "core/position.h"
#include "core/random.h"
#include "persistence/random_sequences.h"
#include "resources/resource_id.h"
#include "session/blocks/changes/pipeline.h"
#include "session/items/crop_kind.h"
#include "session/items/item_stack.h"
#include "world/block_state.h"

namespace loam {

// What a loot roll drew from, as it was before the roll: the world generator, or one named sequence's
// entry (absent when the roll created it).
using StagedRandom = std::variant<Lcg48Random, SequenceChange>;

// A roll of a block's loot. The roll's random advance is in the game at once; restoring `staged`
// undoes it, dropping it keeps the advance.
struct BlockLootRoll {
  std::vector<ItemStack> stacks;
  StagedRandom staged;
};

// The game rules and the fluid of one fluid tick, as the fluid simulation reads them.
struct FluidEnvironment {
  std::uint8_t water_source_conversion = 1;
  std::uint8_t lava_source_conversion = 0;
  std::uint8_t fast_lava = 0;
  FluidState fluid;
};

// How one fluid tick ended: not done means it goes back into the queue unchanged.
struct FluidTickOutcome {
  bool done = true;
  bool changed = false;  // the position is ticked again: a write was refused, or a fluid written
};

// The block a ray meets first and the face it enters through (a unit normal).
struct LookTarget {
  IVec3 position;
  IVec3 face;
  friend bool operator==(const LookTarget&, const LookTarget&) = default;
};

// A crop block: which crop and its age.
struct CropInfo {
  CropKind kind = CropKind::Wheat;
  std::uint8_t age = 0;
  friend bool operator==(const CropInfo&, const CropInfo&) = default;
};

// use chain and block breaking
// What a tool transformation table makes of a clicked block.
struct TransformOutcome {
  BlockState state;
  bool above_check = false;
  std::uint32_t durability_cost = 0;
  bool drop_at_face = false;
  std::optional<ResourceId> loot;
};

}  // namespace loam
