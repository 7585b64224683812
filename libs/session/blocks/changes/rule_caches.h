#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "session/blocks/changes/pipeline.h"
#include "session/blocks/fluids/fluid_cells.h"
#include "world/block_state.h"

namespace loam {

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
