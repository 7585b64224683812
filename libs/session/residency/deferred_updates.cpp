#include "session/residency/deferred_updates.h"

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

void SculkIndex::drop_chunk(ChunkPos chunk) {
  indexed_chunks.erase(chunk);
  for (auto it = sensors.begin(); it != sensors.end();) {
    if (chunk_of(it->first) == chunk) {
      pending.erase(it->first);
      it = sensors.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace loam
