#include "session/residency/chunk_reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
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
}

namespace chunk_stream {
namespace {

// How often a reader thread waiting for a request looks whether the reader is to stop.
constexpr std::chrono::milliseconds kIdleLook{50};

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
