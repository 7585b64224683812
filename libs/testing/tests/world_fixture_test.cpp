/*
 * Checks the world fixture twice: once for what its spec builds, once for what its edits change.
 * The first test picks small bounds, so that chunks and sections can be counted by hand. The
 * second runs one fixture through a chain of edits, and each step starts from the state the one
 * before left.
 */
#include "testing/world_fixture.h"

#include <gtest/gtest.h>

namespace loam::testing {
namespace {

TEST(WorldFixture, BuildsTheChunksSectionsAndLightAsked) {
  WorldSpec spec;
  spec.min_chunk = {-1, 0};
  spec.max_chunk = {0, 1};
  spec.min_y = 0;
  spec.max_y = 32;
  spec.block_light = 3;
  spec.sky_light.reset();
  WorldFixture f(spec);
  // Both corners count: x -1 to 0 by z 0 to 1 makes 4 chunks.
  EXPECT_EQ(f.world().chunks.size(), 4u);
  const Chunk& chunk = *f.world().chunks.at({-1, 1});
  EXPECT_EQ(chunk.pos, (ChunkPos{-1, 1}));
  EXPECT_EQ(chunk.status, "voxelmoor:full");
  EXPECT_TRUE(chunk.light_on);
  ASSERT_EQ(chunk.sections.size(), 4u);  // two with blocks and one margin section each side
  EXPECT_FALSE(chunk.sections.at(-1)->states || chunk.sections.at(-1)->biomes);
  EXPECT_TRUE(chunk.sections.at(-1)->block_light);
  EXPECT_TRUE(chunk.sections.at(1)->states && chunk.sections.at(1)->biomes);
  // Block y 40 lies in section 2, the upper margin, which has light but no blocks; `state_at`
  // below finds nothing there.
  EXPECT_EQ(f.block_light({-5, 40, 20}), 3);
  EXPECT_EQ(f.sky_light({-5, 20, 20}), std::nullopt);
  EXPECT_EQ(f.state_at({-5, 20, 20}), block("voxelmoor:air"));
  EXPECT_EQ(f.state_at({-5, 40, 20}), std::nullopt);
  EXPECT_EQ(f.world().biome_cell_at(-5, 20, 20), "voxelmoor:plains");
}

TEST(WorldFixture, EditsBlocksLightAndChunks) {
  WorldFixture f;
  f.fill({0, 0, 0}, {15, 3, 15}, "voxelmoor:stone").set({2, 3, 2}, block("voxelmoor:snow", {{"layers", "2"}}));
  EXPECT_EQ(f.state_at({15, 0, 15}), block("voxelmoor:stone"));
  EXPECT_EQ(f.state_at({2, 3, 2}), block("voxelmoor:snow", {{"layers", "2"}}));
  EXPECT_EQ(f.state_at({2, 4, 2}), block("voxelmoor:air"));
  EXPECT_TRUE(f.world().edits->empty());  // fixture writes are not play edits

  f.set_block_light({1, 1, 1}, 9).set_sky_light({1, 2, 1}, 4);
  EXPECT_EQ(f.block_light({1, 1, 1}), 9);
  EXPECT_EQ(f.block_light({0, 1, 1}), 0);
  EXPECT_EQ(f.sky_light({1, 2, 1}), 4);

  // Rewrites whole rows: y 0 to 3 go dark, the 4 just set at y 2 included, and y 4 and up gets 15.
  f.sky_lit_from(4);
  EXPECT_EQ(f.sky_light({1, 3, 1}), 0);
  EXPECT_EQ(f.sky_light({1, 4, 1}), 15);

  const LoadedWorld copy = f.world();
  f.set({0, 10, 0}, "voxelmoor:glass");
  EXPECT_EQ(copy.block_state_ref_at(0, 10, 0)->name, "voxelmoor:air");  // copies keep their blocks

  f.remove_section({0, 0}, 0).set_status({0, 0}, "voxelmoor:features").set_light_on({0, 0}, false);
  EXPECT_EQ(f.state_at({0, 0, 0}), std::nullopt);
  EXPECT_EQ(f.world().chunks.at({0, 0})->status, "voxelmoor:features");
  // `section` brings the removed section back; each byte holds two levels, so 0x77 reads as 7
  // anywhere in it.
  f.section({0, 0}, 0).block_light = SharedArray<std::uint8_t, kSectionLightBytes>::uniform(0x77);
  EXPECT_EQ(f.block_light({3, 3, 3}), 7);
  f.remove_chunk({0, 0});
  EXPECT_TRUE(f.world().chunks.empty());
  EXPECT_EQ(f.lowest_section(), -4);
  EXPECT_EQ(f.highest_section(), 19);
}

}  // namespace
}  // namespace loam::testing
