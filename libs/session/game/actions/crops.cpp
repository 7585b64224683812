/*
 * Uses a held seed or bone meal on the block that was hit. A seed places its crop at age 0, and
 * bone meal raises the age of an existing crop. Both branches return false on refusal before the
 * shared ending, which consumes one item outside creative mode and swings the arm. Reaching that
 * ending therefore means that the use was taken.
 */
#include "session/game/actions/crops.h"

#include <string>
#include <utility>

#include "session/blocks/block_reads.h"
#include "session/blocks/crops.h"
#include "session/blocks/placement.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/cascade.h"
#include "session/items/durability.h"

namespace loam {
bool use_item_on_block(LoadedGame& game, std::uint8_t hand, std::uint8_t slot, const RayHit& hit) {
  const ItemSlotKind kind = hand == kOffhandHand ? ItemSlotKind::Offhand : ItemSlotKind::Main;
  const ItemStack* stack = game.inventory->slot(kind, slot);
  if (stack == nullptr || !stack->resolved() || stack->count <= 0) return false;
  // Stacks with these components are refused outright, since the ending below only removes one
  // item and handles neither a remainder nor a cooldown.
  if (stack->components.compound_get("voxelmoor:use_remainder") ||
      stack->components.compound_get("voxelmoor:use_cooldown"))
    return false;
  const std::optional<std::uint8_t> planted = crop_of_seed(stack->id);
  if (planted) {
    if (stack->components.compound_get("voxelmoor:block_state")) return false;
    const std::string_view name = crop_block_name(*planted);
    if (!BlockReads(game).is_known_block(name)) return false;
    const std::optional<IVec3> target = placement::placement_position(game, hit);
    // Only an answer of exactly 1 allows planting; any other result of the survival check refuses.
    if (!target || crop_can_survive(game, *target) != 1) return false;
    const BlockStateId id = intern_block_state(game, BlockState{std::string(name), {{"age", "0"}}});
    if (!place_block_with_event(game, *target, id)) return false;
  } else if (stack->id == "voxelmoor:bone_meal") {
    const std::optional<IVec3> at = BlockReads(game).absolute_position(hit.block);
    if (!at) return false;
    const BlockState* state = game.world.world->state(block_at(game, *at));
    if (state == nullptr) return false;
    const std::optional<CropInfo> crop = crop_kind_and_age(*state);
    if (!crop) return false;
    // The roll draws from a copy. The world random advances only when the copy is written back, so
    // a refused use leaves the sequence where it was.
    Lcg48Random random = game.randoms.world_random;
    const auto [applicable, age] = loam::bonemeal_crop_age(crop->kind, crop->age, random);
    if (!applicable) return false;
    if (age != crop->age) {
      BlockState grown = *state;
      grown.properties["age"] = std::to_string(age);
      const BlockStateId id = intern_block_state(game, std::move(grown));
      // Planned before the random is stored: an empty plan refuses the use while nothing has
      // changed yet.
      BlockChange change = plan_block_change(game, hit.block, id, false, false);
      if (change.empty()) return false;
      game.randoms.world_random = random;
      commit_block_change(game, hit.block, id, false, std::move(change));
    } else {
      // Bone meal can apply without raising the age. No block is written then, but the draws count
      // and the item is still consumed.
      game.randoms.world_random = random;
    }
  } else {
    return false;
  }
  if (game.player.game_mode != 1) PlayerInventory::make_mut(game.inventory).consume_one_in_hand(kind, slot);
  game.player.hands.start_swing_for_hand(hand == kOffhandHand ? kSwingOffhand : kSwingMainHand, game.player.effects,
                                         game.player.breathing);
  // Runs after the consumption, so a hand whose last item was just used up keeps its value.
  if (game.inventory->slot(kind, slot))
    (hand == kOffhandHand ? game.player.hands.offhand : game.player.hands.main_hand).current = 0;
  return true;
}

}  // namespace loam
