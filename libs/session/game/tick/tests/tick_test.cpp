/*
 * Runs whole game ticks on a fixture world and checks what a tick leaves behind, whether the
 * player is alive, dead or able to respawn. The tick tests make a LoadedGame from a WorldFixture,
 * set the state that selects a path and call tick() directly, so the counters start from zero and
 * can be compared exactly. The last test calls install_fall_attributes without ticking and checks
 * that a second call displaces what the first put in.
 */
#include "session/game/tick/tick.h"

#include <gtest/gtest.h>

#include "session/entities/player_state.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "testing/breaking_state.h"

namespace loam {
namespace {

using testing::game_over;
using testing::WorldFixture;

TEST(Tick, EveryEndingAddsOneTickAndMovesTheRestoredChunks) {
  struct Case {
    const char* name;
    DeathState death_state;
    bool alive_path;
  };
  for (const Case& c : {Case{"alive", DeathState::Alive, true}, Case{"dead, no respawn", DeathState::Dead, false},
                        Case{"dead, respawn available", DeathState::RespawnAvailable, false}}) {
    WorldFixture fixture;
    LoadedGame game = game_over(fixture);
    // A stick out of the player's reach, and orbs on the player that only a living player takes.
    testing::drop_stick(game, DVec3{8.5, 64.0, 8.5});
    loam::spawn_experience_orbs(game.orbs, DVec3{0.5, 64.0, 0.5}, 5);
    // Setting the state by hand picks the path tick() takes; nothing has to kill the player first.
    game.survival.death.state = c.death_state;
    game.ticks.scheduled_tick_chunks = {{5, 5}};
    for (int i = 0; i < 3; ++i) {
      // A new chunk goes in before each tick, so a tick that skipped the move would show in the
      // final sets. The {5, 5} already scheduled must survive the merge.
      game.ticks.restored_tick_chunks.insert(ChunkPos{i, 0});
      game.tick();
    }
    EXPECT_EQ(game.driver.ticks_completed, 3u) << c.name;
    EXPECT_EQ(game.driver.game_time, 3) << c.name;
    EXPECT_TRUE(game.ticks.restored_tick_chunks.empty()) << c.name;
    EXPECT_EQ(game.ticks.scheduled_tick_chunks, (std::set<ChunkPos>{{0, 0}, {1, 0}, {2, 0}, {5, 5}})) << c.name;
    ASSERT_EQ(game.items.items.size(), 1u) << c.name;
    EXPECT_EQ(game.items.items[0].age, 3) << c.name;  // a dead player's tick moves the dropped items too
    EXPECT_EQ(game.survival.experience.total > 0, c.alive_path) << c.name;
  }
}

TEST(Tick, GameTimeSaturates) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // Already at the largest value, so one more increment would overflow a signed integer; the tick
  // has to leave it there.
  game.driver.game_time = INT64_MAX;
  game.tick();
  EXPECT_EQ(game.driver.game_time, INT64_MAX);
}

TEST(Tick, APlayerWhoDiesInATickFinishesItOnTheAlivePath) {
  WorldFixture fixture;
  fixture.fill({0, 0, 0}, {15, 63, 15}, "voxelmoor:stone");
  LoadedGame game = game_over(fixture);
  // Starving on hard with half a heart left: the first tick's food step kills.
  game.opening_rules.food_rules.difficulty = 3;
  HealthAndFood& vitals = game.survival.health_and_food;
  vitals.health = 1.0f;
  vitals.food_level = 0;
  vitals.saturation = 0.0f;
  // One health point and no food or saturation leave nothing to absorb the damage, and the timer
  // at 79 makes the next food step the one that hurts.
  vitals.food_tick_timer = 79;
  game.tick();
  EXPECT_EQ(game.survival.death.state, DeathState::Dead);
  EXPECT_EQ(game.survival.death.death_tick, 1u);
  EXPECT_EQ(game.survival.death.cause, DeathCause::Starvation);
  loam::spawn_experience_orbs(game.orbs, DVec3{0.5, 64.0, 0.5}, 5);
  const std::size_t orbs = game.orbs.orbs.size();
  game.tick();
  EXPECT_EQ(game.orbs.orbs.size(), orbs);  // the second tick took the dead path, which picks nothing up
  EXPECT_EQ(game.driver.ticks_completed, 2u);
}

TEST(Tick, InstallFallAttributesReplacesThePairTheEffectsAndTheRegistry) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  AttributeInstance safe_fall{3.0, {}};
  safe_fall.insert_modifier(AttributeModifier{ResourceId{"voxelmoor", "boots"}, 1.5, AttributeOperation::AddValue});
  ActiveEffects effects;
  effects.slot(EffectSlotId::SlowFalling).effect = StatusEffect{200, 0, {}, {}};
  const Shared<EnchantmentRegistry> registry = Shared<EnchantmentRegistry>::make();
  install_fall_attributes(game.player, game.survival, safe_fall, AttributeInstance{2.0, {}}, effects, registry);
  // Base 3.0 plus the added 1.5 gives 4.5, well inside the 0 to 1024 range passed in.
  EXPECT_EQ(*game.survival.fall_damage.safe_fall_distance.value(0.0, 1024.0), 4.5);
  EXPECT_EQ(game.survival.fall_damage.fall_damage_multiplier.base, 2.0);
  EXPECT_TRUE(game.player.effects.slot(EffectSlotId::SlowFalling).occupied());
  EXPECT_TRUE(Shared<EnchantmentRegistry>::same(game.survival.fall_damage.enchantments, registry));
  // The empty handle must push out the registry held since the first call, which leaves the test's
  // own handle as the single owner.
  install_fall_attributes(game.player, game.survival, AttributeInstance{3.0, {}}, AttributeInstance{1.0, {}},
                          ActiveEffects{}, {});
  EXPECT_EQ(registry.use_count(), 1u);  // the previous handle was released
  EXPECT_FALSE(game.player.effects.slot(EffectSlotId::SlowFalling).occupied());
}

}  // namespace
}  // namespace loam
