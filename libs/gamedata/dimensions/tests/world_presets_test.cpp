/*
 * Checks how the two preset lists are built from the registry and from the normal and extended
 * tags, with the fallbacks and the two failures. All cases but the last start from the pack of
 * three_presets and add tag files before opening it.
 */
#include "gamedata/dimensions/world_presets.h"

#include <gtest/gtest.h>

#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using gamedata_test::tag_path;
using gamedata_test::values_of;
using testing::DataPackFixture;
using testing::error_of;

// Names go in unsorted, so a result in id order cannot come from the order of the calls.
DataPackFixture three_presets() {
  DataPackFixture data;
  for (std::string_view name : {"flat", "amplified", "normal"}) {
    data.file(fmt::format("data/voxelmoor/worldgen/world_preset/{}.json", name), "{}");
  }
  return data;
}

TEST(WorldPresetsTest, TagsAndBothFallbacks) {
  auto none = three_presets();
  auto all = world_presets::load(none.open());
  ASSERT_TRUE(all) << all.error().to_string();
  const std::vector<ResourceId> registry = {id("amplified"), id("flat"), id("normal")};
  EXPECT_EQ(*all, (WorldPresets{registry, registry}));

  auto tagged = three_presets();
  tagged.file(tag_path("worldgen/world_preset", "normal"), values_of({"normal", "flat"}));
  // An empty extended tag counts as no tag, so extended copies normal in the tag's own order,
  // normal before flat.
  tagged.file(tag_path("worldgen/world_preset", "extended"), values_of({}));
  auto lists = world_presets::load(tagged.open());
  ASSERT_TRUE(lists) << lists.error().to_string();
  EXPECT_EQ(*lists, (WorldPresets{{id("normal"), id("flat")}, {id("normal"), id("flat")}}));

  // Replaces the empty tag in the same pack, which is then opened again; #normal stands for that
  // tag's two entries.
  tagged.file(tag_path("worldgen/world_preset", "extended"), values_of({"#normal", "amplified"}));
  EXPECT_EQ(world_presets::load(tagged.open())->extended,
            (std::vector<ResourceId>{id("normal"), id("flat"), id("amplified")}));

  auto missing = three_presets();
  missing.file(tag_path("worldgen/world_preset", "normal"), values_of({"large_biomes"}));
  EXPECT_EQ(error_of(world_presets::load(missing.open())), "required world preset voxelmoor:large_biomes is missing");
  DataPackFixture empty;
  EXPECT_EQ(error_of(world_presets::load(empty.open())), "world preset registry is empty");
}

}  // namespace
}  // namespace loam
