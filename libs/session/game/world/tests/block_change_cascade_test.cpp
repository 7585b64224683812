/*
 * Applies single block changes to a small world and checks what follows for the neighbours: queued
 * ticks, dropped blocks, relit lamps, deferred connections and emitted vibrations. Most tests
 * place the surroundings first, make one change through the fixture and then read the world, the
 * queues or the drops. Several run with and without a tag table, to pin down what happens when
 * that table is absent. The last two tests call the survival rules for crops and snow layers
 * directly.
 */
#include "session/game/world/block_change_cascade.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "session/blocks/changes/cascade.h"
#include "session/game/state/loaded_game.h"
#include "testing/block_game_fixture.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::block;
using testing::BlockGameData;
using testing::BlockGameFixture;

// The lever hangs on the block opposite to `facing`, so one at x = 1 facing east is held by x = 0.
BlockState wall_lever(std::string_view facing, std::string_view powered = "false") {
  return block("voxelmoor:lever", {{"face", "wall"}, {"facing", facing}, {"powered", powered}});
}
// Not persistent, so that the leaves depend on their distance to a support.
BlockState leaves(std::string_view distance) {
  return block("voxelmoor:oak_leaves", {{"distance", distance}, {"persistent", "false"}, {"waterlogged", "false"}});
}

// Builds a tag set with one tag over the block ids of `tables`, which must have
// `blockstate_asset_ids` installed. An empty `members` gives a tag that exists but matches
// nothing, which differs from having no tag set.
Shared<BlockTagSet> single_tag(const WorldTables& tables, std::string_view tag, IdTextSet members) {
  BlockTagSet set;
  set.block_ids = **tables.blockstate_asset_ids;
  set.tags.emplace(*ResourceId::parse(tag), std::move(members));
  return Shared<BlockTagSet>::make(std::move(set));
}

TEST(Cascade, SandGetsItsFallingTickTwoAheadAndThreeInsideATick) {
  for (const std::uint8_t in_tick : {0, 1}) {
    BlockGameFixture fx;
    LoadedGame& game = fx.game();
    game.driver.in_tick = in_tick;
    ASSERT_TRUE(fx.set({0, 40, 0}, "voxelmoor:sand"));
    const auto& queue = game.scheduled.queues.falling_block.queue;
    ASSERT_EQ(queue.size(), 1u);
    // Outside a tick the due time is 2. With `in_tick` at 1 it is 3, one later.
    EXPECT_EQ(queue.begin()->first.due, 2 + in_tick);
    EXPECT_EQ(queue.begin()->second, (VariantTickPayload{{0, 40, 0}, 0}));

    const std::int64_t sequence = game.scheduled.queues.next_sub_tick;
    // The property serves only to make a different state under the same name. The unchanged
    // sub-tick counter shows that nothing was queued at all, which the queue size alone might
    // hide.
    ASSERT_TRUE(fx.set({0, 40, 0}, block("voxelmoor:sand", {{"note", "same name"}})));
    EXPECT_EQ(game.scheduled.queues.next_sub_tick, sequence) << "same name: no new falling tick";
  }
}

// Water gets a fluid tick on each of its two changes, even when only the level differs. Lava gets
// one when it is placed but none when its level changes, and the bubble column gets none.
TEST(Cascade, OwnFluidTickByNameAndKind) {
  BlockGameFixture fx;
  LoadedGame& game = fx.game();
  ASSERT_TRUE(fx.set({0, 40, 0}, block("voxelmoor:water", {{"level", "0"}})));
  ASSERT_TRUE(fx.set({0, 40, 0}, block("voxelmoor:water", {{"level", "3"}})));
  ASSERT_TRUE(fx.set({4, 40, 0}, block("voxelmoor:lava", {{"level", "0"}})));
  const std::size_t before = fx.fluids().fluid_ticks.size();
  ASSERT_TRUE(fx.set({4, 40, 0}, block("voxelmoor:lava", {{"level", "2"}})));
  EXPECT_EQ(fx.fluids().fluid_ticks.size(), before) << "lava keeping its name gets none";
  ASSERT_TRUE(fx.set({8, 40, 0}, block("voxelmoor:bubble_column", {{"drag", "true"}})));
  EXPECT_EQ(fx.fluids().fluid_ticks.size(), before);

  std::vector<IVec3> at;
  for (const auto& t : fx.fluids().fluid_ticks) at.push_back(t.position);
  // Duplicates are kept and the order is that of the changes: two entries for the water, then one
  // for the lava.
  EXPECT_EQ(at, (std::vector<IVec3>{{0, 40, 0}, {0, 40, 0}, {4, 40, 0}}));
  EXPECT_EQ(fx.fluids().fluid_ticks[0].delay, 5);
  // Index 2 is the lava entry, after the two for water. Its delay depends on the world's
  // `fast_lava` setting.
  EXPECT_EQ(fx.fluids().fluid_ticks[2].delay, game.setup.fast_lava ? 10 : 30);
}

TEST(Cascade, LeavesAtDistanceOneTickOnlyWhenTheirSupportIsLost) {
  BlockGameData data = BlockGameData::standard();
  // The birch log has to be both a known block and a leaf support; it is the one replacement that
  // keeps the leaves at distance 1.
  data.known_block_ids.insert("voxelmoor:birch_log");
  data.leaf_support.insert("voxelmoor:birch_log");
  struct Case {
    const char* becomes;
    std::size_t ticks;
  };
  // Air and stone both end the support, so each queues one tick for the leaves. Swapping one log
  // for another queues none.
  for (const Case c : {Case{"voxelmoor:air", 1}, Case{"voxelmoor:stone", 1}, Case{"voxelmoor:birch_log", 0}}) {
    BlockGameFixture fx(
        [](testing::WorldFixture& w) {
          w.set({0, 40, 0}, "voxelmoor:oak_log");
          w.set({1, 40, 0}, leaves("1"));
        },
        data);
    ASSERT_TRUE(fx.set({0, 40, 0}, c.becomes));
    const auto& queue = fx.game().scheduled.queues.leaves.queue;
    EXPECT_EQ(queue.size(), c.ticks) << c.becomes;
    if (!queue.empty()) {
      EXPECT_EQ(queue.begin()->second, (NamedTickPayload{"voxelmoor:oak_leaves", {1, 40, 0}}));
    }
  }
}

// The snow goes on top of the grass at y = 39, which turns snowy only if the tag is installed.
// Without it the change still succeeds and the grass keeps its old value.
TEST(Cascade, SnowyGroundFollowsTheSnowyTag) {
  for (const bool tag : {true, false}) {
    BlockGameFixture fx(
        [](testing::WorldFixture& w) {
          w.set({0, 39, 0}, block("voxelmoor:grass_block", {{"snowy", "false"}}));
        },
        BlockGameData::with_tables([tag](WorldTables& t) {
          if (!tag) t.snowy_block_tag.reset();
        }));
    ASSERT_TRUE(fx.set({0, 40, 0}, block("voxelmoor:snow", {{"layers", "1"}})));
    EXPECT_EQ(fx.state_at({0, 39, 0}).properties.at("snowy"), tag ? "true" : "false");
  }
}

TEST(Cascade, LeverOnTheSideOfARemovedBlockDropsWithIt) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set({0, 40, 0}, "voxelmoor:stone");
    w.set({1, 40, 0}, wall_lever("east"));
  });
  ASSERT_TRUE(fx.set({0, 40, 0}, "voxelmoor:cobblestone"));
  EXPECT_EQ(fx.state_at({1, 40, 0}).name, "voxelmoor:lever") << "another full block keeps it";
  ASSERT_TRUE(fx.set({0, 40, 0}, "voxelmoor:air"));
  EXPECT_EQ(fx.state_at({1, 40, 0}).name, "voxelmoor:air");
  // The drop is recorded at the lever's own cell, not at the removed block, and there is exactly
  // one.
  EXPECT_EQ(fx.dropped(), (std::vector<std::pair<IVec3, std::string>>{{{1, 40, 0}, "voxelmoor:lever"}}));
}

TEST(Cascade, WallBannerGoesOnlyWhenItsSupportOpens) {
  BlockGameFixture fx([](testing::WorldFixture& w) {
    w.set({0, 40, 0}, "voxelmoor:stone");
    w.set({0, 40, 1}, block("voxelmoor:white_wall_banner", {{"facing", "south"}}));
    w.world().block_entities[{0, 0}] = BlockEntityData{
        BlockEntityData::Tag::Buffer,
        Shared<std::vector<std::uint8_t>>::make(testing::nbt_bytes(testing::list(TagId::Compound, {})))};
  });
  // An empty compound is enough as the banner's record for both changes to go through.
  fx.game().changes.placed_banner_entities[{0, 40, 1}] = NbtTag{NbtCompound{}};
  // Cobblestone is still a support, so the banner stays; only the change to air below removes it.
  ASSERT_TRUE(fx.set({0, 40, 0}, "voxelmoor:cobblestone"));
  EXPECT_EQ(fx.state_at({0, 40, 1}).name, "voxelmoor:white_wall_banner");
  ASSERT_TRUE(fx.set({0, 40, 0}, "voxelmoor:air"));
  EXPECT_EQ(fx.state_at({0, 40, 1}).name, "voxelmoor:air");
}

TEST(Cascade, LampsAroundTheSwitchSupportAreUpdated) {
  const BlockState unlit = block("voxelmoor:redstone_lamp", {{"lit", "false"}});
  // The five neighbours of the stone at (0, 40, 0), leaving out (1, 40, 0), where the lever is.
  const std::vector<IVec3> around = {{0, 39, 0}, {0, 41, 0}, {0, 40, -1}, {0, 40, 1}, {-1, 40, 0}};
  BlockGameFixture fx([&](testing::WorldFixture& w) {
    w.set({0, 40, 0}, "voxelmoor:stone");
    w.set({1, 40, 0}, wall_lever("east"));
    for (const IVec3& at : around) w.set(at, unlit);
  });
  // None of the lamps but those around the stone exist, and none touches the lever, so they light
  // only if the change reaches past the lever to the block that holds it.
  ASSERT_TRUE(fx.set({1, 40, 0}, wall_lever("east", "true")));
  for (const IVec3& at : around) EXPECT_EQ(fx.state_at(at).properties.at("lit"), "true") << at.x << at.y << at.z;

  // Off the old support, its lamps lose their power and are queued to go out.
  ASSERT_TRUE(
      fx.set({1, 40, 0}, block("voxelmoor:lever", {{"face", "floor"}, {"facing", "east"}, {"powered", "true"}})));
  // Collected into a set because only the positions matter here, not the order in which the lamps
  // were queued.
  std::set<IVec3> queued;
  for (const auto& [key, tick] : fx.game().scheduled.queues.redstone_lamp.queue) queued.insert(tick);
  EXPECT_EQ(queued, std::set<IVec3>(around.begin(), around.end()));
}

TEST(Cascade, SoilBelowGetsItsTickWhenCovered) {
  struct Case {
    const char* soil;
    BlockState placed;
    bool with_tag;
    std::size_t ticks;
  };
  const BlockState slab = block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "false"}});
  // Farmland is left alone under a block in its maintenance tag, so stone queues nothing and dirt
  // queues one tick. The path needs no tag: the slab queues a tick, while the flower and the fence
  // gate do not.
  const Case cases[] = {
      {"voxelmoor:farmland", block("voxelmoor:stone"), true, 0},
      {"voxelmoor:farmland", block("voxelmoor:dirt"), true, 1},
      {"voxelmoor:dirt_path", slab, false, 1},
      {"voxelmoor:dirt_path", block("voxelmoor:dandelion"), false, 0},
      {"voxelmoor:dirt_path", block("voxelmoor:oak_fence_gate"), false, 0},
  };
  for (const Case& c : cases) {
    BlockGameFixture fx(
        [&](testing::WorldFixture& w) {
          w.set({0, 39, 0}, c.soil);
        },
        BlockGameData::with_tables([&](WorldTables& t) {
          if (c.with_tag)
            t.farmland_maintenance_tag = single_tag(t, "voxelmoor:maintains_farmland", {"voxelmoor:stone"});
        }));
    LoadedGame& game = fx.game();
    ASSERT_TRUE(fx.set({0, 40, 0}, c.placed));
    // Farmland and path share one queue, so a single count serves both kinds of soil.
    EXPECT_EQ(game.scheduled.queues.farmland_path.queue.size(), c.ticks) << c.soil << " under " << c.placed.name;
  }
}

TEST(Cascade, ChangeBesideAChunkThatIsNotFullDefersHorizontalConnections) {
  for (const bool tags : {true, false}) {
    BlockGameFixture fx(
        [](testing::WorldFixture& w) {
          // Chunk (1, 0) starts at x = 16, so the change at x = 15 lies right on its border.
          w.set_status({1, 0}, std::string("voxelmoor:features"));
        },
        BlockGameData::with_tables([tags](WorldTables& t) {
          // The tag has no members; its set merely being installed is what turns the deferral on.
          if (tags) t.fence_connection_tags = single_tag(t, "voxelmoor:fences", {});
        }));
    LoadedGame& game = fx.game();
    ASSERT_TRUE(fx.set({15, 40, 3}, "voxelmoor:dirt"));
    const auto& deferred = game.deferred.connections;
    if (!tags) {
      EXPECT_TRUE(deferred.empty());
      continue;
    }
    ASSERT_EQ(deferred.size(), 1u);
    // The entry is filed under the unfinished chunk and pairs the cell to connect, x = 16, with
    // the changed cell beside it, x = 15.
    EXPECT_EQ(deferred.at({1, 0}), (std::set<std::pair<IVec3, IVec3>>{{{16, 40, 3}, {15, 40, 3}}}));
  }
}

// Turning the farmland to stone takes away the only soil in the support tag. The wheat above must
// then vanish, drop its loot and be heard by a sensor three blocks away.
TEST(Cascade, UnsupportedCropIsRemovedWithItsLootAndEvent) {
  BlockGameFixture fx(
      [](testing::WorldFixture& w) {
        w.set({0, 39, 0}, "voxelmoor:farmland");
        w.set({0, 40, 0}, block("voxelmoor:wheat", {{"age", "3"}}));
        w.set({3, 40, 0}, block("voxelmoor:sculk_sensor",
                                {{"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "false"}}));
      },
      BlockGameData::with_tables([](WorldTables& t) {
        testing::install_vibration_tags(t);
        t.crop_support_tag = single_tag(t, "voxelmoor:supports_crops", {"voxelmoor:farmland"});
      }));
  LoadedGame& game = fx.game();
  // The sensor block alone is not used as a listener here; it is registered before the change so
  // that it can hear it.
  testing::add_vibration_sensor(game, {3, 40, 0});
  ASSERT_TRUE(fx.set({0, 39, 0}, "voxelmoor:stone"));
  EXPECT_EQ(fx.state_at({0, 40, 0}).name, "voxelmoor:air");
  EXPECT_EQ(fx.dropped(), (std::vector<std::pair<IVec3, std::string>>{{{0, 40, 0}, "voxelmoor:wheat"}}));
  const std::optional<Vibration>& heard = testing::heard_vibration(game, {3, 40, 0});
  ASSERT_TRUE(heard);
  EXPECT_EQ(heard->game_event, "voxelmoor:block_destroy");
  // This is the centre of the crop's cell at y = 40. The changed soil would have given y = 39.5.
  EXPECT_EQ(heard->pos, (DVec3{0.5, 40.5, 0.5}));
}

// The answer has three values, and one certain No outweighs an unknown. Stone fails even when the
// light is unknown, but farmland with unknown light gives None, as does a missing support tag at
// full light.
TEST(CropSurvival, NeedsLightOfEightAndSupportingSoil) {
  struct Case {
    const char* name;
    std::uint8_t sky;
    std::uint8_t light_switch;  // with the switch alone a dark reading is still a known level
    const char* soil;
    bool with_tag;
    OptionalBool expected;
  };
  // Level 8 is the lowest that counts as lit. Level 7 is a certain No only with the light switch
  // set; without it the reading is treated as unknown.
  const Case cases[] = {
      {"lit on farmland", 8, 0, "voxelmoor:farmland", true, OptionalBool::True},
      {"lit on stone", 15, 0, "voxelmoor:stone", true, OptionalBool::False},
      {"lit without the support tag", 15, 0, "voxelmoor:farmland", false, OptionalBool::None},
      {"known dark on farmland", 7, 1, "voxelmoor:farmland", true, OptionalBool::False},
      {"unknown dark on farmland", 7, 0, "voxelmoor:farmland", true, OptionalBool::None},
      {"unknown dark on stone", 7, 0, "voxelmoor:stone", true, OptionalBool::False},
  };
  for (const Case& c : cases) {
    BlockGameFixture fx(
        [&](testing::WorldFixture& w) {
          // No crop is placed: the rule is asked about the cell at y = 40, with the soil below it
          // and the light set in that cell.
          w.set({0, 39, 0}, c.soil);
          w.set_sky_light({0, 40, 0}, c.sky);
        },
        BlockGameData::with_tables([&](WorldTables& t) {
          if (c.with_tag) t.crop_support_tag = single_tag(t, "voxelmoor:supports_crops", {"voxelmoor:farmland"});
        }));
    LoadedGame& game = fx.game();
    game.ticks.light_switch = c.light_switch;
    EXPECT_EQ(crop_can_survive(BlockReads(game), TickProbeReads(game), {0, 40, 0}), c.expected) << c.name;
  }
}

TEST(SnowLayerSurvival, ReadsTheBlockBelow) {
  // Five columns, one for each kind of ground, all tested at y = 40. Eight layers of snow carry
  // another layer and three do not.
  const auto ground = [](testing::WorldFixture& w) {
    w.set({0, 39, 0}, block("voxelmoor:snow", {{"layers", "8"}}));
    w.set({1, 39, 0}, block("voxelmoor:snow", {{"layers", "3"}}));
    w.set({2, 39, 0}, "voxelmoor:stone");
    w.set({3, 39, 0}, "voxelmoor:air");
    w.set({4, 39, 0}, "voxelmoor:poppy");
  };
  // Without the tags even the full snow pile gives None, although the same cell gives True once
  // they are installed.
  BlockGameFixture bare(ground);
  EXPECT_EQ(cascade::snow_layer_can_survive(BlockReads(bare.game()), {0, 40, 0}), OptionalBool::None) << "no snow tags";
  SnowTags tags;
  // The poppy is named here so that its column is refused through the tag.
  tags.cannot_support = {"voxelmoor:poppy"};
  BlockGameFixture fx(
      ground, BlockGameData::with_tables([&](WorldTables& t) { t.snow_support_tags = Shared<SnowTags>::make(tags); }));
  LoadedGame& game = fx.game();
  EXPECT_EQ(cascade::snow_layer_can_survive(BlockReads(game), {0, 40, 0}), OptionalBool::True);
  EXPECT_EQ(cascade::snow_layer_can_survive(BlockReads(game), {1, 40, 0}), OptionalBool::False);
  EXPECT_EQ(cascade::snow_layer_can_survive(BlockReads(game), {2, 40, 0}), OptionalBool::True);
  EXPECT_EQ(cascade::snow_layer_can_survive(BlockReads(game), {3, 40, 0}), OptionalBool::False);
  EXPECT_EQ(cascade::snow_layer_can_survive(BlockReads(game), {4, 40, 0}), OptionalBool::False);
}

}  // namespace
}  // namespace loam
