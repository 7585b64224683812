#pragma once

#include <cstdint>
#include <optional>
#include <utility>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "persistence/entity_chunk.h"
#include "persistence/poi_chunk.h"
#include "persistence/world.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

// The game's record of one saved side document of a chunk. The handle is held only while present.
template <typename Document>
struct ChunkSideSlot {
  enum class State : std::uint8_t { Absent = 0, Present = 1, Wanted = 2 };
  State state = State::Wanted;
  std::optional<Shared<Document>> document;

  static ChunkSideSlot absent() { return {State::Absent, std::nullopt}; }
  static ChunkSideSlot wanted() { return {State::Wanted, std::nullopt}; }
  static ChunkSideSlot present(Document document) {
    return {State::Present, Shared<Document>::make(std::move(document))};
  }

  bool is_present() const { return state == State::Present && document.has_value(); }
  bool is_wanted() const { return state == State::Wanted; }
};

using EntitySlot = ChunkSideSlot<EntityChunk>;
using PoiSlot = ChunkSideSlot<PoiChunk>;

// A square of chunks round a centre: both coordinate distances at most the radius.
struct ChunkWindow {
  ChunkPos centre;
  std::uint32_t radius = 0;

  bool holds(ChunkPos chunk) const;
  friend bool operator==(const ChunkWindow&, const ChunkWindow&) = default;
};

// Whether an optional window holds a chunk; an absent window holds none.
bool window_holds(const std::optional<ChunkWindow>& window, ChunkPos chunk);

// What the streaming last asked of the respawn window: nothing, to clear it, or to set it.
struct PendingRespawnWindow {
  enum class Kind : std::uint8_t { NoUpdate = 0, Clear = 1, Set = 2 };
  Kind kind = Kind::NoUpdate;
  ChunkWindow window;  // only with Set
};

// One chunk streamed from the chunk reader to the game. A side field that is not delivered is none;
// a delivered one is absent or present.
struct ChunkDelivery {
  std::optional<SpawnHeightmaps> heightmaps;
  std::optional<LoadedWorld> block_chunk;
  std::optional<EntitySlot> entities;
  std::optional<PoiSlot> poi;
  ChunkPos pos;
  std::optional<ReadTicket> ticket;

  bool carries_side_data() const { return entities.has_value() || poi.has_value(); }
  bool carries_something() const { return block_chunk.has_value() || carries_side_data(); }
};

// Whether a chunk of the column at chunk_x + dx, from chunk_z - 1 to chunk_z + 1, is missing or not full.
bool chunk_column_incomplete(std::int32_t chunk_x, std::int32_t chunk_z, const LoadedWorld& world, std::int32_t dx);

namespace poi_chunk {

// A present document must be the chunk's own and decode; any other field passes.
Result<void> validate_for(std::int32_t x, std::int32_t z, const std::optional<PoiSlot>& field);

}  // namespace poi_chunk
}  // namespace loam
