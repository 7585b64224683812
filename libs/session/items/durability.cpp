/*
 * Wears down held items and worn armour, lets an experience orb undo that damage, and works out
 * mined-block experience and crop growth. Damage lives in the stack's component compound, so wear
 * and repair both come down to rewriting one entry there, or emptying the cell once the maximum is
 * reached. Enchantments adjust the amount on the way, through a registry that is needed only when
 * there are enchantments to look up. Armour wear and orb repair edit a clone of the inventory and
 * hand it over at the end. Wear and block experience also draw from a copy of the generator, while
 * orb repair draws from the caller's directly.
 */
#include "session/items/durability.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "gamedata/enchantments/enchantment_effects.h"
#include "session/items/damage_resistance.h"
#include "session/items/enchantment_value_effects.h"
#include "session/items/item_defaults.h"
#include "session/items/item_readers.h"
#include "world/block_traits.h"

namespace loam {
namespace {

// Bounds the picks one orb may make. Without wrapping, a round either clears the picked item's
// damage or spends the rest of the orb, so six equipment slots stay far below this; it ends the
// loop if the wrapped cost in repair_with_experience breaks that pattern.
constexpr std::int32_t kMaxRepairRounds = 128;

// Tests presence alone, whatever the value. A name with a leading "!" is an ordinary key here that
// marks the component as taken off the item.
bool holds(const NbtTag& components, std::string_view name) { return components.compound_get(name) != nullptr; }

bool never_wears(const NbtTag& components) {
  return holds(components, "voxelmoor:unbreakable") || holds(components, "!voxelmoor:max_damage") ||
         holds(components, "!voxelmoor:damage");
}

// Truncates toward zero (2.9 gives 2, -2.9 gives -2), turns NaN into 0 and saturates at the ends.
// The checks must come before the cast, which is undefined for a float outside the integer range.
// The upper test uses 2147483648 because the largest int32 has no exact float form.
std::int32_t to_i32(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
  if (value <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(value);
}

// Replaces the first "voxelmoor:damage" entry or appends one.
void write_damage(NbtCompound& compound, std::int32_t damage) {
  // Overwriting in place keeps the order of the entries. Only the first match is touched, so a
  // second entry of the same name would keep its old value.
  for (NbtEntry& entry : compound.entries) {
    if (tarn::eq_str(entry.name, "voxelmoor:damage")) {
      entry.value = NbtTag(damage);
      return;
    }
  }
  compound.entries.push_back(NbtEntry{tarn::from_str("voxelmoor:damage"), NbtTag(damage)});
}

// Finds the cell a hand refers to, or null. A main-hand index must equal the selected slot, so a
// stack that is no longer selected can't be worn by a late call; the offhand ignores the index,
// and armour slots give null.
std::optional<ItemStack>* hand_slot(PlayerInventory& inventory, ItemSlotKind hand, std::uint8_t index) {
  if (hand == ItemSlotKind::Offhand) return &inventory.offhand;
  if (hand == ItemSlotKind::Main && index < kMainSlots && index == inventory.selected_slot) {
    return &inventory.main[index];
  }
  return nullptr;
}

// Being a template, this gives a pointer to const for a const inventory and a mutable one
// otherwise. Unlike hand_slot, it takes any main slot in range, selected or not. Out-of-range
// indices and other slot kinds give null, so callers must check.
template <typename Inventory>
auto* equipment_cell(Inventory& inventory, const SlotRef& ref) {
  using Cell = decltype(&inventory.offhand);
  switch (ref.first) {
    case ItemSlotKind::Main: return ref.second < kMainSlots ? &inventory.main[ref.second] : Cell{};
    case ItemSlotKind::Armor: return ref.second < kArmorSlots ? &inventory.armor[ref.second] : Cell{};
    case ItemSlotKind::Offhand: return &inventory.offhand;
    default: return Cell{};
  }
}

// Wear is recorded once per stack, so a stack of several items is turned away, as is an empty or
// null cell.
bool qualifies(const std::optional<ItemStack>* cell) {
  return cell != nullptr && cell->has_value() && (*cell)->count == 1 && (*cell)->max_confirmed_by_prototype();
}

// Runs the item-damage effects of the stack's enchantments over `amount`; only one may carry effects.
Result<float> item_damage_amount(const ItemStack& stack, const std::vector<ItemEnchantment>& enchantments,
                                 const ActiveRegistries* registries, float amount, Lcg48Random& random) {
  // Each enchantment receives the amount left by the one before it, which makes the result depend
  // on their order. Since that order is not settled, a second enchantment with effects is an
  // error, while those without effects may be present in any number.
  bool seen = false;
  for (const ItemEnchantment& enchantment : enchantments) {
    // Checked inside the loop so that an unenchanted stack still wears when no registry is active.
    if (registries == nullptr) return fail("active enchantment registry is unavailable");
    const ValueEffectOutcome outcome = LOAM_TRY(apply_item_damage_effect(registries->enchantments(), enchantment.id,
                                                                         enchantment.level, stack.id, amount, random));
    amount = outcome.value;
    if (outcome.has_effects) {
      if (seen) return fail("multiple durability enchantment order is unsupported");
      seen = true;
    }
  }
  return amount;
}

// The pointer is borrowed from the inventory's own handle, so it must not be kept beyond that
// handle. Null means no registry is active.
const ActiveRegistries* registries_of(const PlayerInventory& inventory) {
  return inventory.registries ? &**inventory.registries : nullptr;
}

// Whether the worn piece counts for hurt damage at all.
Result<bool> takes_hurt_damage(const ItemStack& stack) {
  const NbtTag& patch = stack.components;
  // The stack's own components come before the built-in defaults: a removed component ends the
  // question, a present one decides through its flag, and only a stack with neither reaches the
  // checks by id at the end.
  if (holds(patch, "!voxelmoor:equippable")) return false;
  if (const NbtTag* equippable = patch.compound_get("voxelmoor:equippable")) {
    const NbtCompound* compound = equippable->compound();
    if (compound == nullptr) return fail("invalid equippable component");
    const auto flags = items::collect_damage_on_hurt(*compound);
    if (flags.size() > 1) return fail("duplicate equippable damage flag");
    // A component that leaves the flag out counts as taking damage.
    if (flags.empty()) return true;
    const auto* flag = flags[0]->get_if<std::int8_t>();
    if (flag == nullptr || (*flag != 0 && *flag != 1)) return fail("invalid equippable damage flag");
    return *flag == 1;
  }
  // Excluded by id although it can be worn; an elytra carrying its own equippable component was
  // already decided by the flag above.
  if (stack.id == "voxelmoor:elytra") return false;
  return item_defaults::special_equippable(stack.id).has_value();
}

// Tells whether the piece ignores this kind of damage. With both registries the stack's data is
// read; otherwise the answer starts from a class guessed by id, where the netherite prefix brings
// in the fire default and other known equipment resists nothing by default. A question still
// undecided becomes an error, so wear is never applied or skipped on a guess.
Result<bool> resists(const ItemStack& stack, std::string_view damage_type, const ItemRegistry* items,
                     const EnchantmentRegistry* damage_types) {
  Resistance answer = Resistance::Undecided;
  if (items != nullptr && damage_types != nullptr) {
    answer = LOAM_TRY(items::read_damage_resistant(stack, *items, *damage_types, damage_type));
  } else {
    const ResistanceDefault default_class = stack.id.starts_with("voxelmoor:netherite_") ? ResistanceDefault::GivenValue
                                            : item_defaults::special_equippable(stack.id).has_value()
                                                ? ResistanceDefault::No
                                                : ResistanceDefault::Undecided;
    answer = LOAM_TRY(items::resists_damage_with_default(stack, default_class, items::fire_resistance_default(),
                                                         damage_types, damage_type));
  }
  if (answer == Resistance::Undecided) return fail("equipment damage resistance is unavailable");
  return answer == Resistance::Yes;
}

// Wears one worn piece on the copy; false leaves it as it was.
Result<void> wear_piece(PlayerInventory& copy, std::size_t index, float piece_amount, std::string_view damage_type,
                        Lcg48Random& random, const ActiveRegistries* registries, const ItemRegistry* items,
                        const EnchantmentRegistry* damage_types) {
  // The caller must have checked that this cell is filled, as it is dereferenced at once.
  std::optional<ItemStack>& cell = copy.armor[index];
  const ItemStack& stack = *cell;
  if (stack.count != 1 || !stack.resolved()) return fail("unresolved equipped item");
  const NbtCompound* patch = stack.components.compound();
  if (patch == nullptr) return fail("invalid equipped item components");
  // Duplicate names are refused up front because write_damage changes only the first match, and a
  // leftover twin would make the recorded damage ambiguous.
  for (std::size_t i = 0; i < patch->entries.size(); ++i) {
    for (std::size_t j = i + 1; j < patch->entries.size(); ++j) {
      if (patch->entries[i].name == patch->entries[j].name) return fail("duplicate equipped item component");
    }
  }
  // These three exemptions come before the enchantments are run, so an exempt piece uses up no
  // random draws and does not shift those of the pieces after it.
  if (!LOAM_TRY(takes_hurt_damage(stack))) return {};
  if (never_wears(stack.components)) return {};
  if (LOAM_TRY(resists(stack, damage_type, items, damage_types))) return {};

  // The stack's own maximum wins over the defaults for its id. An item with no maximum from any
  // source can't wear and is skipped without error.
  std::int64_t maximum = 0;
  if (const NbtTag* max_entry = stack.components.compound_get("voxelmoor:max_damage")) {
    const auto* value = max_entry->get_if<std::int32_t>();
    if (value == nullptr || *value < 1) return fail("invalid equipment maximum damage");
    maximum = *value;
  } else if (const auto prototype = item_defaults::special_equippable(stack.id); prototype && prototype->max_damage) {
    maximum = *prototype->max_damage;
  } else if (const auto durability = item_defaults::default_max_damage(stack.id)) {
    maximum = *durability;
  } else {
    return {};
  }
  std::int64_t current = 0;
  if (const NbtTag* damage_entry = stack.components.compound_get("voxelmoor:damage")) {
    const auto* value = damage_entry->get_if<std::int32_t>();
    if (value == nullptr || *value < 0) return fail("invalid equipment damage");
    // Damage stored beyond the maximum is pulled back to it: 500 with a maximum of 400 counts as
    // 400, and one more point then breaks the piece.
    current = std::min<std::int64_t>(*value, maximum);
  }
  const auto enchantments = LOAM_TRY(enchantments::read_item_enchantments(stack));
  const float amount = LOAM_TRY(item_damage_amount(stack, enchantments, registries, piece_amount, random));
  const std::int32_t points = to_i32(amount);
  if (points == 0) return {};
  // The sum is taken in 64 bits because points may be as large as an int32 can hold. Points may
  // also be negative after the effects, and the damage then stops at 0.
  const std::int64_t next = std::max<std::int64_t>(0, current + points);
  // Reaching the maximum already breaks the piece: with a maximum of 165, damage 164 plus 1 point
  // empties the cell, while 163 plus 1 is written as 164.
  if (next >= maximum) {
    cell.reset();
  } else {
    write_damage(*cell->components.get_if<NbtCompound>(), static_cast<std::int32_t>(next));
  }
  // Raised once per piece that changed; the early returns above leave it alone.
  ++copy.revision;
  return {};
}

}  // namespace

namespace inventory {

// Scales the uses by the stack's enchantments, then adds them to its damage or empties the cell.
// wear_item_in_slot relies on a true result together with an empty slot to tell that the item
// broke.
bool damage_held_item(PlayerInventory& inventory, ItemSlotKind hand, std::uint8_t index, std::uint32_t amount,
                      Lcg48Random& random) {
  if (amount == 0) return false;
  std::optional<ItemStack>* cell = hand_slot(inventory, hand, index);
  if (!qualifies(cell)) return false;
  const ItemStack& stack = **cell;
  const auto enchantments = enchantments::read_item_enchantments(stack);
  if (!enchantments) return false;
  // The effects draw from a copy, which is handed back once they have all succeeded. An error in
  // them leaves the generator as it was, but a refusal after that point, such as a wear of 0
  // points, keeps the draws.
  Lcg48Random draws = random;
  const auto scaled =
      item_damage_amount(stack, *enchantments, registries_of(inventory), static_cast<float>(amount), draws);
  if (!scaled) return false;
  random = draws;
  const std::int32_t points = to_i32(*scaled);
  if (points == 0) return false;

  cell = hand_slot(inventory, hand, index);
  if (!qualifies(cell)) return false;
  const auto maximum = item_defaults::default_max_damage((*cell)->id);
  if (!maximum) return false;
  const NbtTag* damage_entry = (*cell)->components.compound_get("voxelmoor:damage");
  // A missing or non-integer damage entry counts as 0 here, where wear_piece reports a wrong type
  // as an error.
  const std::int64_t current = damage_entry ? damage_entry->as_i32().value_or(0) : 0;
  const std::int64_t next = std::max<std::int64_t>(0, current + points);
  if (next >= static_cast<std::int64_t>(*maximum)) {
    cell->reset();
  } else {
    NbtCompound* patch = (*cell)->components.get_if<NbtCompound>();
    if (patch == nullptr) return false;
    write_damage(*patch, static_cast<std::int32_t>(next));
  }
  ++inventory.revision;
  return true;
}

Result<void> damage_equipment_on_hurt(PlayerInventory& inventory, float amount, std::string_view damage_type,
                                      Lcg48Random& random, const ActiveRegistries* registries,
                                      const ItemRegistry* items, const EnchantmentRegistry* damage_types) {
  // Written as a negated comparison so that NaN is turned away together with zero and negative
  // amounts.
  if (!(amount > 0.0f)) return {};
  // Each piece takes a quarter of the hit, at least 1, with the fraction dropped: a hit of 10
  // gives 2.5 and so 2, a hit of 3 gives 0.75 and so 1.
  const float piece_amount = static_cast<float>(to_i32(std::max(amount * 0.25f, 1.0f)));
  PlayerInventory copy = inventory.clone();
  Lcg48Random draws = random;
  // Runs from feet (3) to head (0). The pieces share one generator, so changing the order changes
  // which piece gets which draw. An error in a later piece drops the clone, and with it the wear
  // of the earlier ones.
  for (std::size_t index : {3u, 2u, 1u, 0u}) {
    if (!copy.armor[index]) continue;
    LOAM_TRY(wear_piece(copy, index, piece_amount, damage_type, draws, registries, items, damage_types));
  }
  inventory = std::move(copy);
  random = draws;
  return {};
}

// Reports the damage an orb could take off, changing nothing. No damage entry, a value of 0 or an
// item that can't wear all give has_damage false; malformed values are errors.
Result<RepairableDamage> repairable_damage(const ItemStack& stack) {
  if (!stack.resolved()) return fail("unresolved equipped item");
  const NbtTag& patch = stack.components;
  if (holds(patch, "voxelmoor:unbreakable") || holds(patch, "!voxelmoor:max_damage")) return RepairableDamage{};
  const NbtTag* damage_entry = patch.compound_get("voxelmoor:damage");
  if (damage_entry == nullptr) return RepairableDamage{};
  const auto* damage = damage_entry->get_if<std::int32_t>();
  if (damage == nullptr || *damage < 0) return fail("invalid item damage");
  if (*damage == 0) return RepairableDamage{};
  std::int64_t maximum = 0;
  if (const NbtTag* max_entry = patch.compound_get("voxelmoor:max_damage")) {
    const auto* value = max_entry->get_if<std::int32_t>();
    if (value == nullptr || *value <= 0) return fail("invalid maximum durability");
    maximum = *value;
  } else if (const auto durability = item_defaults::default_max_damage(stack.id)) {
    maximum = *durability;
  } else if (const auto prototype = item_defaults::special_equippable(stack.id); prototype && prototype->max_damage) {
    maximum = *prototype->max_damage;
  } else {
    // A damaged item needs a maximum to limit its damage, so an unknown one is an error here,
    // whereas wear_piece just skips such an item.
    return fail("unknown item durability");
  }
  return RepairableDamage{true, static_cast<std::int32_t>(std::min<std::int64_t>(*damage, maximum))};
}

Result<std::vector<SlotRef>> repair_candidates(const PlayerInventory& inventory) {
  std::vector<SlotRef> candidates;
  // The order is part of the result, since repair_with_experience picks by a drawn index into the
  // list built from it.
  const std::array<std::pair<SlotRef, EquipmentSlot>, 6> slots = {{
      {{ItemSlotKind::Main, inventory.selected_slot}, EquipmentSlot::Mainhand},
      {{ItemSlotKind::Offhand, 0}, EquipmentSlot::Offhand},
      {{ItemSlotKind::Armor, 3}, EquipmentSlot::Feet},
      {{ItemSlotKind::Armor, 2}, EquipmentSlot::Legs},
      {{ItemSlotKind::Armor, 1}, EquipmentSlot::Chest},
      {{ItemSlotKind::Armor, 0}, EquipmentSlot::Head},
  }};
  for (const auto& [ref, slot] : slots) {
    const std::optional<ItemStack>* cell = equipment_cell(inventory, ref);
    if (cell == nullptr || !cell->has_value()) continue;
    const ItemStack& stack = **cell;
    if (!stack.resolved()) return fail("unresolved equipped item");
    const auto enchantments = LOAM_TRY(enchantments::read_item_enchantments(stack));
    // Unenchanted and undamaged stacks drop out before the registry is asked for, so an inventory
    // with nothing to repair succeeds without one.
    if (enchantments.empty()) continue;
    if (!LOAM_TRY(repairable_damage(stack)).has_damage) continue;
    const ActiveRegistries* registries = registries_of(inventory);
    if (registries == nullptr) return fail("active enchantment registry is unavailable");
    for (const ItemEnchantment& enchantment : enchantments) {
      if (LOAM_TRY(enchantment_effects::repairs_with_xp_in_slot(registries->enchantments(), enchantment.id, slot))) {
        // An item with two repairing enchantments is listed twice and so is twice as likely to be
        // picked as one with a single such enchantment.
        candidates.push_back(ref);
      }
    }
  }
  return candidates;
}

// Spends the orb in rounds: pick a candidate at random, turn the remaining experience into repair
// points, take them off its damage, pay for the part used, then list the candidates again. The
// given inventory is never edited; the result carries the changed clone.
Result<RepairOutcome> repair_with_experience(const PlayerInventory& inventory, std::int32_t value,
                                             Lcg48Random& random) {
  if (value < 1) return fail("experience orb value must be positive");
  std::vector<SlotRef> candidates = LOAM_TRY(repair_candidates(inventory));
  if (candidates.empty()) return RepairOutcome{value, std::nullopt};
  PlayerInventory copy = inventory.clone();
  std::int32_t remaining = value;
  bool changed = false;
  for (std::int32_t rounds = 0;;) {
    if (rounds == kMaxRepairRounds) return fail("repair-with-XP effects did not converge");
    if (candidates.empty()) break;
    const SlotRef pick =
        candidates[static_cast<std::size_t>(random.next_int(static_cast<std::int32_t>(candidates.size())))];
    const ActiveRegistries* registries = registries_of(copy);
    if (registries == nullptr) return fail("active enchantment registry is unavailable");
    std::optional<ItemStack>* cell = equipment_cell(copy, pick);
    if (cell == nullptr || !cell->has_value()) return fail("repair candidate disappeared");
    ItemStack& stack = **cell;
    const RepairableDamage damage = LOAM_TRY(repairable_damage(stack));
    if (!damage.has_damage) return fail("repair candidate has no damage");
    ++rounds;

    // The effect receives the remaining experience and returns the points it can repair, so an
    // effect that doubles would turn 7 experience into 14 points.
    float x = static_cast<float>(remaining);
    bool applied = false;
    for (const ItemEnchantment& enchantment : LOAM_TRY(enchantments::read_item_enchantments(stack))) {
      const auto repaired =
          LOAM_TRY(enchantment_effects::repair_value(registries->enchantments(), enchantment.id, enchantment.level, x));
      if (!repaired) continue;
      if (applied) return fail("multiple enchantment repair-effect order is not supported");
      applied = true;
      x = *repaired;
    }
    NbtCompound* patch = stack.components.get_if<NbtCompound>();
    if (patch == nullptr) return fail("item components are invalid");
    const std::int32_t capacity = std::max(0, to_i32(x));
    const std::int32_t repaired = std::min(damage.damage, capacity);
    NbtEntry* entry = nullptr;
    for (NbtEntry& e : patch->entries) {
      if (tarn::eq_str(e.name, "voxelmoor:damage")) {
        entry = &e;
        break;
      }
    }
    if (entry == nullptr) return fail("repair damage component is missing");
    // Starts from the damage already limited to the maximum. A stored 500 with a maximum of 400 is
    // thus rewritten as 400 even when nothing is repaired, and that counts as a change.
    const NbtTag written(static_cast<std::int32_t>(damage.damage - repaired));
    if (!(entry->value == written)) {
      entry->value = written;
      changed = true;
      ++copy.revision;
    }
    // Must stay ahead of the division below: at least 1 repaired point implies a capacity of at
    // least 1.
    if (repaired < 1) break;
    // The product wraps at 32 bits; unsigned arithmetic keeps the wrap defined.
    const auto product =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(remaining) * static_cast<std::uint32_t>(repaired));
    // Charges only the share of the capacity that was used, rounded down. With 7 experience, 14
    // points and 5 damage, 7 * 5 / 14 is 2, so 5 experience remain; with 14 or more damage the
    // cost is the full 7.
    remaining = static_cast<std::int32_t>(static_cast<std::uint32_t>(remaining) -
                                          static_cast<std::uint32_t>(product / capacity));
    if (remaining <= 0) break;
    // Taken from the clone, so an item just made whole leaves the list and the rest of the orb
    // goes to others.
    candidates = LOAM_TRY(repair_candidates(copy));
  }
  if (!changed) return RepairOutcome{remaining, std::nullopt};
  return RepairOutcome{remaining, std::move(copy)};
}

// Both ends of a range are included. A range of 0 to 0 differs from none: block_experience_bonus
// still runs the tool's enchantments on a base of 0, but returns no value at all for none.
std::optional<std::pair<std::int32_t, std::int32_t>> block_experience_range(const BlockTraits& block) {
  using Range = std::pair<std::int32_t, std::int32_t>;
  switch (block.experience_ore) {
    case ExperienceOre::None: return std::nullopt;
    case ExperienceOre::Coal: return Range{0, 2};
    case ExperienceOre::Iron:
    case ExperienceOre::Gold:
    case ExperienceOre::Copper: return Range{0, 0};
    case ExperienceOre::Lapis: return Range{2, 5};
    case ExperienceOre::Diamond:
    case ExperienceOre::Emerald: return Range{3, 7};
    case ExperienceOre::Redstone: return Range{1, 5};
    case ExperienceOre::NetherGold: return Range{0, 1};
    case ExperienceOre::NetherQuartz: return Range{2, 5};
  }
  return std::nullopt;
}

Result<std::optional<std::int32_t>> block_experience_bonus(const BlockTraits& block, const ItemStack* tool,
                                                           const EnchantmentRegistry* enchantments,
                                                           Lcg48Random& random) {
  const auto range = block_experience_range(block);
  if (!range) return std::optional<std::int32_t>{};
  const auto [minimum, maximum] = *range;
  // The draw below needs the width plus 1 as a positive int32, so a width of 2147483647 is already
  // too large.
  if (static_cast<std::uint32_t>(maximum) - static_cast<std::uint32_t>(minimum) > 2147483646u) {
    return fail("invalid experience range");
  }
  Lcg48Random draws = random;
  std::int32_t base = minimum;
  // A single-value range uses no draw. For 1 to 5 this adds a draw of 0 to 4 to the minimum of 1.
  if (maximum != minimum) base += draws.next_int(maximum - minimum + 1);
  float x = static_cast<float>(base);
  if (tool != nullptr) {
    bool seen = false;
    for (const ItemEnchantment& enchantment : LOAM_TRY(enchantments::read_item_enchantments(*tool))) {
      if (enchantments == nullptr) return fail("active enchantment registry is unavailable");
      const ValueEffectOutcome outcome =
          LOAM_TRY(apply_block_experience_effect(*enchantments, enchantment.id, enchantment.level, tool->id, x, draws));
      x = outcome.value;
      if (outcome.has_effects) {
        if (seen) return fail("ordering of multiple block experience enchantments is not resolved");
        seen = true;
      }
    }
  }
  // Handed back only on success, so a failed call leaves the caller's generator where it was.
  random = draws;
  return std::optional<std::int32_t>{to_i32(x)};
}

}  // namespace inventory

float crop_growth_speed(const std::array<FarmlandLevel, 9>& farmland, const std::array<bool, 8>& same_crop) {
  static constexpr std::array<float, 3> kCentre = {0.0f, 1.0f, 3.0f};
  static constexpr std::array<float, 3> kAround = {0.0f, 0.25f, 0.75f};
  // Limits the index to the tables' last entry, whatever value the enum holds.
  const auto level = [](FarmlandLevel l) { return std::min<std::size_t>(static_cast<std::size_t>(l), 2); };
  // Starts at 1, adds up to 3 for the cell under the crop and up to 0.75 for each of the eight
  // around it. Moist farmland everywhere gives 1 + 3 + 8 * 0.75 = 10, dry farmland everywhere 1 +
  // 1 + 8 * 0.25 = 4.
  float speed = 1.0f + kCentre[level(farmland[4])];
  for (std::size_t i = 0; i < farmland.size(); ++i) {
    if (i != 4) speed += kAround[level(farmland[i])];
  }
  // The same crop on a diagonal, or along both axes, halves the speed, and only once when both
  // hold. Neighbours along a single axis cost nothing, so separate rows keep full speed.
  const bool diagonal = same_crop[4] || same_crop[5] || same_crop[6] || same_crop[7];
  const bool both_axes = (same_crop[0] || same_crop[1]) && (same_crop[2] || same_crop[3]);
  if (diagonal || both_axes) speed /= 2.0f;
  return speed;
}

// A crop at its last stage is refused without a draw. Otherwise the two random bits give 0 to 3:
// beetroots gain one stage unless they are 0, other crops gain 2 to 5, capped at the last stage,
// so age 4 with a draw of 3 ends at 7. The flag is true for beetroots even when the draw adds
// nothing.
std::pair<bool, std::uint8_t> bonemeal_crop_age(CropKind kind, std::uint8_t age, Lcg48Random& random) {
  const std::uint8_t maximum = kind == CropKind::Beetroots ? 3 : 7;
  if (age >= maximum) return {false, age};
  const auto g = static_cast<std::uint32_t>(random.next(2));
  const std::uint32_t growth = kind == CropKind::Beetroots ? (g != 0 ? 1u : 0u) : g + 2;
  return {true, static_cast<std::uint8_t>(std::min<std::uint32_t>(age + growth, maximum))};
}

}  // namespace loam
