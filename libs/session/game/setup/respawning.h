#pragma once

#include <string_view>

#include "core/error.h"
#include "session/entities/player_state.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/restore.h"

namespace loam {

struct LoadedGame;

inline constexpr std::string_view kCannotRespawn = "cannot respawn: ";

// The dead player's side of the tick: the request, the respawn step and the
// reduced tick that runs while no respawn happens.
namespace respawning {

// Empties the input ring; true when a respawn request (kind 4) was among the records. The demo
// world's dead player drains its ring the same way.
bool drain_inputs(RingQueue<PlayerInput>& ring);

// Requests a respawn when the death drops are done, nothing blocks it and either the immediate-respawn
// rule or the player's request (with a usable respawn) asks for one.
void trigger(SurvivalState& survival, SetupState& setup, const RestoreSlots& restores, const DriverState& driver,
             bool requested);

// Brings the player back; an error leaves the player dead with the request in place. `respawned`
// is false when the world spawn is not resolved yet, which waits without a message.
Result<void> step(LoadedGame& game, bool& respawned);

// The first five steps of the reduced tick: released buttons, camera, eye height and field of view.
void settle_dead_player(PlayerState& player, SetupState& setup, OpeningValues& opening);

// The reduced tick's item step: dropped items and orbs with the raining state.
void tick_items(LoadedGame& game);

}  // namespace respawning
}  // namespace loam
