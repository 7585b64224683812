/*
 * Exercises heightmaps from block classification through priming to single edits and whole-chunk
 * preparation. A fixture world supplies sections and block states; a behavior table made from
 * those states tells the scan which blocks count for which of the three kinds. Columns have to be
 * primed before an edit can adjust them, and a rescan reads the fixture's current blocks.
 */
#include "session/residency/heightmaps.h"

#include <gtest/gtest.h>

#include "testing/nbt_builder.h"
#include "testing/result_text.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::error_of;

// The range is half-open: y 63 is the last block inside, and y 64 is refused by both priming and
// edits.
constexpr std::int32_t kMinY = 0;
constexpr std::int32_t kMaxY = 64;

// Water and the poppy are registered but do not block motion, which lets the three kinds reach
// different tops in one column. Dirt is left out so that a lookup can fail.
HeightmapBlockTags tags() {
  HeightmapBlockTags t;
  t.block_ids = {"voxelmoor:air", "voxelmoor:stone", "voxelmoor:water", "voxelmoor:oak_slab", "voxelmoor:poppy"};
  t.blocks_motion = {"voxelmoor:stone", "voxelmoor:oak_slab"};
  return t;
}

testing::WorldSpec spec() {
  testing::WorldSpec s;
  s.min_y = kMinY;
  s.max_y = kMaxY;
  return s;
}

const SectionMap& sections_of(const testing::WorldFixture& w) { return w.world().chunks.at({0, 0})->sections; }

// Sets the height range but leaves the column arrays without a value, which counts as unprimed.
Heightmaps zeroed() {
  Heightmaps maps;
  maps.min_y = kMinY;
  maps.max_y = kMaxY;
  return maps;
}

// Columns are stored row by row along x, so x 2, z 3 is index 3 * 16 + 2 = 50. The kind must be
// primed already, because the optional is dereferenced unchecked.
std::uint32_t value(const Heightmaps& maps, std::size_t kind, std::int32_t x, std::int32_t z) {
  return (*maps.columns[kind])[static_cast<std::size_t>(z * 16 + x)];
}

TEST(HeightmapBehavior, Table) {
  const HeightmapBlockTags t = tags();
  const auto water_logged =
      heightmaps::heightmap_behavior(block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}}), t);
  ASSERT_TRUE(water_logged);
  // The flags are, in order, air, blocks motion and holds fluid. Waterlogging adds the fluid flag
  // to a slab that already blocks motion.
  EXPECT_EQ(*water_logged, (HeightmapBehavior{false, true, true}));
  const auto water = heightmaps::heightmap_behavior(block("voxelmoor:water", {{"level", "0"}}), t);
  ASSERT_TRUE(water);
  EXPECT_EQ(*water, (HeightmapBehavior{false, false, true})) << "counts for motion and surface, not ocean floor";
  EXPECT_EQ(*heightmaps::air_heightmap_behavior(t), (HeightmapBehavior{true, false, false}));
  // A waterlogged value other than the expected words is an error and is not read as false.
  EXPECT_EQ(error_of(heightmaps::heightmap_behavior(block("voxelmoor:oak_slab", {{"waterlogged", "yes"}}), t)),
            "invalid waterlogged state");
  EXPECT_EQ(error_of(heightmaps::heightmap_behavior(block("dirt"), t)),
            "block voxelmoor:dirt is absent from the registry");
}

TEST(Heightmaps, PrimingAnEmptyChunkLeavesEveryColumnAtZero) {
  testing::WorldFixture w(spec());
  const HeightmapBehaviorTable table = heightmaps::behavior_table(w.world().block_states, tags());
  const HeightmapBehavior air = *heightmaps::air_heightmap_behavior(tags());
  Heightmaps maps = zeroed();
  ASSERT_TRUE(heightmaps::prime_chunk_heightmaps(maps, sections_of(w), table, air));
  for (std::size_t kind = 0; kind < 3; ++kind) {
    ASSERT_TRUE(maps.columns[kind].has_value());
    for (std::uint32_t v : *maps.columns[kind]) EXPECT_EQ(v, 0u);
  }
  Heightmaps again = zeroed();
  // The top is the highest y to scan, so kMaxY is one too high, while kMinY - 1 is accepted as an
  // empty scan.
  EXPECT_EQ(error_of(heightmaps::prime_heightmaps(again, kMaxY, sections_of(w), table, air)),
            "heightmap priming top is out of range");
  EXPECT_TRUE(heightmaps::prime_heightmaps(again, kMinY - 1, sections_of(w), table, air));
}

TEST(Heightmaps, PrimingFindsEachKindsTop) {
  testing::WorldFixture w(spec());
  w.fill({0, 0, 0}, {15, 9, 15}, "voxelmoor:stone");
  w.set({2, 12, 3}, block("voxelmoor:water", {{"level", "0"}}));
  w.set({2, 20, 3}, "voxelmoor:poppy");
  const HeightmapBehaviorTable table = heightmaps::behavior_table(w.world().block_states, tags());
  Heightmaps maps = zeroed();
  ASSERT_TRUE(
      heightmaps::prime_chunk_heightmaps(maps, sections_of(w), table, *heightmaps::air_heightmap_behavior(tags())));
  // A stored height is one above the highest block that counts. Kind 0 takes the water at 12 and
  // gives 13, kind 1 takes the poppy at 20 and gives 21, and kind 2 passes both and stops at the
  // stone at 9, giving 10.
  EXPECT_EQ(value(maps, 0, 2, 3), 13u);
  EXPECT_EQ(value(maps, 1, 2, 3), 21u);
  EXPECT_EQ(value(maps, 2, 2, 3), 10u);
  EXPECT_EQ(value(maps, 0, 0, 0), 10u);
}

TEST(Heightmaps, EditsFollowTheColumnTop) {
  testing::WorldFixture w(spec());
  w.fill({0, 0, 0}, {15, 9, 15}, "voxelmoor:stone");
  const HeightmapBehaviorTable table = heightmaps::behavior_table(w.world().block_states, tags());
  const HeightmapBehavior air = *heightmaps::air_heightmap_behavior(tags());
  const HeightmapBehavior stone = *table[w.id("voxelmoor:stone")];
  Heightmaps maps = zeroed();
  ASSERT_TRUE(heightmaps::prime_chunk_heightmaps(maps, sections_of(w), table, air));

  // The fixture holds no block at y 10, so the new height 11 comes from the behavior passed in and
  // not from a scan of the sections.
  ASSERT_TRUE(heightmaps::spawn_heightmap_edit(maps, 1, 10, 1, stone, sections_of(w), table, air));
  EXPECT_EQ(value(maps, 2, 1, 1), 11u) << "one above the top";
  ASSERT_TRUE(heightmaps::spawn_heightmap_edit(maps, 1, 10, 1, stone, sections_of(w), table, air));
  EXPECT_EQ(value(maps, 2, 1, 1), 11u) << "at the top";
  // Air at y 4 lies under the recorded top at y 10, so nothing is rescanned. A rescan here would
  // find the fixture's stone at 9 and give 10.
  ASSERT_TRUE(heightmaps::spawn_heightmap_edit(maps, 1, 4, 1, air, sections_of(w), table, air));
  EXPECT_EQ(value(maps, 2, 1, 1), 11u) << "below the top";

  // Breaking the top block rescans the column as the world now holds it.
  w.set({2, 9, 2}, "voxelmoor:air");
  ASSERT_TRUE(heightmaps::spawn_heightmap_edit(maps, 2, 9, 2, air, sections_of(w), table, air));
  EXPECT_EQ(value(maps, 2, 2, 2), 9u);
  // With the whole column emptied, the rescan runs down to the bottom and leaves 0.
  w.fill({3, 0, 3}, {3, 9, 3}, "voxelmoor:air");
  ASSERT_TRUE(heightmaps::spawn_heightmap_edit(maps, 3, 9, 3, air, sections_of(w), table, air));
  EXPECT_EQ(value(maps, 0, 3, 3), 0u);

  EXPECT_EQ(error_of(heightmaps::spawn_heightmap_edit(maps, 1, kMaxY, 1, stone, sections_of(w), table, air)),
            "heightmap edit lies outside the dimension");
  Heightmaps unprimed = zeroed();
  EXPECT_EQ(error_of(heightmaps::spawn_heightmap_edit(unprimed, 1, 10, 1, stone, sections_of(w), table, air)),
            "spawn heightmap must be primed before an edit");
}

TEST(Heightmaps, PreparationChecksTheChunkAndPrimesWhatIsMissing) {
  testing::WorldFixture w(spec());
  w.fill({0, 0, 0}, {15, 4, 15}, "voxelmoor:stone");
  ChunkDocument saved;
  // The saved root has a status but no heightmaps, so preparation has to prime them from the
  // world's blocks.
  saved.root = Shared<NbtRoot>::make(NbtRoot{{}, testing::Compound{{"Status", testing::str("voxelmoor:full")}}});
  saved.status = tarn::from_str("voxelmoor:full");
  const auto prepared = heightmaps::prepare_chunk_heightmaps(saved, w.world(), kMinY, kMaxY, tags());
  ASSERT_TRUE(prepared) << error_of(prepared);
  // Stone fills y 0 to 4, so the primed height is 5.
  EXPECT_EQ(value(*prepared, 0, 5, 5), 5u);

  ChunkDocument elsewhere = saved;
  // The world has no chunk at x 4, so the lookup fails although the document itself is complete.
  elsewhere.x = 4;
  EXPECT_EQ(error_of(heightmaps::prepare_chunk_heightmaps(elsewhere, w.world(), kMinY, kMaxY, tags())),
            "heightmap chunk is missing");
  ChunkDocument unfinished = saved;
  unfinished.status = tarn::from_str("voxelmoor:features");
  EXPECT_EQ(error_of(heightmaps::prepare_chunk_heightmaps(unfinished, w.world(), kMinY, kMaxY, tags())),
            "heightmap chunk is incomplete");
  // The document and the loaded chunk carry separate statuses, and both must be full. This step
  // comes last because it changes the shared fixture; the saved document still passes its own
  // check, which leaves the runtime one to fail.
  w.set_status({0, 0}, std::string("voxelmoor:features"));
  EXPECT_EQ(error_of(heightmaps::prepare_chunk_heightmaps(saved, w.world(), kMinY, kMaxY, tags())),
            "runtime chunk is incomplete");
}

}  // namespace
}  // namespace loam
