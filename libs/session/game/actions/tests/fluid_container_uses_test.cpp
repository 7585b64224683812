/*
 * Runs the use handlers for empty buckets, filled buckets and glass bottles against a small world.
 * Each case places a block, puts an item in the hand, aims at the block's top face and calls the
 * handler directly. It then compares the world, the inventory and the queued sounds with what the
 * use should have left. Handlers return false to decline, and the declining cases check that
 * block, item or sounds are as they were. Pouring also needs an evaporation rule, which the
 * fixture does not set by itself.
 */
#include <gtest/gtest.h>

#include "session/game/actions/block_use_handlers.h"
#include "session/game/actions/tests/use_support.h"

namespace loam {
namespace {

using testing::block;
using testing::UseFixture;

constexpr IVec3 kTarget{0, 40, 0};
constexpr IVec3 kFluidContainersUp{0, 1, 0};
// The cell against the clicked top face, where a pour lands when the target itself cannot take the
// fluid.
constexpr IVec3 kAbove{0, 41, 0};

BlockState water(std::string_view level) { return block("voxelmoor:water", {{"level", level}}); }
// Only the waterlogged property varies, so comparing whole states also shows that facing, half and
// shape survive a fill or a drain.
BlockState stairs(std::string_view waterlogged) {
  return block("voxelmoor:oak_stairs",
               {{"facing", "north"}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", waterlogged}});
}
BlockState slab(std::string_view type, std::string_view waterlogged) {
  return block("voxelmoor:oak_slab", {{"type", type}, {"waterlogged", waterlogged}});
}

TEST(UseBucket, PicksUpSourcesAndDrainsHolders) {
  // Only a level 0 source can be picked up, and flowing_water is declined even at level 0.
  // Waterlogged slabs and stairs lose their water but stay in place. The lantern is declined
  // although it is waterlogged, so having that property is not enough. The cue is 0 for water and
  // 1 for lava.
  const struct {
    BlockState before;
    std::optional<BlockState> after;  // none: declined
    std::string item;
    std::uint8_t cue;
  } cases[] = {
      {water("0"), block("voxelmoor:air"), "voxelmoor:water_bucket", 0},
      {block("voxelmoor:lava", {{"level", "0"}}), block("voxelmoor:air"), "voxelmoor:lava_bucket", 1},
      {water("1"), std::nullopt, "", 0},
      {block("voxelmoor:flowing_water", {{"level", "0"}}), std::nullopt, "", 0},
      {slab("bottom", "true"), slab("bottom", "false"), "voxelmoor:water_bucket", 0},
      {stairs("true"), stairs("false"), "voxelmoor:water_bucket", 0},
      {block("voxelmoor:lantern", {{"hanging", "false"}, {"waterlogged", "true"}}), std::nullopt, "", 0},
  };
  for (const auto& c : cases) {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kTarget, c.before); });
    fx.hold("voxelmoor:bucket");
    fx.aim(kTarget, kFluidContainersUp);
    EXPECT_EQ(use_handlers::use_bucket(fx.game(), ItemSlotKind::Main, 0), c.after.has_value()) << c.before.name;
    // For a declined use this falls back to the state from before, so the block must be untouched.
    EXPECT_EQ(fx.at(kTarget), c.after.value_or(c.before)) << c.before.name;
    const std::vector<ItemUseSound> cues = fx.game().queues.item_use_sounds.take();
    if (!c.after) {
      EXPECT_TRUE(cues.empty());
      EXPECT_EQ(fx.main()->id, "voxelmoor:bucket");
      continue;
    }
    EXPECT_EQ(fx.main()->id, c.item) << c.before.name;
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].kind, c.cue);
    // The sound is not placed at the drained cell, whose centre would be 0.5, 40.5.
    EXPECT_EQ(cues[0].x, 8.5);
    EXPECT_EQ(cues[0].y, 32.0);
  }
}

TEST(UseBucket, AStackKeepsTheRestAndThrowsWhatDoesNotFit) {
  // One bucket of the sixteen is filled, leaving 15 in the hand, so the filled one needs another
  // slot. With room it goes into the inventory; with every slot taken it is thrown, and none may
  // be lost or counted twice.
  for (const bool full : {false, true}) {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kTarget, water("0")); });
    fx.hold("voxelmoor:bucket", 16);
    if (full) fx.fill_inventory();
    fx.aim(kTarget, kFluidContainersUp);
    ASSERT_TRUE(use_handlers::use_bucket(fx.game(), ItemSlotKind::Main, 0));
    EXPECT_EQ(fx.main()->count, 15);
    EXPECT_EQ(fx.count_of("voxelmoor:water_bucket"), full ? 0 : 1);
    const std::vector<ItemStack> thrown = fx.thrown();
    ASSERT_EQ(thrown.size(), full ? 1u : 0u);
    if (full) {
      EXPECT_EQ(thrown[0].id, "voxelmoor:water_bucket");
    }
    EXPECT_EQ(fx.game().player.hands.main_hand.current, 0.0f);
  }
}

TEST(UseBucket, ARefusedExchangeChangesNothing) {
  UseFixture fx([&](testing::WorldFixture& w) { w.set(kTarget, water("0")); });
  // A bucket whose stack size is not its kind's own is refused by the hand exchange.
  PlayerInventory::make_mut(fx.game().inventory).main[0] =
      *ItemStack::make("voxelmoor:bucket", 1, 64, NbtTag(NbtCompound{}));
  fx.aim(kTarget, kFluidContainersUp);
  // Holding this handle keeps the old inventory alive, so its address cannot be reused and equal
  // pointers at the end mean that the inventory was never replaced.
  const Shared<PlayerInventory> before = fx.game().inventory;
  EXPECT_FALSE(use_handlers::use_bucket(fx.game(), ItemSlotKind::Main, 0));
  // The water must stay too: draining the block before the exchange was accepted would destroy the
  // source without filling a bucket.
  EXPECT_EQ(fx.at(kTarget), water("0"));
  EXPECT_EQ(fx.game().inventory.get(), before.get());
}

TEST(PourBucket, TargetsTheHolderOrTheNeighbour) {
  // Two cells are compared for each case, because the fluid must end up in exactly one place.
  // Water goes into stairs that can hold it unless the player sneaks; lava goes beside even when
  // the stairs are already waterlogged, and a double slab sends water on to the cell above.
  const struct {
    const char* what;
    std::string bucket;
    BlockState clicked;
    bool sneaking;
    BlockState at_clicked;
    BlockState at_neighbour;
  } cases[] = {
      {"water waterlogs stairs", "voxelmoor:water_bucket", stairs("false"), false, stairs("true"),
       block("voxelmoor:air")},
      {"sneaking pours beside", "voxelmoor:water_bucket", stairs("false"), true, stairs("false"), water("0")},
      {"lava never waterlogs", "voxelmoor:lava_bucket", stairs("true"), false, stairs("true"),
       block("voxelmoor:lava", {{"level", "0"}})},
      {"a double slab holds nothing", "voxelmoor:water_bucket", slab("double", "false"), false, slab("double", "false"),
       water("0")},
  };
  for (const auto& c : cases) {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kTarget, c.clicked); });
    // Has to be set before pouring, since a pour without a known evaporation rule is declined.
    fx.evaporation(false);
    fx.hold(c.bucket);
    fx.game().player.actions.sneaking = c.sneaking ? 1 : 0;
    fx.aim(kTarget, kFluidContainersUp);
    ASSERT_TRUE(use_handlers::pour_bucket(fx.game(), ItemSlotKind::Main, 0)) << c.what;
    EXPECT_EQ(fx.at(kTarget), c.at_clicked) << c.what;
    EXPECT_EQ(fx.at(kAbove), c.at_neighbour) << c.what;
    EXPECT_EQ(fx.main()->id, "voxelmoor:bucket") << c.what;
    const std::vector<ItemUseSound> cues = fx.game().queues.item_use_sounds.take();
    ASSERT_EQ(cues.size(), 1u) << c.what;
    // Emptying has cues of its own, 8 for water and 9 for lava, apart from the 0 and 1 of filling.
    EXPECT_EQ(cues[0].kind, c.bucket == "voxelmoor:water_bucket" ? 8 : 9) << c.what;
  }
}

TEST(PourBucket, AWaterloggedBlockGetsItsFluidTick) {
  UseFixture fx([&](testing::WorldFixture& w) { w.set(kTarget, stairs("false")); });
  fx.evaporation(false);
  fx.hold("voxelmoor:water_bucket");
  fx.aim(kTarget, kFluidContainersUp);
  ASSERT_TRUE(use_handlers::pour_bucket(fx.game(), ItemSlotKind::Main, 0));
  // Stops the test here if nothing was scheduled, because back() on an empty list is undefined.
  ASSERT_FALSE(fx.fluids().fluid_ticks.empty());
  // The tick belongs to the waterlogged block itself and not to the cell above it, which received
  // no water.
  EXPECT_EQ(fx.fluids().fluid_ticks.back().position, kTarget);
  EXPECT_EQ(fx.fluids().fluid_ticks.back().delay, 5);
}

// Pours onto the top of a stone at the target.
UseFixture on_stone(const std::function<void(testing::WorldFixture&)>& build = {}) {
  return UseFixture([&](testing::WorldFixture& w) {
    w.set(kTarget, "voxelmoor:stone");
    // Runs after the stone is placed, so a case can stand a plant on it. The evaporation rule is
    // left unset for the caller to choose.
    if (build) build(w);
  });
}

TEST(PourBucket, AnUnsupportedHolderOrAMissingEvaporationRuleDeclines) {
  {
    UseFixture fx([&](testing::WorldFixture& w) {
      // The lantern could take water by its properties but is not a supported holder. The pour is
      // declined outright and does not spill into the cell above.
      w.set(kTarget, block("voxelmoor:lantern", {{"hanging", "false"}, {"waterlogged", "false"}}));
    });
    fx.evaporation(false);
    fx.hold("voxelmoor:water_bucket");
    fx.aim(kTarget, kFluidContainersUp);
    EXPECT_FALSE(use_handlers::pour_bucket(fx.game(), ItemSlotKind::Main, 0));
    EXPECT_EQ(fx.at(kAbove).name, "voxelmoor:air");
  }
  {
    // The evaporation rule is left out on purpose: the handler cannot choose between placing the
    // water and boiling it away, so it must decline before the bucket is exchanged.
    UseFixture fx = on_stone();
    fx.hold("voxelmoor:water_bucket");
    fx.aim(kTarget, kFluidContainersUp);
    const Shared<PlayerInventory> before = fx.game().inventory;
    EXPECT_FALSE(use_handlers::pour_bucket(fx.game(), ItemSlotKind::Main, 0));
    EXPECT_EQ(fx.game().inventory.get(), before.get());  // no exchange was made
    EXPECT_EQ(fx.main()->id, "voxelmoor:water_bucket");
  }
}

TEST(PourBucket, EvaporatingWaterEmptiesTheBucketAndChangesNoBlock) {
  UseFixture fx = on_stone();
  fx.evaporation(true);
  fx.hold("voxelmoor:water_bucket");
  fx.aim(kTarget, kFluidContainersUp);
  // Copied before the pour, so it yields the same two numbers the handler will draw. The order
  // matters, as the pitch uses the first minus the second.
  Lcg48Random expected = fx.game().randoms.world_random;
  const float f1 = expected.next_float();
  const float f2 = expected.next_float();
  // Holds the number of block_states entries; finding the same number at the end shows that the
  // pour added no state.
  const std::uint64_t revision = fx.game().world.world->block_states.size();
  ASSERT_TRUE(use_handlers::pour_bucket(fx.game(), ItemSlotKind::Main, 0));
  EXPECT_EQ(fx.at(kAbove).name, "voxelmoor:air");
  EXPECT_EQ(fx.main()->id, "voxelmoor:bucket");
  const std::vector<ItemUseSound> cues = fx.game().queues.item_use_sounds.take();
  ASSERT_EQ(cues.size(), 1u);
  EXPECT_EQ(cues[0].kind, 10);
  EXPECT_EQ(cues[0].volume, 0.5f);
  // Both draws lie in 0 to 1, so the pitch stays between 2.6 - 0.8 = 1.8 and 2.6 + 0.8 = 3.4.
  // Draws of 0.75 and 0.25, for example, give 2.6 + 0.5 * 0.8 = 3.0.
  EXPECT_EQ(cues[0].pitch, 2.6f + (f1 - f2) * 0.8f);
  EXPECT_GE(cues[0].pitch, 1.8f);
  EXPECT_LE(cues[0].pitch, 3.4f);
  // The centre of the cell the water would have filled, half a block in from 0, 41, 0.
  EXPECT_EQ((std::array{cues[0].x, cues[0].y, cues[0].z}), (std::array{0.5, 41.5, 0.5}));
  const std::vector<BlockEffect> evaporated = fx.game().queues.fluid_placement.take();
  ASSERT_EQ(evaporated.size(), 1u);
  EXPECT_EQ(evaporated[0].position, kAbove);
  // Stamped one past the completed ticks, as the use belongs to the tick that has not finished
  // yet.
  EXPECT_EQ(evaporated[0].stamp, fx.game().driver.ticks_completed + 1);
  EXPECT_EQ(fx.game().world.world->block_states.size(), revision);
}

// The view looks straight down at a corner of the stone's top face, past the outline of the plant
// standing on it, so the water goes into the plant's cell.
void aim_beside_the_plant(UseFixture& fx) {
  testing::view_face_from(fx.game(), {kTarget.x + 0.05, kTarget.y + 1.0, kTarget.z + 0.05}, kFluidContainersUp);
}

TEST(PourBucket, WashedPlantsDropTheirLootOrStay) {
  {
    UseFixture fx = on_stone([&](testing::WorldFixture& w) { w.set(kAbove, "voxelmoor:short_grass"); });
    fx.evaporation(false);
    fx.hold("voxelmoor:water_bucket");
    aim_beside_the_plant(fx);
    ASSERT_TRUE(use_handlers::pour_bucket(fx.game(), ItemSlotKind::Main, 0));
    EXPECT_EQ(fx.at(kAbove), water("0"));
    // The seeds drop in the plant's own cell, which the water now fills.
    EXPECT_EQ(fx.dropped(), (std::vector<std::pair<IVec3, std::string>>{{kAbove, "voxelmoor:wheat_seeds"}}));
    const std::vector<ItemUseSound> cues = fx.game().queues.item_use_sounds.take();
    ASSERT_EQ(cues.size(), 2u);
    EXPECT_EQ(cues[0].kind, 11);
    EXPECT_EQ(cues[0].pitch, 0.8f);
    EXPECT_EQ(cues[1].kind, 8);
    // The plant's sound must come before the pour's, and the sequence numbers carry that order
    // along with the position in the queue.
    EXPECT_LT(cues[0].sequence, cues[1].sequence);
    const std::vector<WashedPlantEvent> washed = fx.game().queues.washed_plants.take();
    ASSERT_EQ(washed.size(), 1u);
    EXPECT_EQ(washed[0].position, kAbove);
    EXPECT_EQ(washed[0].plant, 0);
  }
  for (const BlockState& plant : {block("voxelmoor:fern"), block("voxelmoor:short_grass", {{"x", "1"}})}) {
    // The fern has no loot table here; short grass with a property is no washable plant.
    UseFixture fx = on_stone([&](testing::WorldFixture& w) { w.set(kAbove, plant); });
    fx.evaporation(false);
    fx.hold("voxelmoor:water_bucket");
    aim_beside_the_plant(fx);
    // When the plant cannot be washed away the whole pour is declined: plant, full bucket and
    // silence all stay. Placing the water anyway would delete the plant without its loot.
    EXPECT_FALSE(use_handlers::pour_bucket(fx.game(), ItemSlotKind::Main, 0));
    EXPECT_EQ(fx.at(kAbove), plant);
    EXPECT_EQ(fx.main()->id, "voxelmoor:water_bucket");
    EXPECT_TRUE(fx.game().queues.item_use_sounds.take().empty());
  }
}

// The look ray stops at water sources and waterlogged blocks; it passes through flowing water to
// the stone below, and lava is no water.
TEST(UseGlassBottle, FillsFromTheWaterTheRayMeetsWithoutChangingIt) {
  const struct {
    BlockState state;
    bool fills;
  } cases[] = {
      {water("0"), true},
      {water("3"), false},
      {slab("bottom", "true"), true},
      {block("voxelmoor:lava", {{"level", "0"}}), false},
  };
  for (const auto& c : cases) {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kTarget, c.state); });
    // Three bottles are held, so the potion cannot take over the hand's slot and is counted across
    // the inventory.
    fx.hold("voxelmoor:glass_bottle", 3);
    fx.aim(kTarget, kFluidContainersUp);
    EXPECT_EQ(use_handlers::use_glass_bottle(fx.game(), ItemSlotKind::Main, 0), c.fills) << c.state.name;
    // Holds for the filling cases as well: unlike a bucket, a bottle leaves the source or the
    // waterlogged slab as it was.
    EXPECT_EQ(fx.at(kTarget), c.state);
    EXPECT_EQ(fx.count_of("voxelmoor:potion"), c.fills ? 1 : 0);
    const std::vector<ItemUseSound> cues = fx.game().queues.item_use_sounds.take();
    EXPECT_EQ(cues.size(), c.fills ? 1u : 0u);
    if (c.fills) {
      EXPECT_EQ(cues[0].kind, 2);
    }
  }
}

}  // namespace
}  // namespace loam
