#include "session/blocks/fluids/cauldrons.h"

#include <gtest/gtest.h>

#include <string_view>

namespace loam {
namespace {

// Only the dyed items the game knows wash in water; a banner and other leather-coloured items take
// their own actions or none.
TEST(CauldronDyeWash, WaterWashesTheKnownDyedItemsOnly) {
  const CauldronState water{CauldronState::Contents::Water, 2};
  for (const std::string_view item :
       {"voxelmoor:leather_helmet", "voxelmoor:leather_chestplate", "voxelmoor:leather_leggings",
        "voxelmoor:leather_boots", "voxelmoor:leather_horse_armor", "voxelmoor:wolf_armor"}) {
    EXPECT_TRUE(cauldrons::can_remove_dye(item)) << item;
    EXPECT_EQ(cauldron_action(water, item, cauldrons::can_remove_dye(item), false), CauldronAction::Dye) << item;
  }
  for (const std::string_view item : {"voxelmoor:leather", "voxelmoor:iron_helmet", "voxelmoor:white_banner", ""}) {
    EXPECT_FALSE(cauldrons::can_remove_dye(item)) << item;
    EXPECT_NE(cauldron_action(water, item, cauldrons::can_remove_dye(item), false), CauldronAction::Dye) << item;
  }
}

}  // namespace
}  // namespace loam
