/*
 * Checks the feedback for a locked chest by making two attempts against the same queues and chest
 * state, first as a single chest and then as a double one.
 */
#include "session/blocks/containers/chest_access.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "session/blocks/containers/chest_state.h"
#include "session/items/event_queues.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

TEST(ChestLockedFeedback, EachAttemptReplacesTheNoticeAndSoundsOnceAtTheChestsCentre) {
  EventQueues queues;
  // Starting the serial at 4 lets the test tell a drawn number from a default 0; the second
  // attempt must then carry 5.
  queues.event_serial = 4;
  ChestState chests;
  chest_access::chest_locked_feedback(12, queues, chests, {2, 40, 2}, std::nullopt, std::nullopt);
  ASSERT_TRUE(chests.locked_notice);
  EXPECT_EQ((*chests.locked_notice)->tick, 12u);
  EXPECT_EQ((*chests.locked_notice)->sequence, 4u);
  EXPECT_EQ((*chests.locked_notice)->double_chest, 0);
  ASSERT_EQ(queues.container_open_sounds.size(), 1u);
  const ContainerOpenSound& single = queues.container_open_sounds.back();
  EXPECT_EQ((std::array{single.x, single.y, single.z}), (std::array{2.5, 40.5, 2.5}));
  EXPECT_EQ(single.sequence, 4u);

  // The partner at x 3 moves the sound's x from 2.5 to 3.0. The notice is overwritten, whereas the
  // sound queue grows to two entries.
  chest_access::chest_locked_feedback(13, queues, chests, {2, 40, 2}, IVec3{3, 40, 2}, testing::str("Hoard"));
  EXPECT_EQ((*chests.locked_notice)->tick, 13u);
  EXPECT_EQ((*chests.locked_notice)->double_chest, 1);
  EXPECT_EQ((*chests.locked_notice)->title, std::optional<NbtTag>(testing::str("Hoard")));
  ASSERT_EQ(queues.container_open_sounds.size(), 2u);
  const ContainerOpenSound& both = queues.container_open_sounds.back();
  EXPECT_EQ((std::array{both.x, both.y, both.z}), (std::array{3.0, 40.5, 2.5}));
  EXPECT_EQ(both.sequence, 5u);
}

}  // namespace
}  // namespace loam
