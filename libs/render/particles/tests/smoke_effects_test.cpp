/*
 * Feeds fire and lava events to smoke_effects::advance and checks the sounds it returns and the
 * particles and bookkeeping it leaves in the state. The state is made from the fixed seed 42, so
 * its draws repeat and a copied generator can predict them. The particle list, the pending events,
 * the shapes and last_tick persist from call to call, so each test drives one state through a
 * sequence of ticks whose order matters. An event carries its own tick, which may lie before or
 * after the one being processed.
 */
#include "render/particles/smoke_effects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "render/particles/session_loaders.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

// Widened from the float and not written as the double 0.96: the two differ in their last digits,
// and the ceiling test compares velocities for exact equality.
constexpr double kDrag = static_cast<double>(0.96f);

// Air from y 0 to 31 with a stone ceiling over chunk (0, 0) at y 11.
testing::WorldFixture open_air(bool ceiling) {
  testing::WorldFixture fixture(testing::WorldSpec{.min_y = 0, .max_y = 32});
  // The underside of this layer is at y 11.0, the height that the top of a particle's box may not
  // pass.
  if (ceiling) fixture.fill({0, 11, 0}, {15, 11, 15}, "voxelmoor:stone");
  return fixture;
}

SmokeEffects fresh_state() { return SmokeEffects::make(42); }

// Fire comes before lava in the arguments, and both default to empty, so a call with just a tick
// only moves time on.
std::vector<SoundRecord> advance(SmokeEffects& state, std::uint64_t tick, const LoadedWorld& world,
                                 std::vector<BlockEffect> fire = {}, std::vector<BlockEffect> lava = {}) {
  return smoke_effects::advance(state, tick, ParticleWorld{&world}, fire, lava);
}

TEST(SmokeEffects, OneLavaFizzGivesOneSoundAndEightParticlesAboveTheBlock) {
  testing::WorldFixture world = open_air(false);
  SmokeEffects state = fresh_state();
  // The draws the fizz takes from the position generator, in order: two for the pitch, then x and z
  // of every particle.
  Lcg48Random p = state.first_random;
  // p is a copy, so drawing from it leaves the state's own generator untouched, and advance then
  // makes the same draws again.
  const float a = p.next_float();
  const float b = p.next_float();
  std::vector<std::pair<double, double>> offsets;
  for (int i = 0; i < 8; ++i) {
    // dx is drawn in a statement of its own because C++ does not fix the order in which function
    // arguments are evaluated: with both draws inside emplace_back, x and z could change places.
    const double dx = p.next_double();
    offsets.emplace_back(dx, p.next_double());
  }

  const std::vector<SoundRecord> sounds = advance(state, 5, world.world(), {}, {BlockEffect{5, {3, 4, 7}}});
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].sound.view(), "block.lava.extinguish");
  EXPECT_EQ(sounds[0].volume, 0.5f);
  // With a = 0.75 and b = 0.25 this is 2.6 + 0.5 * 0.8 = 3.0. As both draws lie in [0, 1), the
  // pitch stays within 0.8 of 2.6.
  EXPECT_EQ(sounds[0].pitch, 2.6f + (a - b) * 0.8f);
  EXPECT_EQ(sounds[0].category, PositionedSoundCategory::Block);
  // The sound comes from the middle of block 3, 4, 7, half a block further along each axis.
  const std::array<double, 3> at{sounds[0].x, sounds[0].y, sounds[0].z};
  EXPECT_EQ(at, (std::array<double, 3>{3.5, 4.5, 7.5}));

  // Spawned in the tick the event happened in, and not stepped yet.
  ASSERT_EQ(state.list.size(), 8u);
  for (std::size_t i = 0; i < 8; ++i) {
    const ExtinguishSmokeParticle& particle = state.list[i];
    EXPECT_EQ(particle.motion.position[0], 3 + offsets[i].first);
    // The height is fixed, 0.2 above the top of the block, and takes no draw. A third draw per
    // particle would put the predicted x and z out of step.
    EXPECT_EQ(particle.motion.position[1], 4 + 1.2);
    EXPECT_EQ(particle.motion.position[2], 7 + offsets[i].second);
    EXPECT_EQ(particle.age, 0);
    // Lifetime and shade are not predicted from p, so only their ranges are checked.
    EXPECT_GE(particle.lifetime, 20);
    EXPECT_LE(particle.lifetime, 100);
    EXPECT_GE(particle.shade, 0.0f);
    EXPECT_LT(particle.shade, 0.3f);
    // Rising, and slow: the spread and lift are scaled down tenfold.
    EXPECT_GT(particle.motion.velocity[1], 0.0);
    EXPECT_LT(std::abs(particle.motion.velocity[0]), 0.03);
  }
  EXPECT_EQ(state.last_tick, 5u);
}

TEST(SmokeEffects, FireSmokeFillsTheBlockSilently) {
  testing::WorldFixture world = open_air(false);
  SmokeEffects state = fresh_state();
  EXPECT_TRUE(advance(state, 1, world.world(), {BlockEffect{1, {2, 6, 9}}}).empty());
  ASSERT_EQ(state.list.size(), 8u);
  for (const ExtinguishSmokeParticle& particle : state.list) {
    const auto& at = particle.motion.position;
    // Half-open ranges: a coordinate may equal the block's lower corner but not reach the next
    // block. Unlike the lava smoke, fire smoke is spread in height too.
    EXPECT_TRUE(at[0] >= 2 && at[0] < 3 && at[1] >= 6 && at[1] < 7 && at[2] >= 9 && at[2] < 10)
        << at[0] << " " << at[1] << " " << at[2];
    const auto& box = particle.motion.box;
    // The box lists its three lower bounds before the upper ones, so indices 1 and 4 are its
    // bottom and top. The particle's position lies at the bottom, not in the middle.
    EXPECT_EQ(box[4] - box[1], static_cast<double>(0.2f));
    EXPECT_EQ(box[1], at[1]);
  }
}

TEST(SmokeEffects, RecordsOfATickAlreadyPassedSpawnAtTheNextProcessedTick) {
  testing::WorldFixture world = open_air(false);
  SmokeEffects state = fresh_state();
  // Brings the state to tick 10 first, so that the event of tick 8 below counts as late.
  EXPECT_TRUE(advance(state, 10, world.world()).empty());
  // The game reported a fizz of tick 8 only now; a frame without a new tick just files it.
  EXPECT_TRUE(advance(state, 10, world.world(), {}, {BlockEffect{8, {0, 0, 0}}}).empty());
  EXPECT_TRUE(state.list.empty());
  // Tick 11 is the first new tick since the event was filed, so its sound and its smoke both
  // appear here, and pending is left empty.
  EXPECT_EQ(advance(state, 11, world.world()).size(), 1u);
  EXPECT_EQ(state.list.size(), 8u);
  EXPECT_TRUE(state.pending.empty());
}

TEST(SmokeEffects, ALongStallSimulatesOnlyTheLast200TicksFromAnEmptyRing) {
  testing::WorldFixture world = open_air(false);
  SmokeEffects state = fresh_state();
  // This smoke is there to be thrown away: going from tick 1 to 301 is a gap of 300, more than the
  // 200 ticks that are replayed.
  advance(state, 1, world.world(), {BlockEffect{1, {0, 20, 0}}});
  ASSERT_EQ(state.list.size(), 8u);
  // Tick 301: ticks 102 to 301 are replayed; events below 101 are dropped, 101's spawn at 102.
  const std::vector<SoundRecord> sounds = advance(state, 301, world.world(), {BlockEffect{290, {4, 20, 4}}},
                                                  {BlockEffect{100, {1, 20, 1}}, BlockEffect{101, {2, 20, 2}}});
  EXPECT_EQ(sounds.size(), 1u);
  // The x tells the events apart: 2.5 is the middle of block 2, from tick 101, while block 1's
  // event of tick 100 gave no sound.
  EXPECT_EQ(sounds[0].x, 2.5);
  // What is left is the smoke of tick 290, stepped for ticks 291 to 301.
  ASSERT_EQ(state.list.size(), 8u);
  // The lava smoke spawned at tick 102 would be 199 ticks old by now, past the longest lifetime of
  // 100, so only the fire smoke remains.
  for (const ExtinguishSmokeParticle& particle : state.list) {
    EXPECT_EQ(particle.age, 11);
    EXPECT_NEAR(particle.motion.position[0], 4.5, 1.0);
  }
}

TEST(SmokeEffects, AnEarlierTickThanTheLastProcessedEmptiesEverything) {
  testing::WorldFixture world = open_air(true);
  SmokeEffects state = fresh_state();
  advance(state, 40, world.world(), {BlockEffect{40, {1, 10, 1}}});
  // An event stamped 60 is still ahead of tick 41 and stays pending. With the smoke under the
  // ceiling, all three containers now hold something for the reset to clear.
  advance(state, 41, world.world(), {BlockEffect{60, {5, 5, 5}}});
  ASSERT_FALSE(state.list.empty());
  ASSERT_FALSE(state.pending.empty());
  ASSERT_FALSE(state.shapes.empty());
  // The state takes over the lower tick and goes on from there, without replaying anything.
  EXPECT_TRUE(advance(state, 3, world.world()).empty());
  EXPECT_TRUE(state.list.empty());
  EXPECT_TRUE(state.pending.empty());
  EXPECT_TRUE(state.shapes.empty());
  EXPECT_EQ(state.last_tick, 3u);
}

TEST(SmokeEffects, AFullRingDropsItsOldestParticles) {
  testing::WorldFixture world = open_air(false);
  SmokeEffects state = fresh_state();
  // Each particle's x equals its index, so the positions show later which ones were dropped.
  for (std::size_t i = 0; i < smoke_effects::kRingCapacity; ++i) {
    smoke_effects::add_particle(state, {static_cast<double>(i), 20, 0});
  }
  // Within a tick the stepping comes before the spawning, hence age 1 at the front and 0 at the
  // back. Eight arrivals push out x 0 to 7, which leaves 8 in front.
  advance(state, 7, world.world(), {BlockEffect{7, {0, 25, 0}}});
  ASSERT_EQ(state.list.size(), smoke_effects::kRingCapacity);
  // Every old particle was stepped once; the first eight are gone and the new ones are last.
  EXPECT_NEAR(state.list.front().motion.position[0], 8.0, 0.05);
  EXPECT_EQ(state.list.front().age, 1);
  EXPECT_GE(state.list.back().motion.position[1], 25.0);
  EXPECT_EQ(state.list.back().age, 0);
}

TEST(SmokeEffects, SmokeUnderACeilingStopsSpreadsAndEndsAtItsLifetime) {
  testing::WorldFixture world = open_air(true);
  SmokeEffects state = fresh_state();
  // The box is 0.2 high, so its top starts at 10.99, a hundredth below the ceiling.
  smoke_effects::add_particle(state, {8.5, 10.79, 8.5});
  // This reference stays good only while the list keeps its one particle, so the later loops
  // assert the size after each advance, before reading through it.
  ExtinguishSmokeParticle& particle = state.list.front();
  const std::int32_t lifetime = particle.lifetime;
  advance(state, 0, world.world());

  std::uint64_t tick = 0;
  while (!particle.stopped) {
    advance(state, ++tick, world.world());
    ASSERT_EQ(state.list.size(), 1u);
    // Ends the test if the particle never stops, where the loop would otherwise not finish.
    ASSERT_LT(tick, 10u);
  }
  EXPECT_LE(particle.motion.box[4], 11.0);
  // Taken once the particle has stopped: from here on its position must stay exactly the same
  // while its velocity goes on changing.
  const double y = particle.motion.position[1];
  const double x = particle.motion.position[0];
  double vx = particle.motion.velocity[0];
  double vz = particle.motion.velocity[2];
  double vy = particle.motion.velocity[1];
  while (static_cast<std::int32_t>(tick) < lifetime) {
    advance(state, ++tick, world.world());
    ASSERT_EQ(state.list.size(), 1u) << tick;
    // The factors are applied one after the other, as regrouping them could change the last bit
    // and fail the exact comparison. Together they are about 1.056, so the sideways speed grows
    // each tick even though the particle no longer moves.
    vx = vx * 1.1 * kDrag;
    vz = vz * 1.1 * kDrag;
    vy = (vy + static_cast<double>(0.004f)) * kDrag;
    ASSERT_EQ(particle.motion.velocity[0], vx);
    ASSERT_EQ(particle.motion.velocity[2], vz);
    ASSERT_EQ(particle.motion.velocity[1], vy);
    ASSERT_EQ(particle.motion.position[1], y);
    ASSERT_EQ(particle.motion.position[0], x);
  }
  // The step after the last one of its life removes it.
  advance(state, ++tick, world.world());
  // The particle reference no longer refers to a live element and must not be read from here on.
  EXPECT_TRUE(state.list.empty());
}

}  // namespace
}  // namespace loam
