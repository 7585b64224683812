/*
 * Pins down how a player's food, fire, effects and death drops change, down to the exact call and
 * amount. The food cases run one step function on bare vitals, while the fixture cases work on a
 * loaded game. There, item use leaves events in a list, applying them empties the list, and the
 * results are read from the player's effects and attributes, the effect journal, the sound queue
 * and the dropped items. The death cases turn the drops into a list of strings, so both content
 * and order can be compared.
 */
#include "session/entities/survival.h"

#include <gtest/gtest.h>

#include "session/entities/player_damage_records.h"
#include "session/game/player/death.h"
#include "session/game/player/player_damage.h"
#include "session/game/player/player_survival.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/items/tests/item_test_support.h"
#include "testing/breaking_state.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

// The food timer keeps its default. The call numbers expected below, such as 10 and 80, need it to
// start at 0.
PlayerVitals vitals(float health, std::int32_t food, float saturation, float exhaustion = 0.0f) {
  PlayerVitals v;
  v.health = health;
  v.food_level = food;
  v.saturation = saturation;
  v.exhaustion = exhaustion;
  return v;
}

// Calls the step `calls` times and lists the calls (1-based) that did not answer nothing.
std::vector<std::pair<int, FoodStepAnswer>> run_food(PlayerVitals& v, int calls, bool regeneration,
                                                     std::uint8_t difficulty) {
  std::vector<std::pair<int, FoodStepAnswer>> out;
  for (int i = 1; i <= calls; ++i) {
    const FoodStepAnswer a = survival::food_exhaustion_step(v, regeneration, difficulty);
    if (a.kind != FoodStep::Nothing) out.emplace_back(i, a);
  }
  return out;
}

TEST(FoodStep, ExhaustionIsPaidInSaturationThenFood) {
  // 4.5 is above 4, so one payment of 4 is made and 0.5 remains. The saturation covers it,
  // stopping at 0 rather than going to -0.5, and the food is left alone.
  PlayerVitals v = vitals(20.0f, 20, 0.5f, 4.5f);
  survival::food_exhaustion_step(v, true, 2);
  EXPECT_EQ(v.exhaustion, 0.5f);
  EXPECT_EQ(v.saturation, 0.0f);
  EXPECT_EQ(v.food_level, 20);

  // Exactly 4 is not above the threshold, so nothing is paid.
  PlayerVitals exact = vitals(20.0f, 20, 0.5f, 4.0f);
  survival::food_exhaustion_step(exact, true, 2);
  EXPECT_EQ(exact.exhaustion, 4.0f);
  EXPECT_EQ(exact.saturation, 0.5f);

  // Without saturation the food pays one point, 10 to 9. At difficulty 0 the food is spared, but
  // the exhaustion still falls from 5 to 1.
  for (const std::uint8_t difficulty : {0, 1}) {
    PlayerVitals hungry = vitals(20.0f, 10, 0.0f, 5.0f);
    survival::food_exhaustion_step(hungry, true, difficulty);
    EXPECT_EQ(hungry.food_level, difficulty == 0 ? 10 : 9);
    EXPECT_EQ(hungry.exhaustion, 1.0f);
  }
}

TEST(FoodStep, HealingAndStarvingOnTheFoodTimer) {
  PlayerVitals full = vitals(15.0f, 20, 3.0f);
  const auto fast = run_food(full, 30, true, 2);
  ASSERT_EQ(fast.size(), 3u);
  EXPECT_EQ(fast[0], (std::pair{10, FoodStepAnswer{FoodStep::Heal, 0.5f}}));
  EXPECT_EQ(fast[1].first, 20);
  // Each heal spends up to 6 of the saturation as exhaustion, which the next steps pay back.
  EXPECT_FLOAT_EQ(fast[2].second.amount, 2.0f / 6.0f);
  // The heals on calls 10 and 20 add 3 each, making 6. Call 21 pays 4 of it with one saturation,
  // leaving 2 and 2. Call 30 heals 2 / 6 and adds 2, and the resulting 4 is not above the
  // threshold, so it stays unpaid.
  EXPECT_EQ(full.exhaustion, 4.0f);
  EXPECT_EQ(full.saturation, 2.0f);
  EXPECT_EQ(full.food_level, 20);

  // Peaceful keeps the food at 18 while the exhaustion of each heal is paid.
  PlayerVitals fed = vitals(15.0f, 18, 0.0f);
  // Without saturation healing takes the slow path: one whole point every 80 calls, instead of a
  // sixth of the saturation every 10.
  const auto slow = run_food(fed, 160, true, 0);
  EXPECT_EQ(slow,
            (std::vector<std::pair<int, FoodStepAnswer>>{{80, {FoodStep::Heal, 1.0f}}, {160, {FoodStep::Heal, 1.0f}}}));

  // Full health and a switched-off regeneration rule each prevent healing on their own, even with
  // food and saturation for the fast path.
  PlayerVitals unhurt = vitals(20.0f, 20, 3.0f);
  EXPECT_TRUE(run_food(unhurt, 200, true, 2).empty());
  PlayerVitals no_rule = vitals(15.0f, 20, 3.0f);
  EXPECT_TRUE(run_food(no_rule, 200, false, 2).empty());

  struct Starving {
    float health;
    std::uint8_t difficulty;
    bool starves;
  };
  // Starving needs health above 10 at difficulty 1 and above 1 at difficulty 2, so the exact
  // values 10 and 1 are spared. At difficulty 3 even 0.5 starves.
  for (const Starving& c : {Starving{11.0f, 1, true}, Starving{10.0f, 1, false}, Starving{2.0f, 2, true},
                            Starving{1.0f, 2, false}, Starving{0.5f, 3, true}, Starving{20.0f, 0, true}}) {
    PlayerVitals empty = vitals(c.health, 0, 0.0f);
    const auto answers = run_food(empty, 160, true, c.difficulty);
    // 160 calls hold two rounds of 80, hence two answers or none.
    EXPECT_EQ(answers.size(), c.starves ? 2u : 0u) << c.health << " " << int(c.difficulty);
    if (c.starves) {
      EXPECT_EQ(answers[0], (std::pair{80, FoodStepAnswer{FoodStep::Starving, 0.0f}}));
    }
    // The timer starts over after each round even when the player is spared, so both kinds of case
    // end at 0.
    EXPECT_EQ(empty.food_tick_timer, 0);
  }

  PlayerVitals timer_at_top = vitals(15.0f, 0, 0.0f);
  // One more tick on the largest 32-bit value would overflow, which is undefined for signed
  // numbers. The step has to treat such a timer as full and answer normally.
  timer_at_top.food_tick_timer = std::numeric_limits<std::int32_t>::max();
  EXPECT_EQ(survival::food_exhaustion_step(timer_at_top, true, 2).kind, FoodStep::Starving);
  // Food 5 neither heals nor starves, and then the timer is reset. The 40 ticks already counted
  // must not shorten a later wait.
  PlayerVitals eating = vitals(15.0f, 5, 0.0f);
  eating.food_tick_timer = 40;
  survival::food_exhaustion_step(eating, true, 2);
  EXPECT_EQ(eating.food_tick_timer, 0);
}

// GoogleTest builds a new object for each test, so changes to one game do not reach the next.
class SurvivalGame : public ::testing::Test {
 protected:
  SurvivalGame() : fixture_(testing::chunks_around_origin(0)), game_(testing::game_over(fixture_)) {
    game_.player.position = {0.5, 40.0, 0.5};
  }
  PlayerDamageContext context() { return damage::damage_context(game_.player, game_.survival, game_.installed); }
  void consume(ItemUseEvent event) { game_.item_use.events.push_back(std::move(event)); }
  // No journal reads as no changes. The list is a copy, so it has to be fetched again after a
  // later step.
  std::vector<EffectChange> changes() {
    return game_.player_phases.effect_journal ? game_.player_phases.effect_journal->changes
                                              : std::vector<EffectChange>{};
  }

  // Declared ahead of the game because the game is built from it: members are initialised in the
  // order of declaration, whatever the constructor's list says.
  testing::WorldFixture fixture_;
  LoadedGame game_;
};

TEST_F(SurvivalGame, IgnitionNeverLowersTheFire) {
  struct Case {
    std::uint8_t mode;
    std::int16_t before;
    double burning_time;
    std::int32_t ticks;
    std::int16_t after;
  };
  // The ticks are scaled by the burning time and then replace the old value only if higher: 160
  // does not lower 200, and 0 lifts -20 but not 5. 25 * 0.5 = 12.5 becomes 13, and 300 * 1024
  // stops at 32767, the most a 16-bit value holds. Modes 1 and 3 end at a single tick.
  const Case cases[] = {
      {0, 200, 1.0, 160, 200}, {0, -20, 1.0, 160, 160}, {1, 0, 1.0, 160, 1},  {3, -20, 1.0, 300, 1},
      {0, -20, 0.0, 160, 0},   {0, 5, 0.0, 160, 5},     {0, 10, 0.5, 25, 13}, {0, 0, 1024.0, 300, 32767},
  };
  for (const Case& c : cases) {
    game_.player.game_mode = static_cast<GameMode>(c.mode);
    game_.player.fire_ticks = c.before;
    game_.player.attributes.burning_time.base = c.burning_time;
    survival::ignite_player(PlayerHitRecords(game_), c.ticks);
    EXPECT_EQ(game_.player.fire_ticks, c.after) << int(c.mode) << " " << c.before << " " << c.ticks;
  }
  // Must be empty here, so that the message checked below can come only from the malformed item.
  EXPECT_TRUE(game_.messages.status.empty());

  // The modifiers are the number 3 where a list is expected. The burning time cannot be worked out
  // then, so the fire stays at -20 and the problem is reported as a status message.
  PlayerInventory::make_mut(game_.inventory).main[game_.inventory->selected_slot] =
      testing::checked_stack("voxelmoor:stick", testing::snbt("{'voxelmoor:attribute_modifiers':3}"));
  game_.player.fire_ticks = -20;
  survival::ignite_player(PlayerHitRecords(game_), 160);
  EXPECT_EQ(game_.player.fire_ticks, -20);
  EXPECT_EQ(game_.messages.status,
            std::vector<std::string>{"player burning time: item attribute modifiers are not a list"});
}

TEST_F(SurvivalGame, JumpBoostFollowsTheEffect) {
  const EffectInstance jump{600, 1, EffectId::JumpBoost, 0, 1, 1};
  EXPECT_TRUE(survival::add_effect(context(), jump));
  // An amplifier of 1 raises the distance by 2 from its base of 3, the value that returns once the
  // effects are cleared.
  EXPECT_EQ(game_.survival.fall_damage.safe_fall_distance.value(-1024, 1024), 5.0);
  // A weaker, shorter instance changes nothing and leaves the modifier alone.
  EXPECT_FALSE(survival::add_effect(context(), EffectInstance{100, 0, EffectId::JumpBoost, 0, 1, 1}));
  EXPECT_EQ(game_.survival.fall_damage.safe_fall_distance.value(-1024, 1024), 5.0);

  consume(ClearAllEffects{});
  survival::apply_consume_results(survival::ConsumeRecords(game_));
  EXPECT_EQ(game_.survival.fall_damage.safe_fall_distance.value(-1024, 1024), 3.0);
  // The accepted add, the refused add and the clear leave one change between them. Its flags {1,
  // 1} differ from the {1, 0} seen when a single effect is removed.
  ASSERT_EQ(changes().size(), 1u);
  EXPECT_EQ(changes()[0].flags, (std::array<std::uint8_t, 2>{1, 1}));
}

TEST_F(SurvivalGame, ConsumeOutcomesAddRemoveAndThrow) {
  consume(UseFinished{});
  consume(PotionEffects{
      {EffectInstance{3600, 0, EffectId::Speed, 0, 1, 1}, EffectInstance{1800, 0, EffectId::WaterBreathing, 0, 1, 1}}});
  game_.item_use.drops.push_back(ItemStack{"voxelmoor:glass_bottle", testing::snbt("{}"), 1, 1});

  survival::apply_consume_results(survival::ConsumeRecords(game_));
  // The list has to be emptied, or the second application below would finish the use and drink the
  // potion again.
  EXPECT_TRUE(game_.item_use.events.empty());
  // A finished use without the hunger roll eats with its three sounds and adds no effect.
  EXPECT_EQ(game_.queues.sound_events.size(), 3u);
  EXPECT_FALSE(game_.player.effects.slot(EffectSlotId::Hunger).effect);
  // The water breathing potion fills its own slot; speed reaches the movement speed and its cache.
  EXPECT_TRUE(game_.player.breathing.slot(EffectSlotId::WaterBreathing).effect);
  const ResourceId speed_modifier{"voxelmoor", "effect.speed"};
  EXPECT_TRUE(game_.player.attributes.movement_speed.modifiers.contains(speed_modifier));
  ASSERT_TRUE(game_.player.movement_speed_cache);
  // The effect adds a fifth to the base of 0.1, giving 0.12. The cache is a separate copy of the
  // speed, so it has to follow the modifier both when it is added and when it is removed.
  EXPECT_FLOAT_EQ((*game_.player.movement_speed_cache)[0], 0.12f);
  // The bottle left over from the use moves from the pending drops to the items of the world.
  EXPECT_TRUE(game_.item_use.drops.empty());
  EXPECT_EQ(game_.items.items.size(), 1u);

  consume(RemoveEffects{{EffectId::Poison, EffectId::Speed}});
  survival::apply_consume_results(survival::ConsumeRecords(game_));
  EXPECT_FALSE(game_.player.effects.slot(EffectSlotId::Speed).effect);
  EXPECT_FALSE(game_.player.attributes.movement_speed.modifiers.contains(speed_modifier));
  EXPECT_FLOAT_EQ((*game_.player.movement_speed_cache)[0], 0.1f);
  // Added speed and water breathing, removed speed; the absent poison leaves no event.
  const std::vector<EffectChange> events = changes();
  // The journal keeps growing over both applications, so the two additions come first and the
  // removal is at index 2.
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[2].effect_id, static_cast<std::uint8_t>(EffectId::Speed));
  EXPECT_EQ(events[2].flags, (std::array<std::uint8_t, 2>{1, 0}));
}

// A chance of nothing never applies, and the effect records make no sound.
TEST_F(SurvivalGame, AnOutcomeThatDoesNotApplyChangesNothing) {
  consume(ApplyEffects{{EffectInstance{100, 0, EffectId::Poison, 0, 1, 1}}, 0.0f});
  survival::apply_consume_results(survival::ConsumeRecords(game_));
  EXPECT_FALSE(game_.player.effects.slot(EffectSlotId::Poison).effect);
  EXPECT_TRUE(changes().empty());
  EXPECT_TRUE(game_.queues.sound_events.empty());
}

TEST_F(SurvivalGame, TheRealResolutionRollsOnTheEffectsRandom) {
  // A chance effect's roll draws from the effects random, not the player's.
  const Lcg48Random player = game_.randoms.player_random;
  // A copy of the generator is drawn from ahead of time to foretell the outcome. Equal states
  // afterwards show that the game drew just as often, once.
  Lcg48Random roll = game_.randoms.effects_random;
  // The comparison is strict, so a chance of 0 fails even when the roll is exactly 0.
  const bool applies = 0.5f > roll.next_float();
  consume(ApplyEffects{{EffectInstance{100, 0, EffectId::Poison, 0, 1, 1}}, 0.5f});
  survival::apply_consume_results(survival::ConsumeRecords(game_));
  EXPECT_EQ(game_.player.effects.slot(EffectSlotId::Poison).effect.has_value(), applies);
  EXPECT_EQ(game_.randoms.effects_random.state(), roll.state());
  EXPECT_EQ(game_.randoms.player_random.state(), player.state());
}

TEST(SurvivalEffects, BreathingKindsNeverReachTheActiveEffects) {
  AttributeInstance safe{3.0, {}}, multiplier{1.0, {}};
  ActiveEffects effects;
  // One context can serve both checks, because a death test runs its statement in a child process
  // and the abort leaves these objects as they were.
  const PlayerDamageContext context{safe, multiplier, nullptr, effects};
  EXPECT_DEATH(survival::add_effect(context, EffectInstance{10, 0, EffectId::ConduitPower, 0, 1, 1}),
               "breathing effects are handled separately");
  EXPECT_DEATH(survival::remove_effect(context, EffectId::WaterBreathing), "breathing effects are handled separately");
}

}  // namespace
}  // namespace loam

namespace loam {
namespace {

// A player's world that lists what the drops of its death did, in the order a world makes them.
struct DeathRecordingWorld {
  PlayerState player;
  SurvivalState survival;
  Shared<PlayerInventory> held = Shared<PlayerInventory>::make(PlayerInventory::make());
  std::vector<std::string> calls;

  // Level 20 is what yields the 100 orbs expected of the survival death.
  DeathRecordingWorld() { survival.experience.level = 20; }
  void make(const death::DeathDrops& drops) {
    if (drops.orbs) calls.push_back("orbs " + std::to_string(*drops.orbs));
    calls.emplace_back("stop");
    // Two separate questions: whether the inventory was to be drained at all, and below, whether
    // that succeeded. This one has to come first, because an empty optional must not be
    // dereferenced.
    if (!drops.drained) return;
    if (!*drops.drained) {
      calls.push_back("failed " + drops.drained->error().to_string());
      return;
    }
    for (const ItemStack& stack : (*drops.drained)->drained) calls.push_back("drop " + stack.id);
    for (const ItemStack& stack : (*drops.drained)->closed) calls.push_back("throw " + stack.id);
    // Written even when both lists are empty. That tells a kept inventory, drained of nothing,
    // from a saved spectator, whose list ends at "stop".
    calls.emplace_back("drained");
  }
};

TEST(Death, TheDropsOfADeathFollowTheWorldsRules) {
  struct Case {
    const char* name;
    bool spectator;
    death::DeathRules rules;
    std::vector<std::string> calls;
  };
  // The default rules neither keep the inventory nor drain a spectator, so the same rules serve
  // the first and the third case.
  const death::DeathRules saved{};
  const death::DeathRules kept{.keep_inventory = true};
  const death::DeathRules demo{.keep_inventory = false, .drains_spectator = true};
  // Orbs are expected for the survival death alone: a kept inventory and both spectators give
  // none.
  const Case cases[] = {
      {"a survival death", false, saved, {"orbs 100", "stop", "drop voxelmoor:stone", "drained"}},
      {"kept inventory", false, kept, {"stop", "drained"}},
      {"a saved spectator", true, saved, {"stop"}},
      {"a demo spectator", true, demo, {"stop", "drop voxelmoor:stone", "drained"}},
  };
  for (const Case& c : cases) {
    DeathRecordingWorld world;
    if (c.spectator) world.player.game_mode = GameMode::Spectator;
    PlayerInventory::make_mut(world.held).main[4] = ItemStack::make("voxelmoor:stone", 3, 64, NbtTag(NbtCompound{}));
    world.make(death::drop_everything(world.player, world.survival, world.held, c.rules));
    EXPECT_EQ(world.calls, c.calls) << c.name;
    // The stone stays in its slot if the inventory is kept or the spectator is not drained. That
    // holds for the second and third cases, while the first and the last must leave the slot
    // empty.
    EXPECT_EQ(world.held->main[4].has_value(), c.rules.keep_inventory || (c.spectator && !c.rules.drains_spectator))
        << c.name;
  }
}

}  // namespace
}  // namespace loam
