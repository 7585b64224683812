#pragma once

#include <concepts>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "session/blocks/changes/game_events.h"
#include "session/blocks/changes/pipeline.h"
#include "session/blocks/redstone/redstone_signal.h"
#include "session/entities/player_state.h"
#include "session/game/state/frame_driver.h"
#include "session/items/event_queues.h"
#include "session/residency/residency_state.h"
#include "world/collision.h"

namespace loam {

// What a game event reaches: the signals a calibrated sensor reads beside the blocks and the tables,
// the player as the event's source, the game time a listener keeps, the sensors' listeners and the
// marks that save a changed sensor with its chunk.
struct GameEventContext {
  SignalReads signals;
  const PlayerState& player;
  const DriverState& driver;
  ResidencyState& residency;
  BlockChangeState& changes;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.player } -> std::convertible_to<const PlayerState&>;
    { h.driver } -> std::convertible_to<const DriverState&>;
    { h.residency } -> std::convertible_to<ResidencyState&>;
    { h.changes } -> std::convertible_to<BlockChangeState&>;
  }
  explicit GameEventContext(Holder& holder)
      : signals(SignalReads(holder)),
        player(holder.player),
        driver(holder.driver),
        residency(holder.residency),
        changes(holder.changes) {}
};

namespace game_events {

// Game events and chests.
// Offers the event at `position` (world coordinates) to the sculk sensors that can hear it;
// `affected_block` names the block the event happened to, when there is one.
void emit_game_event(const GameEventContext& events, std::string_view event, const DVec3& position,
                     const EventSourceEntity& entity, EventSource source,
                     std::optional<std::string_view> affected_block);
// A step on the sculk sensor at `sensor` (world coordinates) offered straight to its listener.
void sculk_sensor_step_vibration(const GameEventContext& events, const IVec3& sensor);

// Announces a game event to the vibration listeners round `position` (world coordinates), with the
// player as its source when `source` names one.
void emit_game_event_by(const GameEventContext& events, std::string_view event, const DVec3& position,
                        const std::optional<EntityUuid>& source);
// The player's event at the centre of the block at `position` (origin-relative).
void emit_player_block_event(const GameEventContext& events, std::string_view event, const IVec3& position);

}  // namespace game_events
}  // namespace loam
