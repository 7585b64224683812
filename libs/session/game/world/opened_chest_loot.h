#pragma once

#include <concepts>

#include "core/error.h"
#include "core/random.h"
#include "core/shared.h"
#include "persistence/random_sequences.h"
#include "resources/resource_id.h"
#include "session/blocks/changes/block_writes.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_state.h"
#include "session/game/state/frame_driver.h"
#include "session/items/chest_loot.h"
#include "session/items/inventory.h"
#include "session/items/saved_chest.h"
#include "session/residency/world_tables.h"

namespace loam {

// What turning a chest's pending loot into items reads: the player's mode, saved luck and effects, the
// equipment's refresh revision with the inventory it was refreshed for, the installed tables, whether
// a tick has run, and the captured random sequences.
struct ChestLootReads {
  const PlayerState& player;
  const PlayerPhaseState& player_phases;
  const Shared<PlayerInventory>& inventory;
  const WorldTables& installed;
  const DriverState& driver;
  const CapturedSequences& random_sequences;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(const Holder& h) {
    { h.player } -> std::convertible_to<const PlayerState&>;
    { h.player_phases } -> std::convertible_to<const PlayerPhaseState&>;
    { h.inventory } -> std::convertible_to<const Shared<PlayerInventory>&>;
    { h.installed } -> std::convertible_to<const WorldTables&>;
    { h.driver } -> std::convertible_to<const DriverState&>;
    { h.setup.random_sequences } -> std::convertible_to<const CapturedSequences&>;
  }
  explicit ChestLootReads(const Holder& holder)
      : player(holder.player),
        player_phases(holder.player_phases),
        inventory(holder.inventory),
        installed(holder.installed),
        driver(holder.driver),
        random_sequences(holder.setup.random_sequences) {}
};

// Turns the record's pending loot into items with the opening's staged sequences and working copy
// of the world random; a record without pending loot is left alone.
Result<void> generate_chest_loot(const ChestLootReads& reads, SavedChest& record, StagedSequences& staged,
                                 Lcg48Random& world_random);
bool generate_partner_loot(const ChestLootReads& reads, SavedChest& record, StagedSequences& staged,
                           Lcg48Random& world_random);

}  // namespace loam
