#pragma once

#include <concepts>
#include <optional>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "session/blocks/changes/block_writes.h"
#include "session/blocks/containers/chest_access.h"
#include "session/blocks/containers/chest_state.h"
#include "session/game/world/game_event_emission.h"
#include "session/items/event_queues.h"
#include "session/items/saved_chest.h"

namespace loam {

struct BlockReads;
struct LoadedGame;
struct PlayerInventory;

// What a chest's lid touches as it opens or closes: the blocks through the change writes (a trapped
// chest's lamps, the sound's world random), the game events with the player's mode, the player's open
// container, the sound queue and the chest records.
struct ChestAccessRecords {
  BlockWrites& writes;
  GameEventContext events;
  Shared<PlayerInventory>& inventory;
  EventQueues& queues;
  ChestState& chests;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.inventory } -> std::convertible_to<Shared<PlayerInventory>&>;
    { h.queues } -> std::convertible_to<EventQueues&>;
    { h.chests } -> std::convertible_to<ChestState&>;
  }
  ChestAccessRecords(BlockWrites& writes, Holder& holder)
      : writes(writes), events(holder), inventory(holder.inventory), queues(holder.queues), chests(holder.chests) {}
};

namespace chest_access {

// The chest's record at a world position; none where no chest (or no saved chest) stands.
Result<std::optional<SavedChest>> load_chest_record(const BlockReads& reads, const ChestState& chests,
                                                    const IVec3& position, bool allow_pending_loot);
// Writes a closed chest screen's slots back into the records.
void close_chest(const ChestAccessRecords& access);
// Chest opening and loot.
// Opens the chest at an origin-relative position in the container screen; nothing changes when it
// does not open, apart from the feedback of a locked chest.
bool open_chest(LoadedGame& game, const IVec3& position);

}  // namespace chest_access
}  // namespace loam
