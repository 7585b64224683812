#include "session/blocks/movement/location_effects.h"

#include <gtest/gtest.h>

#include "testing/result_text.h"

namespace loam {
namespace {

// Without the enchantment registry neither mode can run, whatever the player stands on.
TEST(LocationEffectEvaluation, WithoutTheEnchantmentRegistryBothModesFail) {
  LocationEffectInput input;
  input.supporting_block = BlockState{"voxelmoor:stone", {}};
  const WorldTables installed;
  for (const LocationEffectMode mode : {LocationEffectMode::BlockChanged, LocationEffectMode::EquipmentChanged}) {
    EXPECT_EQ(testing::error_of(location_effects::evaluate(installed, mode, input)),
              "location enchantment registry is unavailable");
  }
}

}  // namespace
}  // namespace loam
