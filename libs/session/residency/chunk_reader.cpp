#include "session/residency/chunk_reader.h"

#include <fmt/format.h>

#include <utility>

#include "persistence/storage.h"
#include "platform/fs.h"
#include "session/entities/heightmaps.h"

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

// A part that cannot be read costs only itself: it is reported and the terrain still goes out.
template <typename Document>
ReadSidePart<Document> take_part(Result<std::optional<Document>> read, std::string_view label, std::int32_t x,
                                 std::int32_t z) {
  using Part = ReadSidePart<Document>;
  if (!read) {
    platform::write_stderr_line(
        fmt::format("Could not read {} chunk {}, {}: {}", label, x, z, read.error().to_string()));
    return Part{Part::State::Unreadable, std::nullopt};
  }
  if (!*read) return Part{};
  return Part{Part::State::Data, Shared<Document>::make(std::move(**read))};
}

ChunkOutcome failed(const Error& error) { return ChunkFailed{error.to_string()}; }

void read_terrain(const ChunkReaderContext& context, ChunkReply& reply) {
  Result<std::optional<storage::ChunkBundle>> bundle = storage::load_chunk_bundle(context.world, reply.x, reply.z);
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
  Result<LoadedWorld> decoded = chunk_nbt::decode_chunk(batch, context.world, context.defaults);
  if (!decoded) {
    reply.outcome = failed(decoded.error());
    return;
  }
  reply.entities = take_part(std::move(read.entities), "entity", reply.x, reply.z);
  reply.poi = take_part(std::move(read.poi), "POI", reply.x, reply.z);

  ChunkLoaded loaded;
  if (const std::optional<SpawnHeightmapContext>& h = context.heightmaps) {
    Result<SpawnHeightmaps> maps =
        heightmaps::prepare_chunk_heightmaps(*document, *decoded, h->min_y, h->min_y + h->height, *h->tags);
    if (maps) {
      loaded.heightmaps = std::move(*maps);
    } else {
      platform::write_stderr_line(fmt::format("Could not prepare spawn heightmaps for chunk {}, {}: {}", reply.x,
                                              reply.z, maps.error().to_string()));
    }
  }
  loaded.terrain = std::move(*decoded);
  reply.outcome = std::move(loaded);
}

void read_side_data(const ChunkReaderContext& context, ChunkReply& reply) {
  Result<std::pair<storage::EntityResult, storage::PoiResult>> read =
      storage::load_entities_and_poi(context.world, reply.x, reply.z);
  if (!read) {
    reply.outcome = failed(read.error());
    return;
  }
  reply.entities = take_part(std::move(read->first), "entity", reply.x, reply.z);
  reply.poi = take_part(std::move(read->second), "POI", reply.x, reply.z);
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

void chunk_reader_main(ChunkReaderContext context, Receiver<ChunkRequest> requests, Sender<ChunkReply> replies,
                       Shared<ChunkReaderShared> shared) {
  for (;;) {
    std::optional<ChunkRequest> request = requests.recv();
    if (!request) return;
    // A stream that is gone wants nothing more, even what it queued before it went.
    if (shared->closed.load(std::memory_order_acquire)) return;
    if (!replies.send(serve_request(context, *shared, std::move(*request)))) return;
  }
}

}  // namespace chunk_stream
}  // namespace loam
