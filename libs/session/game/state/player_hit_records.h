#pragma once

#include <concepts>

#include "core/shared.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/game_messages.h"
#include "session/game/state/tick_state.h"
#include "session/items/event_queues.h"
#include "session/items/inventory.h"
#include "session/residency/game_world.h"
#include "session/residency/world_tables.h"

namespace loam {

// What a hit on the player touches: the player's records and inventory with the armour cache's
// tables, the randoms of the reaction, the sound and particle queues, the driver's clock and the
// published death location, the status lines and the tick's inexact-damage mark.
struct PlayerHitRecords {
  const GameWorld& world;
  PlayerState& player;
  SurvivalState& survival;
  PlayerPhaseState& player_phases;
  const WorldTables& installed;
  Shared<PlayerInventory>& inventory;
  GameRandoms& randoms;
  EventQueues& queues;
  DriverState& driver;
  GameMessages& messages;
  TickState& ticks;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.world } -> std::convertible_to<const GameWorld&>;
    { h.player } -> std::convertible_to<PlayerState&>;
    { h.survival } -> std::convertible_to<SurvivalState&>;
    { h.player_phases } -> std::convertible_to<PlayerPhaseState&>;
    { h.installed } -> std::convertible_to<const WorldTables&>;
    { h.inventory } -> std::convertible_to<Shared<PlayerInventory>&>;
    { h.randoms } -> std::convertible_to<GameRandoms&>;
    { h.queues } -> std::convertible_to<EventQueues&>;
    { h.driver } -> std::convertible_to<DriverState&>;
    { h.messages } -> std::convertible_to<GameMessages&>;
    { h.ticks } -> std::convertible_to<TickState&>;
  }
  explicit PlayerHitRecords(Holder& holder)
      : world(holder.world),
        player(holder.player),
        survival(holder.survival),
        player_phases(holder.player_phases),
        installed(holder.installed),
        inventory(holder.inventory),
        randoms(holder.randoms),
        queues(holder.queues),
        driver(holder.driver),
        messages(holder.messages),
        ticks(holder.ticks) {}
};

}  // namespace loam
