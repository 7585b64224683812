#pragma once

// The "voxelmoor-chunk-reader" thread: reads the chunks the streaming step asks for, one request at a
// time, so region access and NBT decoding never stall a frame. It knows nothing of the game: it
// skips what is no longer wanted and answers every request it takes with exactly one reply.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <variant>

#include "core/channel.h"
#include "core/position.h"
#include "core/shared.h"
#include "gamedata/block_tags.h"
#include "persistence/chunk_batch.h"
#include "persistence/entity_chunk.h"
#include "persistence/poi_chunk.h"
#include "persistence/world.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

// How far the streaming step can run ahead of the reader.
inline constexpr std::size_t kChunkRequestCapacity = 8;

enum class ChunkReadKind : std::uint8_t {
  Terrain = 0,   // the terrain chunk with its entity and POI chunks
  SideData = 1,  // only the entity and POI chunks: the game already holds the terrain
};

struct ChunkRequest {
  std::int32_t x = 0;
  std::int32_t z = 0;
  // Travels back unchanged; the reader never looks at it.
  std::optional<ReadTicket> ticket;
  ChunkReadKind kind = ChunkReadKind::Terrain;
};

// An entity or POI chunk as the reader found it.
template <typename Document>
struct ReadSidePart {
  enum class State : std::uint8_t { NoneStored = 0, Data = 1, Unreadable = 2 };
  State state = State::NoneStored;
  std::optional<Shared<Document>> data;  // only with Data
};

using EntityPart = ReadSidePart<EntityChunk>;
using PoiPart = ReadSidePart<PoiChunk>;

// Loaded: the decoded terrain chunk (none for a side-data read) and, when they could be built, its
// spawn heightmaps.
struct ChunkLoaded {
  std::optional<LoadedWorld> terrain;
  std::optional<SpawnHeightmaps> heightmaps;
};
// Nothing stored at the position, or a skipped request.
struct ChunkAbsent {};
struct ChunkFailed {
  std::string error;  // with its whole context chain
};
using ChunkOutcome = std::variant<ChunkLoaded, ChunkAbsent, ChunkFailed>;

struct ChunkReply {
  ChunkOutcome outcome = ChunkAbsent{};
  EntityPart entities;
  PoiPart poi;
  std::int32_t x = 0;
  std::int32_t z = 0;
  std::optional<ReadTicket> ticket;
  bool skipped = false;  // the position was no longer wanted; nothing was read
  ChunkReadKind kind = ChunkReadKind::Terrain;
};

// The positions the streaming step currently wants.
struct StreamArea {
  std::optional<ChunkWindow> secondary;
  ChunkPos centre;
  std::uint32_t radius = 0;

  bool wants(ChunkPos chunk) const;
};

// What the streaming step and the reader share. The area is none until the step first publishes
// one, and then every request is served.
struct ChunkReaderShared {
  mutable std::mutex mutex;
  mutable std::optional<StreamArea> area;
  mutable std::atomic<bool> closed{false};

  bool wants(ChunkPos chunk) const;
  void publish(StreamArea next) const;
};

// The dimension's bounds and the heightmap tags the spawn heightmaps are built with.
struct SpawnHeightmapContext {
  std::int32_t min_y = 0;
  std::int32_t height = 0;
  Shared<HeightmapBlockTags> tags;
};

// What the reader owns besides its channels.
struct ChunkReaderContext {
  WorldHandle world;  // the reader's own handle over the world's storage and lock
  BlockStateDefaults defaults;
  std::optional<SpawnHeightmapContext> heightmaps;
};

namespace chunk_stream {

inline constexpr const char* kChunkReaderThread = "voxelmoor-chunk-reader";

// The reply to one request; skipped without touching a file when its position is not wanted.
ChunkReply serve_request(const ChunkReaderContext& context, const ChunkReaderShared& shared, ChunkRequest request);

// The thread body: serves requests until the request channel disconnects, the closed flag is set or
// nobody receives the replies.
void chunk_reader_main(ChunkReaderContext context, Receiver<ChunkRequest> requests, Sender<ChunkReply> replies,
                       Shared<ChunkReaderShared> shared);

}  // namespace chunk_stream
}  // namespace loam
