#pragma once

#include <optional>

#include "core/error.h"
#include "core/position.h"
#include "session/blocks/containers/chest_access.h"
#include "session/blocks/containers/chest_state.h"
#include "session/items/event_queues.h"
#include "session/items/saved_chest.h"

namespace loam {

struct BlockReads;
struct LoadedGame;

namespace chest_access {

// The chest's record at a world position; none where no chest (or no saved chest) stands.
Result<std::optional<SavedChest>> load_chest_record(const BlockReads& reads, const ChestState& chests,
                                                    const IVec3& position, bool allow_pending_loot);
// Writes a closed chest screen's slots back into the records.
void close_chest(LoadedGame& game);
// Chest opening and loot.
// Opens the chest at an origin-relative position in the container screen; nothing changes when it
// does not open, apart from the feedback of a locked chest.
bool open_chest(LoadedGame& game, const IVec3& position);

}  // namespace chest_access
}  // namespace loam
