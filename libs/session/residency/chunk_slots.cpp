/*
 * Answers the small questions the streaming asks about chunk positions and side documents: window
 * membership, whether a neighbouring column is complete, and whether a POI document fits its
 * chunk.
 */
#include "session/residency/chunk_slots.h"

#include "core/checked_position.h"
#include "persistence/storage.h"

namespace loam {
namespace {

// Subtracting as unsigned keeps the full span: INT32_MAX and INT32_MIN are 4294967295 apart, which
// would overflow a signed difference.
std::uint32_t distance(std::int32_t a, std::int32_t b) {
  return a > b ? static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b)
               : static_cast<std::uint32_t>(b) - static_cast<std::uint32_t>(a);
}

}  // namespace

bool ChunkWindow::holds(ChunkPos chunk) const {
  return distance(chunk.x, centre.x) <= radius && distance(chunk.z, centre.z) <= radius;
}

bool window_holds(const std::optional<ChunkWindow>& window, ChunkPos chunk) { return window && window->holds(chunk); }

bool chunk_column_incomplete(std::int32_t chunk_x, std::int32_t chunk_z, const LoadedWorld& world, std::int32_t dx) {
  for (std::int32_t dz = -1; dz <= 1; ++dz) {
    // Chunk coordinates, checked as the x and z of a position.
    const std::optional<IVec3> column = checked_add(IVec3{chunk_x, 0, chunk_z}, IVec3{dx, 0, dz});
    // A neighbour beyond the coordinate range cannot be loaded, so it counts as missing.
    if (!column) return true;
    const auto it = world.chunks.find(ChunkPos{column->x, column->z});
    if (it == world.chunks.end() || !it->second->is_full()) return true;
  }
  return false;
}

Result<void> poi_chunk::validate_for(std::int32_t x, std::int32_t z, const std::optional<PoiSlot>& field) {
  if (!field || !field->is_present()) return {};
  const PoiChunk& document = **field->document;
  if (document.x != x || document.z != z) return fail("POI chunk position mismatch");
  // Decoded only to see whether it succeeds; the entry itself is dropped.
  LOAM_TRY(poi_chunk::decode_entry(*document.root, x, z));
  return {};
}

}  // namespace loam
