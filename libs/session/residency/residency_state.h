#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <set>
#include <string>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/deferred_updates.h"
#include "session/residency/entity_import.h"
#include "world/loaded.h"

namespace loam {

// Which chunks the game holds, parks and waits for, with the side documents and indexes kept per chunk.
struct ResidencyState {
  // Out of line: compiled once rather than in every file that holds one.
  ResidencyState();
  ~ResidencyState();
  ResidencyState(ResidencyState&&) noexcept;
  ResidencyState& operator=(ResidencyState&&) noexcept;

  std::set<ChunkPos> indexed_chunks;
  // Player actions.
  std::optional<std::int32_t> streaming_radius;  // enabled while present
  // Chunk residency.
  std::optional<ChunkWindow> resident_window;
  std::optional<ChunkWindow> pending_resident_window;
  std::optional<ChunkWindow> respawn_window;
  PendingRespawnWindow pending_respawn_window;
  std::map<ChunkPos, Shared<Chunk>> parked_chunks;
  std::set<ChunkPos> stream_notices;  // deliveries refused as stale
  std::uint64_t revision = 0;         // raised by every update that changed anything
  std::deque<ChunkDelivery> deliveries;
  std::map<ChunkPos, EntitySlot> entity_slots;
  std::map<ChunkPos, PoiSlot> poi_slots;
  std::set<ChunkPos> poi_edited;
  // Chunks that must never be parked: block changes and relighting, tick scheduling, saved tick
  // restore, chest opening.
  std::array<std::set<ChunkPos>, 4> pin_sets;
  // Per chunk: none until computed, then none (the saved entities cannot interfere) or the reason.
  std::map<ChunkPos, std::optional<std::optional<std::string>>> entity_collision_cache;
  SavedEntityImports imports;
  SculkIndex sculk;
  // The session core's two environment switch bytes and the byte after them, and the counter raised
  // when the first is 1 as the resident set changes.
  std::array<std::uint8_t, 3> environment_switches{};
  std::uint64_t environment_counter = 0;
  // Chunks whose contents changed.
  std::set<ChunkPos> changed_chunks;
};

// Files a chunk the reader delivered; the next residency update takes it in.
void queue_chunk_delivery(ResidencyState& residency, std::int32_t x, std::int32_t z,
                          std::optional<LoadedWorld> block_chunk, std::optional<EntitySlot> entities,
                          std::optional<PoiSlot> poi, std::optional<SpawnHeightmaps> heightmaps,
                          std::optional<ReadTicket> ticket);
// The chunks whose deliveries were refused as stale since the last call, for the reader to read again.
std::set<ChunkPos> take_stream_notices(ResidencyState& residency);

// What the chunk stream and the residency update ask of the resident set. Chunks are chunk coordinates.
namespace residency {

// The chunk's entity slot, or its POI slot; null while it has none.
const EntitySlot* entity_slot(const ResidencyState& state, ChunkPos chunk);
const PoiSlot* poi_slot(const ResidencyState& state, ChunkPos chunk);
// Whether play left the chunk's points of interest as its saved POI document holds them.
bool poi_source_unedited(const ResidencyState& state, ChunkPos chunk);
// Whether the world holds the chunk or it is parked; `chunk_known_or_queued` also when a waiting
// delivery brings its block chunk.
bool chunk_known(const ResidencyState& state, const LoadedWorld& world, ChunkPos chunk);
bool chunk_known_or_queued(const ResidencyState& state, const LoadedWorld& world, ChunkPos chunk);
// The chunks of the waiting deliveries that carry anything.
std::set<ChunkPos> queued_delivery_chunks(const ResidencyState& state);
// Files a checked POI document for the chunk, unless play edited its points or a document is filed
// that is not merely wanted.
Result<void> store_poi_chunk(ResidencyState& state, ChunkPos chunk, std::optional<PoiSlot> field);
// Whether a pin set holds the chunk.
bool pinned(const ResidencyState& state, ChunkPos chunk);

}  // namespace residency
}  // namespace loam
