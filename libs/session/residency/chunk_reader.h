#pragma once

// The "voxelmoor-chunk-reader" threads: read the chunks the streaming step asks for, so region access
// and NBT decoding never stall a frame. They know nothing of the game: they skip what is no longer
// wanted and answer every request they take with exactly one reply, in the order the requests were
// sent, however many threads read them.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/channel.h"
#include "core/position.h"
#include "core/shared.h"
#include "gamedata/tags/block_tags.h"
#include "persistence/chunk_batch.h"
#include "persistence/entity_chunk.h"
#include "persistence/poi_chunk.h"
#include "persistence/world.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

// How far the streaming step can run ahead of a lone reader thread.
inline constexpr std::size_t kChunkRequestCapacity = 8;
// How far it can run ahead of each thread of a pool. The step refills the channel only when the main
// thread comes round, and a frame that takes in a large mesh holds it there for a hundred
// milliseconds and more, while a pool gets through eight requests a thread in a few: a deeper queue
// keeps the pool reading across such a frame instead of waiting for it.
inline constexpr std::size_t kPooledChunkRequestCapacity = 32;
// How far each reader thread may read ahead of the reply the stream is to take next: the replies
// held back for their turn are at most this many per thread.
inline constexpr std::size_t kChunkReadAhead = 4;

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
  // Problems met along the way that cost only a part (an entity or POI document, the heightmaps):
  // lines for standard error, written as the reply is sent so they come in request order.
  std::vector<std::string> notices;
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
  // Counts the published areas, so that the reader sees a new one without taking the mutex.
  mutable std::atomic<std::uint64_t> revision{0};

  bool wants(ChunkPos chunk) const;
  void publish(StreamArea next) const;
  // The area with its revision, read together.
  std::pair<std::uint64_t, std::optional<StreamArea>> published() const;
};

// The chunks of `window` that `before` does not hold (all of them without it), nearest its centre
// first: what the reader asks the system to read ahead when the area moves.
std::vector<ChunkPos> chunks_new_to(ChunkWindow window, const std::optional<ChunkWindow>& before);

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
  // The registries every chunk read is numbered in, started from the game world's; none: each
  // chunk's world numbers its own.
  std::shared_ptr<chunk_nbt::StreamRegistries> registries;
};

namespace chunk_stream {

inline constexpr const char* kChunkReaderThread = "voxelmoor-chunk-reader";

// The reply to one request; skipped without touching a file when its position is not wanted. It
// depends on nothing but the request, the context and the area, so requests can be served side by side.
ChunkReply serve_request(const ChunkReaderContext& context, const ChunkReaderShared& shared, ChunkRequest request);

// The request channel's capacity for `workers` reader threads.
std::size_t request_capacity(std::size_t workers);

// The reader's body, on the calling thread and `workers` - 1 more it starts and joins: serves
// requests until the request channel disconnects, the closed flag is set or nobody receives the
// replies, and sends the replies in the order their requests were taken.
void chunk_reader_main(ChunkReaderContext context, Receiver<ChunkRequest> requests, Sender<ChunkReply> replies,
                       Shared<ChunkReaderShared> shared, std::size_t workers);

}  // namespace chunk_stream
}  // namespace loam
