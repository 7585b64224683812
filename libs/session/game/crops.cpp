/*
 * Lets the player plant seeds and use bone meal on crops, and lends the crop rules to the game and
 * its item services. use_item_on_block checks the stack, then either places a new crop at age 0 or
 * ages the clicked one. Both ways leave early with false when something does not fit, so the
 * shared end, which consumes the item and swings the hand, runs only after a success.
 */
#include "session/blocks/crops.h"

#include <string>
#include <utility>

#include "session/blocks/block_reads.h"
#include "session/blocks/placement.h"
#include "session/game/loaded_game.h"
#include "session/items/durability.h"

namespace loam {
std::optional<float> LoadedGame::crop_growth_speed(const IVec3& relative, std::string_view crop_name) const {
  return crop::growth_speed(*this, relative, crop_name);
}

bool LoadedGame::use_item_on_block(std::uint8_t hand, std::uint8_t slot, const RayHit& hit) {
  const ItemSlotKind kind = hand == kOffhandHand ? ItemSlotKind::Offhand : ItemSlotKind::Main;
  const ItemStack* stack = inventory->slot(kind, slot);
  if (stack == nullptr || !stack->resolved() || stack->count <= 0) return false;
  // Stacks that carry a remainder or a cooldown are turned away, since the code below does no more
  // than take one item from the stack.
  if (stack->components.compound_get("voxelmoor:use_remainder") ||
      stack->components.compound_get("voxelmoor:use_cooldown"))
    return false;
  const std::optional<std::uint8_t> planted = crop_of_seed(stack->id);
  if (planted) {
    if (stack->components.compound_get("voxelmoor:block_state")) return false;
    const std::string_view name = crop_block_name(*planted);
    if (!BlockReads(*this).is_known_block(name)) return false;
    const std::optional<IVec3> target = placement::placement_position(*this, hit);
    // The survival rule answers with a number, and only 1 allows planting; any other answer
    // refuses it.
    if (!target || crop_can_survive(*target) != 1) return false;
    // Interned only after the checks, because a state not seen before grows the game's tables.
    const BlockStateId id = intern_block_state(BlockState{std::string(name), {{"age", "0"}}});
    if (!place_block_with_event(*target, id)) return false;
  } else if (stack->id == "voxelmoor:bone_meal") {
    const std::optional<IVec3> at = BlockReads(*this).absolute_position(hit.block);
    if (!at) return false;
    const BlockState* state = world.world->state(block_at(*at));
    if (state == nullptr) return false;
    const std::optional<CropInfo> crop = crop_kind_and_age(*state);
    if (!crop) return false;
    // A working copy: the world's random state moves on only if the use succeeds, so a refused use
    // leaves later draws unchanged.
    Lcg48Random random = randoms.world_random;
    const auto [applicable, age] = services.items->bonemeal_crop_age(crop->kind, crop->age, random);
    if (!applicable) return false;
    if (age != crop->age) {
      // The copy must be made before interning, which may grow or replace the state table that the
      // pointer leads into.
      BlockState grown = *state;
      grown.properties["age"] = std::to_string(age);
      const BlockStateId id = intern_block_state(std::move(grown));
      BlockChange change = plan_block_change(hit.block, id, false, false);
      // An empty plan leaves the item, the block and the random state untouched.
      if (change.empty()) return false;
      // Stored before the commit, which works on the same random state; storing it afterwards
      // would overwrite any draws made there.
      randoms.world_random = random;
      commit_block_change(hit.block, id, false, std::move(change));
    } else {
      // The bone meal applied but the age stayed the same: no block changes, yet the draws count
      // and the item is still used up below.
      randoms.world_random = random;
    }
  } else {
    return false;
  }
  // Mode 1 keeps its items.
  if (player.game_mode != 1) PlayerInventory::make_mut(inventory).consume_one_in_hand(kind, slot);
  player.hands.start_swing_for_hand(hand == kOffhandHand ? kSwingOffhand : kSwingMainHand, player.effects,
                                    player.breathing);
  // Looks at the slot after the item was consumed: the hand's value returns to 0 only if something
  // is left, so using up the last item leaves it as it was.
  if (inventory->slot(kind, slot)) (hand == kOffhandHand ? player.hands.offhand : player.hands.main_hand).current = 0;
  return true;
}

std::pair<bool, std::uint8_t> ItemServices::bonemeal_crop_age(std::uint8_t kind, std::uint8_t age,
                                                              Lcg48Random& random) {
  return loam::bonemeal_crop_age(kind, age, random);
}

float ItemServices::growth_speed_from_cells(const std::array<std::uint8_t, 9>& cells,
                                            const std::array<bool, 8>& same_crop) {
  // Works on cells the caller has already gathered, whereas the LoadedGame member above reads them
  // from the world.
  return crop_growth_speed(cells, same_crop);
}

}  // namespace loam
