#include "persistence/storage.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <vector>

namespace loam::storage {
namespace {

std::filesystem::path dimension_dir(const WorldHandle& world) {
  return world.path / "dimensions" / world.dimension.namespace_ / world.dimension.path;
}

// Holds the storage mutex for the whole load, and refuses while a write is in progress.
Result<std::unique_lock<std::mutex>> guard(const WorldHandle& world) {
  std::unique_lock lock(world.storage->mutex);
  if (world.lock && (*world.lock)->write_flag()) return fail(std::string(kWriteInProgressMessage));
  return lock;
}

template <typename Decoded, typename Decode>
Result<std::optional<Decoded>> load_through(RegionCache& cache, const std::filesystem::path& folder, std::int32_t x,
                                            std::int32_t z, Decode decode) {
  auto root = cache.get(folder, x, z);
  if (!root) {
    cache.evict(x, z);
    return std::unexpected(std::move(root).error());
  }
  if (!*root) return std::nullopt;
  auto decoded = decode(std::move(**root), x, z);
  if (!decoded) {
    cache.evict(x, z);
    return std::unexpected(std::move(decoded).error());
  }
  return std::optional<Decoded>(std::move(*decoded));
}

// A document's payload as stored, read outside the storage mutex to be decoded outside it; a failed
// read has already evicted its region file, as a guarded load does.
using StoredRead = Result<std::optional<StoredChunk>>;

// Where a document's payload is to be read: its region file, found or opened under the storage mutex
// and held open for the read that follows outside it; null when the file is absent.
struct StoredPlace {
  RegionCache* cache = nullptr;
  Result<RegionCache::SharedFile> file;
  std::int32_t x = 0;
  std::int32_t z = 0;
};

// The caller holds the storage mutex.
StoredPlace place_in(RegionCache& cache, const std::filesystem::path& folder, std::int32_t x, std::int32_t z) {
  return {&cache, cache.file_to_read(folder, x, z), x, z};
}

// The positioned read runs without the storage mutex, so that a read waiting on the disk holds up no
// other; the mutex is taken again only to evict the region file of a read that fails, and a file the
// cache dropped in the meantime closes when this read lets go of it.
StoredRead read_stored(const WorldHandle& world, StoredPlace place) {
  if (!place.file) return std::unexpected(std::move(place.file).error());
  if (*place.file == nullptr) return std::nullopt;
  StoredRead read = (*place.file)->read_stored(place.x, place.z);
  if (!read) {
    const std::lock_guard held(world.storage->mutex);
    place.cache->evict(place.x, place.z);
  }
  return read;
}

// The stored payload decoded without the storage mutex, which is taken again only to evict the
// region file of a payload that does not decode: the result and the cache's state are a guarded
// load's.
template <typename Decoded, typename Decode>
Result<std::optional<Decoded>> decode_outside(const WorldHandle& world, RegionCache& cache, StoredRead stored,
                                              Decode decode) {
  if (!stored) return std::unexpected(std::move(stored).error());
  if (!*stored) return std::nullopt;
  Result<Decoded> decoded = decode(**stored);
  if (!decoded) {
    const std::lock_guard held(world.storage->mutex);
    cache.evict((*stored)->x, (*stored)->z);
    return std::unexpected(std::move(decoded).error());
  }
  return std::optional<Decoded>(std::move(*decoded));
}

Result<EntityChunk> decode_entities(const StoredChunk& stored) {
  return entity_chunk::decode(LOAM_TRY(read_stored_nbt(stored)), stored.x, stored.z);
}

Result<PoiChunk> decode_poi(const StoredChunk& stored) {
  return poi_chunk::decode(LOAM_TRY(read_stored_nbt(stored)), stored.x, stored.z);
}

// The stored payloads of a chunk's entity and POI documents, both files found under one hold of the
// storage mutex and read after it.
Result<std::pair<StoredRead, StoredRead>> stored_side_data(const WorldHandle& world, std::int32_t x, std::int32_t z) {
  StoredPlace entities, poi;
  {
    auto held = LOAM_TRY(guard(world));
    RegionCaches& caches = world.storage->caches;
    entities = place_in(caches.entities, entities_dir(world), x, z);
    poi = place_in(caches.poi, poi_dir(world), x, z);
  }
  StoredRead entities_read = read_stored(world, std::move(entities));
  StoredRead poi_read = read_stored(world, std::move(poi));
  return std::pair{std::move(entities_read), std::move(poi_read)};
}

std::pair<EntityResult, PoiResult> decode_side_data(const WorldHandle& world,
                                                    std::pair<StoredRead, StoredRead> stored) {
  RegionCaches& caches = world.storage->caches;
  EntityResult entities = decode_outside<EntityChunk>(world, caches.entities, std::move(stored.first), decode_entities);
  PoiResult poi = decode_outside<PoiChunk>(world, caches.poi, std::move(stored.second), decode_poi);
  return {std::move(entities), std::move(poi)};
}

}  // namespace

std::filesystem::path region_dir(const WorldHandle& world) { return dimension_dir(world) / "region"; }
std::filesystem::path entities_dir(const WorldHandle& world) { return dimension_dir(world) / "entities"; }
std::filesystem::path poi_dir(const WorldHandle& world) { return dimension_dir(world) / "poi"; }

EntityResult load_entity_chunk(RegionCaches& caches, const std::filesystem::path& folder, std::int32_t x,
                               std::int32_t z) {
  return load_through<EntityChunk>(caches.entities, folder, x, z, entity_chunk::decode);
}

PoiResult load_poi_chunk(RegionCaches& caches, const std::filesystem::path& folder, std::int32_t x, std::int32_t z) {
  return load_through<PoiChunk>(caches.poi, folder, x, z, poi_chunk::decode);
}

Result<std::optional<ChunkDocument>> load_chunk(const WorldHandle& world, std::int32_t x, std::int32_t z) {
  auto held = LOAM_TRY(guard(world));
  return chunk_nbt::read_header(world.storage->caches.terrain, region_dir(world), x, z);
}

Result<std::optional<ChunkDocument>> load_chunk_concurrently(const WorldHandle& world, std::int32_t x, std::int32_t z) {
  StoredPlace place;
  {
    auto held = LOAM_TRY(guard(world));
    place = place_in(world.storage->caches.terrain, region_dir(world), x, z);
  }
  return decode_outside<ChunkDocument>(world, world.storage->caches.terrain, read_stored(world, std::move(place)),
                                       chunk_nbt::decode_stored);
}

EntityResult load_entities(const WorldHandle& world, std::int32_t x, std::int32_t z) {
  auto held = LOAM_TRY(guard(world));
  return load_entity_chunk(world.storage->caches, entities_dir(world), x, z);
}

PoiResult load_poi(const WorldHandle& world, std::int32_t x, std::int32_t z) {
  auto held = LOAM_TRY(guard(world));
  return load_poi_chunk(world.storage->caches, poi_dir(world), x, z);
}

Result<std::optional<ChunkBundle>> load_chunk_bundle(const WorldHandle& world, std::int32_t x, std::int32_t z) {
  auto held = LOAM_TRY(guard(world));
  std::optional<ChunkDocument> terrain =
      LOAM_TRY(chunk_nbt::read_header(world.storage->caches.terrain, region_dir(world), x, z));
  if (!terrain) return std::nullopt;
  EntityResult entities = load_entity_chunk(world.storage->caches, entities_dir(world), x, z);
  PoiResult poi = load_poi_chunk(world.storage->caches, poi_dir(world), x, z);
  return ChunkBundle{std::move(*terrain), std::move(entities), std::move(poi)};
}

Result<std::pair<EntityResult, PoiResult>> load_entities_and_poi(const WorldHandle& world, std::int32_t x,
                                                                 std::int32_t z) {
  auto held = LOAM_TRY(guard(world));
  EntityResult entities = load_entity_chunk(world.storage->caches, entities_dir(world), x, z);
  PoiResult poi = load_poi_chunk(world.storage->caches, poi_dir(world), x, z);
  return std::pair{std::move(entities), std::move(poi)};
}

// The side documents' files are found only once the terrain has been read and is there, as the guarded
// load opens them; when the terrain does not decode, the side documents read with it are dropped
// undecoded.
Result<std::optional<ChunkBundle>> load_chunk_bundle_concurrently(const WorldHandle& world, std::int32_t x,
                                                                  std::int32_t z) {
  StoredPlace place;
  {
    auto held = LOAM_TRY(guard(world));
    place = place_in(world.storage->caches.terrain, region_dir(world), x, z);
  }
  StoredRead terrain = read_stored(world, std::move(place));
  std::pair<StoredRead, StoredRead> side;
  if (terrain && *terrain) side = LOAM_TRY(stored_side_data(world, x, z));
  std::optional<ChunkDocument> document = LOAM_TRY(decode_outside<ChunkDocument>(
      world, world.storage->caches.terrain, std::move(terrain), chunk_nbt::decode_stored));
  if (!document) return std::nullopt;
  auto [entities, poi] = decode_side_data(world, std::move(side));
  return ChunkBundle{std::move(*document), std::move(entities), std::move(poi)};
}

Result<std::pair<EntityResult, PoiResult>> load_entities_and_poi_concurrently(const WorldHandle& world, std::int32_t x,
                                                                              std::int32_t z) {
  return decode_side_data(world, LOAM_TRY(stored_side_data(world, x, z)));
}

void advise_reading_soon(const WorldHandle& world, std::span<const ChunkPos> chunks) {
  // Each region's local indices, the regions in the order the chunks first reach them.
  std::vector<std::pair<RegionCache::Key, std::vector<std::uint16_t>>> regions;
  for (const ChunkPos chunk : chunks) {
    const RegionCache::Key key = RegionCache::region_of(chunk.x, chunk.z);
    auto it = std::ranges::find(regions, key, &std::pair<RegionCache::Key, std::vector<std::uint16_t>>::first);
    if (it == regions.end()) it = regions.insert(regions.end(), {key, {}});
    it->second.push_back(static_cast<std::uint16_t>((chunk.x & 31) + 32 * (chunk.z & 31)));
  }
  const std::filesystem::path terrain = region_dir(world), entities = entities_dir(world), poi = poi_dir(world);
  for (const auto& [key, local] : regions) {
    auto held = guard(world);
    if (!held) return;
    RegionCaches& caches = world.storage->caches;
    caches.terrain.advise_reading(terrain, key, local);
    caches.entities.advise_reading(entities, key, local);
    caches.poi.advise_reading(poi, key, local);
  }
}

}  // namespace loam::storage
