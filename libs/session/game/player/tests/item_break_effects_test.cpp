/*
 * Checks what happens when a player's item breaks: which sound is picked, where the break
 * particles start, and how the two use the player's random. The first two tests call pure
 * functions with fixed inputs. The last runs the whole effect on a small game and reads the sound
 * and particle queues. It also compares the random with a copy taken beforehand, so a changed
 * number of draws fails even when the queues look right.
 */
#include "session/entities/item_break_effects.h"

#include <gtest/gtest.h>

#include "session/game/player/player_damage.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/item_break_at_player.h"
#include "session/items/tests/item_test_support.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

ItemStack item_break_effects_stack(std::string id, std::string_view patch = "{}") {
  return ItemStack{std::move(id), testing::snbt(patch), 1, 1};
}

TEST(ItemBreakSound, OwnComponentThenShieldThenTheCommonSound) {
  struct Case {
    ItemStack stack;
    std::optional<std::string> sound;
  };
  // The component decides before the item does. Removing it with '!' silences even a shield, and a
  // component that gives no readable sound id, such as {volume:2} or 3, means silence too and not
  // a fall back to the common sound.
  const Case cases[] = {
      {item_break_effects_stack("voxelmoor:shield"), "item.shield.break"},
      {item_break_effects_stack("voxelmoor:iron_pickaxe"), "entity.item.break"},
      {item_break_effects_stack("voxelmoor:shield", "{'!voxelmoor:break_sound':{}}"), std::nullopt},
      {item_break_effects_stack("voxelmoor:shield", "{'voxelmoor:break_sound':'snap'}"), "voxelmoor:snap"},
      {item_break_effects_stack("voxelmoor:shield", "{'voxelmoor:break_sound':{sound_id:'a:b',volume:2}}"), "a:b"},
      {item_break_effects_stack("voxelmoor:iron_pickaxe", "{'voxelmoor:break_sound':{volume:2}}"), std::nullopt},
      {item_break_effects_stack("voxelmoor:iron_pickaxe", "{'voxelmoor:break_sound':3}"), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(stack_break_sound(c.stack), c.sound) << c.stack.id;
}

TEST(BreakParticleOrigin, StraightAheadStartsInFrontOfTheEyes) {
  const std::array<double, 3> eye{10, 70, -4};
  for (const auto& [r0, r1, r2, r3] : {std::array<float, 4>{0, 0, 0, 0}, std::array<float, 4>{1, 1, 1, 1},
                                       std::array<float, 4>{0.5f, 0.5f, 0.5f, 0.5f}}) {
    // With yaw and pitch 0 the random values move only x and y: r3 from 0 to 1 shifts x from -0.15
    // to 0.15, and r2 from 0 to 1 lowers y by 0.3 to 0.9.
    const BreakParticleStart start = break_particle_origin(r0, r1, r2, r3, eye, 0, 0);
    EXPECT_DOUBLE_EQ(start.position[2], eye[2] + 0.6);
    EXPECT_NEAR(start.position[0], eye[0] + (r3 - 0.5) * 0.3, 1e-12);
    EXPECT_NEAR(start.position[1], eye[1] - 0.3 - r2 * 0.6, 1e-12);
    EXPECT_NEAR(start.velocity[1], r1 * 0.1 + 0.15, 1e-12);
    EXPECT_NEAR(start.velocity[0], (r0 - 0.5) * 0.1, 1e-12);
  }
  // A quarter turn of yaw (-90 degrees) swings the start onto +x.
  const BreakParticleStart turned = break_particle_origin(0.5f, 0, 0.5f, 0.5f, {0, 0, 0}, -90, 0);
  EXPECT_NEAR(turned.position[0], 0.6, 1e-6);
  EXPECT_NEAR(turned.position[2], 0.0, 1e-6);
}

TEST(ItemBreakEffects, ASilentPlayerThrowsParticlesWithoutASound) {
  for (const bool silent : {false, true}) {
    testing::WorldFixture fixture(testing::chunks_around_origin(0));
    LoadedGame game = testing::game_over(fixture);
    game.player.silent = silent ? 1 : 0;
    game.player.position = {0.5, 40, 0.5};
    const Lcg48Random before = game.randoms.player_random;
    damage::item_break_effects_at_player(PlayerHitRecords(game), item_break_effects_stack("voxelmoor:iron_pickaxe"));
    EXPECT_EQ(game.queues.sound_events.size(), silent ? 0u : 1u);
    ASSERT_EQ(game.queues.particle_bursts.size(), 5u);
    Lcg48Random expected = before;
    // Five bursts with four random values each take 20 draws, and the sound takes one more, so a
    // silent player leaves the random one step behind.
    for (int i = 0; i < (silent ? 20 : 21); ++i) expected.next_float();
    EXPECT_EQ(game.randoms.player_random.next_float(), expected.next_float()) << silent;
    const std::vector<ParticleBurst> bursts = game.queues.particle_bursts.take();
    EXPECT_EQ(bursts[0].stamp, 1u);
    EXPECT_EQ(bursts[0].stack->id, "voxelmoor:iron_pickaxe");
    EXPECT_TRUE(Shared<ItemStack>::same(bursts[0].stack, bursts[4].stack));
  }
}

}  // namespace
}  // namespace loam
