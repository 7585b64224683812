/*
 * Checks the bounded queue of lava extinguish events and two helpers that compare fluid plan
 * steps. The queue test runs as one sequence: the full ring left by each stage is the starting
 * state of the next, so its stages cannot be reordered.
 */
#include "session/blocks/fluids/fluid_ticks.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "session/blocks/fluids/lava_mixing.h"
#include "session/items/event_queues.h"

namespace loam {
namespace {

TEST(LavaExtinguishRing, TheOldestEventMakesRoomAndATakenBackPushRestoresIt) {
  EventQueues queues;
  std::uint64_t ticks_completed = 10;
  // Exactly 4096 pushes fill the ring without dropping anything, so the next push is the first
  // that must evict.
  for (std::int32_t i = 0; i < 4096; ++i) fluid_ticks::push_lava_extinguish(ticks_completed, queues, {i, 0, 0});
  const std::optional<LavaExtinguishEvent> dropped =
      fluid_ticks::push_lava_extinguish(ticks_completed, queues, {-1, 2, 3});
  ASSERT_TRUE(dropped);
  EXPECT_EQ(*dropped, (LavaExtinguishEvent{11, {0, 0, 0}}));
  EXPECT_EQ(queues.lava_mix.size(), 4096u);
  EXPECT_EQ(queues.lava_mix.front().position, (IVec3{1, 0, 0}));
  EXPECT_EQ(queues.lava_mix.back(), (LavaExtinguishEvent{11, {-1, 2, 3}}));

  // Taking back removes the newest event and puts the evicted one in front again, so position 0
  // leads and 4095 ends.
  queues.lava_mix.take_back(dropped);
  EXPECT_EQ(queues.lava_mix.size(), 4096u);
  EXPECT_EQ(queues.lava_mix.front().position, (IVec3{0, 0, 0}));
  EXPECT_EQ(queues.lava_mix.back().position, (IVec3{4095, 0, 0}));

  // The stamp is one past the completed ticks, as 10 gave 11, but at the maximum it stays there
  // instead of wrapping to 0.
  ticks_completed = std::numeric_limits<std::uint64_t>::max();
  fluid_ticks::push_lava_extinguish(ticks_completed, queues, {0, 0, 0});
  EXPECT_EQ(queues.lava_mix.back().stamp, std::numeric_limits<std::uint64_t>::max());
}

TEST(FluidPlanStepEq, ComparesOnlyTheFieldsOfTheKind) {
  const FluidPlanStep a{8, {1, 2, 3, 4}, {5, 6, 7}};
  FluidPlanStep b = a;
  b.bytes[1] = 9;  // kind 8 looks at its first byte and its words only
  EXPECT_TRUE(fluid_plan_step_eq(a, b));
  b.words[2] = 0;
  EXPECT_FALSE(fluid_plan_step_eq(a, b));
  EXPECT_FALSE(fluid_plan_step_eq(FluidPlanStep{3, {1, 2, 3, 4}, {}}, FluidPlanStep{3, {1, 2, 3, 5}, {}}));
  EXPECT_TRUE(fluid_plan_step_eq(FluidPlanStep{1, {1}, {}}, FluidPlanStep{1, {2}, {3}}));
  EXPECT_FALSE(fluid_plan_step_eq(FluidPlanStep{1}, FluidPlanStep{7}));

  std::optional<IVec3> first;
  // Kinds 5 and 0 differ, so `first` stays empty; the second call fills it and the third must not
  // overwrite it.
  first_matching_position(first, {1, 2, 3}, FluidPlanStep{5}, FluidPlanStep{0});
  first_matching_position(first, {4, 5, 6}, FluidPlanStep{0}, FluidPlanStep{0});
  first_matching_position(first, {7, 8, 9}, FluidPlanStep{0}, FluidPlanStep{0});
  EXPECT_EQ(first, (IVec3{4, 5, 6}));
}

}  // namespace
}  // namespace loam
