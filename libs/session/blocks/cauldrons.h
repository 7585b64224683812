#pragma once

#include <cstdint>
#include <optional>

#include "core/position.h"
#include "session/blocks/block_reads.h"
#include "world/block_state.h"

namespace loam {

// `LoadedGame::use_on_cauldron`, `can_remove_dye` and `water_at` are declared with the game.

// A cauldron as the use rules read it: its contents and, for water, its level 1 to 3.
struct CauldronState {
  enum class Contents : std::uint8_t { Empty, Water, Lava, PowderSnow };
  Contents contents = Contents::Empty;
  std::uint8_t level = 0;
};

// None for any state outside the four cauldron forms (an extra property, a level outside 1 to 3).
std::optional<CauldronState> cauldron_state(const BlockState& state);

// An empty cauldron at level 0, else a water cauldron of that level.
BlockState water_cauldron(std::uint8_t level);

// Whether the block at `base` + `offset` is water in a full chunk; false when the sum leaves 32 bits.
bool water_at(const BlockReads& reads, const IVec3& base, const IVec3& offset);

}  // namespace loam
