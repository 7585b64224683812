#pragma once

#include "core/error.h"
#include "persistence/nbt_tag.h"
#include "session/items/effects.h"
#include "session/residency/attribute_instance.h"
#include "session/residency/nbt_read.h"

// The status effect readers of the player compound.
namespace loam::player_data {

// The saved "active_effects" into the sixteen slots, or the three breathing slots; ids of other
// effects are skipped, and a later entry for one slot replaces an earlier one.
Result<ActiveEffects> read_active_effects(const NbtTag& player);
Result<BreathingEffects> read_breathing_effects(const NbtTag& player);
// A saved effect with its hidden chain as a slot's effect.
StatusEffect to_status_effect(const SavedEffectInstance& saved);
// Refuses any saved effect or attribute data that could move luck in a way play does not model, as
// chest loot depends on it.
Result<AttributeInstance> read_luck(const NbtTag& player);

}  // namespace loam::player_data
