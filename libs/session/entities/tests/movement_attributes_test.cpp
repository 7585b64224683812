/*
 * Checks how the block under a player changes its movement: the bounce and speed factors drawn
 * from a classified block, and landing_bounce, which turns a stopped fall into an upward speed.
 * The landing test sets a slime block and a bed into one world and passes its settings through
 * LandingValues. Copies of those values still point to the same tag set and support result.
 */
#include "session/entities/movement_attributes.h"

#include <gtest/gtest.h>

#include "gamedata/tags/block_tags.h"
#include "session/blocks/movement/movement_queries.h"
#include "testing/block_game_fixture.h"

namespace loam {
namespace {

using testing::BlockGameFixture;

TEST(BlockFactors, BounceAndSpeed) {
  EXPECT_EQ(block_bounce_factor(block_traits::classify("voxelmoor:slime_block")), 1.0f);
  EXPECT_EQ(block_bounce_factor(block_traits::classify("voxelmoor:light_gray_bed")), 0.75f);
  EXPECT_EQ(block_bounce_factor(block_traits::classify("voxelmoor:shelf_mushroom")), 0.75f);
  EXPECT_EQ(block_bounce_factor(block_traits::classify("voxelmoor:stone")), 0.0f);
  EXPECT_EQ(
      block_speed_factor(block_traits::classify("voxelmoor:soul_sand"), block_traits::classify("voxelmoor:air"), 0.0),
      0.4f);
  // With air at the feet the block below decides, so honey under the player slows it.
  EXPECT_EQ(
      block_speed_factor(block_traits::classify("voxelmoor:air"), block_traits::classify("voxelmoor:honey_block"), 0.0),
      0.4f);
  EXPECT_EQ(
      block_speed_factor(block_traits::classify("voxelmoor:soul_sand"), block_traits::classify("voxelmoor:air"), 1.0),
      1.0f);
  EXPECT_EQ(
      block_speed_factor(block_traits::classify("voxelmoor:water"), block_traits::classify("voxelmoor:soul_sand"), 0.0),
      1.0f)
      << "the water at the feet decides";
  // The last argument blends the factor linearly towards 1: 0.4 at 0.0, 0.4 + 0.6 * 0.5 = 0.7 at
  // 0.5 and 1.0 at 1.0.
  EXPECT_EQ(
      block_speed_factor(block_traits::classify("voxelmoor:soul_sand"), block_traits::classify("voxelmoor:air"), 0.5),
      0.4f + 0.6f * 0.5f);
  EXPECT_EQ(
      block_speed_factor(block_traits::classify("voxelmoor:soul_sand"), block_traits::classify("voxelmoor:stone"), 0.0),
      0.4f);
  EXPECT_EQ(
      block_speed_factor(block_traits::classify("voxelmoor:soul_sand"), block_traits::classify("voxelmoor:stone"), 1.0),
      1.0f);
}

TEST(LandingBounce, SlimeReflectsBedsSoftenAndSneakingLandsFlat) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set({0, 31, 0}, "voxelmoor:slime_block");
    w.set({4, 31, 0}, "voxelmoor:red_bed");
  });
  BlockTagSet tag;
  // The tag is present but empty, so no block is suppressed; a null tag pointer gives no bounce,
  // as the last check shows.
  tag.tags[ResourceId{"voxelmoor", "suppresses_bounce"}] = {};
  tag.block_ids = {"voxelmoor:slime_block", "voxelmoor:red_bed", "voxelmoor:stone"};
  std::optional<SupportingBlock> support;
  LandingValues values;
  values.context = movement_query_context(BlockReads(fx.game()));
  values.suppress_bounce_tag = &tag;
  values.support = &support;
  // Falling from one block up, the last tick's fall of 0.3 stopped after 0.1.
  const DVec3 w{0.0, -0.3, 0.0}, r{0.0, -0.1, 0.0};
  // A third of the fall was used before the stop, so t = 1/3 and impact = (0.0267 + 0.3) *
  // 0.99333, about 0.3245.
  const double t = 0.1 / 0.3;
  const double impact = (t * 0.08 + 0.3) * (1.0 - 0.019999980926513672 * t);
  const auto slime = travel::landing_bounce({0.5, 32.0, 0.5}, w, r, values);
  EXPECT_DOUBLE_EQ(slime.second, impact);
  EXPECT_LT(slime.second, 0.3 + 0.08);
  EXPECT_EQ(support, (SupportingBlock{true, {0, 31, 0}})) << "the search is kept for the tick";
  // The support result still holds the slime from the call before, yet the bed answers here: 0.75
  // * 0.3245 is about 0.2434.
  EXPECT_DOUBLE_EQ(travel::landing_bounce({4.5, 32.0, 0.5}, w, r, values).second, impact * 0.75);
  EXPECT_EQ(travel::landing_bounce({8.5, 32.0, 0.5}, w, r, values).second, 0.0) << "stone";

  LandingValues sneaking = values;
  sneaking.sneak = true;
  EXPECT_EQ(travel::landing_bounce({0.5, 32.0, 0.5}, w, r, sneaking), (std::pair{0.0, 0.0}));
  LandingValues suppressed = values;
  // Changed after the copy was made, but the copy holds a pointer to this tag and sees the new
  // entry.
  tag.tags[ResourceId{"voxelmoor", "suppresses_bounce"}] = {"voxelmoor:slime_block"};
  EXPECT_EQ(travel::landing_bounce({0.5, 32.0, 0.5}, w, r, suppressed).second, 0.0);
  LandingValues untagged = values;
  untagged.suppress_bounce_tag = nullptr;
  EXPECT_EQ(travel::landing_bounce({0.5, 32.0, 0.5}, w, r, untagged).second, 0.0) << "without the tag";
}

}  // namespace
}  // namespace loam
