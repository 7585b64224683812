/*
 * Queues chunk deliveries and answers questions about which chunks are held, parked, waiting or
 * pinned. Queuing only appends to the list; the slot maps and the world stay as they are until the
 * delivery is taken in. The functions work on the state passed to them and take no lock
 * themselves.
 */
#include "session/residency/residency_state.h"

#include <algorithm>
#include <utility>

namespace loam {

// Declaring the move operations leaves the type without copies, so a state is handed over, not
// duplicated.
ResidencyState::ResidencyState() = default;
ResidencyState::~ResidencyState() = default;
ResidencyState::ResidencyState(ResidencyState&&) noexcept = default;
ResidencyState& ResidencyState::operator=(ResidencyState&&) noexcept = default;

void queue_chunk_delivery(ResidencyState& residency, std::int32_t x, std::int32_t z,
                          std::optional<LoadedWorld> block_chunk, std::optional<EntitySlot> entities,
                          std::optional<PoiSlot> poi, std::optional<SpawnHeightmaps> heightmaps,
                          std::optional<ReadTicket> ticket) {
  // The values follow the member order of ChunkDelivery, which differs from the parameter order.
  residency.deliveries.push_back(ChunkDelivery{std::move(heightmaps), std::move(block_chunk), std::move(entities),
                                               std::move(poi), ChunkPos{x, z}, std::move(ticket)});
}

std::set<ChunkPos> take_stream_notices(ResidencyState& residency) {
  return std::exchange(residency.stream_notices, {});
}

namespace residency {

// The pointer leads into the map: it survives insertions of other chunks but not the removal of
// this entry.
const EntitySlot* entity_slot(const ResidencyState& state, ChunkPos chunk) {
  const auto it = state.entity_slots.find(chunk);
  return it != state.entity_slots.end() ? &it->second : nullptr;
}

const PoiSlot* poi_slot(const ResidencyState& state, ChunkPos chunk) {
  const auto it = state.poi_slots.find(chunk);
  return it != state.poi_slots.end() ? &it->second : nullptr;
}

bool poi_source_unedited(const ResidencyState& state, ChunkPos chunk) { return !state.poi_edited.contains(chunk); }

bool chunk_known(const ResidencyState& state, const LoadedWorld& world, ChunkPos chunk) {
  return world.chunks.contains(chunk) || state.parked_chunks.contains(chunk);
}

bool chunk_known_or_queued(const ResidencyState& state, const LoadedWorld& world, ChunkPos chunk) {
  if (chunk_known(state, world, chunk)) return true;
  // Walks the whole queue, so the quicker map lookups come first.
  return std::ranges::any_of(state.deliveries,
                             [&](const ChunkDelivery& d) { return d.pos == chunk && d.block_chunk.has_value(); });
}

std::set<ChunkPos> queued_delivery_chunks(const ResidencyState& state) {
  std::set<ChunkPos> out;
  for (const ChunkDelivery& delivery : state.deliveries) {
    if (delivery.carries_something()) out.insert(delivery.pos);
  }
  return out;
}

Result<void> store_poi_chunk(ResidencyState& state, ChunkPos chunk, std::optional<PoiSlot> field) {
  // Runs before the early return, so a bad document is reported even for an edited chunk that
  // would ignore it.
  LOAM_TRY(poi_chunk::validate_for(chunk.x, chunk.z, field));
  if (!field || state.poi_edited.contains(chunk)) return {};
  const auto it = state.poi_slots.find(chunk);
  // A free place is filled and a wanted one replaced; otherwise the new document is dropped and
  // the call still succeeds.
  if (it == state.poi_slots.end()) {
    state.poi_slots.emplace(chunk, std::move(*field));
  } else if (it->second.is_wanted()) {
    it->second = std::move(*field);
  }
  return {};
}

bool pinned(const ResidencyState& state, ChunkPos chunk) {
  for (const std::set<ChunkPos>& pins : state.pin_sets) {
    if (pins.contains(chunk)) return true;
  }
  return false;
}

}  // namespace residency
}  // namespace loam
