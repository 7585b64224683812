#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "core/shared.h"
#include "gamedata/enchantment_registry.h"

namespace loam {

// The status effects the player can carry, in the order the client lists them: the sixteen of
// `ActiveEffects`, then the three breathing effects that sit in slots of their own.
enum class EffectId : std::uint8_t {
  NightVision = 0,
  FireResistance,
  JumpBoost,
  Resistance,
  SlowFalling,
  Levitation,
  Speed,
  Slowness,
  DolphinsGrace,
  Haste,
  MiningFatigue,
  Hunger,
  Poison,
  Regeneration,
  Luck,
  Unluck,
  WaterBreathing,
  ConduitPower,
  BreathOfTheNautilus,
};

inline constexpr std::size_t kActiveEffectSlots = 16;
inline constexpr std::size_t kBreathingEffectSlots = 3;
inline constexpr std::size_t kEffectCount = kActiveEffectSlots + kBreathingEffectSlots;

// The effect's name without namespace ("night_vision"); static text.
std::string_view effect_name(EffectId id);

inline constexpr std::int32_t kInfiniteEffectDuration = -1;

// One running effect. A weaker effect of the same kind that a stronger one covers waits in `hidden`
// and takes over when the stronger one ends.
struct StatusEffect {
  std::int32_t duration = 0;  // ticks; -1 infinite
  std::uint8_t amplifier = 0;
  std::array<std::uint8_t, 3> flags{};
  Shared<StatusEffect> hidden;  // empty: none
};

struct EffectSlot {
  std::optional<StatusEffect> effect;

  bool occupied() const { return effect.has_value(); }
};

// The player's sixteen effect slots, indexed by `EffectId`, and the registry whose damage-type data
// the damage-related effects consult (empty until installed).
struct ActiveEffects {
  std::array<EffectSlot, kActiveEffectSlots> slots;
  Shared<EnchantmentRegistry> damage_types;

  const EffectSlot& slot(EffectId id) const { return slots[static_cast<std::size_t>(id)]; }
  EffectSlot& slot(EffectId id) { return slots[static_cast<std::size_t>(id)]; }
};

// water_breathing, conduit_power and breath_of_the_nautilus, in that order.
struct BreathingEffects {
  std::array<EffectSlot, kBreathingEffectSlots> slots;

  const EffectSlot& slot(EffectId id) const { return slots[static_cast<std::size_t>(id) - kActiveEffectSlots]; }
  EffectSlot& slot(EffectId id) { return slots[static_cast<std::size_t>(id) - kActiveEffectSlots]; }
};

}  // namespace loam
