/*
 * Runs eating and drinking steps on the player's records and folds resolved use events into the
 * effect slots. Each step moves the drops, the events and the use record into one temporary state,
 * hands that to ActiveItemUse and moves them back on the way out. Separately,
 * apply_event_to_effects changes the slots for one event and reports whether movement speed may
 * need recomputing.
 */
#include "session/game/actions/item_use_phase.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "session/entities/survival.h"

namespace loam::item_use_phase {
namespace {

// The use record travels with its queues for one call; every member moves without copying.
template <typename Body>
auto with_state(const ItemUseRecords& records, Body&& body) {
  ItemUseState state{std::move(records.outputs.drops), std::move(records.outputs.events),
                     std::move(records.player.active_use)};
  // The current held flag overwrites whatever the stored use record had, so the body works from
  // this call's input.
  state.use.started = records.player.actions.use_held;
  // The destructor moves the members back after the body's result is formed, also when the body
  // throws. Until then the records hold moved-from values, so the body must work through `state`.
  struct Restore {
    const ItemUseRecords& records;
    ItemUseState& state;
    ~Restore() {
      records.outputs.drops = std::move(state.drops);
      records.outputs.events = std::move(state.events);
      records.player.active_use = std::move(state.use);
    }
  } restore{records, state};
  return body(state);
}

}  // namespace

bool start(const ItemUseRecords& records, ItemSlotKind kind, std::uint8_t slot) {
  return with_state(records, [&](ItemUseState& state) {
    return ActiveItemUse::start_in_slot(state, records.inventory, records.survival.health_and_food,
                                        records.player.game_mode, kind, slot);
  });
}

void validate(const ItemUseRecords& records) {
  with_state(records, [&](ItemUseState& state) {
    ActiveItemUse::validate(state, records.inventory, records.survival.health_and_food, records.player.game_mode);
  });
}

void tick(const ItemUseRecords& records) {
  with_state(records, [&](ItemUseState& state) {
    ActiveItemUse::tick(state, records.inventory, records.survival.health_and_food, records.player.game_mode);
  });
}

namespace {

EffectSlot& slot_of(ActiveEffects& effects, BreathingEffects& breathing, EffectId effect) {
  const EffectSlotId id = survival::effect_slot(effect);
  // Ids from kActiveEffectSlots upward live in the breathing set, which takes the same id without
  // an offset.
  if (static_cast<std::size_t>(id) >= kActiveEffectSlots) return breathing.slot(id);
  return effects.slot(id);
}

bool moves_speed(EffectId effect) { return effect == EffectId::Speed || effect == EffectId::Slowness; }

bool add_effect(ActiveEffects& effects, BreathingEffects& breathing, const EffectInstance& instance) {
  StatusEffect incoming;
  incoming.duration = instance.duration;
  incoming.amplifier = instance.amplifier;
  incoming.flags = {instance.ambient, instance.show_particles, instance.show_icon};
  EffectSlot& slot = slot_of(effects, breathing, instance.effect);
  // A running effect is merged with the new one by the slot's own rule; an empty slot takes it
  // whole.
  if (slot.effect) {
    EffectSlot::apply(*slot.effect, incoming);
  } else {
    slot.effect = std::move(incoming);
  }
  return moves_speed(instance.effect);
}

}  // namespace

bool apply_event_to_effects(ActiveEffects& effects, BreathingEffects& breathing, const ItemUseEvent& event) {
  bool speed = false;
  if (std::holds_alternative<UseFinished>(event)) {
    speed = add_effect(effects, breathing, EffectInstance{survival::kFoodHungerDuration, 0, EffectId::Hunger, 0, 1, 1});
  } else if (const auto* apply = std::get_if<ApplyEffects>(&event)) {
    for (const EffectInstance& instance : apply->effects) speed |= add_effect(effects, breathing, instance);
  } else if (const auto* potion = std::get_if<PotionEffects>(&event)) {
    for (const EffectInstance& instance : potion->effects) speed |= add_effect(effects, breathing, instance);
  } else if (const auto* remove = std::get_if<RemoveEffects>(&event)) {
    for (const EffectId effect : remove->effects) {
      slot_of(effects, breathing, effect).effect.reset();
      // Removal reports speed even if the slot was already empty, so a true answer means
      // "recompute", not "it differed".
      speed |= moves_speed(effect);
    }
  } else if (std::holds_alternative<ClearAllEffects>(event)) {
    for (EffectSlot& slot : effects.slots) slot.effect.reset();
    for (EffectSlot& slot : breathing.slots) slot.effect.reset();
    speed = true;
  }
  return speed;
}

}  // namespace loam::item_use_phase
