/*
 * Runs location enchantments for the hands and armour and keeps track of which effects are active.
 * `apply_effects` handles the slots that changed since the last equipment snapshot, and
 * `run_location_effects` goes through all slots. Both work on copies of the state, the inventory
 * and the random source, passing each slot to `apply_slot_effects`, which runs the effects and any
 * item damage. The copies are written back only when the whole run succeeds, so an error leaves
 * the caller's objects unchanged. Disks, broken items and changed attributes are reported in the
 * result.
 */
#include "session/items/location_enchantments.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "core/saturating.h"
#include "gamedata/enchantments/enchantment_effects.h"
#include "session/items/enchantment_value_effects.h"
#include "session/items/item_defaults.h"
#include "session/items/item_readers.h"
#include "session/items/location_predicates.h"

namespace loam::location_enchantments {
namespace {

constexpr std::string_view kEnchantmentsKey = "voxelmoor:enchantments";

bool has_enchantments(const ItemStack* stack) {
  return stack != nullptr && stack->components.compound_get(kEnchantmentsKey) != nullptr;
}

const ItemStack* stack_of(const std::optional<ItemStack>& cell) { return cell ? &*cell : nullptr; }

// Two empty slots are the same. A different count is always a change, so 3 against 2 of one item
// differs. Stacks whose fields are not all equal are still the same content if `can_stack_with`
// accepts them.
bool same_content(const ItemStack* a, const ItemStack* b) {
  if (!a && !b) return true;
  if (!a || !b || a->count != b->count) return false;
  if (a->id == b->id && a->max_stack_size == b->max_stack_size && a->components == b->components) return true;
  return a->can_stack_with(*b);
}

bool movement_attribute(const ResourceId& id) {
  return id.ns == "voxelmoor" && (id.path == "movement_speed" || id.path == "movement_efficiency");
}

std::string id_text(const ResourceId& id) { return fmt::format("{}:{}", id.ns, id.path); }

bool holds(const NbtTag& components, std::string_view key) { return components.compound_get(key) != nullptr; }

// Replaces the first "voxelmoor:damage" entry in place or appends one.
void write_damage(NbtCompound& compound, std::int32_t damage) {
  for (NbtEntry& entry : compound.entries) {
    if (tarn::eq_str(entry.name, "voxelmoor:damage")) {
      entry.value = NbtTag(damage);
      return;
    }
  }
  compound.entries.push_back(NbtEntry{tarn::from_str("voxelmoor:damage"), NbtTag(damage)});
}

// Decides whether a slot may take location damage. A main slot counts only while it is selected,
// so an item elsewhere in the inventory is refused.
bool counts_as_equipment(const PlayerInventory& inventory, const EquipmentSlotRef& ref) {
  switch (ref.kind) {
    case ItemSlotKind::Main: return ref.index < kMainSlots && ref.index == inventory.selected_slot;
    case ItemSlotKind::Armor: return ref.index < kArmorSlots;
    case ItemSlotKind::Offhand: return true;
    default: return false;
  }
}

// Bundles what the helpers for one slot share. It holds references only, so it must not outlive
// the `apply_slot_effects` call that fills it.
struct SlotRun {
  LocationEffectState& state;
  std::size_t slot;
  PlayerInventory& inventory;
  const LocationContext& context;
  Lcg48Random& random;
  LocationEffectResult& result;
};

// The location item damage of one outcome; true when the stack broke and the slot's processing ends.
Result<bool> damage_item(SlotRun& run, float amount, const std::vector<LocationModifier>& current) {
  // The cell is looked up anew for each damage action, because an earlier one may have replaced
  // the stack.
  const EquipmentSlotRef ref = slot_ref(run.inventory, run.slot);
  std::optional<ItemStack>* cell = run.inventory.address_cell(ref.kind, ref.index);
  if (cell == nullptr || !*cell) return fail("location effect item vanished");
  if (!counts_as_equipment(run.inventory, ref)) return fail("location effect item is not in an equipment slot");
  std::int32_t n = saturating_cast<std::int32_t>(amount);
  const ItemStack& stack = **cell;
  const NbtTag& patch = stack.components;
  // These cases leave the item whole and let the slot go on. They come before the strict checks
  // below, so an unbreakable item is not refused for being unresolved.
  if (n == 0 || run.context.no_item_damage || holds(patch, "voxelmoor:unbreakable") ||
      holds(patch, "!voxelmoor:max_damage") || holds(patch, "!voxelmoor:damage")) {
    return false;
  }
  if (!stack.resolved() || stack.count != 1) return fail("unresolved equipment stack");
  const NbtCompound* compound = patch.compound();
  if (compound == nullptr) return fail("invalid equipment components");
  // `write_damage` changes the first matching entry only, so a second entry of the same name would
  // keep its old value. Such a patch is refused.
  for (std::size_t i = 0; i < compound->entries.size(); ++i) {
    for (std::size_t j = i + 1; j < compound->entries.size(); ++j) {
      if (compound->entries[i].name == compound->entries[j].name) return fail("duplicate equipment component");
    }
  }

  // The maximum comes from the item defaults, then from the special equippables. A maximum in the
  // patch overrides both.
  std::optional<std::uint32_t> known_max = item_defaults::default_max_damage(stack.id);
  if (!known_max) {
    if (const auto prototype = item_defaults::special_equippable(stack.id)) known_max = prototype->max_damage;
  }
  const bool known = known_max.has_value();
  std::int64_t maximum = known ? static_cast<std::int64_t>(*known_max) : 0;
  if (const NbtTag* max_damage = patch.compound_get("voxelmoor:max_damage")) {
    const auto* value = max_damage->get_if<std::int32_t>();
    if (value == nullptr || *value <= 0) return fail("invalid equipment maximum damage");
    maximum = *value;
  } else if (!known) {
    // Without a known maximum, an item that stacks is taken as one that has no durability and is
    // skipped. For one that does not stack this cannot be told, so the run fails. The dereference
    // relies on the resolved check above.
    if (*stack.max_stack_size > 1) return false;
    return fail("equipment maximum damage is unknown");
  }
  // An item with a known default maximum and no damage entry counts as undamaged. One whose
  // maximum comes from its patch alone has to carry a damage entry as well.
  std::int64_t damage = 0;
  if (const NbtTag* current_damage = patch.compound_get("voxelmoor:damage")) {
    const auto* value = current_damage->get_if<std::int32_t>();
    if (value == nullptr || *value < 0) return fail("invalid equipment damage");
    // Stored damage above the maximum counts as the maximum: 500 on an item with 432 reads as 432.
    damage = std::min<std::int64_t>(*value, maximum);
  } else if (!known) {
    return fail("equipment damage component is unknown");
  }

  // Only positive amounts go through the durability enchantments; a negative amount, which lowers
  // the damage, skips them.
  if (n >= 1) {
    const std::vector<ItemEnchantment> enchantments = LOAM_TRY(enchantments::read_item_enchantments(stack));
    float running = static_cast<float>(n);
    bool seen = false;
    for (const ItemEnchantment& enchantment : enchantments) {
      if (!run.inventory.registries) return fail("active enchantment registry is unavailable");
      const ValueEffectOutcome outcome =
          LOAM_TRY(apply_item_damage_effect((*run.inventory.registries)->enchantments(), enchantment.id,
                                            enchantment.level, stack.id, running, run.random));
      running = outcome.value;
      if (outcome.has_effects) {
        // Each enchantment works on the value the one before it left, so the outcome could depend
        // on their order. One with effects is accepted, a second is an error.
        if (seen) return fail("multiple durability enchantment order is unsupported");
        seen = true;
      }
    }
    n = saturating_cast<std::int32_t>(running);
  }
  // The enchantments may have reduced the damage to nothing, and then the slot is left untouched.
  if (n == 0) return false;

  const std::int64_t sum = damage + n;
  // With a maximum of 432, damage 430 plus 3 is held at 432, which is not below the maximum, so
  // the item breaks. Damage 3 with an amount of -5 ends at 0.
  const std::int64_t new_damage = std::clamp<std::int64_t>(sum, 0, maximum);
  // `stack` refers to the cell that `set_slot` overwrites, so the old content is copied for the
  // result.
  const ItemStack before = stack;
  // Stays empty when the item breaks, and `set_slot` then clears the slot.
  std::optional<ItemStack> after;
  if (new_damage < maximum) {
    ItemStack copy = before;
    write_damage(*copy.components.get_if<NbtCompound>(), static_cast<std::int32_t>(new_damage));
    after = std::move(copy);
  }
  if (!run.inventory.set_slot(ref.kind, ref.index, after)) return false;
  run.result.equipment_changed = true;
  run.result.equipment_changes.emplace_back(before, after);
  if (after) return false;
  run.result.broken_items.push_back(before);
  // `run_enchantment` has already taken these modifiers out of the active effects, so
  // `remove_slot_effects` cannot see them. The change is flagged here instead.
  if (!current.empty()) run.result.attributes_changed = true;
  remove_slot_effects(run.state, run.slot, run.result);
  return true;
}

// Runs the effects of one enchantment in the slot; true when the slot's processing ended.
Result<bool> run_enchantment(SlotRun& run, const ItemEnchantment& enchantment, const LocationEffects& effects) {
  for (std::size_t i = 0; i < effects.effects.size(); ++i) {
    // The key joins the enchantment, the slot and the position of the effect in its list. Its
    // presence alone marks the effect as active, even with no modifiers stored, and the predicate
    // is told so.
    const ActiveEffectKey key{enchantment.id, run.slot, i};
    const auto found = run.state.active_effects.find(key);
    const bool was = found != run.state.active_effects.end();
    loam::LocationContext predicate;
    predicate.block = run.context.supporting_block;
    predicate.level = enchantment.level;
    predicate.enchantment_active = was;
    predicate.flying = run.context.is_flying;
    predicate.on_ground = run.context.is_on_ground;
    predicate.passenger = run.context.has_vehicle;
    const EffectEvaluation evaluation = LOAM_TRY(
        location_predicates::evaluate_effect(effects, i, static_cast<std::uint8_t>(run.slot), predicate, run.random));
    std::vector<LocationModifier> list;
    if (was) {
      // The entry is taken out for the time of the run and put back at the end only if the
      // evaluation says the effect is active.
      list = std::move(found->second);
      run.state.active_effects.erase(found);
    }
    for (const LocationEffectAction& outcome : evaluation.outcomes) {
      if (const auto* modifier = std::get_if<AttributeModifierAction>(&outcome)) {
        const auto same = [&](const LocationModifier& m) {
          return m.attribute == modifier->attribute && m.modifier == modifier->modifier_id;
        };
        if (!modifier->add) {
          // A removal is reported as touched even if the list held no such modifier.
          run.result.touched_modifiers.emplace_back(modifier->attribute, modifier->modifier_id);
          std::erase_if(list, same);
          run.result.attributes_changed = true;
          continue;
        }
        // Only additions are limited to the movement attributes; a removal has already been
        // handled above, whatever its attribute.
        if (!movement_attribute(modifier->attribute))
          return fail("unsupported location attribute " + id_text(modifier->attribute));
        // An effect that is still active starts with its old modifiers in the list, so it has to
        // remove one before it can add the same attribute and id again.
        if (std::ranges::any_of(list, same)) return fail("duplicate location attribute modifier");
        run.result.touched_modifiers.emplace_back(modifier->attribute, modifier->modifier_id);
        list.push_back(LocationModifier{modifier->attribute, modifier->modifier_id,
                                        static_cast<double>(modifier->amount),
                                        static_cast<std::uint8_t>(modifier->operation)});
        run.result.attributes_changed = true;
      } else if (const auto* damage = std::get_if<ItemDamageAction>(&outcome)) {
        // The item broke and the slot's active effects are gone. Returning here skips the
        // remaining actions and effects, and also the insertion below, which would bring back an
        // effect for an item that no longer exists.
        if (LOAM_TRY(damage_item(run, damage->amount, list))) return true;
      } else if (const auto* disk = std::get_if<ReplaceDiskAction>(&outcome)) {
        run.result.disk_requests.push_back(*disk);
      }
    }
    if (evaluation.active) run.state.active_effects.emplace(key, std::move(list));
  }
  return false;
}

// The last step of a run, reached once nothing can fail any more, so state, inventory and random
// source change together.
Result<LocationEffectResult> commit_run(LocationEffectState& state, PlayerInventory& inventory, Lcg48Random& random,
                                        LocationEffectState state_copy, PlayerInventory inventory_copy,
                                        Lcg48Random random_copy, LocationEffectResult result) {
  state = std::move(state_copy);
  inventory = std::move(inventory_copy);
  random = random_copy;
  return result;
}

}  // namespace

// Maps the effect slots to inventory places: 0 is the selected main slot, 1 the offhand, and
// armour runs backwards, with slot 2 giving index 3 and slot 5 giving index 0. `slot` must not
// exceed 5, since the subtraction would wrap.
EquipmentSlotRef slot_ref(const PlayerInventory& inventory, std::size_t slot) {
  switch (slot) {
    case 0: return {0, ItemSlotKind::Main, inventory.selected_slot};
    case 1: return {1, ItemSlotKind::Offhand, 0};
    default: {
      const auto equipment = static_cast<std::uint8_t>(slot);
      return {equipment, ItemSlotKind::Armor, static_cast<std::uint8_t>(5 - slot)};
    }
  }
}

// Tells whether there is anything to do. Active effects and the last snapshot count too, because
// an enchanted item that was just taken off still has effects to remove. Only the presence of the
// enchantments key is tested, so an empty list also gives true.
bool any_enchanted_equipment(const LocationEffectState& state, const PlayerInventory& inventory) {
  if (!state.active_effects.empty()) return true;
  if (std::ranges::any_of(state.last_equipment, [](const auto& stack) { return has_enchantments(stack_of(stack)); }))
    return true;
  for (std::size_t slot = 0; slot < kEquipmentSlots; ++slot) {
    const EquipmentSlotRef ref = slot_ref(inventory, slot);
    if (has_enchantments(inventory.slot(ref.kind, ref.index))) return true;
  }
  return false;
}

std::optional<ItemStack> slot_stack(const PlayerInventory& inventory, const EquipmentSlotRef& ref) {
  const ItemStack* stack = inventory.slot(ref.kind, ref.index);
  return stack != nullptr ? std::optional<ItemStack>(*stack) : std::nullopt;
}

EquipmentStacks current_equipment(const PlayerInventory& inventory) {
  EquipmentStacks stacks;
  for (std::size_t slot = 0; slot < kEquipmentSlots; ++slot)
    stacks[slot] = slot_stack(inventory, slot_ref(inventory, slot));
  return stacks;
}

bool slot_changed(const EquipmentStacks& old_stacks, const EquipmentStacks& new_stacks, std::size_t slot) {
  return !same_content(stack_of(old_stacks[slot]), stack_of(new_stacks[slot]));
}

// Makes the same comparison as `slot_changed`, but against the live inventory, so no stack is
// copied.
bool equipment_changed(const LocationEffectState& state, const PlayerInventory& inventory) {
  for (std::size_t slot = 0; slot < kEquipmentSlots; ++slot) {
    const EquipmentSlotRef ref = slot_ref(inventory, slot);
    if (!same_content(stack_of(state.last_equipment[slot]), inventory.slot(ref.kind, ref.index))) return true;
  }
  return false;
}

// Ends each active effect of one slot and reports its modifiers as touched. Attributes are flagged
// only if an effect held modifiers; `erase` returns the next entry, so the loop steps forward
// itself only over other slots.
void remove_slot_effects(LocationEffectState& state, std::size_t slot, LocationEffectResult& result) {
  for (auto it = state.active_effects.begin(); it != state.active_effects.end();) {
    if (it->first.slot != slot) {
      ++it;
      continue;
    }
    if (!it->second.empty()) result.attributes_changed = true;
    for (const LocationModifier& modifier : it->second)
      result.touched_modifiers.emplace_back(modifier.attribute, modifier.modifier);
    it = state.active_effects.erase(it);
  }
}

// Works directly on the state, inventory and random source it is given. An error can leave them
// partly changed, which is why the callers below pass copies.
Result<void> apply_slot_effects(LocationEffectState& state, std::size_t slot, PlayerInventory& inventory,
                                const EnchantmentRegistry& registry, const LocationContext& context,
                                Lcg48Random& random, LocationEffectResult& result) {
  const EquipmentSlotRef ref = slot_ref(inventory, slot);
  const ItemStack* stack = inventory.slot(ref.kind, ref.index);
  if (stack == nullptr) return {};
  // The enchantments are read into a list of their own before any effect runs; `stack` is not used
  // afterwards, because damage can replace or clear the slot.
  const std::vector<ItemEnchantment> enchantments = LOAM_TRY(enchantments::read_item_enchantments(*stack));
  SlotRun run{state, slot, inventory, context, random, result};
  bool seen = false;
  for (const ItemEnchantment& enchantment : enchantments) {
    const LocationEffects* effects = LOAM_TRY(enchantment_effects::location_effect(registry, enchantment.id));
    // Enchantments without location effects are passed over before the check for a second one, so
    // any number of them may accompany a single location enchantment.
    if (effects->effects.empty()) continue;
    if (seen) return fail("multiple location enchantment iteration order is unknown");
    seen = true;
    if (LOAM_TRY(run_enchantment(run, enchantment, *effects))) return {};
  }
  return {};
}

Result<LocationEffectResult> run_location_effects(LocationEffectState& state, PlayerInventory& inventory,
                                                  const EnchantmentRegistry& registry, const LocationContext& context,
                                                  Lcg48Random& random) {
  LocationEffectState state_copy = state;
  PlayerInventory inventory_copy = inventory.clone();
  Lcg48Random random_copy = random;
  LocationEffectResult result;
  // One random copy serves the slots in turn, so the draws of an earlier slot shift those of the
  // later ones. `last_equipment` is not updated here, so an item that breaks in this run shows up
  // as a changed slot in the next `apply_effects`.
  for (std::size_t slot = 0; slot < kEquipmentSlots; ++slot) {
    LOAM_TRY(apply_slot_effects(state_copy, slot, inventory_copy, registry, context, random_copy, result));
  }
  return commit_run(state, inventory, random, std::move(state_copy), std::move(inventory_copy), random_copy,
                    std::move(result));
}

Result<LocationEffectResult> apply_effects(LocationEffectState& state, PlayerInventory& inventory,
                                           const EnchantmentRegistry& registry, const LocationContext& context,
                                           Lcg48Random& random) {
  // With unchanged equipment nothing is copied and no random number is drawn.
  if (!equipment_changed(state, inventory)) return LocationEffectResult{};
  EquipmentStacks now = current_equipment(inventory);
  LocationEffectState state_copy = state;
  PlayerInventory inventory_copy = inventory.clone();
  Lcg48Random random_copy = random;
  LocationEffectResult result;
  std::vector<std::size_t> changed;
  for (std::size_t slot = 0; slot < kEquipmentSlots; ++slot) {
    // The changed slots are collected while the old snapshot is at hand and before `now` is moved
    // into the copy.
    if (slot_changed(state.last_equipment, now, slot)) changed.push_back(slot);
  }
  // The old effects of all changed slots go first, so a new item starts with its effects inactive,
  // even if it has the same enchantment as the item before it.
  for (const std::size_t slot : changed) remove_slot_effects(state_copy, slot, result);
  // The snapshot dates from before the effects run. If an item breaks below, its slot no longer
  // matches the snapshot and is handled again on the next call.
  state_copy.last_equipment = std::move(now);
  for (const std::size_t slot : changed) {
    LOAM_TRY(apply_slot_effects(state_copy, slot, inventory_copy, registry, context, random_copy, result));
  }
  return commit_run(state, inventory, random, std::move(state_copy), std::move(inventory_copy), random_copy,
                    std::move(result));
}

// Builds both movement attributes with the inventory and location modifiers only to see whether
// that succeeds. The built instances are dropped and neither input attribute is changed; the first
// error is returned.
Result<void> check_movement_modifier_ids(const LocationEffectState& state, const PlayerInventory& inventory,
                                         const ActiveRegistries& registries, const AttributeInstance& movement_speed,
                                         const AttributeInstance& movement_efficiency) {
  const std::pair<const AttributeInstance*, std::string_view> attributes[] = {
      {&movement_speed, "movement_speed"}, {&movement_efficiency, "movement_efficiency"}};
  for (const auto& [instance, path] : attributes) {
    AttributeInstance built = LOAM_TRY(inventory::collect_attribute_modifiers(*instance, inventory, registries, path));
    LOAM_TRY(insert_location_modifier(std::move(built), state, path));
  }
  return {};
}

}  // namespace loam::location_enchantments
