/*
 * Runs the player's item use and carries out its results. `start`, `validate` and `tick` lend the
 * game's use record and its two queues to `ActiveItemUse` for one call, during which drops and
 * events may pile up. `drain` then empties the queues, turning events into particles, sounds and
 * effect changes, and throwing the drops. Nothing queued reaches the player or the world until
 * `drain` runs.
 */
#include "session/game/item_use_phase.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "session/entities/item_break_effects.h"
#include "session/game/loaded_game.h"
#include "session/game/player_control.h"

namespace loam::item_use_phase {
namespace {

constexpr std::int32_t kHungerTicks = 600;

// The use record travels with its queues for one call; every member moves without copying.
template <typename Body>
auto with_state(LoadedGame& game, Body&& body) {
  // Until `Restore` runs, the game's own queues and use record are moved-from, so `body` must work
  // through `state`. Anything written straight to those members meanwhile is overwritten on the
  // way out.
  ItemUseState state{std::move(game.item_use_drops), std::move(game.item_use_events),
                     std::move(game.player.active_use)};
  // Refreshed at the start of each call from the held use button, replacing whatever the record
  // carried.
  state.use.started = game.player.actions.use_held;
  // A destructor does the handing back so that it happens on every way out of `body`, an exception
  // included; otherwise the game would lose its queues and the use in progress.
  struct Restore {
    LoadedGame& game;
    ItemUseState& state;
    ~Restore() {
      game.item_use_drops = std::move(state.drops);
      game.item_use_events = std::move(state.events);
      game.player.active_use = std::move(state.use);
    }
  } restore{game, state};
  return body(state);
}

std::array<double, 3> feet_world(const LoadedGame& game) {
  const IVec3& o = game.world.origin;
  return {game.player.position[0] + o.x, game.player.position[1] + o.y, game.player.position[2] + o.z};
}

// Eye, angles and stamp are taken once at construction, so all particles of one `drain` start from
// the same view.
class GameParticles final : public ConsumeParticleSink {
 public:
  explicit GameParticles(LoadedGame& game) : game_(game) {
    const std::array<double, 3> feet = feet_world(game);
    // Poses above 3 share the last eye height, which keeps the index inside the table.
    const double eye_height = item_break_effects::kEyeHeights[std::min<std::size_t>(game.player.pose, 3)];
    eye_ = {feet[0], feet[1] + eye_height, feet[2]};
    // Radians to degrees, with yaw turned by half a circle and pitch negated: yaw 0 becomes -180,
    // and pitch 0.5 becomes about -28.65.
    yaw_ = game.player.yaw * 57.29578f - 180.0f;
    pitch_ = game.player.pitch * -57.29578f;
    const std::int64_t time = game.driver.game_time;
    // Shifted by one so that 0 is left for a negative game time; time 0 is stamped 1.
    stamp_ = time < 0 ? 0 : static_cast<std::uint64_t>(time) + 1;
  }
  void push(const Shared<ItemStack>& stack, const std::array<float, 4>& r) override {
    const BreakParticleStart start = break_particle_origin(r[0], r[1], r[2], r[3], eye_, yaw_, pitch_);
    particle_event_queue::push(game_.queues.particle_bursts, stack, start.position, start.velocity, stamp_);
  }

 private:
  LoadedGame& game_;
  std::array<double, 3> eye_{};
  float yaw_ = 0.0f;
  float pitch_ = 0.0f;
  std::uint64_t stamp_ = 0;
};

void apply_event(PlayerState& player, const ItemUseEvent& event) {
  // Speed and slowness feed the movement speed, which is cached.
  if (apply_event_to_effects(player.effects, player.breathing, event)) player.movement_speed_cache.reset();
}

}  // namespace

// Maps by name, so the two enums need not agree in their numbering. A value without a case falls
// through to the hunger slot, so a new `EffectId` needs its own line here.
EffectSlotId effect_slot_of(EffectId effect) {
  switch (effect) {
    case EffectId::Hunger: return EffectSlotId::Hunger;
    case EffectId::Poison: return EffectSlotId::Poison;
    case EffectId::NightVision: return EffectSlotId::NightVision;
    case EffectId::FireResistance: return EffectSlotId::FireResistance;
    case EffectId::WaterBreathing: return EffectSlotId::WaterBreathing;
    case EffectId::Regeneration: return EffectSlotId::Regeneration;
    case EffectId::JumpBoost: return EffectSlotId::JumpBoost;
    case EffectId::SlowFalling: return EffectSlotId::SlowFalling;
    case EffectId::Speed: return EffectSlotId::Speed;
    case EffectId::Slowness: return EffectSlotId::Slowness;
    case EffectId::Resistance: return EffectSlotId::Resistance;
    case EffectId::Levitation: return EffectSlotId::Levitation;
    case EffectId::DolphinsGrace: return EffectSlotId::DolphinsGrace;
    case EffectId::ConduitPower: return EffectSlotId::ConduitPower;
    case EffectId::BreathOfTheNautilus: return EffectSlotId::BreathOfTheNautilus;
  }
  return EffectSlotId::Hunger;
}

// `hand` is cast without a check and must already be a valid `ItemSlotKind`.
bool start(LoadedGame& game, std::uint8_t hand, std::uint8_t slot) {
  return with_state(game, [&](ItemUseState& state) {
    return ActiveItemUse::start_in_slot(state, game.inventory, game.survival.health_and_food, game.player.game_mode,
                                        static_cast<ItemSlotKind>(hand), slot);
  });
}

void validate(LoadedGame& game) {
  with_state(game, [&](ItemUseState& state) {
    ActiveItemUse::validate(state, game.inventory, game.survival.health_and_food, game.player.game_mode);
  });
}

void tick(LoadedGame& game) {
  with_state(game, [&](ItemUseState& state) {
    ActiveItemUse::tick(state, game.inventory, game.survival.health_and_food, game.player.game_mode);
  });
}

void drain(LoadedGame& game) {
  // The queue is taken out whole and left empty, so an event raised while these are handled waits
  // for the next `drain` and cannot disturb the loop. The explicit clear is needed because a
  // moved-from vector has no guaranteed content.
  std::vector<ItemUseEvent> events = std::move(game.item_use_events);
  game.item_use_events.clear();
  if (!events.empty()) {
    GameParticles particles(game);
    const std::array<double, 3> at = feet_world(game);
    for (const ItemUseEvent& event : events) {
      // Draws from the player's random stream, so the order of events affects the numbers each one
      // gets.
      const ConsumeEventOutcome outcome = items::consume_effect_outcome(event, game.randoms.player_random, &particles);
      for (const std::optional<ConsumeSound>& sound : outcome.sounds) {
        if (sound)
          bounded_sound_queue::push_static(game.queues.sound_events, at, sound->sound, sound->volume, sound->pitch);
      }
      if (outcome.apply) apply_event(game.player, event);
    }
  }
  // Drops go out after all events have been applied, with the same take-and-clear step as above.
  std::vector<ItemStack> drops = std::move(game.item_use_drops);
  game.item_use_drops.clear();
  for (ItemStack& stack : drops) game.services.inventory->throw_item_from_player(game, std::move(stack), false);
}

namespace {

// The slot ids form one range over two stores: those below `kActiveEffectSlots` live in
// `ActiveEffects`, the rest in `BreathingEffects`. The reference points into the caller's record.
EffectSlot& slot_of(ActiveEffects& effects, BreathingEffects& breathing, EffectId effect) {
  const EffectSlotId id = effect_slot_of(effect);
  if (static_cast<std::size_t>(id) >= kActiveEffectSlots) return breathing.slot(id);
  return effects.slot(id);
}

bool moves_speed(EffectId effect) { return effect == EffectId::Speed || effect == EffectId::Slowness; }

// Merges into a running effect through `EffectSlot::apply`, or fills an empty slot. The result
// depends on the kind of effect alone, so a speed effect reports true even if the merge changed
// nothing.
bool add_effect(ActiveEffects& effects, BreathingEffects& breathing, const EffectInstance& instance) {
  StatusEffect incoming;
  incoming.duration = instance.duration;
  incoming.amplifier = instance.amplifier;
  incoming.flags = {instance.ambient, instance.show_particles, instance.show_icon};
  EffectSlot& slot = slot_of(effects, breathing, instance.effect);
  if (slot.effect) {
    EffectSlot::apply(*slot.effect, incoming);
  } else {
    slot.effect = std::move(incoming);
  }
  return moves_speed(instance.effect);
}

}  // namespace

// Returns true when the cached movement speed has to be dropped; a caller that ignores this keeps
// moving at the old speed. Events that carry no effects change nothing and return false.
bool apply_event_to_effects(ActiveEffects& effects, BreathingEffects& breathing, const ItemUseEvent& event) {
  bool speed = false;
  if (std::holds_alternative<UseFinished>(event)) {
    speed = add_effect(effects, breathing, EffectInstance{kHungerTicks, 0, EffectId::Hunger, 0, 1, 1});
  } else if (const auto* apply = std::get_if<ApplyEffects>(&event)) {
    // `|=` does not short-circuit, so the remaining effects are still added once one of them has
    // touched speed.
    for (const EffectInstance& instance : apply->effects) speed |= add_effect(effects, breathing, instance);
  } else if (const auto* potion = std::get_if<PotionEffects>(&event)) {
    for (const EffectInstance& instance : potion->effects) speed |= add_effect(effects, breathing, instance);
  } else if (const auto* remove = std::get_if<RemoveEffects>(&event)) {
    for (const EffectId effect : remove->effects) {
      slot_of(effects, breathing, effect).effect.reset();
      speed |= moves_speed(effect);
    }
  } else if (std::holds_alternative<ClearAllEffects>(event)) {
    for (EffectSlot& slot : effects.slots) slot.effect.reset();
    for (EffectSlot& slot : breathing.slots) slot.effect.reset();
    // Reported without looking at whether speed or slowness was active; at worst the cache is
    // rebuilt once for nothing.
    speed = true;
  }
  return speed;
}

}  // namespace loam::item_use_phase
