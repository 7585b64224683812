#pragma once

// The player's survival bookkeeping with the saved game's own records: the consumed items' outcomes
// reaching the status effects, and catching fire.

#include <concepts>
#include <cstdint>
#include <string_view>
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

// Takes item use's pending events and remainders whole and applies them. The one place where consumed
// items reach the saved player's status effects.
void apply_consume_results(const ConsumeRecords& consume);

// Sets the player burning for `ticks` scaled by the burning time, never lowering the fire.
void ignite_player(const PlayerHitRecords& harm, std::int32_t ticks);

}  // namespace survival
}  // namespace loam
