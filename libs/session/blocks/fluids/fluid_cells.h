#pragma once

#include <string_view>
#include <vector>

#include "core/position.h"
#include "gamedata/tags/tags.h"
#include "session/blocks/changes/block_reads.h"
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

namespace fluid_cells {

// What the fluid simulation sees at a position, from the per-state caches; Blocked for anything
// that cannot be read.
FluidCell cell_at(const BlockReads& reads, FluidCellForms& forms, const IVec3& relative);
// `cell_at` of a block already read: (loaded flag, state) as `full_chunk_block_at` gives them.
FluidCell cell_of(const BlockReads& reads, FluidCellForms& forms, bool loaded, BlockStateId id);
FluidCell classify(const BlockReads& reads, BlockStateId id);

}  // namespace fluid_cells

}  // namespace loam
