/*
 * Applies a lava and water reaction to the loaded world: the rule picks a result code, the code
 * becomes an interned block, and the block is written with its updates. The extinguish event is
 * queued last, so a refused write makes no sound.
 */
#include "session/game/world/lava_mixing.h"

#include <limits>

#include "core/checked_position.h"
#include "session/blocks/lava_mixing.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"

namespace loam {

namespace lava_mixing {

BlockStateId mixing_result_state(BlockChangeHooks& hooks, std::uint8_t result) {
  switch (result) {
    case kMixObsidian: return hooks.intern_block_state(BlockState{"voxelmoor:obsidian", {}});
    case kMixCobblestone: return hooks.intern_block_state(BlockState{"voxelmoor:cobblestone", {}});
    case kMixBasalt: return hooks.intern_block_state(BlockState{"voxelmoor:basalt", {{"axis", "y"}}});
    // Any code without a case of its own becomes stone.
    default: return hooks.intern_block_state(BlockState{"voxelmoor:stone", {}});
  }
}

}  // namespace lava_mixing

std::optional<LavaExtinguishEvent> lava_mixing::push_lava_extinguish(const DriverState& driver, EventQueues& queues,
                                                                     const IVec3& absolute) {
  const std::uint64_t ticks = driver.ticks_completed;
  // The stamp is the tick after the last completed one; at the largest value it stays put instead
  // of wrapping to 0.
  const std::uint64_t stamp = ticks == std::numeric_limits<std::uint64_t>::max() ? ticks : ticks + 1;
  return queues.lava_mix.push_dropping(LavaExtinguishEvent{stamp, absolute});
}

bool lava_mixing::mix_lava_and_water(LoadedGame& game, const IVec3& relative) {
  // The event needs world coordinates, so a position without them is refused before anything is
  // written.
  const std::optional<IVec3> absolute = world_from_local(game.world, relative);
  if (!absolute) return false;
  const std::optional<std::uint8_t> result = lava_mixing::mixing_result(game, relative);
  if (!result) return false;
  GameChangeHooks hooks(game);
  if (!set_block_with_updates(game, relative, lava_mixing::mixing_result_state(hooks, *result))) return false;
  lava_mixing::push_lava_extinguish(game.driver, game.queues, *absolute);
  return true;
}

}  // namespace loam
