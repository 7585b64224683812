#pragma once

#include <map>
#include <optional>
#include <set>

#include "core/position.h"
#include "core/shared.h"
#include "session/blocks/containers/chest_access.h"
#include "session/items/chest_lids.h"
#include "session/items/saved_chest.h"

namespace loam {

// What the running game keeps of its chests beside the world's blocks.
struct ChestState {
  // Absolute positions of the trapped chests the player has open, and of the chests placed in play.
  std::set<IVec3> open_trapped;
  std::set<IVec3> placed;
  // Chest records by world position, from a chest's first opening or placement on; the saved chests
  // broken in play; the chunks holding a chest whose contents differ from the save.
  std::map<IVec3, SavedChest> records;
  std::set<IVec3> destroyed_saved;
  std::set<ChunkPos> changed_chunks;
  // The last locked attempt, replaced by every new one.
  std::optional<Shared<LockedChestNotice>> locked_notice;
  ChestLids lids;
};

}  // namespace loam
