/*
 * Puts saved player values into a freshly built game and checks what is converted, what is refused
 * and what a refusal leaves alone. The tests read the player state and, for values that are shown,
 * the published view, which a restore updates without waiting for a tick. The calls depend on
 * order: player data is captured once, a new player cannot begin while a captured source is held,
 * and an identity is made once, before the first tick.
 */
#include "session/game/setup/player_restore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "persistence/nbt.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/player_attribute_restores.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/items/tests/item_test_support.h"
#include "session/residency/attributes.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::game_over;
using testing::snbt;
using testing::WorldFixture;

// Turns both outcomes into text, so that a single comparison covers success and failure and a
// mismatch prints the error.
std::string player_restore_error_of(const Result<void>& r) { return r ? "" : r.error().to_string(); }

NbtRoot player(std::string_view text) { return NbtRoot{{}, snbt(text)}; }

// Saved motion is checked against the limits of a 32-bit float, although the fields here are
// doubles, and one bad value refuses the whole restore.
TEST(PlayerRestores, MotionMustStayFiniteAsTheGameStoresIt) {
  struct Case {
    std::array<double, 3> position;
    std::array<double, 3> motion;
    double fall;
    bool ok;
  };
  const double inf = std::numeric_limits<double>::infinity();
  // 1e39 is beyond the largest 32-bit float, about 3.4e38. 1e38 still fits by itself, but 20 times
  // that is 2e39 and does not.
  const std::vector<Case> cases = {
      {{1.5, 64.0, -2.5}, {0.1, -0.5, 0.0}, 2.0, true}, {{1e39, 64.0, 0.0}, {0.0, 0.0, 0.0}, 0.0, false},
      {{0.0, 64.0, 0.0}, {0.0, 1e38, 0.0}, 0.0, false},  // times 20 no longer a 32-bit float
      {{0.0, 64.0, 0.0}, {inf, 0.0, 0.0}, 0.0, false},  {{0.0, 64.0, 0.0}, {0.0, 0.0, 0.0}, std::nan(""), false},
  };
  for (const Case& c : cases) {
    WorldFixture fixture;
    LoadedGame game = game_over(fixture);
    PlayerMotion motion{c.motion, c.fall, true};
    const Result<void> r = restore::restore_player_motion(game.player, game.driver, c.position, motion);
    EXPECT_EQ(player_restore_error_of(r), c.ok ? "" : "invalid saved player motion") << c.position[0];
    if (!c.ok) {
      EXPECT_EQ(game.player.position[1], 64.0);
      continue;
    }
    EXPECT_EQ(game.player.position, c.position);
    // The previous position is set along with the current one, so the restored player does not
    // seem to move in from the old place.
    EXPECT_EQ(game.player.previous_position, c.position);
    EXPECT_EQ(game.player.motion, c.motion);
    EXPECT_EQ(game.player.fall_distance, 2.0);
    EXPECT_EQ(game.player.on_ground, 1);
    EXPECT_EQ(game.published_view()->player_view.current_position, c.position);
    EXPECT_EQ(game.published_view()->player_view.previous_position, c.position);
  }
}

// Loads compounds with odd number types, out-of-range values and a wrong type; none of them makes
// the restore fail.
TEST(PlayerRestores, PlayerDataConvertsItsScalars) {
  struct Case {
    const char* compound;
    std::int16_t fire;
    double knockback;
    std::uint8_t silent;
  };
  // Fractions are cut off (7.9 gives 7) and wide integers keep their low 16 bits (65537 = 65536 +
  // 1 gives 1). A string counts as 0. Silent asks for non-zero before narrowing, since the low
  // byte of 256 is 0 and the result is 1. Knockback resistance is held between -2 and 1.
  const std::vector<Case> cases = {
      {"{}", 0, 0.0, 0},
      {"{Fire:7.9f}", 7, 0.0, 0},
      {"{Fire:65537L}", 1, 0.0, 0},
      {"{Fire:-20s,Silent:1b}", -20, 0.0, 1},
      {"{Fire:'hot',Silent:256}", 0, 0.0, 1},
      {"{attributes:[{id:'knockback_resistance',base:-5.0d}]}", 0, -2.0, 0},
      {"{attributes:[{id:'knockback_resistance',base:3.0d}]}", 0, 1.0, 0},
  };
  for (const Case& c : cases) {
    WorldFixture fixture;
    LoadedGame game = game_over(fixture);
    const NbtRoot saved = player(c.compound);
    ASSERT_EQ(player_restore_error_of(restore::restore_player_data(game, saved)), "") << c.compound;
    EXPECT_EQ(game.player.fire_ticks, c.fire) << c.compound;
    EXPECT_EQ(game.player.values.knockback_resistance, c.knockback) << c.compound;
    EXPECT_EQ(game.player.silent, c.silent) << c.compound;
    ASSERT_TRUE(game.player.source && *game.player.source);
    // The source keeps the written form of the saved root, byte for byte.
    EXPECT_EQ(**game.player.source, *nbt::write_root(saved.name, saved.tag));
    // The held source is also what blocks a second restore.
    EXPECT_EQ(player_restore_error_of(restore::restore_player_data(game, saved)),
              "saved player inventory source was already captured");
  }
}

// Goes through a good save, one with a broken death location and one with a broken inventory,
// which differ in how much the fault costs.
TEST(PlayerRestores, PlayerDataInventoryAndLastDeath) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  const NbtRoot saved = player(
      "{SelectedItemSlot:1,Inventory:[{Slot:1b,id:'stone',count:5}],"
      "LastDeathLocation:{dimension:'voxelmoor:the_nether',pos:[I;1,2,3]}}");
  ASSERT_EQ(player_restore_error_of(restore::restore_player_data(game, saved)), "");
  ASSERT_TRUE(game.inventory->main[1]);
  EXPECT_EQ(game.inventory->main[1]->count, 5);
  // The selected slot is 1, the one that holds the stone, so the held block follows from the
  // restored inventory. The id without a namespace resolves to voxelmoor.
  EXPECT_EQ(game.player.held_block_kind, BlockKind::from_name("voxelmoor:stone")->value);
  EXPECT_EQ(game.published_view()->held_block_kind, game.player.held_block_kind);
  // The view shares the inventory object itself and not an equal copy.
  EXPECT_TRUE(Shared<PlayerInventory>::same(game.published_view()->inventory, game.inventory));
  ASSERT_TRUE(game.published_view()->last_death);
  EXPECT_EQ(game.published_view()->last_death->dimension_path, "the_nether");
  EXPECT_EQ(game.published_view()->last_death->position, (IVec3{1, 2, 3}));
  EXPECT_TRUE(game.messages.warnings.empty());

  // A broken location costs only the location, with a warning.
  WorldFixture fixture2;
  LoadedGame other = game_over(fixture2);
  ASSERT_EQ(player_restore_error_of(restore::restore_player_data(other, player("{LastDeathLocation:{dimension:5}}"))),
            "");
  EXPECT_FALSE(other.published_view()->last_death);
  ASSERT_EQ(other.messages.warnings.size(), 1u);
  EXPECT_TRUE(other.messages.warnings[0].starts_with("last-death location is unavailable: "))
      << other.messages.warnings[0];

  // A broken inventory changes nothing.
  WorldFixture fixture3;
  LoadedGame broken = game_over(fixture3);
  // Keeps a handle on the old inventory, so the check below can tell an untouched object from an
  // equal replacement.
  const Shared<PlayerInventory> before = broken.inventory;
  EXPECT_EQ(player_restore_error_of(restore::restore_player_data(broken, player("{SelectedItemSlot:9}"))),
            "saved SelectedItemSlot must be between 0 and 8");
  EXPECT_TRUE(Shared<PlayerInventory>::same(before, broken.inventory));
  // A refused restore captures no source, so it does not count as the one allowed capture.
  EXPECT_FALSE(broken.player.source);
}

// A held source marks the player as loaded and blocks begin_new_player. Replacing the inventory
// drops the source and the held block, and the same call then succeeds.
TEST(PlayerRestores, ReplacingTheInventoryReleasesThePlayerSource) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  ASSERT_TRUE(restore::restore_player_data(game, player("{}")));
  ASSERT_TRUE(game.player.source);
  EXPECT_EQ(player_restore_error_of(restore::begin_new_player(game.player, game.driver)),
            "new player state must be set before loading or ticking");
  restore::replace_inventory(game, PlayerInventory::make());
  EXPECT_FALSE(game.player.source);
  EXPECT_EQ(game.player.held_block_kind, kNoHeldBlockKind);
  EXPECT_TRUE(restore::begin_new_player(game.player, game.driver));
}

TEST(PlayerRestores, NewPlayerIdentityIsARandomVersion4Uuid) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // Put in beforehand so that the clearing by begin_new_player can be seen.
  game.published_view_mut().last_death = DeathLocation{"voxelmoor", "overworld", {1, 2, 3}};
  ASSERT_TRUE(restore::begin_new_player(game.player, game.driver));
  EXPECT_FALSE(game.published_view()->last_death);
  const Result<std::array<std::uint32_t, 4>> uuid = restore::init_player_identity(game);
  ASSERT_TRUE(uuid) << uuid.error().to_string();
  // The identity is four 32-bit words, the highest first. The version is in bits 12 to 15 of the
  // second word, the variant in the top two bits of the third.
  EXPECT_EQ(((*uuid)[1] >> 12) & 0xF, 4u);  // version nibble
  EXPECT_EQ(((*uuid)[2] >> 30) & 0x3, 2u);  // variant bits 10
  EXPECT_EQ(game.player.identity, *uuid);
  EXPECT_TRUE(game.player.held_compound);
  EXPECT_TRUE(game.player.source);
  const Result<std::array<std::uint32_t, 4>> again = restore::init_player_identity(game);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().to_string(), "new player identity must be initialized once before the first tick");

  WorldFixture fixture2;
  LoadedGame saved = game_over(fixture2);
  ASSERT_TRUE(restore::restore_player_data(saved, player("{}")));
  // A player restored from a save is refused too, even though no identity was made for it here.
  EXPECT_FALSE(restore::init_player_identity(saved));
}

TEST(PlayerRestores, TheAttackChargeRunsOnTheSavedAttackSpeed) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // Before any restore the charge starts from the default attack speed, as the attribute does.
  EXPECT_EQ(game.player.actions.attack_cooldown.attack_speed.base, 4.0);
  EXPECT_EQ(game.player.actions.attack_cooldown.saved_attack_speed.base, 4.0);
  ASSERT_TRUE(restore::restore_attack_speed(game.player, game.driver, AttributeInstance{2.0, {}}));
  const AttackCooldown& cooldown = game.player.actions.attack_cooldown;
  EXPECT_EQ(cooldown.saved_attack_speed.base, 2.0);
  EXPECT_EQ(cooldown.attack_speed.base, 2.0);
  // With no modifiers the working value equals the base, so it has to be recomputed from 4.0 as
  // soon as the saved speed arrives.
  EXPECT_EQ(cooldown.value, 2.0);
}

TEST(PlayerRestores, BreathingMayComeLater) {
  WorldFixture fixture;
  WorldTables tables;
  tables.enchantments = Shared<EnchantmentRegistry>::make();
  LoadedGame game = game_over(fixture, std::move(tables));
  // Unlike begin_new_player, the breathing restore is still accepted after a tick has run.
  game.tick();
  BreathingEffects breathing;
  breathing.slot(EffectSlotId::WaterBreathing).effect = StatusEffect{};
  ASSERT_TRUE(restore::restore_breathing_state(game.driver, game.player, game.survival, game.inventory, game.installed,
                                               breathing, AttributeInstance{2.0, {}}));
  // The attribute's base of 2.0 has no modifiers and becomes the bonus as it is.
  EXPECT_EQ(game.player.values.oxygen_bonus, 2.0);
  EXPECT_TRUE(game.player.breathing.slot(EffectSlotId::WaterBreathing).effect);
  EXPECT_TRUE(game.installed.enchantments);
}

TEST(PlayerRestores, ExperienceIsPublished) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  restore::restore_experience(game.survival, game.driver, 0.5f, 3, 40);
  // No tick runs in between, so restore_experience has to publish the values itself.
  EXPECT_EQ(game.published_view()->experience, (ExperienceView{0.5f, 3, 40}));
}

}  // namespace
}  // namespace loam
