#pragma once

#include <map>
#include <optional>
#include <vector>

#include "core/position.h"
#include "world/loaded.h"

namespace loam {

// One chunk's saved ticks, copied from the world for the restores of the construction.
struct SavedChunkTicks {
  ChunkPos pos;
  std::vector<TickRecord> entries;
};

// A saved fluid tick's position and fluid.
struct SavedFluidTick {
  IVec3 position;
  bool lava = false;
  bool source = false;
  friend bool operator==(const SavedFluidTick&, const SavedFluidTick&) = default;
};

// The fluid of a saved "fluid_ticks" entry: only the four full fluid names qualify.
std::optional<SavedFluidTick> saved_fluid_tick_kind(const TickRecord& entry);

namespace loaded_game {

// The saved ticks of every chunk the world holds, in chunk order; chunks the world lacks are left out.
std::vector<SavedChunkTicks> collect_saved_ticks(const std::map<ChunkPos, std::vector<TickRecord>>& lists,
                                                 const LoadedWorld& world);

}  // namespace loaded_game
}  // namespace loam
