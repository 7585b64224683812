/*
 * Turns a chest's pending loot into real stacks. take seeds its own random source from the chest,
 * while the two apply_pending_chest_loot overloads use the caller's; all of them run the same
 * apply. There the generator fills a prototype cache, build_stack makes each stack from it, and
 * only then are the chest and the random source changed, so a failure leaves both as they were.
 */
#include "session/items/pending_chest_loot.h"

#include <array>
#include <cstdint>
#include <limits>
#include <utility>

#include "session/items/chest_loot.h"
#include "session/items/component_patch.h"

namespace loam {
namespace {

// The tag must already be a compound, since the pointer is not checked. An existing entry of the
// same name is not looked for, which is why build_stack tests for its component keys first.
void append(NbtTag& compound, std::string_view name, NbtTag value) {
  compound.get_if<NbtCompound>()->entries.push_back(NbtEntry{tarn::from_str(name), std::move(value)});
}

Result<ItemStack> build_stack(const LootStack& stack, const LootPrototypeCache& cache) {
  const LootItemPrototype* prototype = cache.find(stack.item, stack.potion);
  if (!prototype) return fail("missing generated item prototype");
  // A copy, because several slots can share one cached prototype and each adds its own
  // enchantments and damage.
  NbtTag components = prototype->components.clone();
  if (!stack.enchantments.empty()) {
    if (!components.compound()) return fail("invalid item components");
    // A book keeps its enchantments to pass on; anything else wears them.
    const bool book = stack.item.ns == "voxelmoor" && stack.item.path == "enchanted_book";
    const std::string_view key = book ? "voxelmoor:stored_enchantments" : "voxelmoor:enchantments";
    if (components.compound_get(key)) return fail("enchantments already present");
    NbtTag levels{NbtCompound{}};
    for (const LootEnchantment& enchantment : stack.enchantments) {
      append(levels, enchantment.id.to_string(), NbtTag(enchantment.level));
    }
    append(components, key, std::move(levels));
  }
  // A damage of 0 is treated like no damage and writes no component.
  if (stack.damage && *stack.damage != 0) {
    if (!components.compound()) return fail("invalid item components");
    if (components.compound_get("voxelmoor:damage")) return fail("damage already present on loot prototype");
    // The component is a signed 32-bit number, so anything above 2147483647 is refused before the
    // cast could change its value.
    if (*stack.damage > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
      return fail("number too large to fit in target type");
    }
    append(components, "voxelmoor:damage", NbtTag(static_cast<std::int32_t>(*stack.damage)));
  }
  if (!prototype->max_stack_size) return fail("missing generated item maximum");
  const std::uint32_t max = *prototype->max_stack_size;
  // Validated again because the added components were not part of the prototype's own check. They
  // must not change the maximum stack size either.
  const PatchCheck check = ComponentPatch::validate(prototype->item_id, components);
  if (!check.accepted || check.max_stack_size != max) return fail("generated components cannot be safely saved");
  auto built = ItemStack::make(prototype->item_id, stack.count, max, std::move(components));
  if (!built) return fail("invalid generated item count");
  return std::move(*built);
}

template <typename Generator>
Result<void> apply(SavedChest& chest, const ResourceId& table_id, const ChestLootTable& table, Generator& random,
                   PlayerLuck luck, const ItemRegistry& registry) {
  if (!chest.pending_loot) return fail("chest has no pending loot");
  if (chest.pending_loot->table != table_id) return fail("loot table does not match the chest");
  // Lives for one generation. The context refers to it, so the generator's entries are here when
  // the stacks are built.
  LootPrototypeCache cache;
  LootPrototypeContext context{registry, cache};
  float used_luck = 0.0f;
  if (luck) {
    used_luck = *luck;
  } else if (table.uses_luck()) {
    return fail("loot table requires verified player luck");
  }
  // Drawing from a copy keeps the caller's sequence in place if a later step fails.
  Generator copy = random;
  const std::array<std::uint8_t, kSavedChestSlots> free{};
  const ChestLootSlots generated = LOAM_TRY(generate_chest_loot(table, free, copy, used_luck, context));
  ChestSlots slots;
  for (std::size_t i = 0; i < kSavedChestSlots; ++i) {
    if (generated[i]) slots[i] = LOAM_TRY(build_stack(*generated[i], cache));
  }
  // No step from here on returns an error. The seed is read before pending_loot is reset, and the
  // slots are copied here before they are moved into the chest.
  chest.applied_loot = AppliedLoot{table_id, chest.pending_loot->seed, slots};
  chest.items = std::move(slots);
  chest.pending_loot.reset();
  chest.loot_generated = true;
  random = copy;
  return {};
}

}  // namespace

namespace pending_chest_loot {

Result<void> take(SavedChest& chest, const ResourceId& table_id, const ChestLootTable& table, PlayerLuck luck,
                  const ItemRegistry& registry) {
  if (!chest.pending_loot) return fail("chest has no pending loot");
  // Read up front, because apply clears pending_loot and the seed is needed again for the loot
  // source.
  const std::int64_t seed = chest.pending_loot->seed;
  if (seed == 0) return fail("zero loot seed needs a world random source");
  // A negative seed wraps to its unsigned 64-bit pattern, so -1 becomes 2^64 - 1.
  Lcg48Random random(static_cast<std::uint64_t>(seed));
  LOAM_TRY(apply(chest, table_id, table, random, luck, registry));
  // Recorded only after apply has succeeded. The overloads below do not set it.
  chest.loot_source = SeededLootSource{table_id, luck, seed};
  return {};
}

}  // namespace pending_chest_loot

// On success the caller's random source has moved on by the draws made, so the order in which
// chests are filled affects their loot.
Result<void> apply_pending_chest_loot(SavedChest& chest, const ResourceId& table_id, const ChestLootTable& table,
                                      Lcg48Random& random, PlayerLuck luck, const ItemRegistry& registry) {
  return apply(chest, table_id, table, random, luck, registry);
}

Result<void> apply_pending_chest_loot(SavedChest& chest, const ResourceId& table_id, const ChestLootTable& table,
                                      XoroshiroRandom& random, PlayerLuck luck, const ItemRegistry& registry) {
  return apply(chest, table_id, table, random, luck, registry);
}

}  // namespace loam
