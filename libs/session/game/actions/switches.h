#pragma once

#include <string_view>

#include "core/position.h"
#include "session/blocks/block_uses.h"

namespace loam {

struct LoadedGame;

// Levers and buttons placed by the player and the game events of their use. Positions are relative
// to the world origin.
namespace switches {

// A link of the place chain: a lever or button on the first sturdy face in the view order.
PlaceAnswer place_lever_or_button(LoadedGame& game, PlaceAnswer previous, const RayHit& hit);
// "voxelmoor:block_activate" or "voxelmoor:block_deactivate" at the lever's centre.
void emit_lever_event(LoadedGame& game, const IVec3& relative, bool powered);

bool press_button(LoadedGame& game, const IVec3& relative);
bool toggle_lever(LoadedGame& game, const IVec3& relative);
bool set_powered(LoadedGame& game, const IVec3& relative, std::string_view name, bool value);

}  // namespace switches
}  // namespace loam
