/*
 * Checks the ring of particles that item, honey and plant events feed. Events are filed under the
 * tick they are due, and spawn_event_particles plays them while it advances the ring to the given
 * time, with the oldest particles first and at most 4096 alive. The tests steer this through the
 * ring's last tick and read the outcome from ages, counts and positions; the last one replays the
 * draws of a single particle.
 */
#include "render/particles/event_particles.h"

#include <gtest/gtest.h>

#include <cmath>

#include "render/particles/particle_system.h"

namespace loam {
namespace {

// The x argument doubles as a marker, letting a test tell which event a particle came from.
ItemParticleEvent item_event(std::uint64_t due, double x = 0.5) {
  ItemParticleEvent event;
  event.stack = Shared<ItemStack>::make(ItemStack{.id = "voxelmoor:apple"});
  event.stamp = due;
  event.x = x;
  event.y = 10;
  event.z = 0.5;
  return event;
}

TEST(EventParticleRing, EventsEnterWhenDueAndWaitOtherwise) {
  BlockWorld demo;
  const ParticleWorld world = &demo;
  EventParticleRing ring = EventParticleRing::make(5);
  // The events are passed latest first, but the one due at 4 enters first and so stands at the
  // front. Ticks 5 to 10 then age it six times, while the one due at 10 has just entered.
  spawn_event_particles(ring, 10, world, {item_event(10), item_event(4)});
  ASSERT_EQ(ring.live.size(), 2u);
  EXPECT_EQ(ring.live[0].age, 6);  // entered at tick 3 -> 4, stepped from 4 -> 5 on
  EXPECT_EQ(ring.live[1].age, 0);
  // Now equal to the last tick: new events only wait.
  spawn_event_particles(ring, 10, world, {item_event(11)});
  EXPECT_EQ(ring.live.size(), 2u);
  EXPECT_EQ(ring.items.size(), 1u);
  // The age is still 0, so the repeated call for tick 10 did not step the live particles again.
  EXPECT_EQ(ring.live[1].age, 0);
}

TEST(EventParticleRing, HoneyAndPlantEventsMakeTheirCounts) {
  BlockWorld demo;
  const ParticleWorld world = &demo;
  EventParticleRing ring = EventParticleRing::make(5);
  // With the last tick set to 1, the call for tick 2 advances exactly one tick, in which both
  // honey events are due.
  ring.has_last_tick = true;
  ring.last_tick = 1;
  ring.file_honey_events({HoneyParticleEvent{2.5, 3.5, -0.5, 2, 1}, HoneyParticleEvent{2.5, 3.5, -0.5, 2, 0}});
  Lcg48Random expected = ring.random;
  // Fifteen particles at two steps each make 30 steps of the ring's generator. The copy is taken
  // before the events are played.
  expected.advance(Lcg48Random::jump(30));
  spawn_event_particles(ring, 2, world, {});
  // Ten for the landing, five for the slide; each seeds its own generator with two steps.
  ASSERT_EQ(ring.live.size(), 15u);
  EXPECT_EQ(ring.random.state(), expected.state());
  const auto& source = std::get<BlockParticleSource>(ring.live[0].source);
  EXPECT_EQ(source.kind, kHoneyBlockParticle);
  // The block is the floor of the position, not its truncation: z -0.5 belongs to block -1.
  EXPECT_EQ(source.block, (IVec3{2, 3, -1}));

  // Fill the ring, then one plant event pushes out the 36 oldest.
  for (std::uint64_t i = 0; i < 4096 - 15; ++i) ring.items[3].push_back(item_event(3, static_cast<double>(i)));
  spawn_event_particles(ring, 3, world, {});
  ASSERT_EQ(ring.live.size(), 4096u);
  // The 36 that are pushed out are the 15 honey particles and the items 0 to 21 - 1, so item 21 is
  // now the oldest.
  const double oldest_item_x = 36 - 15;
  ring.file_plant_events({PlantBreakEvent{4, {7, 8, 9}, kPlantFern}});
  spawn_event_particles(ring, 4, world, {});
  ASSERT_EQ(ring.live.size(), 4096u);
  ASSERT_TRUE(std::holds_alternative<Shared<ItemStack>>(ring.live.front().source));
  // The item entered at tick 3 and was stepped once at tick 4, so its previous position still
  // holds the x it was given.
  EXPECT_EQ(ring.live.front().motion.previous_position[0], oldest_item_x);
  // The 36 plant particles fill the block from (2/16, 0, 2/16) to (14/16, 13/16, 14/16).
  for (std::size_t i = 4096 - 36; i < 4096; ++i) {
    const EventParticle& p = ring.live[i];
    ASSERT_TRUE(std::holds_alternative<BlockParticleSource>(p.source));
    EXPECT_EQ(std::get<BlockParticleSource>(p.source).kind, kPlantFern);
  }
  const EventParticle& first_plant = ring.live[4096 - 36];
  EXPECT_EQ(first_plant.age, 0);
  // The first particle sits in the middle of the lowest cell. A third of the width gives x 7 +
  // 0.125 + 0.125 = 7.25, and a quarter of the height gives y 8.1015625.
  EXPECT_DOUBLE_EQ(first_plant.motion.position[0], 7 + 0.125 + 0.75 * (0.5 / 3));
  EXPECT_DOUBLE_EQ(first_plant.motion.position[1], 8 + 0.8125 * 0.125);
}

TEST(EventParticleRing, ALongPauseRestartsEmptyAndTimeGoingBackClearsAll) {
  BlockWorld demo;
  const ParticleWorld world = &demo;
  EventParticleRing ring = EventParticleRing::make(5);
  spawn_event_particles(ring, 10, world, {item_event(10)});
  ring.items[50].push_back(item_event(50));
  ring.items[199].push_back(item_event(199));
  ring.shapes.emplace(3, std::nullopt);
  // The gap from 10 to 200 is too long to replay: the old particle and the event due at 50 are
  // dropped. The event due at 199 enters and is stepped once, hence age 1.
  spawn_event_particles(ring, 200, world, {});
  // Only the event due after now - 100 is played.
  ASSERT_EQ(ring.live.size(), 1u);
  EXPECT_EQ(ring.live[0].age, 1);
  EXPECT_TRUE(ring.items.empty());
  ring.plants[300].push_back(PlantBreakEvent{300, {0, 0, 0}, 0});
  // Going back to tick 100 also throws away the plant event that was still waiting for 300.
  spawn_event_particles(ring, 100, world, {});
  EXPECT_TRUE(ring.live.empty());
  EXPECT_TRUE(ring.plants.empty());
  EXPECT_TRUE(ring.shapes.empty());
}

TEST(EventParticleRing, TheFirstParticleFollowsItsDrawsAndLivesItsLifetime) {
  EventParticleRing ring;
  ring.random = Lcg48Random::from_state(0xABCDEF);
  ItemParticleEvent event = item_event(0);
  event.vx = 0.25;
  EventParticle& p = event_particles::make_particle(ring, event.stack, {0.5, 10, 0.5}, {0, 0, 0});
  Lcg48Random seeds = Lcg48Random::from_state(0xABCDEF);
  Lcg48Random r = particle_system::particle_random(seeds);
  const float f1 = r.next_float();
  // Here the first float is used at once, for a lifetime of 4 to 40 ticks.
  EXPECT_EQ(p.lifetime, static_cast<std::int32_t>(4.0f / (f1 * 0.9f + 0.1f)));
  double d[3];
  for (double& c : d) c = static_cast<double>((2.0f * r.next_float() - 1.0f) * 0.4f);
  const float f5 = r.next_float(), f6 = r.next_float();
  const double speed = static_cast<double>((f5 + f6 + 1.0f) * 0.15f);
  EXPECT_EQ(p.quad_size, ((r.next_float() * 0.5f + 0.5f) * 0.1f * 2.0f) * 0.5f);
  EXPECT_EQ(p.u, r.next_float() * 3.0f);
  EXPECT_EQ(p.v, r.next_float() * 3.0f);
  const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  // The two long decimals are 0.4f and 0.1f widened to double; shorter literals would miss the
  // exact comparison.
  EXPECT_EQ(p.motion.velocity[1], d[1] / n * speed * 0.4000000059604645 + 0.10000000149011612);

  // Lifetime 4: moved in four ticks, removed in the fifth.
  BlockWorld demo;
  ParticleShapeCache cache;
  EventParticle short_lived = p;
  short_lived.lifetime = 4;
  int moves = 0;
  while (particle_physics_tick_plain(short_lived, ParticleWorld{&demo}, cache)) ++moves;
  EXPECT_EQ(moves, 4);
}

}  // namespace
}  // namespace loam
