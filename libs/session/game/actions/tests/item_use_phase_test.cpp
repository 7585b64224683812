/*
 * Follows an item from the start of its use to its effects on the player, and checks some
 * neighbouring rules for tool wear, enchanted armour and sky darkness. A use is started once and
 * then advanced by ticks, which leave events and drops in the game's item_use records; a second
 * call applies these to food, effects, speed and the world. Tests either run both calls through
 * EatingGame or fill the records by hand and apply them alone. Sounds, particles and the published
 * view are read afterwards as evidence.
 */
#include "session/game/actions/item_use_phase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "session/game/player/player_survival.h"
#include "session/game/state/dimension_sky.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/player_hit_records.h"
#include "session/game/state/tests/actions_test_support.h"
#include "session/game/world/player_block_breaking.h"
#include "session/items/location_enchantments.h"

namespace loam {
namespace {

using testing::sky_at;
using testing::stack_of;

// A game whose item use runs through the real inventory rules.
struct EatingGame {
  testing::ActionGame g = testing::ActionGame::make();
  EatingGame() {
    // Food at 10 leaves room for the meal, so its gain shows in full and is not cut off at a cap.
    g.game.survival.health_and_food.food_level = 10;
    g.game.survival.health_and_food.saturation = 0.0f;
  }
  // Ticking comes first because it produces the results that the second call consumes; in this
  // order a finished meal is applied in the same round.
  void run_ticks(int n) {
    for (int i = 0; i < n; ++i) {
      item_use_phase::tick(ItemUseRecords(g.game));
      survival::apply_consume_results(survival::ConsumeRecords(g.game));
    }
  }
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    // The names are copied into strings, since bare views would point into the records just taken.
    for (const SoundRecord& s : g.game.queues.sound_events.take()) out.emplace_back(s.sound.view());
    return out;
  }
};

TEST(ItemUsePhase, EatingThroughTheTickSeams) {
  EatingGame e;
  e.g.hold(stack_of("voxelmoor:rotten_flesh", 2));
  ASSERT_TRUE(item_use_phase::start(ItemUseRecords(e.g.game), ItemSlotKind::Main, 0));
  EXPECT_EQ(e.g.game.player.active_use.state, ItemSlotKind::Main);
  // 32 rounds are enough to finish: food rises by 4 from 10 to 14, and one of the two pieces is
  // eaten.
  e.run_ticks(32);
  EXPECT_EQ(e.g.game.player.active_use.state, std::nullopt);
  EXPECT_EQ(e.g.game.survival.health_and_food.food_level, 14);
  EXPECT_EQ(e.g.game.inventory->main[0]->count, 1);
  EXPECT_TRUE(e.g.game.item_use.events.empty());
  const std::vector<std::string> sounds = e.sounds();
  // Six crumbling ticks, then the finish with its second eat sound and the burp.
  EXPECT_EQ(std::ranges::count(sounds, "entity.generic.eat"), 8);
  EXPECT_EQ(sounds.back(), "entity.player.burp");
  // Five bursts for each of the six crumbling ticks and sixteen at the finish make 46.
  EXPECT_EQ(e.g.game.queues.particle_bursts.take().size(), 6u * 5u + 16u);
}

TEST(ItemUsePhase, ThePublishedViewNamesTheHandInUseAndItsRemainingTicks) {
  EatingGame e;
  e.g.inv().offhand = stack_of("voxelmoor:rotten_flesh", 2);
  // The view is a snapshot that does not follow the game, so it must be rebuilt after each change
  // before it is read.
  frame_driver::rebuild_published_view(e.g.game);
  EXPECT_EQ(e.g.game.published_view()->using_hand, HeldHand::None);
  ASSERT_TRUE(item_use_phase::start(ItemUseRecords(e.g.game), ItemSlotKind::Offhand, 0));
  e.run_ticks(3);
  frame_driver::rebuild_published_view(e.g.game);
  ASSERT_TRUE(e.g.game.player.active_use.use);
  EXPECT_EQ(e.g.game.published_view()->using_hand, HeldHand::Off);
  EXPECT_EQ(e.g.game.published_view()->use_value, e.g.game.player.active_use.use->remaining);
  EXPECT_GT(e.g.game.published_view()->use_value, 0);
  // 3 + 40 ticks go past the 32 that eating takes, so the use has ended and both the hand and the
  // remaining ticks must be cleared.
  e.run_ticks(40);
  frame_driver::rebuild_published_view(e.g.game);
  EXPECT_EQ(e.g.game.published_view()->using_hand, HeldHand::None);
  EXPECT_EQ(e.g.game.published_view()->use_value, 0);
}

TEST(ItemUsePhase, DrainAppliesEffectsAndThrowsRemainders) {
  EatingGame e;
  e.g.game.player.effects.slot(EffectSlotId::Poison).effect = StatusEffect{100, 0, {0, 1, 1}, {}};
  e.g.game.item_use.events.emplace_back(RemoveEffects{{EffectId::Poison}});
  e.g.game.item_use.events.emplace_back(PotionEffects{{EffectInstance{3600, 0, EffectId::Speed, 0, 1, 1}}});
  e.g.game.item_use.events.emplace_back(PotionEffects{{EffectInstance{200, 0, EffectId::WaterBreathing, 0, 1, 1}}});
  // Starts with the speeds that apply without an effect, so a cache that was not refreshed would
  // still read 0.1 and fail the later check.
  e.g.game.player.movement_speed_cache = std::array<float, 2>{0.1f, 0.13f};
  e.g.game.item_use.drops.push_back(stack_of("voxelmoor:glass_bottle"));
  survival::apply_consume_results(survival::ConsumeRecords(e.g.game));
  // A reference, so the checks after the second apply see the new state and not a copy of the
  // first.
  const PlayerState& p = e.g.game.player;
  EXPECT_FALSE(p.effects.slot(EffectSlotId::Poison).effect);
  ASSERT_TRUE(p.effects.slot(EffectSlotId::Speed).effect);
  EXPECT_EQ(p.effects.slot(EffectSlotId::Speed).effect->duration, 3600);
  // Water breathing is kept in the breathing slots, apart from the other effects, so clearing has
  // to reach both places.
  EXPECT_TRUE(p.breathing.slot(EffectSlotId::WaterBreathing).effect);
  // The speed effect reaches the walking speed through its modifier on the movement speed.
  EXPECT_TRUE(p.attributes.movement_speed.modifiers.contains(ResourceId{"voxelmoor", "effect.speed"}));
  ASSERT_TRUE(p.movement_speed_cache);
  // The effect adds a fifth: 0.1 * 1.2 = 0.12.
  EXPECT_FLOAT_EQ((*p.movement_speed_cache)[0], 0.12f);
  EXPECT_TRUE(e.g.game.item_use.drops.empty());
  ASSERT_EQ(e.g.game.items.items.size(), 1u) << "the remainder is thrown from the player";
  EXPECT_EQ(e.g.game.items.items[0].stack.id, "voxelmoor:glass_bottle");

  e.g.game.item_use.events.emplace_back(ClearAllEffects{});
  survival::apply_consume_results(survival::ConsumeRecords(e.g.game));
  EXPECT_FALSE(p.effects.slot(EffectSlotId::Speed).effect);
  EXPECT_FALSE(p.breathing.slot(EffectSlotId::WaterBreathing).effect);
  EXPECT_FALSE(p.attributes.movement_speed.modifiers.contains(ResourceId{"voxelmoor", "effect.speed"}));
  // Clearing must also take away the modifier and refresh the cache, or the player would go on
  // walking at 0.12.
  EXPECT_FLOAT_EQ((*p.movement_speed_cache)[0], 0.1f);
}

TEST(ItemUsePhase, WornOutToolBreaksWithItsEffects) {
  EatingGame e;
  // One more point of damage makes 131, which uses up the stone pickaxe, so the slot must be empty
  // afterwards.
  e.g.hold(stack_of("voxelmoor:stone_pickaxe", 1, "{'voxelmoor:damage':130}"));
  block_breaking::wear_item_in_slot(PlayerHitRecords(e.g.game), ItemSlotKind::Main, 0, 1);
  EXPECT_FALSE(e.g.game.inventory->main[0]);
  EXPECT_EQ(e.g.game.queues.particle_bursts.take().size(), 5u);

  // Far from worn out, the tool stays in its slot, goes from 10 to 11 damage and gives off no
  // particles.
  e.g.hold(stack_of("voxelmoor:stone_pickaxe", 1, "{'voxelmoor:damage':10}"));
  block_breaking::wear_item_in_slot(PlayerHitRecords(e.g.game), ItemSlotKind::Main, 0, 1);
  ASSERT_TRUE(e.g.game.inventory->main[0]);
  EXPECT_EQ(e.g.game.inventory->main[0]->components.compound_get("voxelmoor:damage")->as_i32(), 11);
  EXPECT_TRUE(e.g.game.queues.particle_bursts.take().empty());
}

TEST(ItemUsePhase, EnchantedEquipmentIsSeen) {
  EatingGame e;
  EXPECT_FALSE(location_enchantments::any_enchanted_equipment(e.g.game.location_effects.state, *e.g.game.inventory));
  // One enchantment entry on a single worn piece is enough to change the answer.
  e.g.inv().armor[3] = stack_of("voxelmoor:iron_boots", 1, "{'voxelmoor:enchantments':{'x:swift':1}}");
  EXPECT_TRUE(location_enchantments::any_enchanted_equipment(e.g.game.location_effects.state, *e.g.game.inventory));
}

TEST(ItemUsePhase, SkyDarknessFromTheDimensionTimelines) {
  EatingGame e;
  const std::pair<float, float> dry{0.0f, 0.0f};
  EXPECT_FALSE(dimension_sky::sky_environment_varies(e.g.game.setup));
  // With no dimension environment set up the condition is unknown, which is different from false.
  EXPECT_EQ(dimension_sky::respawn_condition(e.g.game.setup, {}, dry), std::nullopt);
  e.g.game.setup.dimension_environment = sky_at(11.0f);
  EXPECT_EQ(dimension_sky::sky_environment_varies(e.g.game.setup), false);
  EXPECT_EQ(dimension_sky::sky_light_environment(e.g.game.setup, nullptr, dry), 1);
  EXPECT_EQ(dimension_sky::respawn_condition(e.g.game.setup, {}, dry), true);
  // Without weather the darkness cannot be told.
  EXPECT_EQ(dimension_sky::respawn_condition(e.g.game.setup, {}, std::nullopt), std::nullopt);
  // Between 11 and 12 the darkness drops from 1 to 0, so the two values test both sides of the
  // limit.
  e.g.game.setup.dimension_environment = sky_at(12.0f);
  EXPECT_EQ(dimension_sky::sky_light_environment(e.g.game.setup, nullptr, dry), 0);
}

}  // namespace
}  // namespace loam
