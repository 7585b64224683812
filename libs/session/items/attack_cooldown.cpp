/*
 * Counts the ticks since the last attack, keeps the attack speed current and decides whether an
 * item is charged enough to strike. Both refresh calls run one shared routine that advances the
 * counters, restarts them when the held item changes, updates the effect modifiers and then
 * evaluates the speed only if something changed. Changes are found by comparing the inventory
 * revision and an effect snapshot with those of the last evaluation. Setting the snapshot's haste
 * state to Unknown is how other steps force the next evaluation.
 */
#include "session/items/attack_cooldown.h"

#include <cmath>

#include "session/items/equipment_attributes.h"
#include "session/items/item_ids.h"

namespace loam {
namespace {

constexpr double kMaxAttackSpeed = 1024.0;
// This is the float 0.1 widened to double; a plain 0.1 would give slightly different modifier
// amounts.
constexpr double kEffectStep = 0.10000000149011612;

// Yields Absent or Present but never Unknown, so a stored Unknown always differs from a state read
// now.
EffectState state_of(const ActiveEffects& effects, EffectSlotId id) {
  const EffectSlot& slot = effects.slot(id);
  if (!slot.effect) return {};
  return {EffectPresence::Present, slot.effect->amplifier};
}

EffectSnapshot snapshot_of(const ActiveEffects& effects) {
  return {state_of(effects, EffectSlotId::Haste), state_of(effects, EffectSlotId::MiningFatigue)};
}

// Amplifiers count only while the effect is present; a leftover amplifier on an absent effect is
// no change.
bool same_state(const EffectState& a, const EffectState& b) {
  if (a.presence != b.presence) return false;
  return a.presence != EffectPresence::Present || a.amplifier == b.amplifier;
}

Result<void> refresh_with(AttackCooldown& cooldown, const PlayerInventory& inventory, const ActiveEffects& effects,
                          const ActiveRegistries& registries, bool force, const LocationEffectState* location) {
  // The sum goes through unsigned arithmetic because signed overflow is undefined: 2147483647
  // wraps to -2147483648.
  cooldown.ticks_since_attack = static_cast<std::int32_t>(static_cast<std::uint32_t>(cooldown.ticks_since_attack) + 1);
  cooldown.charge_ticks = static_cast<std::int32_t>(static_cast<std::uint32_t>(cooldown.charge_ticks) + 1);

  // A slot number outside the main slots and an empty slot both count as an empty hand.
  const ItemStack* held = inventory.selected_slot < kMainSlots && inventory.main[inventory.selected_slot]
                              ? &*inventory.main[inventory.selected_slot]
                              : nullptr;
  // Only the item id is compared, so a swap between two stacks of the same item does not restart
  // the timer. The counters were advanced above, so a restart leaves them at 0 for this tick.
  if (held == nullptr) {
    if (cooldown.main_hand_id) {
      attack_cooldown::restart(cooldown);
      cooldown.main_hand_id.reset();
    }
  } else if (!cooldown.main_hand_id || *cooldown.main_hand_id != held->id) {
    attack_cooldown::restart(cooldown);
    cooldown.main_hand_id = held->id;
  }

  // Must come before the comparison below: a changed modifier sets `evaluated.haste` to Unknown,
  // which makes that comparison fail.
  attack_cooldown::set_attribute_modifier(cooldown, effects);

  const EffectSnapshot now = snapshot_of(effects);
  if (cooldown.evaluated.haste.presence != EffectPresence::Unknown && cooldown.revision == inventory.revision &&
      same_state(now.haste, cooldown.evaluated.haste) &&
      same_state(now.mining_fatigue, cooldown.evaluated.mining_fatigue) && !force) {
    return {};
  }
  cooldown.revision = inventory.revision;
  cooldown.evaluated = now;
  // The snapshot already holds the new state: a failure is not retried until something changes.
  auto evaluated = [&]() -> Result<double> {
    AttributeInstance instance =
        LOAM_TRY(inventory::collect_attribute_modifiers(cooldown.attack_speed, inventory, registries, "attack_speed"));
    // Location modifiers go into the instance built for this evaluation, after the inventory's,
    // and not into `cooldown.attack_speed`.
    if (location != nullptr) {
      instance =
          LOAM_TRY(location_enchantments::insert_location_modifier(std::move(instance), *location, "attack_speed"));
    }
    return instance.value(0.0, kMaxAttackSpeed);
  }();
  if (!evaluated) {
    // An old speed must not outlive a failed evaluation; with no value, `minimum_attack_charge`
    // refuses any stack that demands a charge.
    cooldown.value.reset();
    return std::unexpected(std::move(evaluated.error()));
  }
  cooldown.value = *evaluated;
  return {};
}

}  // namespace

namespace attack_cooldown {

Result<void> refresh(AttackCooldown& cooldown, const PlayerInventory& inventory, const ActiveEffects& effects,
                     const ActiveRegistries& registries, bool force, const LocationEffectState& location) {
  return refresh_with(cooldown, inventory, effects, registries, force, &location);
}

Result<void> refresh_player(AttackCooldown& cooldown, const PlayerInventory& inventory, const ActiveEffects& effects,
                            const ActiveRegistries& registries, bool force) {
  return refresh_with(cooldown, inventory, effects, registries, force, nullptr);
}

void set_attribute_modifier(AttackCooldown& cooldown, const ActiveEffects& effects) {
  struct Row {
    EffectSlotId effect;
    EffectState EffectSnapshot::*state;
    std::string_view path;
    double sign;
  };
  static constexpr std::array<Row, 2> kRows = {{
      {EffectSlotId::Haste, &EffectSnapshot::haste, "effect.haste", 1.0},
      {EffectSlotId::MiningFatigue, &EffectSnapshot::mining_fatigue, "effect.mining_fatigue", -1.0},
  }};
  // After a restore the earlier state is unknown, so a present effect is treated as new and its
  // modifier is inserted again.
  const bool known = cooldown.effects.haste.presence != EffectPresence::Unknown;
  const EffectSnapshot now = snapshot_of(effects);
  for (const Row& row : kRows) {
    const EffectState& before = cooldown.effects.*row.state;
    const EffectState& current = now.*row.state;
    const bool present_before = known && before.presence == EffectPresence::Present;
    const bool present_now = current.presence == EffectPresence::Present;
    const bool same_before = present_before && before.amplifier == current.amplifier;
    // Built only on a change: the unchanged path runs every tick and must not allocate.
    const auto id = [&row] { return ResourceId{"voxelmoor", std::string(row.path)}; };
    if (present_now && !same_before) {
      // Removing first replaces a modifier with the same id, whether it came from another
      // amplifier or from the saved instance.
      cooldown.attack_speed.remove_modifier(id());
      // Amplifier 0 of haste gives about 0.1, and amplifier 1 of mining fatigue gives about -0.2.
      const double amount = (static_cast<double>(current.amplifier) + 1.0) * (row.sign * kEffectStep);
      cooldown.attack_speed.insert_modifier(AttributeModifier{id(), amount, AttributeOperation::AddMultipliedTotal});
      cooldown.evaluated.haste.presence = EffectPresence::Unknown;
    } else if (!present_now && present_before) {
      cooldown.attack_speed.remove_modifier(id());
      cooldown.evaluated.haste.presence = EffectPresence::Unknown;
    }
  }
  cooldown.effects = now;
}

Result<void> restore(AttackCooldown& cooldown, AttributeInstance saved, const ActiveEffects& effects) {
  cooldown.saved_attack_speed = saved;
  cooldown.attack_speed = std::move(saved);
  // Both snapshots are made unknown before the modifiers are set, so present effects are installed
  // anew and the next refresh evaluates again. The value computed here does not yet include
  // inventory or location modifiers.
  cooldown.evaluated.haste.presence = EffectPresence::Unknown;
  cooldown.effects.haste.presence = EffectPresence::Unknown;
  set_attribute_modifier(cooldown, effects);
  cooldown.value = LOAM_TRY(cooldown.attack_speed.value(0.0, kMaxAttackSpeed));
  return {};
}

}  // namespace attack_cooldown

// True means the stack may attack now. At an attack speed of 1.6 a full charge takes 12.5 ticks,
// so 5 ticks give a charge of 0.4, which meets a minimum of 0.4 or less.
bool ItemStack::minimum_attack_charge(const AttackCooldown& cooldown, const ItemStack* stack) {
  if (stack == nullptr) return true;
  float minimum = 1.0f;
  if (const NbtTag* entry = stack->components.compound_get("voxelmoor:minimum_attack_charge")) {
    if (!entry->is_numeric()) return true;
    const double raw = std::visit(
        [](const auto& v) -> double {
          if constexpr (std::is_arithmetic_v<std::decay_t<decltype(v)>>) {
            return static_cast<double>(v);
          } else {
            return 0.0;
          }
        },
        entry->value);
    minimum = static_cast<float>(raw);
    // A minimum outside the range above 0 up to 1 sets no requirement.
    if (!std::isfinite(minimum) || !(minimum > 0.0f) || minimum > 1.0f) return true;
  } else if (!item_ids::is_spear_id(stack->id) || stack->components.compound_get("!voxelmoor:minimum_attack_charge")) {
    return true;
  }
  if (!cooldown.value) return false;
  const float ticks_per_attack = static_cast<float>(1.0 / *cooldown.value * 20.0);
  const float charge = static_cast<float>(cooldown.ticks_since_attack) / ticks_per_attack;
  if (std::isnan(charge)) return true;
  return minimum <= charge;
}

}  // namespace loam
