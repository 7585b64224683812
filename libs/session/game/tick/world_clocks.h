#pragma once

#include <optional>

#include "core/error.h"
#include "persistence/dimension_id.h"
#include "persistence/nbt_tag.h"
#include "persistence/world_clocks.h"

namespace loam {

struct DriverState;
struct ResourceId;
struct RestoreSlots;
struct SetupState;

namespace restore {

// Whether a clock is where a world without saved clocks starts it.
bool is_default_clock(const ClockState& clock);
// Whether the clocks the game is handed say what the saved document says: every saved clock held
// with equal values (floats as numbers, so NaN never agrees), every other clock at its default.
bool clocks_agree(const ClockStates& saved, const ClockStates& clocks);
// One 32-bit step of a clock: partial tick + rate, the whole part added to the total.
void advance_clock(ClockState& clock);

// The game's clocks, set once before the first tick: a world without saved clocks has every clock at
// its default, and a saved world's clocks must agree with its document.
Result<void> default_world_clocks(const DriverState& driver, RestoreSlots& restores, SetupState& setup,
                                  ClockStates clocks, bool advance_time);
Result<void> restore_world_clocks(const DriverState& driver, RestoreSlots& restores, SetupState& setup,
                                  const NbtRoot& document, ClockStates clocks, bool advance_time);
// A world clock's current state; none without world clocks or for a clock they do not hold.
std::optional<ClockState> world_clock_state(const RestoreSlots& restores, const ResourceId& clock);

}  // namespace restore
}  // namespace loam
