/*
 * Drives a turn keeper that accepts numbered items in whatever order they finish and passes them
 * to a callback strictly by number. arrive() returns the half-open range of items that call handed
 * on, which is empty when the item came early. wait_for_room() blocks numbers too far ahead of the
 * turn until arrivals move it on or stop() ends the waiting.
 */
#include "core/ordered_turns.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace loam {
namespace {

TEST(OrderedTurns, HandsOnInOrderWhoeverFinishesFirst) {
  OrderedTurns turns(4);
  std::vector<std::uint64_t> handed;
  const auto hand_on = [&](std::uint64_t i) {
    handed.push_back(i);
    return true;
  };
  using Range = std::pair<std::uint64_t, std::uint64_t>;
  EXPECT_EQ(turns.arrive(2, hand_on), Range(2, 2)) << "not its turn";
  EXPECT_EQ(turns.arrive(1, hand_on), Range(1, 1));
  EXPECT_EQ(turns.arrive(0, hand_on), Range(0, 3)) << "the turn's item and the finished ones after it";
  EXPECT_EQ(turns.arrive(3, hand_on), Range(3, 4));
  // Past the first lap of the ring.
  EXPECT_EQ(turns.arrive(5, hand_on), Range(5, 5));
  EXPECT_EQ(turns.arrive(4, hand_on), Range(4, 6));
  EXPECT_EQ(handed, (std::vector<std::uint64_t>{0, 1, 2, 3, 4, 5}));
}

TEST(OrderedTurns, ARefusedItemStaysNext) {
  OrderedTurns turns(8);
  std::vector<std::uint64_t> handed;
  const auto before_two = [&](std::uint64_t i) {
    if (i >= 2) return false;
    handed.push_back(i);
    return true;
  };
  EXPECT_EQ(turns.arrive(2, before_two).second, 2u);
  EXPECT_EQ(turns.arrive(1, before_two).second, 1u);
  // Items 0 and 1 are accepted and 2 is refused, which ends the run, so the returned end is the
  // refused item itself.
  EXPECT_EQ(turns.arrive(0, before_two), (std::pair<std::uint64_t, std::uint64_t>(0, 2)));
  EXPECT_EQ(turns.arrive(3, before_two).second, 3u) << "the turn stays at the refused item";
  EXPECT_EQ(handed, (std::vector<std::uint64_t>{0, 1}));
}

TEST(OrderedTurns, RoomWaitsForTheWindowAndStopWakesIt) {
  OrderedTurns turns(2);
  EXPECT_TRUE(turns.wait_for_room(0));
  EXPECT_TRUE(turns.wait_for_room(1));
  std::atomic<bool> got_room{false};
  std::thread waiter([&] { got_room = turns.wait_for_room(2); });
  // Item 1 finishing early makes no room: item 0 still holds the window.
  turns.arrive(1, [](std::uint64_t) { return true; });
  turns.arrive(0, [](std::uint64_t) { return true; });
  waiter.join();
  EXPECT_TRUE(got_room);

  // The turn is now at 2, so a window of 2 covers items 2 and 3. Item 5 has no room, and stop()
  // alone can end this call, whether it comes before or after the wait begins.
  std::thread stopped([&] { got_room = turns.wait_for_room(5); });
  turns.stop();
  stopped.join();
  EXPECT_FALSE(got_room);
  EXPECT_TRUE(turns.stopped());
  EXPECT_FALSE(turns.wait_for_room(0));
}

}  // namespace
}  // namespace loam
