/*
 * Drains the pickup and extinguish notes of the item and orb stores into the tick's outputs, then
 * hands those outputs to the event queues. Collecting has to come first, because the transfers
 * read the lists it fills.
 */
#include "session/entities/pickup_records.h"

#include <utility>

namespace loam {

void collect_entity_records(ItemStore& items, OrbStore& orbs, TickOutputs& outputs) {
  // The exchange leaves the store's list empty, so a note is delivered once even if this runs
  // again.
  for (const DVec3& p : std::exchange(items.pickup_sounds, {})) outputs.positions.push_back({{}, p[0], p[1], p[2]});
  for (const DVec3& p : std::exchange(orbs.pickup_sounds, {}))
    outputs.entity_positions.push_back({{}, p[0], p[1], p[2]});
  for (const ExtinguishSound& e : std::exchange(items.extinguish_sounds, {}))
    outputs.extinguishes.push_back({e.position[0], e.position[1], e.position[2]});
  for (const ExtinguishSound& e : std::exchange(orbs.extinguish_sounds, {}))
    outputs.entity_extinguishes.push_back({e.position[0], e.position[1], e.position[2]});
}

void transfer_tick_records(ItemStore& items, OrbStore& orbs, TickOutputs& outputs, EventQueues& queues) {
  collect_entity_records(items, orbs, outputs);
  transfer_position_records(queues.position_sounds, outputs.positions, outputs.entity_positions);
  transfer_extinguish_records(queues.extinguish_sounds, outputs.extinguishes, outputs.entity_extinguishes);
  transfer_sound_records(queues.sound_events, outputs.sounds);
}

}  // namespace loam
