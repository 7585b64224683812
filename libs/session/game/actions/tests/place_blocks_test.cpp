#include <gtest/gtest.h>

#include <algorithm>
#include <numbers>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/placement/placement.h"
#include "session/game/actions/tests/placement_support.h"
#include "session/game/world/chest_opening.h"
#include "session/game/world/resident_chunk_updates.h"
#include "session/items/saved_chest.h"

namespace loam {
namespace {

using testing::block;
using testing::PlaceFixture;
using testing::WorldFixture;

constexpr IVec3 kFloor{0, 31, 0};
constexpr IVec3 kPlaceBlocksAbove{0, 32, 0};
constexpr float kLookSouth = std::numbers::pi_v<float>;

BlockState place_blocks_chest(const char* facing, const char* type, const char* name = "voxelmoor:chest") {
  return block(name, {{"facing", facing}, {"type", type}, {"waterlogged", "false"}});
}
BlockState place_blocks_stairs(const char* facing, const char* half = "bottom", const char* shape = "straight") {
  return block("voxelmoor:oak_stairs",
               {{"facing", facing}, {"half", half}, {"shape", shape}, {"waterlogged", "false"}});
}
BlockState place_blocks_slab(const char* type, const char* waterlogged = "false") {
  return block("voxelmoor:stone_slab", {{"type", type}, {"waterlogged", waterlogged}});
}

TEST(SlabPlacement, HalvesAndMerging) {
  PlaceFixture fx([](WorldFixture& w) { w.set({0, 33, 0}, "voxelmoor:stone"); });
  fx.hold("voxelmoor:stone_slab");
  fx.use_on(kFloor, kUp);
  EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_slab("bottom"));
  // The side of a bottom slab places beside it (the look meets it in its lower half); its top
  // completes it.
  fx.use_on(kPlaceBlocksAbove, kEast, std::array<double, 3>{1.0, 32.25, 0.5});
  EXPECT_EQ(fx.at({1, 32, 0}), place_blocks_slab("bottom"));
  fx.use_on({1, 32, 0}, kUp, std::array<double, 3>{1.75, 32.5, 0.5});
  EXPECT_EQ(fx.at({1, 32, 0}), place_blocks_slab("double"));
  // The stone above leaves a gap of half a block to look down into.
  fx.use_on(kPlaceBlocksAbove, kUp, std::array<double, 3>{0.5, 32.5, 0.5}, 0.25);
  EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_slab("double"));
  // A double slab takes another beside it.
  fx.use_on(kPlaceBlocksAbove, kSouth, std::array<double, 3>{0.5, 32.25, 1.0});
  EXPECT_EQ(fx.at({0, 32, 1}), place_blocks_slab("bottom"));
  // A side above the middle places a top slab.
  fx.use_on({0, 33, 0}, kSouth, std::array<double, 3>{0.5, 33.75, 1.0});
  EXPECT_EQ(fx.at({0, 33, 1}), place_blocks_slab("top"));
  EXPECT_EQ(fx.held_count(), 4);
}

TEST(SlabPlacement, WaterloggedOnlyWhenSingle) {
  PlaceFixture fx([](WorldFixture& w) {
    w.set(kPlaceBlocksAbove, block("voxelmoor:water", {{"level", "0"}}));
    w.set({1, 32, 0}, block("voxelmoor:water", {{"level", "3"}}));
    w.set({2, 32, 0}, place_blocks_slab("bottom", "true"));
  });
  fx.hold("voxelmoor:stone_slab");
  fx.use_on(kFloor, kUp);
  EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_slab("bottom", "true"));
  fx.use_on({1, 31, 0}, kUp);
  EXPECT_EQ(fx.at({1, 32, 0}), place_blocks_slab("bottom"));
  fx.use_on({2, 32, 0}, kUp);
  EXPECT_EQ(fx.at({2, 32, 0}), place_blocks_slab("double"));
}

TEST(StairsPlacement, FacingFromTheYawAndShapeFromNeighbours) {
  struct Case {
    float yaw;
    const char* facing;
  };
  for (const Case c : {Case{0.0f, "north"}, Case{std::numbers::pi_v<float> / 2, "east"}, Case{kLookSouth, "south"}}) {
    PlaceFixture fx;
    fx.game().player.yaw = c.yaw;
    fx.hold("voxelmoor:oak_stairs");
    fx.use_on(kFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_stairs(c.facing)) << c.facing;
  }
  {
    // North of the new stairs stand stairs facing west: an outer corner.
    PlaceFixture fx([](WorldFixture& w) { w.set({0, 32, -1}, place_blocks_stairs("west")); });
    fx.hold("voxelmoor:oak_stairs");
    fx.use_on(kFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_stairs("north", "bottom", "outer_left"));
  }
  {
    // South of them stairs facing east: an inner corner.
    PlaceFixture fx([](WorldFixture& w) { w.set({0, 32, 1}, place_blocks_stairs("east")); });
    fx.hold("voxelmoor:oak_stairs");
    fx.use_on(kFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_stairs("north", "bottom", "inner_right"));
  }
  {
    // A neighbour the game has no blockstates for leaves the shape undecided.
    PlaceFixture fx([](WorldFixture& w) { w.set({0, 32, -1}, "voxelmoor:mystery_block"); });
    fx.hold("voxelmoor:oak_stairs");
    fx.use_on(kFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceBlocksAbove).name, "voxelmoor:air");
    EXPECT_EQ(fx.held_count(), 10);
  }
}

TEST(ChestPlacement, JoinsASingleNeighbourAndCreatesTheRecord) {
  PlaceFixture fx([](WorldFixture& w) { w.set(kPlaceBlocksAbove, place_blocks_chest("north", "single")); });
  LoadedGame& g = fx.game();
  g.player.yaw = kLookSouth;
  fx.hold("voxelmoor:chest");
  fx.use_on({-1, 31, 0}, kUp);
  EXPECT_EQ(fx.at({-1, 32, 0}), place_blocks_chest("north", "left"));
  EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_chest("north", "right"));
  EXPECT_TRUE(g.chests.placed.contains({-1, 32, 0}));
  EXPECT_TRUE(g.chests.records.contains({-1, 32, 0}));
  EXPECT_FALSE(g.chests.records.contains(kPlaceBlocksAbove));
  // East of the double chest's right half: it is no single chest, so the new one stands alone.
  fx.use_on({1, 31, 0}, kUp);
  EXPECT_EQ(fx.at({1, 32, 0}), place_blocks_chest("north", "single"));
  EXPECT_EQ(fx.held_count(), 8);
}

TEST(ChestPlacement, Refusals) {
  {
    PlaceFixture fx;
    NbtCompound components;
    components.entries.push_back({tarn::from_str("voxelmoor:container"), NbtList{}});
    fx.hold("voxelmoor:chest", 1, components);
    fx.use_on(kFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceBlocksAbove).name, "voxelmoor:air");
  }
  {
    // Without the chunk's saved block entities nothing is known about a saved chest there.
    PlaceFixture fx([](WorldFixture& w) { w.world().block_entities.erase(ChunkPos{0, 0}); });
    fx.hold("voxelmoor:chest");
    fx.use_on(kFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceBlocksAbove).name, "voxelmoor:air");
    EXPECT_TRUE(fx.game().chests.records.empty());
  }
  {
    // The neighbour the type rule reads lies in a chunk that is not full.
    PlaceFixture fx([](WorldFixture& w) { w.set_status({-1, 0}, "voxelmoor:features"); });
    fx.game().player.yaw = kLookSouth;  // the chest faces north; its clockwise side is east
    fx.hold("voxelmoor:chest");
    fx.use_on(kFloor, kUp);  // the counter-clockwise side (-1, 32, 0) is unreadable
    EXPECT_EQ(fx.at(kPlaceBlocksAbove).name, "voxelmoor:air");
  }
  {
    PlaceFixture fx([](WorldFixture& w) { w.set(kPlaceBlocksAbove, block("voxelmoor:water", {{"level", "4"}})); });
    fx.hold("voxelmoor:chest");
    fx.use_on(kFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceBlocksAbove).properties.at("waterlogged"), "true");
  }
}

TEST(ChestPlacement, ALockedItemPlacesALockedChest) {
  PlaceFixture fx;
  NbtCompound lock;
  lock.entries.push_back({tarn::from_str("count"), NbtTag(std::int32_t{5})});
  NbtCompound components;
  components.entries.push_back({tarn::from_str("voxelmoor:lock"), NbtTag(std::move(lock))});
  fx.game().player.yaw = kLookSouth;
  fx.hold("voxelmoor:chest", 1, components);
  ASSERT_TRUE(fx.held()->resolved());
  fx.use_on(kFloor, kUp);
  EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_chest("north", "single"));
  EXPECT_EQ(fx.held_count(), 0);
  LoadedGame& g = fx.game();
  ASSERT_TRUE(g.chests.records.contains(kPlaceBlocksAbove));
  // An empty hand holds none of the five items the lock asks for.
  EXPECT_FALSE(chest_access::open_chest(g, kPlaceBlocksAbove));
  EXPECT_TRUE(g.chests.locked_notice.has_value());
}

// A partner in a chunk that is not full cannot be joined: nothing is placed and the item stays.
TEST(ChestPlacement, APartnerThatCannotBeSetLeavesBothAsTheyWere) {
  PlaceFixture fx([](WorldFixture& w) {
    w.set(kPlaceBlocksAbove, place_blocks_chest("north", "single"));
    w.set_status({0, 0}, "voxelmoor:features");
  });
  LoadedGame& g = fx.game();
  g.player.yaw = kLookSouth;
  fx.hold("voxelmoor:chest");
  fx.use_on({-1, 31, 0}, kUp);
  g.world_mut().chunks.at({0, 0}).make_mut().status = "voxelmoor:full";
  EXPECT_EQ(fx.at({-1, 32, 0}).name, "voxelmoor:air");
  EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_chest("north", "single"));
  EXPECT_TRUE(g.chests.placed.empty());
  EXPECT_TRUE(g.chests.records.empty());
  EXPECT_EQ(fx.held_count(), 10);
}

testing::BlockGameData with_fences(const BlockTagSet& tags) {
  return testing::placement_data([tags](WorldTables& t) { t.fence_connection_tags = Shared<BlockTagSet>::make(tags); });
}

TEST(FencePlacement, ConnectsToNeighboursAndNeedsThemLoaded) {
  BlockTagSet tags;
  tags.tags[ResourceId{"voxelmoor", "fences"}] = {"voxelmoor:oak_fence"};
  tags.tags[ResourceId{"voxelmoor", "wooden_fences"}] = {"voxelmoor:oak_fence"};
  tags.tags[ResourceId{"voxelmoor", "shulker_boxes"}] = {};
  {
    PlaceFixture fx([](WorldFixture& w) { w.set({1, 32, 0}, "voxelmoor:stone"); }, with_fences(tags));
    fx.hold("voxelmoor:oak_fence");
    fx.use_on(kFloor, kUp);
    EXPECT_EQ(
        fx.at(kPlaceBlocksAbove),
        block("voxelmoor:oak_fence",
              {{"east", "true"}, {"north", "false"}, {"south", "false"}, {"waterlogged", "false"}, {"west", "false"}}));
    // A fence placed beside it connects both ways: the old one through the change's consequences.
    fx.use_on({0, 31, 1}, kUp);
    EXPECT_EQ(fx.at({0, 32, 1}).properties.at("north"), "true");
    EXPECT_EQ(fx.at(kPlaceBlocksAbove).properties.at("south"), "true");
  }
  {
    PlaceFixture fx([](WorldFixture& w) { w.set_status({-1, 0}, "voxelmoor:features"); }, with_fences(tags));
    fx.hold("voxelmoor:oak_fence");
    fx.use_on(kFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceBlocksAbove).name, "voxelmoor:air");
    EXPECT_EQ(fx.held_count(), 10);
  }
  {
    PlaceFixture fx;  // no tags installed
    fx.hold("voxelmoor:oak_fence");
    fx.use_on(kFloor, kUp);
    EXPECT_EQ(fx.at(kPlaceBlocksAbove).name, "voxelmoor:air");
  }
}

BlockTagSet fence_tags() {
  BlockTagSet tags;
  tags.tags[ResourceId{"voxelmoor", "fences"}] = {"voxelmoor:oak_fence"};
  tags.tags[ResourceId{"voxelmoor", "wooden_fences"}] = {"voxelmoor:oak_fence"};
  tags.tags[ResourceId{"voxelmoor", "shulker_boxes"}] = {};
  return tags;
}

BlockState place_blocks_fence(const char* waterlogged = "false", const char* west = "false") {
  return block(
      "voxelmoor:oak_fence",
      {{"east", "false"}, {"north", "false"}, {"south", "false"}, {"waterlogged", waterlogged}, {"west", west}});
}

TEST(FencePlacement, AWaterloggedFenceTicksItsWaterOnEveryNeighbourChange) {
  PlaceFixture fx(
      [](WorldFixture& w) {
        w.set(kPlaceBlocksAbove, block("voxelmoor:water", {{"level", "0"}}));
      },
      with_fences(fence_tags()));
  LoadedGame& g = fx.game();
  fx.hold("voxelmoor:oak_fence");
  fx.use_on(kFloor, kUp);
  ASSERT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_fence("true"));
  // Each change queues the water's tick anew once the last one was taken.
  const auto water_ticked = [&] {
    const std::vector<testing::QueuedFluidTicks::Scheduled> ticks = fx.blocks().fluids().fluid_ticks;
    g.scheduled.queues.fluid = {};
    return std::any_of(ticks.begin(), ticks.end(), [](const auto& tick) {
      return tick.position == kPlaceBlocksAbove && tick.delay == 5 && tick.fluid == FluidState::Fluid::Water;
    });
  };
  (void)water_ticked();
  // A block above changes no arm but still ticks the water; one beside it also connects.
  ASSERT_TRUE(fx.blocks().set({0, 33, 0}, "voxelmoor:stone"));
  EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_fence("true"));
  EXPECT_TRUE(water_ticked()) << "a change above";
  ASSERT_TRUE(fx.blocks().set({-1, 32, 0}, "voxelmoor:stone"));
  EXPECT_EQ(fx.at(kPlaceBlocksAbove), place_blocks_fence("true", "true"));
  EXPECT_TRUE(water_ticked()) << "a change beside";
  // A fence placed over a flowing water block is not waterlogged.
  PlaceFixture flowing(
      [](WorldFixture& w) {
        w.set(kPlaceBlocksAbove, block("voxelmoor:water", {{"level", "3"}}));
      },
      with_fences(fence_tags()));
  flowing.hold("voxelmoor:oak_fence");
  flowing.use_on(kFloor, kUp);
  EXPECT_EQ(flowing.at(kPlaceBlocksAbove), place_blocks_fence("false"));
}

// A change beside a chunk that is not full leaves the fence there for later; once the chunk is full
// the real connection rules give the fence its arm.
TEST(FenceConnections, DeferredOnesAreReplayedWhenTheChunkIsFull) {
  constexpr IVec3 kFence{16, 40, 3};
  PlaceFixture fx(
      [&](WorldFixture& w) {
        w.set(kFence, place_blocks_fence());
        w.set_status({1, 0}, std::string("voxelmoor:features"));
      },
      with_fences(fence_tags()));
  LoadedGame& g = fx.game();
  // The game reads nothing of a chunk that is not full; the stored block is what changes.
  const auto stored = [&] { return *g.world.world->state(BlockReads(g).block_at(kFence)); };
  ASSERT_TRUE(fx.blocks().set({15, 40, 3}, "voxelmoor:stone"));
  EXPECT_EQ(stored(), place_blocks_fence());
  ASSERT_EQ(g.deferred.connections.size(), 1u);
  apply_deferred_connections(g);  // still not full: the pair waits
  EXPECT_EQ(stored(), place_blocks_fence());
  g.world_mut().chunks.at({1, 0}).make_mut().status = "voxelmoor:full";
  apply_deferred_connections(g);
  EXPECT_EQ(fx.at(kFence), place_blocks_fence("false", "true"));
  EXPECT_TRUE(g.deferred.connections.empty());
}

// A survival player builds beside a sculk sensor: every placement takes one item and is heard.
TEST(PlacementEndToEnd, SurvivalPlayerBuilds) {
  constexpr IVec3 kSensor{3, 33, 1};
  PlaceFixture fx(
      [&](WorldFixture& w) {
        w.set({0, 32, 0}, "voxelmoor:stone");
        w.set({6, 32, 0}, place_blocks_chest("north", "single"));
        w.set({0, 32, -4}, place_blocks_stairs("west"));
        w.set(kSensor, block("voxelmoor:sculk_sensor",
                             {{"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "false"}}));
      },
      testing::placement_data([](WorldTables& t) {
        VibrationGameEventTags events;
        events.vibrations = {"voxelmoor:block_place"};
        VibrationTags blocks;
        blocks.all_blocks = **t.blockstate_asset_ids;
        t.vibration_tags = Shared<std::pair<VibrationGameEventTags, VibrationTags>>::make(std::move(events), blocks);
      }));
  LoadedGame& g = fx.game();
  g.residency.sculk.sensors.insert_or_assign(kSensor, SensorListener{VibrationListener{}, 0, SensorVariant::Plain});
  const auto heard = [&] {
    std::optional<Vibration>& event = g.residency.sculk.sensors.at(kSensor).listener.selector.event;
    const bool place = event && event->game_event == "voxelmoor:block_place";
    event.reset();
    return place;
  };

  fx.hold("voxelmoor:stone_button", 2);
  fx.use_on({0, 32, 0}, kEast);
  EXPECT_EQ(fx.at({1, 32, 0}),
            block("voxelmoor:stone_button", {{"face", "wall"}, {"facing", "east"}, {"powered", "false"}}));
  EXPECT_EQ(fx.held_count(), 1);
  EXPECT_TRUE(heard());

  g.player.yaw = kLookSouth;
  fx.hold("voxelmoor:chest", 2);
  fx.use_on({5, 31, 0}, kUp);
  EXPECT_EQ(fx.at({5, 32, 0}), place_blocks_chest("north", "left"));
  EXPECT_EQ(fx.at({6, 32, 0}), place_blocks_chest("north", "right"));
  EXPECT_EQ(fx.held_count(), 1);
  EXPECT_TRUE(heard());

  fx.hold("voxelmoor:stone_slab", 3);
  fx.use_on({3, 31, 3}, kUp);
  EXPECT_EQ(fx.at({3, 32, 3}), place_blocks_slab("bottom"));
  fx.use_on({3, 32, 3}, kUp);
  EXPECT_EQ(fx.at({3, 32, 3}), place_blocks_slab("double"));
  EXPECT_EQ(fx.held_count(), 1);
  EXPECT_TRUE(heard());

  g.player.yaw = 0.0f;
  fx.hold("voxelmoor:oak_stairs", 2);
  fx.use_on({0, 31, -3}, kUp);
  EXPECT_EQ(fx.at({0, 32, -3}), place_blocks_stairs("north", "bottom", "outer_left"));
  EXPECT_EQ(fx.held_count(), 1);
  EXPECT_TRUE(heard());

  // A dropped item in the cell does not stop a placement; falling sand there does.
  DroppedItemView dropped;
  dropped.position = dropped.previous_position = {2.5, 32.1, 6.5};
  g.items.snapshot.make_mut().push_back(std::move(dropped));
  fx.hold("voxelmoor:stone", 2);
  fx.use_on({2, 31, 6}, kUp);
  EXPECT_EQ(fx.at({2, 32, 6}).name, "voxelmoor:stone");
  FallingBlock sand;
  sand.position = {3.5, 32.0, 6.5};
  g.falling.blocks.push_back(sand);
  fx.use_on({3, 31, 6}, kUp);
  EXPECT_EQ(fx.at({3, 32, 6}).name, "voxelmoor:air");
  EXPECT_EQ(fx.held_count(), 1);
}

}  // namespace
}  // namespace loam
