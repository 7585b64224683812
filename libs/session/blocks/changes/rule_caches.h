#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gamedata/tags/tags.h"
#include "session/blocks/changes/pipeline.h"
#include "world/block_state.h"
#include "world/fluid_cell.h"

namespace loam {

// What a state is to the fluid simulation depends only on the state and two installed tables, and
// every tick asks it thousands of times, so each state is classified once.
struct FluidCellForms {
  std::vector<FluidCell> cells;  // by state id, valid where `known`
  std::vector<bool> known;
  const IdTextSet* asset_ids = nullptr;
  const IdTextSet* washed = nullptr;
};

// The states `fluid_block_state` interned, by lava bit and level, for the registry instance they
// belong to (a registry only grows, and a copy gets a new instance).
struct FluidStateIds {
  std::uint64_t registry = 0;
  std::array<std::optional<BlockStateId>, 32> ids{};
};

// What the block rules remember between calls so that they need not work the same answer out again.
struct BlockRuleCaches {
  // Filled by const reads of the fluid cells.
  mutable FluidCellForms fluid_cell_forms;
  FluidStateIds fluid_state_ids;
  // The block light each change between two states asks for, remembered by the pipeline.
  LightChangeMemos light_change_memo{};
};

}  // namespace loam
