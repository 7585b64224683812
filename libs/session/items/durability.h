#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "resources/item_registry.h"
#include "session/items/crop_kind.h"
#include "session/items/inventory.h"
#include "world/block_traits.h"

// Items wearing out and being repaired, the experience mined ores give, and two crop formulas.
namespace loam {

// What an experience orb leaves: the value not spent and the repaired inventory, none when nothing
// changed.
struct RepairOutcome {
  std::int32_t remaining = 0;
  std::optional<PlayerInventory> repaired;
};

struct RepairableDamage {
  bool has_damage = false;
  std::int32_t damage = 0;

  friend bool operator==(const RepairableDamage&, const RepairableDamage&) = default;
};

using SlotRef = std::pair<ItemSlotKind, std::uint8_t>;

namespace inventory {

// Wears the hand stack by `amount` uses; false, changing nothing but the draws of the effects, on any
// refusal.
bool damage_held_item(PlayerInventory& inventory, ItemSlotKind hand, std::uint8_t index, std::uint32_t amount,
                      Lcg48Random& random);
// Wears the stack in a slot by `amount` uses with `random`; when the wear used it up, `broke` is
// given the stack as it was, for its break effects.
template <typename Broke>
requires std::invocable<Broke&, const ItemStack&>
void wear_item_in_slot(Shared<PlayerInventory>& inventory, ItemSlotKind kind, std::uint8_t index, std::uint32_t amount,
                       Lcg48Random& random, Broke&& broke) {
  PlayerInventory& owned = PlayerInventory::make_mut(inventory);
  const ItemStack* before = owned.slot(kind, index);
  const std::optional<ItemStack> copy = before ? std::optional<ItemStack>(*before) : std::nullopt;
  if (damage_held_item(owned, kind, index, amount, random) && copy && owned.slot(kind, index) == nullptr) broke(*copy);
}
// Wears the worn armour after a hit. `items` and `damage_types` decide damage resistance when both are
// given, the built-in defaults otherwise; on error nothing changes.
Result<void> damage_equipment_on_hurt(PlayerInventory& inventory, float amount, std::string_view damage_type,
                                      Lcg48Random& random, const ActiveRegistries* registries,
                                      const ItemRegistry* items, const EnchantmentRegistry* damage_types);
Result<RepairableDamage> repairable_damage(const ItemStack& stack);
// The equipment slots whose stacks an experience orb may repair, once per repairing enchantment.
Result<std::vector<SlotRef>> repair_candidates(const PlayerInventory& inventory);
// The candidate draws are taken from `random` and stay drawn when the call fails.
Result<RepairOutcome> repair_with_experience(const PlayerInventory& inventory, std::int32_t value, Lcg48Random& random);
// The experience range of a broken block, by its traits.
std::optional<std::pair<std::int32_t, std::int32_t>> block_experience_range(const BlockTraits& block);
// `enchantments` is the active registry, read in place; none when no registry is active.
Result<std::optional<std::int32_t>> block_experience_bonus(const BlockTraits& block, const ItemStack* tool,
                                                           const EnchantmentRegistry* enchantments,
                                                           Lcg48Random& random);

}  // namespace inventory

// What a cell of the 3x3 square around a crop holds: no farmland, dry or moist farmland.
enum class FarmlandLevel : std::uint8_t { None = 0, Dry = 1, Moist = 2 };

// The farmland of the 3x3 square, index 4 under the crop; flags 0-1 and 2-3 the same crop along either
// axis, 4-7 on the diagonals.
float crop_growth_speed(const std::array<FarmlandLevel, 9>& farmland, const std::array<bool, 8>& same_crop);
// (grew, new age); beetroots grow in four stages, the others in eight.
std::pair<bool, std::uint8_t> bonemeal_crop_age(CropKind kind, std::uint8_t age, Lcg48Random& random);

}  // namespace loam
