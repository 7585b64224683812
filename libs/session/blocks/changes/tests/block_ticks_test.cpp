/*
 * Checks which records file_ended_falling_block keeps in ended_falling_blocks, using a table of
 * records and expected outcomes. Each case starts from a fresh BlockChangeState, so the list ends
 * with one record or none. The plain records that are dropped each miss one condition of the plain
 * record that is kept.
 */
#include "session/blocks/changes/block_ticks.h"

#include <gtest/gtest.h>

#include <array>

#include "session/blocks/changes/pipeline.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

TEST(EndedFallingBlocks, FilingTest) {
  const NbtTag with_uuid = testing::Compound{{"UUID", NbtTag{NbtIntArray{1, 2, 3, 4}}}};
  const NbtTag without_uuid = testing::Compound{{"Time", NbtTag{std::int32_t{3}}}};
  struct Case {
    const char* what;
    EndedFallingBlock record;
    bool kept;
  };
  const std::array<double, 3> here{1.5, 40.0, 2.5};
  const std::array<double, 3> moved{1.5, 40.25, 2.5};
  // The first case has moved, has no state and has both flags clear, which shows that none of
  // these matter once the saved data has a UUID.
  const Case cases[] = {
      {"saved data with a UUID", {with_uuid, here, moved, std::nullopt, 0, 0}, true},
      {"saved data without a UUID", {without_uuid, here, here, BlockState{"voxelmoor:sand", {}}, 1, 1}, false},
      {"plain record at rest", {std::nullopt, here, here, BlockState{"voxelmoor:sand", {}}, 1, 1}, true},
      {"plain record that moved", {std::nullopt, here, moved, BlockState{"voxelmoor:sand", {}}, 1, 1}, false},
      {"plain record with a flag clear", {std::nullopt, here, here, BlockState{"voxelmoor:sand", {}}, 1, 0}, false},
      {"plain record without a state", {std::nullopt, here, here, std::nullopt, 1, 1}, false},
  };
  for (const Case& c : cases) {
    BlockChangeState changes;
    block_ticks::file_ended_falling_block(changes, c.record);
    EXPECT_EQ(changes.ended_falling_blocks.size(), c.kept ? 1u : 0u) << c.what;
  }
}

}  // namespace
}  // namespace loam
