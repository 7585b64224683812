#pragma once

#include <string>
#include <vector>

#include "core/shared.h"
#include "gamedata/enchantments/enchantment_registry.h"

namespace loam::testing {

// Which damage type tags a demo installation's data holds beyond the fixed ones, and what they list.
struct DemoDamageTags {
  std::vector<std::string> no_knockback;
  // Off: the data lacks the tag every hurt asks about, as a broken installation would.
  bool bypasses_cooldown = true;
};

// The damage data of a demo installation, read from a synthetic data folder the way the demo's launch
// reads it: "voxelmoor:magic" (no exhaustion, armour bypassed), "voxelmoor:in_fire" (0.1 exhaustion,
// burning), "voxelmoor:starve" and "voxelmoor:fall", with the tags the damage rules ask about.
Shared<EnchantmentRegistry> demo_damage_data(const DemoDamageTags& tags = {});

}  // namespace loam::testing
