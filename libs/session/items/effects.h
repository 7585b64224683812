#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "core/shared.h"
#include "gamedata/enchantments/enchantment_registry.h"

namespace loam {

// The status-effect slots the player has, in the order the client lists them: the sixteen of
// `ActiveEffects`, then the three breathing effects that sit in slots of their own. This numbers
// slots; the effects a consumable can apply are the separate `EffectId` of the item components.
enum class EffectSlotId : std::uint8_t {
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

// Each slot's effect name without namespace, in slot order (also the order of the effect icons).
inline constexpr std::array<std::string_view, kEffectCount> kEffectSlotNames = {
    "night_vision",
    "fire_resistance",
    "jump_boost",
    "resistance",
    "slow_falling",
    "levitation",
    "speed",
    "slowness",
    "dolphins_grace",
    "haste",
    "mining_fatigue",
    "hunger",
    "poison",
    "regeneration",
    "luck",
    "unluck",
    "water_breathing",
    "conduit_power",
    "breath_of_the_nautilus",
};

// The paths of every status effect the game knows, whichever record holds it.
inline constexpr std::array<std::string_view, 40> kKnownEffectNames = {"luck",
                                                                       "speed",
                                                                       "haste",
                                                                       "nausea",
                                                                       "hunger",
                                                                       "poison",
                                                                       "wither",
                                                                       "unluck",
                                                                       "oozing",
                                                                       "glowing",
                                                                       "weaving",
                                                                       "slowness",
                                                                       "strength",
                                                                       "weakness",
                                                                       "bad_omen",
                                                                       "darkness",
                                                                       "infested",
                                                                       "blindness",
                                                                       "raid_omen",
                                                                       "jump_boost",
                                                                       "resistance",
                                                                       "absorption",
                                                                       "saturation",
                                                                       "levitation",
                                                                       "trial_omen",
                                                                       "regeneration",
                                                                       "invisibility",
                                                                       "night_vision",
                                                                       "health_boost",
                                                                       "slow_falling",
                                                                       "wind_charged",
                                                                       "conduit_power",
                                                                       "mining_fatigue",
                                                                       "instant_health",
                                                                       "dolphins_grace",
                                                                       "instant_damage",
                                                                       "fire_resistance",
                                                                       "water_breathing",
                                                                       "hero_of_the_village",
                                                                       "breath_of_the_nautilus"};

// The effect's name without namespace ("night_vision"); static text.
std::string_view effect_name(EffectSlotId id);

inline constexpr std::int32_t kInfiniteEffectDuration = -1;

struct StatusEffect;

// The exclusively owned next link of a hidden chain; copies are deep so that snapshots of the effects
// never share a chain the tick goes on editing.
class HiddenEffect {
 public:
  HiddenEffect() = default;
  explicit HiddenEffect(StatusEffect effect);
  HiddenEffect(const HiddenEffect& other);
  HiddenEffect& operator=(const HiddenEffect& other);
  HiddenEffect(HiddenEffect&&) noexcept = default;
  HiddenEffect& operator=(HiddenEffect&&) noexcept = default;
  ~HiddenEffect();

  explicit operator bool() const { return ptr_ != nullptr; }
  StatusEffect& operator*() const { return *ptr_; }
  StatusEffect* operator->() const { return ptr_.get(); }
  void reset();

  friend bool operator==(const HiddenEffect& a, const HiddenEffect& b);
  // Tick-side helpers.
  // A deep copy of the chain, node by node in chain order; no recursion, so any length copies.
  HiddenEffect clone() const;

 private:
  std::unique_ptr<StatusEffect> ptr_;
};

// One running effect. A weaker effect of the same kind that a stronger one covers waits in `hidden`
// and takes over when the stronger one ends.
struct StatusEffect {
  std::int32_t duration = 0;  // ticks; -1 infinite
  std::uint8_t amplifier = 0;
  std::array<std::uint8_t, 3> flags{};  // ambient, show_particles, show_icon
  HiddenEffect hidden;

  std::uint8_t ambient() const { return flags[0]; }
  std::uint8_t show_particles() const { return flags[1]; }
  std::uint8_t show_icon() const { return flags[2]; }

  friend bool operator==(const StatusEffect&, const StatusEffect&) = default;
};

struct EffectSlot {
  std::optional<StatusEffect> effect;

  bool occupied() const { return effect.has_value(); }

  // Merges a new instance (its hidden chain ignored) into an occupied slot; whether the slot changed.
  // Filling an empty slot is the caller's.
  static bool apply(StatusEffect& current, const StatusEffect& incoming);
  // One tick: counts down and uncovers or empties the slot when its effect ran out.
  void tick();
  // Counts the hidden chain and then the effect itself down by one tick.
  static void count_down(StatusEffect& effect);

  friend bool operator==(const EffectSlot&, const EffectSlot&) = default;
};

// One entry of the list the interface shows.
struct ActiveEffectEntry {
  std::string_view name;
  std::int32_t duration = 0;
  std::uint8_t amplifier = 0;
  std::uint8_t ambient = 0;
  std::uint8_t show_icon = 0;

  friend bool operator==(const ActiveEffectEntry&, const ActiveEffectEntry&) = default;
};

// Built anew by each call and only read afterwards; snapshots share it by reference count.
using ActiveEffectList = Shared<std::vector<ActiveEffectEntry>>;

struct BreathingEffects;

// The player's sixteen effect slots, indexed by `EffectSlotId`, and the registry whose damage-type data
// the damage-related effects consult (empty until installed).
struct ActiveEffects {
  std::array<EffectSlot, kActiveEffectSlots> slots;
  Shared<EnchantmentRegistry> damage_types;

  const EffectSlot& slot(EffectSlotId id) const { return slots[static_cast<std::size_t>(id)]; }
  EffectSlot& slot(EffectSlotId id) { return slots[static_cast<std::size_t>(id)]; }

  void tick();
  // One entry per occupied slot, the sixteen first and the breathing effects after them.
  ActiveEffectList active_list(const BreathingEffects& breathing) const;
};

// water_breathing, conduit_power and breath_of_the_nautilus, in that order.
struct BreathingEffects {
  std::array<EffectSlot, kBreathingEffectSlots> slots;

  const EffectSlot& slot(EffectSlotId id) const { return slots[static_cast<std::size_t>(id) - kActiveEffectSlots]; }
  EffectSlot& slot(EffectSlotId id) { return slots[static_cast<std::size_t>(id) - kActiveEffectSlots]; }
};

namespace status_effects {

// Whether an interval effect acts this tick: `limit` is the amplifier from which it acts every tick,
// `interval` the interval at amplifier 0; an infinite effect counts with `ticks_alive`.
bool due(const EffectSlot& slot, std::int32_t interval, std::uint8_t limit, std::int64_t ticks_alive);

}  // namespace status_effects
}  // namespace loam
