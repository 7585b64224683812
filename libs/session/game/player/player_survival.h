#pragma once

// The player's survival bookkeeping with the saved game's own records: the consumed items' outcomes
// reaching the status effects, and catching fire.

#include <concepts>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/random.h"
#include "session/blocks/movement/location_effects.h"
#include "session/entities/items.h"
#include "session/entities/survival.h"
#include "session/game/state/player_hit_records.h"
#include "session/items/item_use.h"

namespace loam {

struct GameWorld;
struct PlayerState;
struct EventQueues;

namespace survival {

// What the consumed items' events come to before they reach the player: their sounds in order and
// the events whose effects apply.
struct ConsumeOutcomes {
  std::vector<ConsumeSound> sounds;
  std::vector<ItemUseEvent> applying;
};

// Rolls the events in order from `random`, their particles into `particles`. The sounds and effects
// are then each world's to play and apply, and the remainders its to throw from the player.
ConsumeOutcomes consume_outcomes(std::vector<ItemUseEvent> events, Lcg48Random& random, ConsumeParticleSink& particles);

// Where the worlds' consumed outcomes part.
struct ConsumeRules {
  // The demo throws the remainders as a screen gives stacks back, with no thrower; the saved world as
  // the player's own.
  bool remainders_without_thrower = false;
};

// What the consumed items' outcomes reach of a game's world: the events rolled with its effects random
// and its particles, where their sounds play, how the events that apply reach its player's effects,
// and its throw from the player.
template <typename World>
concept ConsumeWorld = requires(World& w, std::vector<ItemUseEvent> events, const ConsumeSound& sound,
                                const std::vector<ItemUseEvent>& applying, ItemStack stack) {
  { w.roll_consumed(std::move(events)) } -> std::same_as<ConsumeOutcomes>;
  w.play_consume_sound(sound);
  w.apply_consumed(applying);
  w.throw_item_from_player(std::move(stack), true);
};

// Takes item use's pending events and remainders whole, over either game: the events' sounds in order
// and the effects of those that apply, then the remainders thrown from the player.
template <ConsumeWorld World>
void apply_consume_results(ItemUseOutputs& item_use, World& world, const ConsumeRules& rules) {
  std::vector<ItemUseEvent> events = std::exchange(item_use.events, {});
  std::vector<ItemStack> drops = std::exchange(item_use.drops, {});
  if (!events.empty()) {
    const ConsumeOutcomes outcomes = world.roll_consumed(std::move(events));
    for (const ConsumeSound& sound : outcomes.sounds) world.play_consume_sound(sound);
    world.apply_consumed(outcomes.applying);
  }
  for (ItemStack& stack : drops) world.throw_item_from_player(std::move(stack), rules.remainders_without_thrower);
}

// What the consumed items' outcomes reach: item use's pending events and remainders, the effects
// random, the player's records with the status effects' journal and the equipment values the speed
// effects refresh, the sound and particle queues, the game time the particles are stamped with, and the
// dropped items the remainders join.
struct ConsumeRecords {
  ItemUseOutputs& item_use;
  GameRandoms& randoms;
  const GameWorld& world;
  PlayerState& player;
  SurvivalState& survival;
  PlayerPhaseState& player_phases;
  const Shared<PlayerInventory>& inventory;
  const WorldTables& installed;
  const PlayerLocationEffects& location_effects;
  const DriverState& driver;
  EventQueues& queues;
  GameMessages& messages;
  ItemStore& items;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.item_use } -> std::convertible_to<ItemUseOutputs&>;
    { h.randoms } -> std::convertible_to<GameRandoms&>;
    { h.world } -> std::convertible_to<const GameWorld&>;
    { h.player } -> std::convertible_to<PlayerState&>;
    { h.survival } -> std::convertible_to<SurvivalState&>;
    { h.player_phases } -> std::convertible_to<PlayerPhaseState&>;
    { h.inventory } -> std::convertible_to<const Shared<PlayerInventory>&>;
    { h.installed } -> std::convertible_to<const WorldTables&>;
    { h.location_effects } -> std::convertible_to<const PlayerLocationEffects&>;
    { h.driver } -> std::convertible_to<const DriverState&>;
    { h.queues } -> std::convertible_to<EventQueues&>;
    { h.messages } -> std::convertible_to<GameMessages&>;
    { h.items } -> std::convertible_to<ItemStore&>;
  }
  explicit ConsumeRecords(Holder& holder)
      : item_use(holder.item_use),
        randoms(holder.randoms),
        world(holder.world),
        player(holder.player),
        survival(holder.survival),
        player_phases(holder.player_phases),
        inventory(holder.inventory),
        installed(holder.installed),
        location_effects(holder.location_effects),
        driver(holder.driver),
        queues(holder.queues),
        messages(holder.messages),
        items(holder.items) {}
};

// The saved game's consumed outcomes. The one place where consumed items reach the saved player's
// status effects.
void apply_consume_results(const ConsumeRecords& consume);

// Sets the player burning for `ticks` scaled by the burning time, never lowering the fire.
void ignite_player(const PlayerHitRecords& harm, std::int32_t ticks);

}  // namespace survival
}  // namespace loam
