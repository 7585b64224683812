#pragma once

#include "session/blocks/game_events.h"

namespace loam {

struct LoadedGame;

namespace game_events {

// In single play the one entity that raises game events is the player.
EventSource player_source(const LoadedGame& game);
EventSourceEntity player_entity(const LoadedGame& game);

}  // namespace game_events
}  // namespace loam
