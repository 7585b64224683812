#pragma once

#include <cstdint>

#include "session/items/event_queues.h"
#include "session/items/slot_clicks.h"
#include "world/collision.h"

namespace loam {

struct LoadedGame;

// Positions are relative to the world origin unless named world. The handlers of the use chain
// answer whether they took the use; a declining handler leaves the game as it was.
bool use_bucket(LoadedGame& game, ItemSlotKind kind, std::uint8_t index);
bool pour_bucket(LoadedGame& game, ItemSlotKind kind, std::uint8_t index);
bool use_glass_bottle(LoadedGame& game, ItemSlotKind kind, std::uint8_t index);
// Appends a fluid cue at a world position, stamped with the event sequence.
void queue_fluid_cue(EventQueues& queues, std::uint8_t cue, const DVec3& position, float volume, float pitch);

}  // namespace loam
