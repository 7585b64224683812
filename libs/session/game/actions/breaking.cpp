#include "session/game/actions/breaking.h"

#include "session/blocks/records/block_uses.h"
#include "session/entities/player_mining.h"
#include "session/game/actions/block_use_handlers.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/player_block_breaking.h"
#include "session/items/inventory.h"

namespace loam::breaking {
namespace {

// The saved world's answers to the attack: its view ray's target, the redstone ore a punch lights, the
// target rated with the world's tags, the player's own break speed and the world's block breaking.
struct SavedBreakingWorld {
  using Target = MiningTarget;
  LoadedGame& game;

  std::optional<MiningTarget> mining_target() const {
    return block_breaking::mining_target(BlockReads(game), game.player, game.restores);
  }
  // A target whose position has no local frame lights nothing.
  void punch(const MiningTarget& target) {
    if (const std::optional<IVec3> local = local_from_world(game.world, target.position)) {
      use_handlers::set_redstone_ore_lit(BlockChangeContext(game).writes(), *local, true);
    }
  }
  std::optional<BreakTarget> break_target(const std::optional<MiningTarget>& target, const ItemStack* held) const {
    if (!target) return std::nullopt;
    const BlockState* state = game.world.world->state(target->state);
    if (!state) return std::nullopt;
    const MiningTags* tags = game.installed.mining_tags ? &**game.installed.mining_tags : nullptr;
    return tools::break_target(state->name, game.world.world->traits(target->state).mining, target->position, held,
                               tags);
  }
  MiningParams mining_params() const { return mining_context(game.player); }
  void break_block(const IVec3& at) { block_breaking::player_break_block(game, at); }
};

constexpr AttackRules kSavedWorldRules{.arm_breaking_during_use = true, .keep_result = true};

}  // namespace

bool attack(LoadedGame& game) {
  SavedBreakingWorld world{game};
  return attack(game.player, *game.inventory, world, kSavedWorldRules);
}

void continue_breaking(LoadedGame& game) {
  SavedBreakingWorld world{game};
  continue_breaking(game.player, *game.inventory, world);
}

}  // namespace loam::breaking
