#pragma once

// Chunk streaming while a saved world is played: the main thread's side of the chunk reader, the
// source the game pulls its chunks from in its frame step. Each update works out which chunks round
// the player are wanted, hands the reader's replies to the game's delivery queue, schedules retries
// with back-off and sends requests until the reader's channel is full. It never blocks and never
// reads a file itself. Replies are the only way a read reaches the game, and they are taken here
// one at a time on the main thread in the order the requests were sent, so the reads themselves
// run on several reader threads and the game sees what one reader would show it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "persistence/chunk_batch.h"
#include "persistence/world.h"
#include "session/residency/chunk_reader.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/stream_hooks.h"

namespace loam {

using StreamClock = std::chrono::steady_clock;

struct StreamRetry {
  StreamClock::time_point due;
  std::uint32_t attempts = 0;
};

// The streaming state; dropping it closes the reader, whose threads then stop without a further
// read, and waits for them to end.
struct ChunkStream {
  std::optional<std::uint64_t> read_epoch;  // the world-write epoch seen at the last update
  Receiver<ChunkReply> replies;
  std::optional<Sender<ChunkRequest>> requests;  // none once closed
  std::vector<ChunkPos> wanted_order;            // the main square in request order
  std::optional<ChunkWindow> secondary_area;
  Shared<ChunkReaderShared> shared;
  std::uint64_t cursor = 0;  // positions of the wanted order before it need nothing
  std::set<ChunkPos> in_flight;
  std::set<ChunkPos> installed;  // queued for the game, not looked at since
  std::set<ChunkPos> known_absent;
  std::map<ChunkPos, StreamRetry> terrain_retries;
  std::map<ChunkPos, StreamRetry> entity_retries;
  // Failed reads of the wanted area already told on standard error, so that a retry failing alike is
  // not told again; a read of the chunk that succeeds forgets it.
  std::set<std::pair<ChunkReadKind, ChunkPos>> failures_told;
  std::optional<Shared<SessionLock>> world;  // the world handle's shared state, when it has one
  std::optional<ChunkPos> player_chunk;
  std::uint32_t radius = 1;
  // Installed chunks the game was seen to hold: one the game no longer knows was dropped by it. They
  // are looked at a slice per update, from `drop_scan_next` on, so a large area stays cheap.
  std::set<ChunkPos> held;
  std::optional<ChunkPos> drop_scan_next;
  // Updates that got past the world-epoch step.
  std::uint64_t updates = 0;
  // The reader's first thread, which starts and joins the others; it ends once closed, after the
  // reads they may be in the middle of.
  std::jthread reader;

  ChunkStream() = default;
  ChunkStream(ChunkStream&&) noexcept = default;
  ChunkStream& operator=(ChunkStream&& other) noexcept;
  ~ChunkStream() { close(); }

  // Sets the closed flag and lets go of the request channel, then waits for the reader, whose
  // threads stop at their next request.
  void close();
  bool wanted(ChunkPos chunk) const;
  bool in_main_square(ChunkPos chunk) const;
};

using ThreadSpawner = std::function<std::jthread(std::string, std::function<void(std::stop_token)>)>;

namespace chunk_stream {

// Chunk coordinates whose block coordinates fit a signed 32-bit value.
inline constexpr std::int32_t kMinStreamChunk = -134217728;
inline constexpr std::int32_t kMaxStreamChunk = 134217727;
// Dropped chunks looked at per update.
inline constexpr std::size_t kDropScanBudget = 256;

// Starts the reader on its own handle of `world`, on the machine's cores (at most
// `chunk_nbt::kMaxAreaWorkers` threads) unless told `workers`. `world_absent` (the positions the world
// is known not to hold) seeds the known-absent set only when the world has no lock, since a locked
// world's reads are re-learnt after every world write anyway. Chunks are numbered in `registries`
// when given: started from the game world's, installing them renumbers nothing.
Result<ChunkStream> start_chunk_reader(const WorldHandle& world, BlockStateDefaults defaults, std::uint32_t radius,
                                       std::set<ChunkPos> world_absent,
                                       std::optional<SpawnHeightmapContext> heightmaps);
Result<ChunkStream> start_chunk_reader(const WorldHandle& world, BlockStateDefaults defaults, std::uint32_t radius,
                                       std::set<ChunkPos> world_absent, std::optional<SpawnHeightmapContext> heightmaps,
                                       const ThreadSpawner& spawn,
                                       std::size_t workers = chunk_nbt::default_area_workers(),
                                       std::shared_ptr<chunk_nbt::StreamRegistries> registries = nullptr);

// The positions of the square round `centre` in request order: nearest ring first, then by
// distance, then by z, then by x; positions outside the supported range are left out.
std::vector<ChunkPos> wanted_order(ChunkPos centre, std::uint32_t radius);

// 5 s doubling per failure up to 80 s; a new entry (none) starts at 5 s with 0 attempts.
StreamRetry back_off(const std::optional<StreamRetry>& previous, StreamClock::time_point now);

Result<void> update(ChunkStream& stream, StreamHooks& game, StreamClock::time_point now);
Result<void> update(ChunkStream& stream, StreamHooks& game);

}  // namespace chunk_stream
}  // namespace loam
