/*
 * Keeps the records of waiting stairs and sculk sensors in step with the world as blocks change
 * and chunks leave, and tells when a chunk is complete enough for its waiting updates.
 */
#include "session/residency/deferred_updates.h"

#include <limits>
#include <vector>

#include "core/checked_position.h"

namespace loam {
namespace deferred_updates {
std::optional<IVec3> add(const IVec3& a, const IVec3& b) { return checked_add(a, b); }
std::optional<IVec3> subtract(const IVec3& a, const IVec3& b) { return checked_sub(a, b); }

bool chunk_complete(const LoadedWorld& world, ChunkPos chunk) {
  const auto it = world.chunks.find(chunk);
  return it != world.chunks.end() && it->second->status == "voxelmoor:full";
}

}  // namespace deferred_updates

void clear_deferred_stairs(DeferredUpdates& deferred, const IVec3& absolute) {
  if (deferred.stairs.empty()) return;
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  // The list may repeat a chunk, which is harmless: x = 16, z = 5 yields chunk (1, 0) four times
  // and (0, 0) once, and a repeated lookup finds nothing more to erase.
  std::vector<ChunkPos> chunks{chunk_of(absolute)};
  // Each guard keeps the step to the neighbour from overflowing a signed integer.
  if (absolute.x != kMin) chunks.push_back({(absolute.x - 1) >> 4, absolute.z >> 4});
  if (absolute.x != kMax) chunks.push_back({(absolute.x + 1) >> 4, absolute.z >> 4});
  if (absolute.z != kMin) chunks.push_back({absolute.x >> 4, (absolute.z - 1) >> 4});
  if (absolute.z != kMax) chunks.push_back({absolute.x >> 4, (absolute.z + 1) >> 4});
  for (const ChunkPos& chunk : chunks) {
    const auto it = deferred.stairs.find(chunk);
    if (it == deferred.stairs.end()) continue;
    it->second.erase(absolute);
    // Empty sets are removed so that the early return on an empty map keeps working.
    if (it->second.empty()) deferred.stairs.erase(it);
  }
}

void SculkIndex::drop_chunk(ChunkPos chunk) {
  indexed_chunks.erase(chunk);
  for (auto it = sensors.begin(); it != sensors.end();) {
    if (chunk_of(it->first) == chunk) {
      // The pending entry goes first, because erasing the sensor invalidates the key it is looked
      // up by.
      pending.erase(it->first);
      it = sensors.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace loam
