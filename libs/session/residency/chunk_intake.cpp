/*
 * Decides which window takes a delivered chunk in and files the entity and POI documents that came
 * with it. A document is stored only while the chunk is resident or parked, and problems are
 * collected for the caller instead of ending the intake.
 */
#include "session/residency/chunk_intake.h"

#include <string>
#include <utility>

namespace loam::chunk_intake {

Acceptance accept(const ResidencyState& residency, ChunkPos chunk) {
  if (!residency.resident_window || residency.resident_window->holds(chunk)) return Acceptance::Resident;
  if (window_holds(residency.respawn_window, chunk)) return Acceptance::RespawnOnly;
  return Acceptance::Refused;
}

bool entity_document_matches(const EntitySlot& slot, ChunkPos chunk) {
  if (!slot.is_present()) return true;
  const EntityChunk& document = **slot.document;
  return document.x == chunk.x && document.z == chunk.z;
}

void install_side_documents(ResidencyState& residency, GameWorld& world, ChunkDelivery& delivery,
                            bool resident_delivery, ResidencyFlags& flags, std::vector<IntakeProblem>& problems) {
  const ChunkPos c = delivery.pos;
  const bool is_resident = world.world->chunks.contains(c);
  const bool known = is_resident || residency.parked_chunks.contains(c);
  if (delivery.entities && known) {
    const auto it = residency.entity_slots.find(c);
    // A slot that is already absent or present is kept; only a missing or wanted one takes the
    // delivered document.
    const bool settled = it != residency.entity_slots.end() && !it->second.is_wanted();
    if (!settled && !delivery.entities->is_wanted()) {
      if (!entity_document_matches(*delivery.entities, c)) {
        problems.push_back({"entity chunk", c, Error::msg(std::string(kEntityMismatch))});
      } else {
        residency.entity_slots.insert_or_assign(c, std::move(*delivery.entities));
        // The cache entry is emptied along with the slot, so nothing worked out from an earlier
        // document outlives it.
        residency.entity_collision_cache.insert_or_assign(c, std::nullopt);
        flags.changed = true;
        if (is_resident) flags.resident_changed = true;
      }
    }
  }
  if (delivery.poi && known) {
    if (Result<void> stored = residency::store_poi_chunk(residency, c, std::move(delivery.poi)); !stored)
      problems.push_back({"POI chunk", c, std::move(stored.error())});
  }
  // Without this entry a resident chunk that arrived empty-handed and is unknown here would leave
  // no trace in the world.
  if (!delivery.carries_side_data() && resident_delivery && !known) world.world.make_mut().requested_chunks.insert(c);
}

}  // namespace loam::chunk_intake
