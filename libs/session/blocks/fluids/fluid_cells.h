#pragma once

#include <string_view>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/rule_caches.h"
#include "world/block_state.h"
#include "world/fluid_cell.h"

namespace loam {

namespace fluid_cells {

// What the fluid simulation sees at a position, from the per-state caches; Blocked for anything
// that cannot be read.
FluidCell cell_at(const BlockReads& reads, FluidCellForms& forms, const IVec3& relative);
// `cell_at` of a block already read: (loaded flag, state) as `full_chunk_block_at` gives them.
FluidCell cell_of(const BlockReads& reads, FluidCellForms& forms, bool loaded, BlockStateId id);
FluidCell classify(const BlockReads& reads, BlockStateId id);

}  // namespace fluid_cells

}  // namespace loam
