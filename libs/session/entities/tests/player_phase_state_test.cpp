/*
 * Checks the per-tick bookkeeping around player movement: when walked distance raises a step or
 * swim event, how reported motion is derived from successive positions, and the formulas for jump
 * speed and exhaustion. movement_event_kind changes the accumulator it is given, so the table
 * compares its state after the call as well as the returned kind.
 */
#include "session/entities/player_phase_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace loam {
namespace {

TEST(MovementEventKind, Table) {
  struct Case {
    const char* name;
    StepAccumulator before;
    MovementRecord record;
    MovementEvent kind;
    bool enabled;
    float next_event;
  };
  MovementRecord walk;
  walk.dx = 2.0;
  walk.support_air = false;
  walk.on_block_air = false;
  walk.valid = true;
  walk.on_block_is_support = true;
  walk.on_ground = true;
  // The variants are copies of walk with one or a few fields changed, so each case points to the
  // condition that decided it.
  MovementRecord invalid = walk;
  invalid.valid = false;
  MovementRecord unknown_support = walk;
  unknown_support.support_air.reset();
  MovementRecord not_finite = walk;
  not_finite.dy = NAN;
  MovementRecord no_step = walk;
  no_step.support_air = true;
  MovementRecord unknown_on_block = walk;
  unknown_on_block.on_block_air.reset();
  MovementRecord swim = walk;
  swim.on_block_is_support = false;
  swim.on_ground = false;
  swim.swimming = true;
  swim.support_climbable = true;
  swim.in_water = true;
  MovementRecord silent = swim;
  silent.in_water = false;
  MovementRecord quiet_step = walk;
  quiet_step.on_block_is_support = false;
  // Unknown blocks and a distance that is not finite switch the accumulator off, while an invalid
  // record is merely skipped. In the last two cases no event is raised, but the quiet step still
  // moves the threshold on to 2 and the silent swim leaves it at 0.
  for (const Case& c : {
           Case{"walk", {}, walk, MovementEvent::Step, true, 2.0f},
           Case{"disabled", {0, 0, 0, false}, walk, MovementEvent::None, false, 0.0f},
           Case{"invalid record", {}, invalid, MovementEvent::None, true, 0.0f},
           Case{"support unknown", {}, unknown_support, MovementEvent::None, false, 0.0f},
           Case{"not finite", {}, not_finite, MovementEvent::None, false, 0.0f},
           Case{"below the next event", {0, 0, 5.0f, true}, walk, MovementEvent::None, true, 5.0f},
           Case{"support is air", {}, no_step, MovementEvent::None, true, 0.0f},
           Case{"on-block unknown", {}, unknown_on_block, MovementEvent::None, false, 0.0f},
           Case{"swim", {}, swim, MovementEvent::Swim, true, 2.0f},
           Case{"nothing allowed", {}, silent, MovementEvent::None, true, 0.0f},
           Case{"step without event", {}, quiet_step, MovementEvent::None, true, 2.0f},
       }) {
    StepAccumulator acc = c.before;
    EXPECT_EQ(bubble_push::movement_event_kind(acc, c.record), c.kind) << c.name;
    EXPECT_EQ(acc.enabled, c.enabled) << c.name;
    EXPECT_EQ(acc.next_event, c.next_event) << c.name;
  }
  // 2 blocks walked count 1.2 (the 32-bit 0.6 widened); the next event falls at 2.
  StepAccumulator acc;
  (void)bubble_push::movement_event_kind(acc, walk);
  EXPECT_EQ(acc.walked, static_cast<float>(2.0 * static_cast<double>(0.6f)));
}

TEST(MovementReport, StillForNineteenTicks) {
  PlayerPhaseState s;
  const std::array<double, 3> at{1.0, 64.0, 1.0};
  travel_phase::report_movement(s, at);
  // Later reports are differences from the position before, so standing still gives zero from the
  // second call on.
  EXPECT_EQ(s.reported_motion, at);  // the first report counts from the origin
  for (int i = 0; i < 19; ++i) {
    travel_phase::report_movement(s, at);
    EXPECT_EQ(s.reported_motion, (std::array<double, 3>{})) << i;
    EXPECT_EQ(s.report_counter, i + 1);
  }
  // The twentieth still report wraps the counter from 19 back to 0.
  travel_phase::report_movement(s, at);
  EXPECT_EQ(s.report_counter, 0);
}

TEST(MovementValues, JumpAndExhaustion) {
  // 0.42 * 0.5 = 0.21, and the effect with amplifier 2 adds 0.1 * 3 = 0.3, which gives 0.51.
  EXPECT_NEAR(movement_prep::jump_velocity(0.42f, 0.5f, true, 2), 0.51f, 1e-6f);
  EXPECT_EQ(movement_prep::jump_velocity(0.42f, 1.0f, false, 0), 0.42f);
  // Sprinting costs 0.1 per block on the ground, so 0.2 blocks cost 0.02; the same move without
  // sprinting costs nothing.
  EXPECT_NEAR(travel_phase::movement_exhaustion({0.2, 0, 0}, false, false, false, true, true), 0.02f, 1e-7f);
  EXPECT_EQ(travel_phase::movement_exhaustion({0.2, 0, 0}, false, false, false, false, true), 0.0f);
  // Swimming counts the vertical part, walking in shallow water does not.
  EXPECT_NEAR(travel_phase::movement_exhaustion({0, 0.3, 0}, false, true, true, false, false), 0.003f, 1e-7f);
  EXPECT_EQ(travel_phase::movement_exhaustion({0, 0.3, 0}, false, false, true, false, false), 0.0f);
}

}  // namespace
}  // namespace loam
