/*
 * Checks which falling blocks get a view, judged by the chunk under their floored position, and
 * what a newly spawned one starts with.
 */
#include "session/entities/falling_block.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace loam {
namespace {

FallingBlock falling_at(double x, double z, FallingBlock::Kind kind) {
  FallingBlock block;
  block.kind = kind;
  block.position = {x, 64.0, z};
  // The previous y differs from the current one, so mixing up the two would show.
  block.previous_position = {x, 65.0, z};
  return block;
}

TEST(FallingBlockViews, OnlyBlocksOverResidentChunksByTheirFlooredColumn) {
  LoadedWorld world("voxelmoor:overworld");
  // Chunk 134217727 is the largest int32 column, 2147483647, divided by 16 and rounded down, which
  // is where a huge x ends up.
  for (const ChunkPos pos : {ChunkPos{-1, 0}, ChunkPos{0, 0}, ChunkPos{134'217'727, 0}})
    world.chunks[pos] = Shared<Chunk>::make(Chunk{std::nullopt, pos, {}, false});
  FallingBlockStore falling;
  falling.blocks = {
      falling_at(-0.5, 3.0, FallingBlock::Kind::Sand),                                          // floors to column -1
      falling_at(16.0, 3.0, FallingBlock::Kind::Gravel),                                        // chunk 1: not resident
      falling_at(std::numeric_limits<double>::quiet_NaN(), 15.9, FallingBlock::Kind::RedSand),  // NaN as 0
      falling_at(1e300, 0.0, FallingBlock::Kind::Gravel),  // saturates into the last chunk
      falling_at(3.0, -0.01, FallingBlock::Kind::Sand),    // chunk (0, -1): not resident
  };

  const Shared<std::vector<FallingBlockView>> views = falling_block_views(falling, world);

  // Three of the five remain, in store order: the first, the NaN one and the huge one.
  ASSERT_EQ(views->size(), 3u);
  EXPECT_EQ((*views)[0].current[0], -0.5);
  EXPECT_EQ((*views)[0].previous[1], 65.0);
  // Recognised by its kind, because NaN never compares equal to itself.
  EXPECT_EQ((*views)[1].kind, FallingBlock::Kind::RedSand);
  // Saturation serves the chunk lookup only; the view keeps the raw position.
  EXPECT_EQ((*views)[2].current[0], 1e300);
}

TEST(FallingBlockNewSpawn, RandomVersionFourIdentityAndTheOriginChunk) {
  const FallingBlockStart a = FallingBlock::new_spawn({-1, 64, 17}, {-0.5, 64.0, 17.5});
  const FallingBlockStart b = FallingBlock::new_spawn({-1, 64, 17}, {-0.5, 64.0, 17.5});
  EXPECT_EQ(a.chunks, (std::set<ChunkPos>{{-1, 1}}));
  EXPECT_EQ(a.origin, (IVec3{-1, 64, 17}));
  EXPECT_EQ(a.position, (DVec3{-0.5, 64.0, 17.5}));
  EXPECT_FALSE(a.first_flag);
  EXPECT_TRUE(a.second_flag);
  ASSERT_TRUE(a.identity && b.identity);
  // In a UUID the high four bits of byte 6 hold the version, and the top two bits of byte 8 are
  // binary 10 for the standard variant.
  EXPECT_EQ((*a.identity)[6] >> 4, 4);
  EXPECT_EQ((*a.identity)[8] >> 6, 2);
  EXPECT_NE(*a.identity, *b.identity);
}

}  // namespace
}  // namespace loam
