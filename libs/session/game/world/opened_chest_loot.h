#pragma once

#include "core/error.h"
#include "core/random.h"
#include "persistence/random_sequences.h"
#include "resources/resource_id.h"
#include "session/items/chest_loot.h"
#include "session/items/saved_chest.h"

namespace loam {

struct LoadedGame;

// Turns the record's pending loot into items with the opening's staged sequences and working copy
// of the world random; a record without pending loot is left alone.
Result<void> generate_chest_loot(const LoadedGame& game, SavedChest& record, StagedSequences& staged,
                                 Lcg48Random& world_random);
bool generate_partner_loot(const LoadedGame& game, SavedChest& record, StagedSequences& staged,
                           Lcg48Random& world_random);

}  // namespace loam
