#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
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

// A fresh world of the handle's dimension holding the batch's chunks, with their ticks and block
// entities; the absent positions become requested chunks.
Result<LoadedWorld> decode_chunk(const ChunkBatch& batch, const WorldHandle& world, const BlockStateDefaults& defaults);
// The same, taking the batch over: each document is released once its chunk is built, so opening an
// area never holds all of its documents beside all of its sections.
Result<LoadedWorld> decode_chunk(ChunkBatch&& batch, const WorldHandle& world, const BlockStateDefaults& defaults);
// A saved scheduled tick, or none when the entry is malformed or lies outside the chunk.
std::optional<TickRecord> read_tick(std::int32_t chunk_x, std::int32_t chunk_z, const NbtTag& entry);
std::vector<BlockStateId> map_block_indices(std::span<const std::uint32_t> indices, std::span<const BlockStateId> ids);
std::vector<NameId> map_biome_indices(std::span<const std::uint32_t> indices, std::span<const NameId> ids);

}  // namespace chunk_nbt

namespace storage {

// The spawn area is at most 65 by 65 chunks.
inline constexpr std::uint32_t kMaxAreaRadius = 32;

// The square of chunks around (cx, cz), read row by row (z outer, x inner) through the guarded loads.
Result<ChunkBatch> chunk_range(const WorldHandle& world, std::int32_t center_x, std::int32_t center_z,
                               std::uint32_t radius);

}  // namespace storage

}  // namespace loam
