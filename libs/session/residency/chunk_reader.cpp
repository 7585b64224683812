#include "session/residency/chunk_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <expected>
#include <utility>

#include "core/ordered_turns.h"
#include "persistence/storage.h"
#include "platform/fs.h"
#include "platform/parallel.h"
#include "session/residency/heightmaps.h"

namespace loam {

bool StreamArea::wants(ChunkPos chunk) const {
  return ChunkWindow{centre, radius}.holds(chunk) || window_holds(secondary, chunk);
}

bool ChunkReaderShared::wants(ChunkPos chunk) const {
  std::optional<StreamArea> copy;
  {
    std::lock_guard lock(mutex);
    copy = area;
  }
  return !copy || copy->wants(chunk);
}

void ChunkReaderShared::publish(StreamArea next) const {
  std::lock_guard lock(mutex);
  area = std::move(next);
  revision.fetch_add(1, std::memory_order_release);
}

std::pair<std::uint64_t, std::optional<StreamArea>> ChunkReaderShared::published() const {
  std::lock_guard lock(mutex);
  return {revision.load(std::memory_order_relaxed), area};
}

std::vector<ChunkPos> chunks_new_to(ChunkWindow window, const std::optional<ChunkWindow>& before) {
  std::vector<ChunkPos> fresh;
  const auto radius = static_cast<std::int64_t>(window.radius);
  for (std::int64_t dz = -radius; dz <= radius; ++dz) {
    for (std::int64_t dx = -radius; dx <= radius; ++dx) {
      const std::int64_t x = window.centre.x + dx, z = window.centre.z + dz;
      if (x < INT32_MIN || x > INT32_MAX || z < INT32_MIN || z > INT32_MAX) continue;
      const ChunkPos chunk{static_cast<std::int32_t>(x), static_cast<std::int32_t>(z)};
      if (!window_holds(before, chunk)) fresh.push_back(chunk);
    }
  }
  const auto distance = [&](ChunkPos chunk) {
    const std::int64_t dx = std::int64_t{chunk.x} - window.centre.x, dz = std::int64_t{chunk.z} - window.centre.z;
    return dx * dx + dz * dz;
  };
  std::ranges::stable_sort(fresh, {}, distance);
  return fresh;
}

namespace chunk_stream {
namespace {

// How often a reader thread waiting for a request looks whether the reader is to stop.
constexpr std::chrono::milliseconds kIdleLook{50};
// An area wider than any view the game streams is not read ahead.
constexpr std::uint32_t kMaxReadAheadRadius = 64;

// A part that cannot be read costs only itself: it is reported and the terrain still goes out.
template <typename Document>
ReadSidePart<Document> take_part(Result<std::optional<Document>> read, std::string_view label, ChunkReply& reply) {
  using Part = ReadSidePart<Document>;
  if (!read) {
    reply.notices.push_back(
        fmt::format("Could not read {} chunk {}, {}: {}", label, reply.x, reply.z, read.error().to_string()));
    return Part{Part::State::Unreadable, std::nullopt};
  }
  if (!*read) return Part{};
  return Part{Part::State::Data, Shared<Document>::make(std::move(**read))};
}

ChunkOutcome failed(const Error& error) { return ChunkFailed{error.to_string()}; }

void read_terrain(const ChunkReaderContext& context, ChunkReply& reply) {
  Result<std::optional<storage::ChunkBundle>> bundle =
      storage::load_chunk_bundle_concurrently(context.world, reply.x, reply.z);
  if (!bundle) {
    reply.outcome = failed(bundle.error());
    return;
  }
  if (!*bundle) {
    reply.outcome = ChunkAbsent{};
    return;
  }
  storage::ChunkBundle& read = **bundle;
  ChunkBatch batch;
  batch.center_x = reply.x;
  batch.center_z = reply.z;
  const Shared<ChunkDocument> document = Shared<ChunkDocument>::make(std::move(read.terrain));
  batch.documents.emplace(ChunkPos{reply.x, reply.z}, document);
  Result<LoadedWorld> decoded =
      context.registries ? chunk_nbt::decode_chunk(batch, context.world, context.defaults, 1, *context.registries)
                         : chunk_nbt::decode_chunk(batch, context.world, context.defaults, 1);
  if (!decoded) {
    reply.outcome = failed(decoded.error());
    return;
  }
  // Here, while the arrays are fresh in this thread's cache, rather than where the chunk is installed.
  decoded->check_chunk_ids(ChunkPos{reply.x, reply.z});
  reply.entities = take_part(std::move(read.entities), "entity", reply);
  reply.poi = take_part(std::move(read.poi), "POI", reply);

  ChunkLoaded loaded;
  if (const std::optional<SpawnHeightmapContext>& h = context.heightmaps) {
    Result<SpawnHeightmaps> maps =
        heightmaps::prepare_chunk_heightmaps(*document, *decoded, h->min_y, h->min_y + h->height, *h->tags);
    if (maps) {
      loaded.heightmaps = std::move(*maps);
    } else {
      reply.notices.push_back(fmt::format("Could not prepare spawn heightmaps for chunk {}, {}: {}", reply.x, reply.z,
                                          maps.error().to_string()));
    }
  }
  loaded.terrain = std::move(*decoded);
  reply.outcome = std::move(loaded);
}

void read_side_data(const ChunkReaderContext& context, ChunkReply& reply) {
  Result<std::pair<storage::EntityResult, storage::PoiResult>> read =
      storage::load_entities_and_poi_concurrently(context.world, reply.x, reply.z);
  if (!read) {
    reply.outcome = failed(read.error());
    return;
  }
  reply.entities = take_part(std::move(read->first), "entity", reply);
  reply.poi = take_part(std::move(read->second), "POI", reply);
  reply.outcome = ChunkLoaded{};
}

}  // namespace

ChunkReply serve_request(const ChunkReaderContext& context, const ChunkReaderShared& shared, ChunkRequest request) {
  ChunkReply reply;
  reply.x = request.x;
  reply.z = request.z;
  reply.ticket = std::move(request.ticket);
  reply.kind = request.kind;
  if (!shared.wants(ChunkPos{request.x, request.z})) {
    reply.skipped = true;
    return reply;
  }
  if (request.kind == ChunkReadKind::Terrain) {
    read_terrain(context, reply);
  } else {
    read_side_data(context, reply);
  }
  return reply;
}

std::size_t request_capacity(std::size_t workers) {
  return workers > 1 ? kPooledChunkRequestCapacity * workers : kChunkRequestCapacity;
}

void chunk_reader_main(ChunkReaderContext context, Receiver<ChunkRequest> requests, Sender<ChunkReply> replies,
                       Shared<ChunkReaderShared> shared, std::size_t workers) {
  workers = std::max<std::size_t>(workers, 1);
  // Requests are numbered as they are taken, which is the order the stream sent them; a reply waits
  // in `held` until every earlier one has gone.
  OrderedTurns turns(workers * kChunkReadAhead);
  std::vector<std::optional<ChunkReply>> held(turns.window());
  std::mutex intake;
  std::uint64_t taken = 0;  // under `intake`
  std::atomic<bool> nobody_receives{false};

  // The next request, or none once the reader is to stop. A waiting thread looks up now and then, so
  // that it also stops when the replies went nowhere while the stream still holds its end.
  const auto next_request = [&]() -> std::optional<ChunkRequest> {
    while (!turns.stopped()) {
      std::expected<ChunkRequest, TryRecvError> request = requests.recv_timeout(kIdleLook);
      if (request) return std::move(*request);
      if (request.error() == TryRecvError::Disconnected) return std::nullopt;
    }
    return std::nullopt;
  };
  const auto send = [&](std::uint64_t item) {
    std::optional<ChunkReply>& reply = held[turns.slot(item)];
    if (!nobody_receives.load(std::memory_order_relaxed)) {
      for (const std::string& line : reply->notices) platform::write_stderr_line(line);
      reply->notices.clear();
      if (!replies.send(std::move(*reply))) nobody_receives.store(true, std::memory_order_relaxed);
    }
    reply.reset();
    return true;
  };
  // When the area moves, one thread asks the system to read ahead the chunks new to it before the
  // requests for them come: from a cold disk each load would otherwise wait a disk access of its own,
  // and a region file first reached by the outer rings would be opened and read only then. The others
  // wait for it: a region a request opened first would be read ahead whole, in a player's world mostly
  // chunks outside the view.
  std::mutex advice;
  std::atomic<std::uint64_t> advised{0};
  std::optional<ChunkWindow> advised_area;  // under `advice`
  const auto advise_new_area = [&] {
    if (shared->revision.load(std::memory_order_acquire) == advised.load(std::memory_order_acquire)) return;
    const std::lock_guard lock(advice);
    const auto [revision, area] = shared->published();
    if (!area || revision == advised.load(std::memory_order_relaxed)) return;
    const ChunkWindow window{area->centre, area->radius};
    if (window.radius <= kMaxReadAheadRadius) {
      storage::advise_reading_soon(context.world, chunks_new_to(window, advised_area));
      advised_area = window;
    }
    // Only now: a thread that finds the revision advised goes on to read.
    advised.store(revision, std::memory_order_release);
  };
  const auto work = [&](std::size_t) {
    for (;;) {
      std::uint64_t item = 0;
      std::optional<ChunkRequest> request;
      {
        const std::lock_guard lock(intake);
        if (!turns.wait_for_room(taken)) return;
        request = next_request();
        // A stream that is gone wants nothing more, even what it queued before it went.
        if (!request || shared->closed.load(std::memory_order_acquire)) {
          turns.stop();
          return;
        }
        item = taken++;
      }
      // After the request came, which the area's publication goes before.
      advise_new_area();
      held[turns.slot(item)] = serve_request(context, *shared, std::move(*request));
      turns.arrive(item, send);
      if (nobody_receives.load(std::memory_order_relaxed)) {
        turns.stop();
        return;
      }
    }
  };
  platform::parallel_for(kChunkReaderThread, workers, workers, work);
}

}  // namespace chunk_stream
}  // namespace loam
