/*
 * Turns saved tick records into what the restores take: a record's id picks the fluid and whether
 * it is a source, and a filter keeps only the tick lists of chunks present in the world.
 */
#include "session/residency/saved_chunk_ticks.h"

namespace loam {

std::optional<SavedFluidTick> saved_fluid_tick_kind(const TickRecord& entry) {
  const IVec3 position{entry.x, entry.y, entry.z};
  if (entry.id == "voxelmoor:lava") return SavedFluidTick{position, true, true};
  if (entry.id == "voxelmoor:water") return SavedFluidTick{position, false, true};
  if (entry.id == "voxelmoor:flowing_lava") return SavedFluidTick{position, true, false};
  if (entry.id == "voxelmoor:flowing_water") return SavedFluidTick{position, false, false};
  return std::nullopt;
}

namespace loaded_game {

std::vector<SavedChunkTicks> collect_saved_ticks(const std::map<ChunkPos, std::vector<TickRecord>>& lists,
                                                 const LoadedWorld& world) {
  std::vector<SavedChunkTicks> out;
  for (const auto& [pos, entries] : lists) {
    // The entries are copied, so the result does not depend on `lists` afterwards.
    if (world.chunks.contains(pos)) out.push_back({pos, entries});
  }
  return out;
}

}  // namespace loaded_game
}  // namespace loam
