#include "session/residency/saved_chunk_ticks.h"

namespace loam::loaded_game {

std::vector<SavedChunkTicks> collect_saved_ticks(const std::map<ChunkPos, std::vector<TickRecord>>& lists,
                                                 const LoadedWorld& world) {
  std::vector<SavedChunkTicks> out;
  for (const auto& [pos, entries] : lists) {
    if (world.chunks.contains(pos)) out.push_back({pos, entries});
  }
  return out;
}

}  // namespace loam::loaded_game
