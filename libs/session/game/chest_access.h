#pragma once

#include <optional>

#include "core/position.h"
#include "session/blocks/chest_access.h"

namespace loam {

struct LoadedGame;

namespace chest_access {

// The sound of a chest's lid at its centre (the middle of both halves for a double chest): one per
// double chest, from its right half; nothing for a spectator.
void play_chest_sound(LoadedGame& game, const IVec3& position, const std::optional<IVec3>& partner, bool open);
// "voxelmoor:container_open" or "voxelmoor:container_close" at the chest, when a sensor could hear it.
void emit_container_event(LoadedGame& game, const IVec3& position, bool open);
// Powers or unpowers a trapped chest, updating the lamps round it and round the block below.
void update_trapped_chest(LoadedGame& game, const IVec3& position, bool open);
// The locked chest's notice for the client and its sound, at world positions.
void chest_locked_feedback(LoadedGame& game, const IVec3& position, const std::optional<IVec3>& partner,
                           std::optional<NbtTag> title);

}  // namespace chest_access
}  // namespace loam
