#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <vector>

#include "core/error.h"
#include "gamedata/loot/chest_loot.h"
#include "persistence/random_sequences.h"
#include "resources/resource_id.h"
#include "session/items/item_stack.h"
#include "session/items/loot_prototype.h"
#include "session/items/random_enchantment.h"

namespace loam {

class ItemRegistry;

// The random sequence states one chest opening has drawn from, by sequence id: both halves of a
// double chest continue one state, and the world receives it only when the screen opens.
using StagedSequences = std::map<ResourceId, SequenceState>;

struct LootEnchantment {
  ResourceId id;
  std::int32_t level = 1;

  friend bool operator==(const LootEnchantment&, const LootEnchantment&) = default;
};

// One generated chest-loot stack; its count is at least 1 once it leaves the generator.
struct LootStack {
  ResourceId item;
  std::vector<LootEnchantment> enchantments;  // in the order first added
  std::optional<ResourceId> potion;
  std::optional<std::uint32_t> damage;
  std::int32_t count = 1;

  friend bool operator==(const LootStack&, const LootStack&) = default;
};

// The stacks of one generation in generation order, bounded so that a table cannot exhaust memory.
struct LootStacks {
  static constexpr std::size_t kMaxStacks = 1000000;
  std::vector<LootStack> stacks;

  Result<void> push(LootStack stack);
};

// One entry per container slot; empty where nothing was placed.
using ChestLootSlots = std::vector<std::optional<LootStack>>;

namespace chest_loot {

// The count-1 stack a loot item entry stands for, as the loot generator asks for it.
Result<ItemStack> loot_item_prototype(const LootPrototypeRequest& entry, const ItemRegistry& registry);

inline constexpr std::size_t kMaxContainerSlots = 4096;
inline constexpr float kMaxLuck = 1024.0f;

// Draws straight from `random`: the checks that can fail on the table's data run before the first draw,
// but a failure may still come after some; `generate_chest_loot` keeps its caller's generator then.
Result<ChestLootSlots> generate_from(const ChestLootTable& table, std::span<const std::uint8_t> slot_flags,
                                     LootRandom& random, float luck, LootPrototypeContext& context);

}  // namespace chest_loot

// The container's contents from `table`; `slot_flags` holds one byte per slot, 0 for a free one. The
// generator moves only on success, and then by exactly the draws of the generation.
template <typename Generator>
Result<ChestLootSlots> generate_chest_loot(const ChestLootTable& table, std::span<const std::uint8_t> slot_flags,
                                           Generator& random, float luck, LootPrototypeContext& context) {
  Generator copy = random;
  LootRandomOf<Generator> source(copy);
  auto slots = chest_loot::generate_from(table, slot_flags, source, luck, context);
  if (slots) random = copy;
  return slots;
}

}  // namespace loam
