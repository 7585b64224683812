/*
 * Checks the ambient bubble columns: how frames turn into ticks, which spawns and sounds a sampled
 * column yields, and which values a new particle draws. Several tests take a copy of a generator's
 * state, run the code and replay the same draws by hand, so the number and order of draws are part
 * of what is checked. Worlds come either from a fixture holding bubble columns or from an empty
 * demo BlockWorld, which has none.
 */
#include "render/particles/ambient_bubbles.h"

#include <gtest/gtest.h>

#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

// The block defaults to (8, 8, 8), which lies well inside the filled water world of the sound
// test.
AmbientView view_of(const ParticleWorld& world, std::uint64_t now, IVec3 at = {8, 8, 8}) {
  return AmbientView{now, world, at, {0.5, 0.5, 0.5}};
}

// The tick generator draws two 32-bit values per advanced tick, whatever the world holds.
std::uint64_t tick_generator_after(std::uint64_t state, int ticks) {
  Lcg48Random r = Lcg48Random::from_state(state);
  // The values are thrown away; only the state counts, so 51 ticks mean 102 steps.
  for (int i = 0; i < 2 * ticks; ++i) r.next(32);
  return r.state();
}

// The first update runs a single tick although the clock already shows 1000, and takes over that
// time as its last tick. Only later gaps are caught up.
TEST(AmbientBubbles, AdvancesOneTickFirstAndAtMostFourPerFrame) {
  BlockWorld demo;
  const ParticleWorld world = &demo;
  AmbientBubbles system = AmbientBubbles::make(7);
  const std::uint64_t start = system.tick_random.state();
  ambient_bubbles::update(system, view_of(world, 1000), 1, 1);
  EXPECT_EQ(system.tick_random.state(), tick_generator_after(start, 1));
  EXPECT_EQ(system.last_tick, 1000u);
  // A frame without a new game tick advances nothing.
  ambient_bubbles::update(system, view_of(world, 1000), 1, 1);
  EXPECT_EQ(system.tick_random.state(), tick_generator_after(start, 1));
  // A pause of 50 ticks is caught up four ticks per frame.
  int frames = 0;
  while (system.last_tick != 1050) {
    ambient_bubbles::update(system, view_of(world, 1050), 1, 1);
    ++frames;
  }
  // Twelve frames cover 48 of the 50 ticks and the thirteenth covers the last two. With the very
  // first tick that makes 51 ticks in all.
  EXPECT_EQ(frames, 13);
  EXPECT_EQ(system.tick_random.state(), tick_generator_after(start, 51));
}

TEST(AmbientBubbles, SampledColumnsSpawnByTheirDragProperty) {
  testing::WorldFixture fixture(testing::WorldSpec{.min_y = 0, .max_y = 16});
  fixture.set({5, 5, 5}, block("voxelmoor:bubble_column", {{"drag", "true"}}));
  fixture.set({6, 5, 5}, block("voxelmoor:bubble_column", {{"drag", "false"}}));
  fixture.set({7, 5, 5}, block("voxelmoor:bubble_column", {{"drag", "false"}, {"waterlogged", "true"}}));
  struct Case {
    IVec3 column;
    std::size_t spawns;
    bool current_down;
  };
  // Dragging columns give one spawn and lifting ones two, while the lifting column that is also
  // waterlogged gives none. With no spawns, the direction in the third case is never compared.
  for (const Case c : {Case{{5, 5, 5}, 1, true}, Case{{6, 5, 5}, 2, false}, Case{{7, 5, 5}, 0, false}}) {
    // A radius of 1 makes every offset 0: the sample lands on the centre.
    Lcg48Random positions(1), local(2);
    std::vector<AmbientSpawn> spawns;
    std::vector<SoundRecord> sounds;
    ambient_bubbles::sample(fixture.world(), c.column, 1, positions, local, spawns, sounds);
    // The count must hold before the spawns are looked at, so a mismatch ends the test here.
    ASSERT_EQ(spawns.size(), c.spawns);
    for (const AmbientSpawn& spawn : spawns) EXPECT_EQ(spawn.current_down, c.current_down);
  }
  Lcg48Random positions(1), local(2);
  std::vector<AmbientSpawn> spawns;
  std::vector<SoundRecord> sounds;
  ambient_bubbles::sample(fixture.world(), {5, 5, 5}, 1, positions, local, spawns, sounds);
  // The dragging column at (5, 5, 5) spawns at the fixed offset (0.5, 0.8, 0) within its block.
  EXPECT_EQ(spawns[0].x, 5.5);
  EXPECT_EQ(spawns[0].y, 5.8);
  EXPECT_EQ(spawns[0].z, 5.0);
}

TEST(AmbientBubbles, ColumnsPlayTheirSoundsInSampleOrderEvenWithoutSprites) {
  // A water world whose every block is a dragging column: about one sample in 200 sounds.
  testing::WorldFixture fixture(
      testing::WorldSpec{.min_chunk = {-2, -2}, .max_chunk = {2, 2}, .min_y = -32, .max_y = 48});
  // Chunks -2 to 2 span blocks -32 to 47, so this fills the whole fixture in x, y and z.
  fixture.fill({-32, -32, -32}, {47, 47, 47}, block("voxelmoor:bubble_column", {{"drag", "true"}}));
  AmbientBubbles system = AmbientBubbles::make(99);
  const ParticleWorld world = &fixture.world();
  std::vector<SoundRecord> sounds;
  for (std::uint64_t now = 1; now <= 20; ++now) {
    // Both sprite counts are 0, yet the sounds must still come back. The clock moves by one per
    // frame, so no frame has more than one tick to run.
    std::vector<SoundRecord> frame = ambient_bubbles::update(system, view_of(world, now), 0, 0);
    sounds.insert(sounds.end(), std::make_move_iterator(frame.begin()), std::make_move_iterator(frame.end()));
  }
  EXPECT_GT(sounds.size(), 20u);
  for (const SoundRecord& sound : sounds) {
    EXPECT_EQ(sound.sound.view(), "block.bubble_column.whirlpool_ambient");
    EXPECT_EQ(sound.category, PositionedSoundCategory::Block);
    // The ranges are half-open, as expected when a draw from 0 up to but not including 1 is
    // scaled: volume 0.2 to 0.4, pitch 0.9 to 1.05.
    EXPECT_GE(sound.volume, 0.2f);
    EXPECT_LT(sound.volume, 0.4f);
    EXPECT_GE(sound.pitch, 0.9f);
    EXPECT_LT(sound.pitch, 1.05f);
  }
  // No sprites: no particles.
  EXPECT_TRUE(system.live.empty());
}

TEST(AmbientBubbles, TheFirstParticleOfEachKindFollowsItsDraws) {
  for (const bool down : {true, false}) {
    AmbientBubbles system;
    // Raw states are set directly, so the replay below can start from the same two numbers.
    system.sprite_random = Lcg48Random::from_state(0x1111);
    system.seed_random = Lcg48Random::from_state(0x2222);
    const AmbientSpawn spawn{3.5, 4.0, 5.5, 0, 0.04, 0, down};
    // The counts 4 and 2 differ on purpose: the rising kind must pick among four sprites and the
    // sinking kind among two.
    const std::optional<BubbleColumnParticle> p = ambient_bubbles::make_particle(system, spawn, 4, 2);
    ASSERT_TRUE(p);
    Lcg48Random sprites = Lcg48Random::from_state(0x1111);
    EXPECT_EQ(p->sprite_index, static_cast<std::uint64_t>(sprites.next_int(down ? 2 : 4)));
    Lcg48Random seeds = Lcg48Random::from_state(0x2222);
    Lcg48Random r = particle_system::particle_random(seeds);
    // One step is discarded before the first value is used; leaving it out would shift all the
    // draws that follow.
    r.next(24);
    const float a = (r.next_float() * 0.5f + 0.5f) * 0.1f;
    if (down) {
      const float r3 = r.next_float();
      // The sinking kind draws its lifetime before the second size factor, the rising kind after
      // its velocity. Here the result is 30 to 89 ticks.
      EXPECT_EQ(p->lifetime, static_cast<std::int32_t>(r3 * 60.0f) + 30);
      EXPECT_EQ(p->motion.velocity, (DVec3{0, -0.05, 0}));
      EXPECT_EQ(p->quad_size, (a + a) * (r.next_float() * 0.6f + 0.2f));
    } else {
      const float b = r.next_float() * 0.6f + 0.2f;
      EXPECT_EQ(p->quad_size, (a + a) * b);
      const float r4 = r.next_float(), r5 = r.next_float(), r6 = r.next_float();
      EXPECT_EQ(p->motion.velocity[0], static_cast<double>((r4 * 2 - 1) * 0.02f));
      EXPECT_EQ(p->motion.velocity[1], 0.04 * static_cast<double>(0.2f) + static_cast<double>((r5 * 2 - 1) * 0.02f));
      EXPECT_EQ(p->motion.velocity[2], static_cast<double>((r6 * 2 - 1) * 0.02f));
      // The divisor runs from 0.2 to just under 1, giving 40 to 200 ticks.
      EXPECT_EQ(p->lifetime, static_cast<std::int32_t>(40.0 / (static_cast<double>(r.next_float()) * 0.8 + 0.2)));
    }
    EXPECT_EQ(p->current_down, down);
  }
  // A kind whose sprite set is missing is discarded without a draw.
  AmbientBubbles system;
  const std::uint64_t before = system.seed_random.state();
  EXPECT_FALSE(ambient_bubbles::make_particle(system, AmbientSpawn{0, 0, 0, 0, 0, 0, true}, 4, 0));
  // The unchanged state shows that the discarded spawn left the seed sequence alone, so particles
  // made later get the seeds they would have had without it.
  EXPECT_EQ(system.seed_random.state(), before);
}

TEST(AmbientBubbles, TheDemoWorldSamplesNothingAndRemovesEveryParticle) {
  BlockWorld demo;
  AmbientBubbles system = AmbientBubbles::make(3);
  BubbleColumnParticle p;
  // A long lifetime rules out old age, so the removal must come from the world having no bubble
  // column at that place.
  p.lifetime = 100;
  system.live.push_back(p);
  const std::uint64_t positions = system.position_random.state();
  ambient_bubbles::update(system, view_of(ParticleWorld{&demo}, 10), 1, 1);
  EXPECT_TRUE(system.live.empty());
  EXPECT_EQ(system.position_random.state(), positions);
  // The tick going back clears the ring and the shape cache.
  system.live.push_back(p);
  // A made-up entry marks the cache. The demo world would remove the particle on an ordinary tick
  // too, so it is the vanished entry that shows the reset.
  system.shapes.emplace(1, std::nullopt);
  ambient_bubbles::update(system, view_of(ParticleWorld{&demo}, 5), 1, 1);
  EXPECT_TRUE(system.shapes.empty());
  EXPECT_TRUE(system.live.empty());
  EXPECT_EQ(system.last_tick, 5u);
}

}  // namespace
}  // namespace loam
