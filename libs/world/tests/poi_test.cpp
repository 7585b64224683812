/*
 * Checks the lookup from a block state to its poi kind, and the comparison that reports when
 * replacing one state by another changes that kind. The states go through classify first, since
 * both functions take the traits along with the state.
 */
#include "world/poi.h"

#include <gtest/gtest.h>

#include <string>

namespace loam {
namespace {

// The change as a caller holding both ids reads it.
std::optional<poi::PoiChange> kind_change(const BlockState& before, const BlockState& after) {
  // Each state gets its own traits; passing one state's traits with the other would look up the
  // wrong kind.
  return poi::kind_change(before, block_traits::classify(before), after, block_traits::classify(after));
}

BlockState poi_with(std::string name, std::map<std::string, std::string> properties = {}) {
  return BlockState{std::move(name), std::move(properties)};
}

TEST(PoiKindOf, TableEntries) {
  struct Case {
    BlockState state;
    std::optional<poi::PoiKind> expected;
  };
  // Beds count only with part=head: the foot, a bed without the property and the unlisted oak_bed
  // all give none. A name without its namespace, such as plain "barrel", is not matched either.
  const Case cases[] = {
      {poi_with("voxelmoor:blast_furnace", {{"lit", "false"}}), poi::PoiKind{"voxelmoor:armorer", 1, 1}},
      {poi_with("voxelmoor:powder_snow_cauldron"), poi::PoiKind{"voxelmoor:leatherworker", 1, 1}},
      {poi_with("voxelmoor:bell"), poi::PoiKind{"voxelmoor:meeting", 32, 6}},
      {poi_with("voxelmoor:beehive"), poi::PoiKind{"voxelmoor:beehive", 0, 1}},
      {poi_with("voxelmoor:waxed_weathered_lightning_rod"), poi::PoiKind{"voxelmoor:lightning_rod", 0, 1}},
      {poi_with("voxelmoor:test_instance_block"), poi::PoiKind{"voxelmoor:test_instance", 0, 1}},
      {poi_with("voxelmoor:light_gray_bed", {{"part", "head"}}), poi::PoiKind{"voxelmoor:home", 1, 1}},
      {poi_with("voxelmoor:red_bed", {{"part", "foot"}}), std::nullopt},
      {poi_with("voxelmoor:red_bed"), std::nullopt},
      {poi_with("voxelmoor:oak_bed", {{"part", "head"}}), std::nullopt},
      {poi_with("barrel"), std::nullopt},
      {poi_with("voxelmoor:stone"), std::nullopt},
  };
  for (const Case& c : cases)
    EXPECT_EQ(poi::kind_of(c.state, block_traits::classify(c.state)), c.expected) << c.state.name;
}

// A changed property or a different block is no change as long as both sides have the same kind,
// or both have none.
TEST(PoiKindChange, OnlyDifferentKindsCount) {
  EXPECT_EQ(kind_change(poi_with("voxelmoor:barrel"), poi_with("voxelmoor:barrel", {{"open", "true"}})), std::nullopt);
  EXPECT_EQ(kind_change(poi_with("voxelmoor:stone"), poi_with("voxelmoor:dirt")), std::nullopt);
  // Four cauldrons share one kind.
  EXPECT_EQ(kind_change(poi_with("voxelmoor:cauldron"), poi_with("voxelmoor:water_cauldron")), std::nullopt);
  // The first member is the kind that goes away, the second the one that arrives; nullopt marks
  // the side without one.
  EXPECT_EQ(kind_change(poi_with("voxelmoor:lectern"), poi_with("voxelmoor:stone")),
            (poi::PoiChange{poi::PoiKind{"voxelmoor:librarian", 1, 1}, std::nullopt}));
  EXPECT_EQ(kind_change(poi_with("voxelmoor:air"), poi_with("voxelmoor:bell")),
            (poi::PoiChange{std::nullopt, poi::PoiKind{"voxelmoor:meeting", 32, 6}}));
}

}  // namespace
}  // namespace loam
