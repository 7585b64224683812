#include "render/particles/play_particles.h"

#include <gtest/gtest.h>

#include <vector>

#include "testing/world_fixture.h"

namespace loam {
namespace {

// Air from y 0 to 31 over chunk (0, 0).
testing::WorldFixture open_air() { return testing::WorldFixture(testing::WorldSpec{.min_y = 0, .max_y = 32}); }

// The states with every sprite set given up, as when its loader failed: no loader thread is needed.
ParticleStates without_sprites() {
  ParticleStates states = session_loaders::make_particle_states();
  for (SpriteSlot* slot : {&states.bubbles.sprites, &states.splashes.sprites, &states.bubble_columns.up_sprites,
                           &states.bubble_columns.down_sprites, &states.souls.sprites}) {
    slot->given_up = true;
  }
  return states;
}

TEST(PlayParticles, ASavedWorldStepHandsBackTheSmokesFizzAndTheDemoStepLeavesSmokeAlone) {
  testing::WorldFixture world = open_air();
  const ParticleWorld particle_world{&world.world()};

  ParticleStates saved = without_sprites();
  ViewerParticleEvents events;
  events.queued_records = {BlockEffect{5, {3, 4, 7}}};
  const std::vector<SoundRecord> sounds =
      play_particles::step_saved_world(saved, particle_world, 5, {3, 20, 7}, {0.5, 0.5, 0.5}, std::move(events));
  ASSERT_EQ(sounds.size(), 1u);
  EXPECT_EQ(sounds[0].sound.view(), "block.lava.extinguish");
  EXPECT_EQ(saved.list_state.list.size(), 8u);
  EXPECT_EQ(saved.list_state.last_tick, 5u);

  // The demo world has no smoke: its step never reaches the smoke replay.
  ParticleStates demo = without_sprites();
  play_particles::step_demo(demo, particle_world, 5, {}, {});
  EXPECT_TRUE(demo.list_state.list.empty());
  EXPECT_FALSE(demo.list_state.has_last_tick);
}

}  // namespace
}  // namespace loam
