#include "persistence/storage.h"

#include <mutex>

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
  RegionCache& terrain = world.storage->caches.terrain;
  std::optional<StoredChunk> stored;
  {
    auto held = LOAM_TRY(guard(world));
    auto read = terrain.get_stored(region_dir(world), x, z);
    if (!read) {
      terrain.evict(x, z);
      return std::unexpected(std::move(read).error());
    }
    if (!*read) return std::nullopt;
    stored = std::move(**read);
  }
  Result<ChunkDocument> document = chunk_nbt::decode_stored(*stored);
  if (!document) {
    const std::lock_guard held(world.storage->mutex);
    terrain.evict(x, z);
    return std::unexpected(std::move(document).error());
  }
  return std::optional(std::move(*document));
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

}  // namespace loam::storage
