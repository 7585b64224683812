#pragma once

// The player as the world's rules see it: the source of its game events, its box where placement
// tests it, and the sounds played at it.

#include <string_view>

#include "session/blocks/changes/game_events.h"
#include "session/blocks/placement/placement.h"
#include "session/entities/player_state.h"
#include "session/items/event_queues.h"
#include "session/residency/game_world.h"

namespace loam {

namespace game_events {

// In single play the one entity that raises game events is the player.
EventSource player_source(const PlayerState& player);
EventSourceEntity player_entity(const PlayerState& player);

}  // namespace game_events

// The player's box where the placement obstruction tests see it.
PlacerBox player_box_of(const PlayerState& player);

namespace survival {

// A sound at the player's feet in world coordinates, at volume 0.5 and pitch 0.75.
void play_sound_at_player(const GameWorld& world, const PlayerState& player, EventQueues& queues,
                          std::string_view static_sound);

}  // namespace survival
}  // namespace loam
