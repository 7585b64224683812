/*
 * Turns the pending results of item use into sounds, particles, status effects and thrown
 * remainders for the saved player, and sets the player on fire. `apply_consume_results` wraps the
 * records in `SavedConsumeWorld` and lets the header's template drive it: roll all events, play
 * the sounds, apply the effects, throw the remainders. Each effect change is entered in the effect
 * journal before the slot it concerns is touched. Changes to speed or slowness also refresh the
 * movement speed, which is derived from those slots.
 */
#include "session/game/player/player_survival.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "core/error.h"
#include "core/saturating.h"
#include "session/entities/fall.h"
#include "session/entities/item_break_effects.h"
#include "session/entities/item_drops.h"
#include "session/entities/player_damage_records.h"
#include "session/entities/player_state.h"
#include "session/game/player/bubble_push.h"
#include "session/game/player/equipment_values.h"
#include "session/game/player/player_damage.h"

namespace loam::survival {
namespace {

bool moves_speed(EffectId effect) { return effect == EffectId::Speed || effect == EffectId::Slowness; }

// The speed and slowness modifiers of the movement speed follow the effects, and the walking and
// sprinting speeds are worked out again from them.
void refresh_movement_speed(const ConsumeRecords& consume, bool speed_changed, bool slowness_changed) {
  // The modifiers have to change first, since the next call works the speeds out from them and
  // would otherwise give the old ones.
  equipment_values::movement_effects(consume.player, speed_changed, slowness_changed);
  equipment_values::refresh_movement_speed(EquipmentValueContext(consume));
}

// At most one flag is set: Speed gives (true, false), Slowness (false, true). Callers test
// `moves_speed` first, because another kind would refresh with both false.
void refresh_movement_speed_for(const ConsumeRecords& consume, EffectId kind) {
  refresh_movement_speed(consume, kind == EffectId::Speed, kind == EffectId::Slowness);
}

// Eating and drinking particles start at the player's eyes and fly along the look.
class ConsumeParticles final : public ConsumeParticleSink {
 public:
  // Eyes, look and time are read once here, so a sink fits only the moment it was built in;
  // `roll_consumed` makes a new one for each batch.
  explicit ConsumeParticles(const ConsumeRecords& consume) : queues_(consume.queues) {
    const IVec3& o = consume.world.origin;
    const std::array<double, 3>& p = consume.player.position;
    const double eye_height = static_cast<double>(pose_eye_height(consume.player.pose));
    // The player's position is relative to the world origin, so the origin is added back: x 2.5
    // with an origin of 1000 gives 1002.5.
    eye_ = {p[0] + o.x, p[1] + o.y + eye_height, p[2] + o.z};
    // Radians become degrees (57.29578 is 180/π). Yaw is also turned by half a circle, so a stored
    // π gives about 0, and pitch changes sign, so 0.5 gives about -28.6.
    yaw_ = consume.player.yaw * 57.29578f - 180.0f;
    pitch_ = consume.player.pitch * -57.29578f;
    const std::int64_t time = consume.driver.game_time;
    // Stamps are shifted by one so that 0 is left for a negative game time: time 0 gives 1, time
    // 41 gives 42. The cast comes before the addition, so the largest signed time does not
    // overflow.
    stamp_ = time < 0 ? 0 : static_cast<std::uint64_t>(time) + 1;
  }
  void push(const Shared<ItemStack>& stack, const std::array<float, 4>& r) override {
    const BreakParticleStart start = break_particle_origin(r[0], r[1], r[2], r[3], eye_, yaw_, pitch_);
    particle_event_queue::push(queues_.particle_bursts, stack, start.position, start.velocity, stamp_);
  }

 private:
  // Borrowed from the records, so the sink must not outlive them.
  EventQueues& queues_;
  std::array<double, 3> eye_{};
  float yaw_ = 0.0f;
  float pitch_ = 0.0f;
  std::uint64_t stamp_ = 0;
};

// Entries take the journal's current counter and go at the end, so the journal keeps the order of
// the calls. A plain addition has both flags 0, a removal sets the first, and clearing everything
// sets both.
void append_change(const ConsumeRecords& consume, const StatusEffect& effect, EffectId kind, bool removed,
                   bool cleared) {
  EffectJournal& journal = bubble_push::journal(consume.player, consume.survival, consume.player_phases);
  journal.changes.push_back(
      EffectChange{journal.counter,
                   effect,
                   static_cast<std::uint8_t>(kind),
                   {static_cast<std::uint8_t>(removed ? 1 : 0), static_cast<std::uint8_t>(cleared ? 1 : 0)}});
}

// The journal entry is made even when the effect only merges into one already there. Breathing
// effects live in slots of their own and return early, past `add_effect` and the speed refresh.
void add_instance(const ConsumeRecords& consume, const PlayerDamageContext& context, const EffectInstance& instance) {
  const StatusEffect incoming = status_effect(instance);
  append_change(consume, incoming, instance.effect, false, false);
  if (is_breathing_effect(instance.effect)) {
    EffectSlot& slot = consume.player.breathing.slot(effect_slot(instance.effect));
    if (!slot.effect) {
      slot.effect = incoming;
    } else {
      (void)EffectSlot::apply(*slot.effect, incoming);
    }
    return;
  }
  // `add_effect` must stay the first operand: with the two swapped, short-circuiting would skip
  // adding every effect that does not move the speed.
  if (add_effect(context, instance) && moves_speed(instance.effect))
    refresh_movement_speed_for(consume, instance.effect);
}

void remove_kind(const ConsumeRecords& consume, const PlayerDamageContext& context, EffectId kind) {
  EffectSlot& slot = is_breathing_effect(kind) ? consume.player.breathing.slot(effect_slot(kind))
                                               : consume.player.effects.slot(effect_slot(kind));
  // Removing an effect the player does not have leaves no journal entry.
  if (!slot.effect) return;
  // This reads the effect out of the slot, so it has to come before the slot is emptied below.
  append_change(consume, *slot.effect, kind, true, false);
  if (is_breathing_effect(kind)) {
    slot.effect.reset();
    return;
  }
  remove_effect(context, kind);
  if (moves_speed(kind)) refresh_movement_speed_for(consume, kind);
}

void clear_all(const ConsumeRecords& consume, const PlayerDamageContext& context) {
  // A single entry stands for the whole clearing, with a blank effect and Hunger as its kind
  // whatever was active. It is written even when no slot held anything.
  append_change(consume, StatusEffect{}, EffectId::Hunger, true, true);
  const ActiveEffects& effects = consume.player.effects;
  // These have to be read before the loops empty the slots; afterwards nothing would tell which
  // derived values need refreshing.
  const bool jump_boost = effects.slot(EffectSlotId::JumpBoost).effect.has_value();
  const bool speed = effects.slot(EffectSlotId::Speed).effect.has_value();
  const bool slowness = effects.slot(EffectSlotId::Slowness).effect.has_value();
  for (EffectSlot& slot : consume.player.effects.slots) slot.effect.reset();
  for (EffectSlot& slot : consume.player.breathing.slots) slot.effect.reset();
  if (jump_boost) fall::refresh_jump_boost_modifier(context);
  refresh_movement_speed(consume, speed, slowness);
}

}  // namespace

// Events are rolled strictly in order, as they share one random. Of events A, B and C where B does
// not apply, `applying` holds A and C, while the sounds of B are still kept. An event is moved out
// only after it has been rolled.
ConsumeOutcomes consume_outcomes(std::vector<ItemUseEvent> events, Lcg48Random& random,
                                 ConsumeParticleSink& particles) {
  ConsumeOutcomes outcomes;
  for (ItemUseEvent& event : events) {
    const ConsumeEventOutcome outcome = items::consume_effect_outcome(event, random, &particles);
    for (const std::optional<ConsumeSound>& sound : outcome.sounds) {
      if (sound) outcomes.sounds.push_back(*sound);
    }
    if (outcome.apply) outcomes.applying.push_back(std::move(event));
  }
  return outcomes;
}

namespace {

// The saved player's effects go through the damage context with the effect journal.
void apply_to_saved_player(const ConsumeRecords& consume, const PlayerDamageContext& context,
                           const ItemUseEvent& event) {
  // Finishing a use always adds the fixed Hunger effect. Event kinds without a branch here change
  // no effects.
  if (std::holds_alternative<UseFinished>(event)) {
    add_instance(consume, context, EffectInstance{kFoodHungerDuration, 0, EffectId::Hunger, 0, 1, 1});
  } else if (const auto* apply = std::get_if<ApplyEffects>(&event)) {
    for (const EffectInstance& instance : apply->effects) add_instance(consume, context, instance);
  } else if (const auto* potion = std::get_if<PotionEffects>(&event)) {
    for (const EffectInstance& instance : potion->effects) add_instance(consume, context, instance);
  } else if (const auto* remove = std::get_if<RemoveEffects>(&event)) {
    for (const EffectId kind : remove->effects) remove_kind(consume, context, kind);
  } else if (std::holds_alternative<ClearAllEffects>(event)) {
    clear_all(consume, context);
  }
}

}  // namespace

namespace {

// The saved game as its consumed outcomes reach it: the effects random, particles stamped with the
// game time and sounds at the world's origin; the effects go through the journal.
struct SavedConsumeWorld {
  const ConsumeRecords& consume;

  ConsumeOutcomes roll_consumed(std::vector<ItemUseEvent> events) {
    ConsumeParticles particles(consume);
    return consume_outcomes(std::move(events), consume.randoms.effects_random, particles);
  }
  void play_consume_sound(const ConsumeSound& sound) {
    bounded_sound_queue::push_static(consume.queues.sound_events, world_point(consume.world, consume.player.position),
                                     sound.sound, sound.volume, sound.pitch);
  }
  void apply_consumed(const std::vector<ItemUseEvent>& applying) {
    // With nothing to apply, no damage context is built; otherwise one context serves the whole
    // batch.
    if (applying.empty()) return;
    const PlayerDamageContext context = damage::damage_context(consume.player, consume.survival, consume.installed);
    for (const ItemUseEvent& event : applying) apply_to_saved_player(consume, context, event);
  }
  void throw_item_from_player(ItemStack stack, bool no_thrower) {
    const PlayerState& p = consume.player;
    inventory::throw_item_from_player(consume.items, std::move(stack), consume.world.origin, p.position,
                                      ThrowLook{p.yaw, p.pitch, p.pose}, no_thrower);
  }
};

}  // namespace

// The call below has three arguments and so reaches the header's template, not this function
// again. The false rule throws remainders as the player's own.
void apply_consume_results(const ConsumeRecords& consume) {
  SavedConsumeWorld world{consume};
  apply_consume_results(consume.item_use, world, ConsumeRules{.remainders_without_thrower = false});
}

void ignite_player(const PlayerHitRecords& harm, std::int32_t ticks) {
  const ActiveRegistries registries(harm.installed.enchantments ? *harm.installed.enchantments
                                                                : Shared<EnchantmentRegistry>::make());
  Result<AttributeInstance> worn = inventory::collect_attribute_modifiers(harm.player.attributes.burning_time,
                                                                          *harm.inventory, registries, "burning_time");
  // An error from collecting the modifiers is carried into the same result, so both failures share
  // one report and leave the fire as it was.
  Result<double> burning_time = worn ? worn->value(0.0, 1024.0) : Result<double>(std::unexpected(worn.error()));
  if (!burning_time) {
    harm.messages.status.push_back("player burning time: " + burning_time.error().to_string());
    return;
  }
  // Part ticks round up: 5 ticks at a burning time of 0.5 make 2.5, so 3. The product can exceed
  // 32 bits, hence the saturating cast.
  const std::int32_t scaled = saturating_cast<std::int32_t>(std::ceil(static_cast<double>(ticks) * *burning_time));
  std::int16_t& fire = harm.player.fire_ticks;
  // The comparison uses the full 32-bit value: a fire already at 32767 against 40000 goes on and
  // is written as 32767 again.
  if (fire >= scaled) return;
  const GameMode mode = harm.player.game_mode;
  // In creative and spectator mode a burn of 100 ticks becomes 1, while 0 stays 0.
  const std::int32_t next = game_mode::is_creative_or_spectator(mode) ? std::min(scaled, 1) : scaled;
  // The fire count is kept in 16 bits; a longer burn is held at the longest it can hold.
  fire = static_cast<std::int16_t>(std::min<std::int32_t>(next, std::numeric_limits<std::int16_t>::max()));
}

}  // namespace loam::survival
