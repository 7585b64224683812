/*
 * Fills a chest whose loot is still pending, at the moment it is opened. generate_chest_loot
 * checks the player and tables, works out luck if the table uses it, then draws from one of three
 * sources: the chest's own seed, the world random or a named sequence. The last two also record
 * the generator state before and after the draw in the chest. Sequences advance in the staged map,
 * so chests sharing it continue one another's draws.
 */
#include "session/game/world/opened_chest_loot.h"

#include <array>
#include <string_view>
#include <utility>

#include "gamedata/documents/attribute_modifier.h"
#include "gamedata/loot/chest_loot.h"
#include "session/items/chest_loot.h"
#include "session/items/component_patch.h"
#include "session/items/equipment_attributes.h"
#include "session/items/pending_chest_loot.h"

namespace loam {
namespace {

constexpr double kLuckBound = 1024.0;

// The equipped stacks whose attributes count: the main hand, the offhand and the four armour slots.
std::array<const ItemStack*, 6> equipped_stacks(const PlayerInventory& inventory) {
  // Empty places stay null and keep their index: main hand 0, offhand 1, armour 2 to 5. A selected
  // slot outside the hotbar counts as an empty hand.
  std::array<const ItemStack*, 6> stacks{};
  if (inventory.selected_slot < kHotbarSlots && inventory.main[inventory.selected_slot]) {
    stacks[0] = &*inventory.main[inventory.selected_slot];
  }
  if (inventory.offhand) stacks[1] = &*inventory.offhand;
  for (std::size_t i = 0; i < inventory.armor.size() && i < 4; ++i) {
    if (inventory.armor[i]) stacks[2 + i] = &*inventory.armor[i];
  }
  return stacks;
}

// Equipped attributes count only once the player tick has refreshed them for the inventory as it
// stands; before the first tick nothing is equipped yet as far as play is concerned.
Result<void> add_equipment_luck(const ChestLootReads& reads, AttributeInstance& luck) {
  const PlayerInventory& inventory = *reads.inventory;
  if (!reads.player_phases.equipment_refresh_revision) return fail("equipment attributes have not been refreshed");
  // A differing revision means the inventory changed after the last refresh, so its attributes are
  // not yet in force and luck cannot be decided.
  if (*reads.player_phases.equipment_refresh_revision != inventory.revision) {
    return fail("equipment changes have not reached the player tick");
  }
  for (const ItemStack* stack : equipped_stacks(inventory)) {
    if (stack == nullptr) continue;
    // The key with an exclamation mark is the removal form of the same component; a stack carrying
    // both has no clear meaning and is refused.
    if (stack->components.compound_get("voxelmoor:attribute_modifiers") != nullptr &&
        stack->components.compound_get("!voxelmoor:attribute_modifiers") != nullptr) {
      return fail("conflicting equipped attribute patches");
    }
    const PatchCheck check = ComponentPatch::validate(stack->id, stack->components);
    if (!check.accepted) return fail("equipped item prototype is unavailable");
    // A stack size that disagrees with the validated one means the stack does not match its item
    // prototype.
    if (stack->max_stack_size != check.max_stack_size) return fail("equipped item prototype differs");
  }
  if (!reads.installed.enchantments) return fail("equipment enchantments unavailable");
  const ActiveRegistries registries(*reads.installed.enchantments);
  luck = LOAM_TRY(inventory::collect_attribute_modifiers(luck, inventory, registries, "luck"));
  return {};
}

Result<float> player_luck(const ChestLootReads& reads) {
  if (!reads.player.saved_luck_present) return fail("saved player luck is unavailable");
  // Works on a copy, so the effect and equipment modifiers added below never reach the player's
  // saved attributes.
  AttributeInstance luck = reads.player.attributes.luck;
  struct EffectLuck {
    EffectSlotId slot;
    std::string_view path;
    double factor;
  };
  static constexpr std::array<EffectLuck, 2> kEffects{EffectLuck{EffectSlotId::Luck, "effect.luck", 1.0},
                                                      EffectLuck{EffectSlotId::Unluck, "effect.unluck", -1.0}};
  for (const EffectLuck& effect : kEffects) {
    ResourceId id{"voxelmoor", std::string(effect.path)};
    // A modifier already stored under the effect's id would collide with the one derived from the
    // active effect, so this fails, even when the effect is not active.
    if (luck.modifiers.contains(id)) return fail("persistent effect modifier is unresolved");
    const EffectSlot& slot = reads.player.effects.slot(effect.slot);
    if (slot.effect) {
      // Amplifiers count from zero: Luck at amplifier 0 adds 1, and Unluck at amplifier 2 adds -3.
      const double amount = effect.factor * (static_cast<double>(slot.effect->amplifier) + 1.0);
      luck.insert_modifier(AttributeModifier{std::move(id), amount, AttributeOperation::AddValue});
    }
  }
  // Before the first completed tick equipment is left out entirely, so the missing refresh is no
  // error then.
  if (reads.driver.ticks_completed != 0) LOAM_TRY(add_equipment_luck(reads, luck));
  const double value = LOAM_TRY(luck.value(-kLuckBound, kLuckBound));
  return static_cast<float>(value);
}

}  // namespace

Result<void> generate_chest_loot(const ChestLootReads& reads, SavedChest& record, StagedSequences& staged,
                                 Lcg48Random& world_random) {
  if (!record.pending_loot) return {};
  if (reads.player.game_mode == GameMode::Spectator) return fail("spectators cannot open pending loot");
  const ResourceId table_id = record.pending_loot->table;
  const ChestLootTable* table =
      reads.installed.chest_loot_tables ? (*reads.installed.chest_loot_tables)->get(table_id) : nullptr;
  if (table == nullptr) return fail("chest loot table is unavailable or unsupported");
  if (!reads.installed.item_registry) return fail("item registry is unavailable");
  const ItemRegistry& registry = **reads.installed.item_registry;
  std::optional<float> luck;
  // Luck is worked out only for tables that use it, so an unresolved luck value cannot block the
  // others.
  if (table->uses_luck()) luck = LOAM_TRY(player_luck(reads));

  // A non-zero seed settles the loot by itself; neither the world random nor the staged sequences
  // are passed on.
  if (record.pending_loot->seed != 0) return pending_chest_loot::take(record, table_id, *table, luck, registry);
  if (!table->random_sequence) {
    const std::uint64_t before = world_random.state();
    LOAM_TRY(apply_pending_chest_loot(record, table_id, *table, world_random, luck, registry));
    return saved_chest::record_level_loot_source(record, table_id, {before, world_random.state()}, luck);
  }
  const ResourceId& sequence = *table->random_sequence;
  auto staged_state = staged.find(sequence);
  // The first use of a sequence starts from the captured state; later uses find the staged entry
  // and carry on from there.
  if (staged_state == staged.end()) {
    const auto& captured = reads.random_sequences;
    if (!captured || !*captured) return fail("world random sequences are unavailable");
    const SequenceState state =
        LOAM_TRY((*captured)->first.state_for(sequence.to_string(), static_cast<std::int64_t>((*captured)->second)));
    staged_state = staged.emplace(sequence, state).first;
  }
  // A reference, so the draw advances the staged entry itself; the copy below keeps the starting
  // state for the record.
  SequenceState& state = staged_state->second;
  const SequenceState before = state;
  LOAM_TRY(apply_pending_chest_loot(record, table_id, *table, state, luck, registry));
  return saved_chest::record_sequence_loot_source(record, table_id, sequence, {before.low, before.high},
                                                  {state.low, state.high}, luck);
}

// Reduces the outcome to true or false and drops the reason for a failure. A partner without
// pending loot counts as success.
bool generate_partner_loot(const ChestLootReads& reads, SavedChest& record, StagedSequences& staged,
                           Lcg48Random& world_random) {
  return generate_chest_loot(reads, record, staged, world_random).has_value();
}

}  // namespace loam
