#include "session/entities/player_damage_records.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

// The hit reads the cooldown from two records and must put each half back where it came from: the
// timer ticks with the player's actions, the last amount stays with the survival values.
TEST(PlayerDamageRecords, TheCooldownAndArmourCacheGoBackToTheirRecords) {
  PlayerState player;
  SurvivalState survival;
  player.actions.hurt_cooldown = 7;
  survival.hurt_last_amount = 3.5f;
  EXPECT_EQ(damage::hurt_cooldown(player, survival), (HurtCooldown{7, 3.5f}));
  damage::store_hurt_cooldown(player, survival, HurtCooldown{10, 6.0f});
  EXPECT_EQ(player.actions.hurt_cooldown, 10);
  EXPECT_EQ(survival.hurt_last_amount, 6.0f);

  PlayerPhaseState phases;
  ArmorCache cache;
  cache.cached_revision = 42;
  cache.cached_values = std::pair{4.0, 1.0};
  damage::store_armor_cache(survival, phases, cache);
  EXPECT_EQ(phases.armor_key, 42u);
  EXPECT_EQ(survival.armor_values, (std::pair{4.0, 1.0}));
  cache.cached_values.reset();  // a failed evaluation is stored as none, not kept from before
  damage::store_armor_cache(survival, phases, cache);
  EXPECT_FALSE(survival.armor_values);
}

// The context holds the player's own attributes and effects, so a refresh through it writes them.
TEST(PlayerDamageRecords, TheContextRefersToThePlayersRecords) {
  PlayerState player;
  SurvivalState survival;
  WorldTables installed;
  PlayerDamageContext context = damage::damage_context(player, survival, installed);
  EXPECT_EQ(context.world_damage_data, nullptr);
  context.safe_fall_distance.base = 9.0;
  EXPECT_EQ(survival.fall_damage.safe_fall_distance.base, 9.0);
  EXPECT_EQ(&context.effects, &player.effects);

  const ActiveRegistries enchantments;
  const ItemDamageRules none = damage::item_damage_rules(installed, enchantments);
  EXPECT_EQ(none.enchantments, &enchantments);
  EXPECT_EQ(none.items, nullptr);
  EXPECT_EQ(none.damage_types, nullptr);
  installed.enchantments = Shared<EnchantmentRegistry>::make();
  EXPECT_EQ(damage::damage_context(player, survival, installed).world_damage_data, &**installed.enchantments);
  EXPECT_EQ(damage::item_damage_rules(installed, enchantments).damage_types, &**installed.enchantments);
}

}  // namespace
}  // namespace loam
