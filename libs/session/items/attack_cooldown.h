#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "core/error.h"
#include "session/items/active_registries.h"
#include "session/items/effects.h"
#include "session/items/inventory.h"
#include "session/residency/attribute_instance.h"

namespace loam {

// Whether an effect was active when a snapshot was taken, or not known since the last restore.
enum class EffectPresence : std::uint8_t { Absent = 0, Present = 1, Unknown = 2 };

struct EffectState {
  EffectPresence presence = EffectPresence::Absent;
  std::uint8_t amplifier = 0;
};

// The haste and mining fatigue states; an unknown haste state makes the whole record unknown.
struct EffectSnapshot {
  EffectState haste;
  EffectState mining_fatigue;
};
inline constexpr EffectSnapshot kUnknownEffects = {{EffectPresence::Unknown, 0}, {EffectPresence::Unknown, 0}};

// The attack speed and the ticks since the last attack, evaluated again only when the inventory, the
// haste or mining fatigue effects or the restored attribute changed.
struct AttackCooldown {
  std::optional<double> value;  // none when the last evaluation failed
  std::optional<std::string> main_hand_id;
  std::uint64_t revision = 0;
  EffectSnapshot evaluated = kUnknownEffects;
  AttributeInstance saved_attack_speed;
  // The saved instance plus the status-effect modifiers.
  AttributeInstance attack_speed;
  EffectSnapshot effects = kUnknownEffects;
  std::int32_t ticks_since_attack = 0;
  // Restarts with `ticks_since_attack`; read for the attack charge of the hand animation.
  std::int32_t charge_ticks = 0;
};

namespace attack_cooldown {

// The attack timer from nothing: the ticks since the attack and the charge restart together.
inline void restart(AttackCooldown& cooldown) {
  cooldown.ticks_since_attack = 0;
  cooldown.charge_ticks = 0;
}

// The saved-world game: `force` while location effects are active, whose attack_speed modifiers
// `location` holds.
Result<void> refresh(AttackCooldown& cooldown, const PlayerInventory& inventory, const ActiveEffects& effects,
                     const ActiveRegistries& registries, bool force, const LocationEffectState& location);
// The demo game, without location effects.
Result<void> refresh_player(AttackCooldown& cooldown, const PlayerInventory& inventory, const ActiveEffects& effects,
                            const ActiveRegistries& registries, bool force);
// Brings the haste and mining fatigue modifiers of the working instance up to date.
void set_attribute_modifier(AttackCooldown& cooldown, const ActiveEffects& effects);
// Installs the restored attack_speed instance; on failure `value` keeps what it had.
Result<void> restore(AttackCooldown& cooldown, AttributeInstance saved, const ActiveEffects& effects);

}  // namespace attack_cooldown
}  // namespace loam
