#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "persistence/chunk_nbt.h"
#include "persistence/world.h"
#include "world/loaded.h"

namespace loam {

// Terrain chunk documents read together, and the positions asked for that were absent.
struct ChunkBatch {
  std::vector<ChunkPos> absent;
  std::int32_t center_x = 0;
  std::int32_t center_z = 0;
  std::map<ChunkPos, Shared<ChunkDocument>> documents;
  std::uint32_t radius = 0;
};

// Block name -> that block's default properties; saved properties override them.
using BlockStateDefaults = std::map<std::string, std::map<std::string, std::string>>;

namespace chunk_nbt {

// Areas are read and decoded on the machine's cores, at most this many threads.
inline constexpr std::size_t kMaxAreaWorkers = 8;
inline constexpr std::string_view kAreaWorkerThread = "voxelmoor-chunk-worker";

// The machine's cores, at most `kMaxAreaWorkers`.
std::size_t default_area_workers();

// The registries of a stream of chunks decoded one by one on several threads, to be merged into one
// world. Each decode adds its states here, in the order of its turn, and its world takes following
// copies: every such world then begins with the values of every other under one instance number,
// so one cached remap serves them all. Started from the registries of the world they go into, the
// remap is the identity, and the merge renumbers no block.
class StreamRegistries {
 public:
  StreamRegistries(BlockStateRegistry states, NameRegistry names)
      : states_(std::move(states)), names_(std::move(names)) {}

  // Runs `f` on the registries, which no other thread touches meanwhile.
  template <typename F>
  void with(F&& f) {
    const std::lock_guard lock(mutex_);
    f(states_, names_);
  }

 private:
  std::mutex mutex_;
  BlockStateRegistry states_;
  NameRegistry names_;
};

// A fresh world of the handle's dimension holding the batch's chunks, with their ticks and block
// entities; the absent positions become requested chunks.
// Documents are decoded side by side on up to `workers` threads, and every id is numbered as a decode
// of the documents one by one would number it: the result does not depend on the count.
Result<LoadedWorld> decode_chunk(const ChunkBatch& batch, const WorldHandle& world, const BlockStateDefaults& defaults,
                                 std::size_t workers = default_area_workers());
// The same, numbering the states in `registries`.
Result<LoadedWorld> decode_chunk(const ChunkBatch& batch, const WorldHandle& world, const BlockStateDefaults& defaults,
                                 std::size_t workers, StreamRegistries& registries);
// The same, taking the batch over: each document is released once its chunk is built, so opening an
// area never holds all of its documents beside all of its sections.
Result<LoadedWorld> decode_chunk(ChunkBatch&& batch, const WorldHandle& world, const BlockStateDefaults& defaults,
                                 std::size_t workers = default_area_workers());
// The world `decode_chunk` builds from the batch of `storage::chunk_range` for the same area, or the
// error the two give (a read error first, in row order; then the first decode error), read and
// decoded in one pass: each worker reads, parses and decodes its chunks and frees their documents
// itself, and no document of the area waits for a second pass over the others.
Result<LoadedWorld> decode_area(const WorldHandle& world, std::int32_t center_x, std::int32_t center_z,
                                std::uint32_t radius, const BlockStateDefaults& defaults,
                                std::size_t workers = default_area_workers());
// A saved scheduled tick, or none when the entry is malformed or lies outside the chunk.
std::optional<TickRecord> read_tick(std::int32_t chunk_x, std::int32_t chunk_z, const NbtTag& entry);
std::vector<BlockStateId> map_block_indices(std::span<const std::uint32_t> indices, std::span<const BlockStateId> ids);
std::vector<NameId> map_biome_indices(std::span<const std::uint32_t> indices, std::span<const NameId> ids);

}  // namespace chunk_nbt

namespace storage {

// The spawn area is at most 65 by 65 chunks.
inline constexpr std::uint32_t kMaxAreaRadius = 32;

// The square of chunks around (cx, cz), read row by row (z outer, x inner) through the guarded loads,
// on up to `workers` threads; the batch, or the first error in row order, does not depend on the count.
Result<ChunkBatch> chunk_range(const WorldHandle& world, std::int32_t center_x, std::int32_t center_z,
                               std::uint32_t radius, std::size_t workers = chunk_nbt::default_area_workers());

}  // namespace storage

}  // namespace loam
