/*
 * Turns a clicked convertible block into mud by emptying the potion in hand. Everything that can
 * decline comes before the inventory is committed, so a declined use costs no item. The block is
 * written first, then the cues and the changed inventory are handed over together.
 */
#include "session/game/actions/mud.h"

#include <array>
#include <utility>

#include "session/blocks/mud.h"
#include "session/blocks/use_chain.h"
#include "session/game/actions/use_chain.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/items/hand_exchanges.h"

namespace loam {

bool use_on_dirt(LoadedGame& game, ItemSlotKind kind, std::uint8_t index, const RayHit& hit) {
  if (hit.face == IVec3{0, -1, 0}) return false;
  const auto [loaded, id] = full_chunk_block_at(game, hit.block);
  const BlockState* state = loaded ? game.world.world->state(id) : nullptr;
  if (state == nullptr || !convertible_to_mud(state->name)) return false;
  // The exchange is tried on a copy, which is dropped if the exchange or the block write is
  // refused.
  PlayerInventory copy = *game.inventory;
  std::optional<ItemStack> leftover;
  if (!use_chain::exchange_accepted(inventory::empty_potion_in_hand(copy, kind, index, (game.player.game_mode == 1)),
                                    leftover))
    return false;
  if (!set_block_with_updates(game, hit.block, intern_block_state(game, BlockState{"voxelmoor:mud", {}}))) return false;
  std::vector<use_chain::Cue> cues;
  // Without a centre position the cues are left out, but the use still counts.
  if (const std::optional<DVec3> centre = use_chain::block_centre(game, hit.block)) {
    cues.push_back({use_chain::fluid_cue::kSplash, *centre, 1.0f, 1.0f});
    cues.push_back({use_chain::fluid_cue::kEmptyPotion, *centre, 1.0f, 1.0f});
  }
  use_chain::finish_fluid_use(game, kind, std::move(copy), cues, std::move(leftover));
  return true;
}

}  // namespace loam
