#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <utility>

#include "core/error.h"
#include "core/position.h"
#include "persistence/chunk_nbt.h"
#include "persistence/entity_chunk.h"
#include "persistence/poi_chunk.h"
#include "persistence/region_cache.h"
#include "persistence/world.h"

// The storage folders of a world's current dimension and the guarded loads through which every
// chunk of a saved world is read: each holds the storage mutex for all of its reads and refuses to
// read while a world write is in progress.
namespace loam::storage {

std::filesystem::path region_dir(const WorldHandle& world);
std::filesystem::path entities_dir(const WorldHandle& world);
std::filesystem::path poi_dir(const WorldHandle& world);

using EntityResult = Result<std::optional<EntityChunk>>;
using PoiResult = Result<std::optional<PoiChunk>>;

// A terrain chunk with its entities and points of interest; a failed entity or POI read stays in its
// own result and does not fail the bundle.
struct ChunkBundle {
  ChunkDocument terrain;
  EntityResult entities;
  PoiResult poi;
};

// Unguarded reads through one cache; the caller holds the storage mutex.
EntityResult load_entity_chunk(RegionCaches& caches, const std::filesystem::path& folder, std::int32_t x,
                               std::int32_t z);
PoiResult load_poi_chunk(RegionCaches& caches, const std::filesystem::path& folder, std::int32_t x, std::int32_t z);

Result<std::optional<ChunkDocument>> load_chunk(const WorldHandle& world, std::int32_t x, std::int32_t z);
// `load_chunk` with only the region file found or opened under the storage mutex: the stored payload
// is read from it, decompressed, parsed and checked after the mutex is released, so that several
// threads can load at once and a read waiting on the disk holds up no other. The result, and the
// eviction of the region file after a failure, are `load_chunk`'s.
Result<std::optional<ChunkDocument>> load_chunk_concurrently(const WorldHandle& world, std::int32_t x, std::int32_t z);
EntityResult load_entities(const WorldHandle& world, std::int32_t x, std::int32_t z);
PoiResult load_poi(const WorldHandle& world, std::int32_t x, std::int32_t z);
Result<std::optional<ChunkBundle>> load_chunk_bundle(const WorldHandle& world, std::int32_t x, std::int32_t z);
Result<std::pair<EntityResult, PoiResult>> load_entities_and_poi(const WorldHandle& world, std::int32_t x,
                                                                 std::int32_t z);
// The two loads above with only the region files found or opened under the storage mutex, as
// `load_chunk_concurrently` reads one chunk; results and evictions are the guarded loads'.
Result<std::optional<ChunkBundle>> load_chunk_bundle_concurrently(const WorldHandle& world, std::int32_t x,
                                                                  std::int32_t z);
Result<std::pair<EntityResult, PoiResult>> load_entities_and_poi_concurrently(const WorldHandle& world, std::int32_t x,
                                                                              std::int32_t z);

// Asks the system to read ahead, in the background, the stored sectors of `chunks` in every storage
// kind, region by region in the order the chunks first reach each, so that their loads find them in
// the cache. The storage mutex is held for one region's files at a time, and nothing is read ahead
// while a world write is in progress. It reports nothing: a file that cannot be opened is left to the
// load that reports it.
void advise_reading_soon(const WorldHandle& world, std::span<const ChunkPos> chunks);

}  // namespace loam::storage

namespace loam::poi_chunk {

// The POI decoder under the name the session's POI import calls it by.
inline Result<PoiChunk> decode_entry(NbtRoot root, std::int32_t x, std::int32_t z) {
  return decode(std::move(root), x, z);
}

}  // namespace loam::poi_chunk
