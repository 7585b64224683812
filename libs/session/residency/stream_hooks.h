#pragma once

// The game as the chunk stream sees it: what it holds and wants, and the queue the stream delivers
// into. The played game answers every question itself; the stream never reaches past these.

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/position.h"
#include "persistence/world.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

class StreamHooks {
 public:
  virtual ~StreamHooks() = default;

  // None while the player stands outside the supported block coordinate range.
  virtual std::optional<ChunkPos> player_chunk() const = 0;
  virtual std::optional<ChunkWindow> respawn_stream_chunk() const = 0;
  // Resident or parked.
  virtual bool chunk_known(std::int32_t x, std::int32_t z) const = 0;
  // Known, or its terrain waits in the delivery queue.
  virtual bool chunk_known_or_queued(std::int32_t x, std::int32_t z) const = 0;
  virtual const EntitySlot* chunk_entry_primary(std::int32_t x, std::int32_t z) const = 0;
  virtual const PoiSlot* chunk_entry_secondary(std::int32_t x, std::int32_t z) const = 0;
  virtual bool poi_source_unedited(std::int32_t x, std::int32_t z) const = 0;
  // Every part none announces the chunk as absent.
  virtual void queue_chunk_delivery(std::int32_t x, std::int32_t z, std::optional<LoadedWorld> block_chunk,
                                    std::optional<EntitySlot> entities, std::optional<PoiSlot> poi,
                                    std::optional<SpawnHeightmaps> heightmaps, std::optional<ReadTicket> ticket) = 0;
  virtual std::set<ChunkPos> queued_delivery_chunks() const = 0;
  // Deliveries the game refused as read before a world write.
  virtual std::set<ChunkPos> take_stream_notices() = 0;
  // Problems found while streamed chunks became resident.
  virtual std::vector<std::string> take_diagnostics() = 0;
  // The game's pending resident window and pending respawn window (none clears it).
  virtual void set_stream_centre(ChunkWindow window) = 0;
  virtual void set_secondary_stream_area(std::optional<ChunkWindow> window) = 0;
  // The published world; null when the game plays no saved-world `LoadedWorld`.
  virtual const LoadedWorld* published_world() const = 0;
};

}  // namespace loam
