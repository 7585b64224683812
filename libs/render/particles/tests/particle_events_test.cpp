/*
 * Checks how splash and burst events become bubble and droplet spawns. Session splashes draw from
 * one generator per entity, held in a table of limited size, while block bursts share a single
 * Gaussian generator. In both cases the results are filed as pending spawns, which the tests read
 * back without running a tick. Expected values come from repeating the draws on a copy or on a
 * generator seeded the same way.
 */
#include "render/particles/particle_events.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

// The default y of 62.7 is not a whole number on purpose: spawns are expected at 63, the top of
// the block that contains it.
WorldEvent splash(std::uint32_t key, std::uint64_t tick, double y = 62.7) {
  WorldEvent event;
  event.stamp = tick;
  event.x = 10.5;
  event.y = y;
  event.z = -3.5;
  event.vy = -0.3;
  event.key = key;
  return event;
}

std::vector<ParticleSpawn> all_pending(const PendingSpawns& pending) {
  std::vector<ParticleSpawn> out;
  // Flattens the lists in map order and keeps the order within each, so spawns of one tick can be
  // indexed as they were filed.
  for (const auto& [due, list] : pending) out.insert(out.end(), list.begin(), list.end());
  return out;
}

TEST(ParticlesFromSessionEvents, SplashesUseAGeneratorPerEntity) {
  BubbleParticles bubbles;
  SurfaceParticles splashes;
  EntitySplashRandom random = EntitySplashRandom::make(11);
  particles_from_session_events(random, bubbles, splashes, {splash(1, 5), splash(1, 5), splash(2, 5)});
  const std::vector<ParticleSpawn> spawned = all_pending(bubbles.system.pending);
  const std::vector<ParticleSpawn> droplets = all_pending(splashes.system.pending);
  // Three splashes with six spawns of each kind make 18 bubbles and 18 droplets.
  ASSERT_EQ(spawned.size(), 18u);
  ASSERT_EQ(droplets.size(), 18u);
  for (const auto* list : {&spawned, &droplets}) {
    for (const ParticleSpawn& s : *list) {
      EXPECT_EQ(s.y, 63.0);
      EXPECT_LE(std::abs(s.x - 10.5), 0.25);
    }
  }
  // The second splash of entity 1 continues its generator.
  EXPECT_NE(spawned[0].x, spawned[6].x);
  // The draws of the first splash, from the entity's generator: two discarded steps, then three
  // doubles per bubble.
  Lcg48Random seeds = EntitySplashRandom::make(11).seeds;
  Lcg48Random own = particle_system::particle_random(seeds);
  own.advance(Lcg48Random::jump(2));
  const double e1 = own.next_double(), e2 = own.next_double(), e3 = own.next_double();
  EXPECT_EQ(spawned[0].x, 10.5 + (e1 * 2 - 1) * 0.25);
  EXPECT_EQ(spawned[0].z, -3.5 + (e2 * 2 - 1) * 0.25);
  // The third draw only adds to the fall, giving bubbles a vertical speed between -0.5 and -0.3.
  // Droplets keep the event's own speed.
  EXPECT_EQ(spawned[0].vy, -0.3 - e3 * static_cast<double>(0.2f));
  EXPECT_EQ(droplets[0].vy, -0.3);
}

TEST(ParticlesFromSessionEvents, AFullEntityTableEvictsTheLongestAgo) {
  BubbleParticles bubbles;
  SurfaceParticles splashes;
  EntitySplashRandom random = EntitySplashRandom::make(11);
  // Fills the table to its limit, with last ticks that grow with the key. The two lines below then
  // make 77 and 78 the oldest, in a tie.
  for (std::uint32_t key = 0; key < kSplashEntityCap; ++key) random.entry(key).last_tick = 1000 + key;
  random.entities[77].last_tick = 3;
  random.entities[78].last_tick = 3;
  particles_from_session_events(random, bubbles, splashes, {splash(999'999, 2000)});
  EXPECT_EQ(random.entities.size(), kSplashEntityCap);
  // Of the two equally old entries the lower key goes, and only that one, since one new entity
  // needs one place.
  EXPECT_FALSE(random.entities.contains(77));
  EXPECT_TRUE(random.entities.contains(78));
  EXPECT_TRUE(random.entities.contains(999'999));
}

TEST(ParticlesFromSessionEvents, DropletsAreFiledOnlyWhileTheSplashMapHasRoom) {
  BubbleParticles bubbles;
  SurfaceParticles splashes;
  // With 4093 spawns waiting, only three of the six droplets fit below 4096. The bubbles are
  // counted in their own system and all six are filed.
  splashes.system.insert_spawns(std::vector<ParticleSpawn>(4093, ParticleSpawn{}));
  EntitySplashRandom random = EntitySplashRandom::make(1);
  particles_from_session_events(random, bubbles, splashes, {splash(1, 5)});
  EXPECT_EQ(splashes.system.pending_count, 4096u);
  EXPECT_EQ(bubbles.system.pending_count, 6u);
}

TEST(ParticlesFromBlockEvents, BurstsTakeSixGaussiansEach) {
  BubbleParticles bubbles;
  SurfaceParticles splashes;
  GaussianRandom random{Lcg48Random(5)};
  // The copy is made before the events run, so it can repeat their draws from the same point.
  GaussianRandom replay = random;
  particles_from_block_events(random, bubbles, splashes,
                              {BurstParticleEvent{4, 1.25, 7.0, 2.75, SurfaceBurst::Bubbles},
                               BurstParticleEvent{4, 1.25, 7.0, 2.75, SurfaceBurst::Splash},
                               BurstParticleEvent{5, 0, 0, 0, SurfaceBurst::Bubbles}});
  // Gaussians are produced in pairs. Three bursts of six use 18 values, an even number, so no
  // second half is left over.
  EXPECT_FALSE(random.has_cached);
  const std::vector<ParticleSpawn> spawned = all_pending(bubbles.system.pending);
  const std::vector<ParticleSpawn> droplets = all_pending(splashes.system.pending);
  ASSERT_EQ(spawned.size(), 2u);
  ASSERT_EQ(droplets.size(), 1u);
  double g[6];
  for (double& v : g) v = replay.next_gaussian();
  EXPECT_EQ(spawned[0].x, 1.25);
  EXPECT_EQ(spawned[0].z, 2.75);
  // All six values are taken, but the first and third leave x and z at the event's place; only y
  // shifts, by 0.01 of the second.
  EXPECT_EQ(spawned[0].y, 7.0 + g[1] * static_cast<double>(0.01f));
  EXPECT_EQ(spawned[0].vz, static_cast<double>(0.2f) * g[5]);
  for (double& v : g) v = replay.next_gaussian();
  // The splash burst uses the second set of six. It takes the last three unscaled as velocity and
  // leaves the position alone.
  EXPECT_EQ(droplets[0], (ParticleSpawn{4, 1.25, 7.0, 2.75, g[3], g[4], g[5]}));
}

}  // namespace
}  // namespace loam
