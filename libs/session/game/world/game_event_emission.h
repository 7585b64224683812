#pragma once

#include <optional>
#include <string_view>

#include "core/position.h"
#include "session/blocks/changes/game_events.h"
#include "session/entities/player_state.h"
#include "session/items/event_queues.h"
#include "world/collision.h"

namespace loam {

struct LoadedGame;

namespace game_events {

// Game events and chests.
// Offers the event at `position` (world coordinates) to the sculk sensors that can hear it;
// `affected_block` names the block the event happened to, when there is one.
void emit_game_event(LoadedGame& game, std::string_view event, const DVec3& position, const EventSourceEntity& entity,
                     EventSource source, std::optional<std::string_view> affected_block);
// A step on the sculk sensor at `sensor` (world coordinates) offered straight to its listener.
void sculk_sensor_step_vibration(LoadedGame& game, const IVec3& sensor);

// Announces a game event to the vibration listeners round `position` (world coordinates), with the
// player as its source when `source` names one.
void emit_game_event_by(LoadedGame& game, std::string_view event, const DVec3& position,
                        const std::optional<EntityUuid>& source);
// The player's event at the centre of the block at `position` (origin-relative).
void emit_player_block_event(LoadedGame& game, std::string_view event, const IVec3& position);

}  // namespace game_events
}  // namespace loam
