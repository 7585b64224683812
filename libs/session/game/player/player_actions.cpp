#include "session/game/player/player_actions.h"

#include <cmath>

#include "session/entities/player_view.h"
#include "session/game/state/published_view.h"
#include "session/items/inventory.h"
#include "world/block_world.h"

namespace loam::player_actions {

const ItemStack* main_hand_stack(const PlayerInventory& inventory) {
  if (inventory.selected_slot >= kMainSlots) return nullptr;
  const std::optional<ItemStack>& stack = inventory.main[inventory.selected_slot];
  return stack ? &*stack : nullptr;
}

std::uint32_t held_block_kind(const PlayerInventory& inventory) {
  const ItemStack* stack = main_hand_stack(inventory);
  if (!stack || stack->count == 0) return kNoHeldBlockKind;
  const std::optional<BlockKind> kind = BlockKind::from_name(stack->id);
  return kind ? kind->value : kNoHeldBlockKind;
}

std::array<double, 3> eye_position(const PlayerState& player) {
  const std::array<float, 3>& v = player.view_position;
  return {static_cast<double>(v[0]), static_cast<double>(v[1] + eye_height_of_pose(player.pose)),
          static_cast<double>(v[2])};
}

std::array<float, 3> view_direction(const PlayerState& player) {
  const float yaw = player.yaw, pitch = player.pitch;
  return {std::sin(yaw) * std::cos(pitch), std::sin(pitch), -std::cos(yaw) * std::cos(pitch)};
}

}  // namespace loam::player_actions
