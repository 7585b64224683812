#pragma once

#include "session/entities/items.h"
#include "session/entities/orbs.h"
#include "session/items/event_queues.h"

namespace loam {

// The pickups and quenchings the item and orb stores noted during the tick, as the tick's records:
// the dropped items' as the game's own (source 0), the orbs' as its entity store's (source 1), which is
// how the sound of a pickup tells an item from an orb.
void collect_entity_records(ItemStore& items, OrbStore& orbs, TickOutputs& outputs);
// After a tick: those records and the tick's own sounds into the game's queues, in the order the
// client plays them.
void transfer_tick_records(ItemStore& items, OrbStore& orbs, TickOutputs& outputs, EventQueues& queues);

}  // namespace loam
