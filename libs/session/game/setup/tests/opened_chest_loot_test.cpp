/*
 * Checks how generate_chest_loot turns a chest's pending loot into items: when it must refuse,
 * which luck it records and which random source it draws from. The helpers build a SavedChest with
 * a table and seed, and a ChestGame supplies the world state that the call reads. Results come
 * back through the chest, the staged sequences and a working Lcg48Random, so the tests compare
 * those before and after a call. World sequences have to be restored before a table that names one
 * can roll.
 */
#include "session/game/world/opened_chest_loot.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "session/game/setup/player_restore.h"
#include "session/game/state/player_attribute_restores.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/chest_test_support.h"
#include "session/items/chest_loot.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using chest_test::ChestGame;
using chest_test::ChestTables;
using chest_test::saved_entity;
using chest_test::unresolved_stack;
using chest_test::with_loot;
using loot_test::id;
using loot_test::item;
using loot_test::pool;
using loot_test::table_of;
using loot_test::uniform;
using testing::error_of;

constexpr IVec3 kAt{8, 40, 8};

// The table must be a valid id, because value() is taken without a check. Seed 0 stands for no
// fixed seed: the roll then draws on the table's named sequence or, without one, on the world
// random.
SavedChest pending(std::string_view table, std::int64_t seed = 0) {
  SavedChest chest;
  chest.position = kAt;
  chest.pending_loot = PendingLoot{ResourceId::parse(table).value(), seed};
  // The block entity's tag carries the same position, table and seed as the record, so the two
  // start out in agreement.
  chest.block_entity = Shared<NbtTag>::make(with_loot(saved_entity(kAt), table, seed));
  return chest;
}

// "plain" never looks at luck; "lucky" does (an entry of non-zero quality); "sequenced" names a
// random sequence.
ChestTables chest_loot_tables() {
  // Built apart from the chain below because random_sequence has to be set before the table is
  // moved in.
  ChestLootTable sequenced = table_of(pool(uniform(1, 3), item("apple"), item("bread")));
  sequenced.random_sequence = id("chests/shared");
  return ChestTables()
      .table("chests/plain", table_of(pool(uniform(1, 3), item("apple"), item("bread"))))
      .table("chests/lucky", table_of(pool(uniform(1, 3), item("apple", 1, 2), item("bread"))))
      .table("chests/sequenced", std::move(sequenced));
}

// Amplifiers count from zero: amplifier 2 on Luck is worth +3, and amplifier 1 on Unluck is worth
// -2.
void give_effect(LoadedGame& game, EffectSlotId slot, std::uint8_t amplifier) {
  StatusEffect effect;
  effect.duration = 200;
  effect.amplifier = amplifier;
  game.player.effects.slot(slot).effect = std::move(effect);
}

// Only for a chest already rolled from the world random: std::get throws for a seeded or sequence
// source, and loot_source must be set. An empty result means that the roll recorded no luck.
std::optional<float> recorded_luck(const SavedChest& chest) {
  return std::get<LevelLootSource>(*chest.loot_source).luck;
}

TEST(GenerateChestLoot, RefusalsInOrderLeaveTheRecordAndTheRandomAlone) {
  struct Case {
    std::string message;
    std::string table;
    std::function<void(ChestGame&)> setup;
    std::function<void(WorldTables&)> tables = {};
  };
  // Gets a case past the missing-luck refusal. ASSERT_TRUE inside a lambda returns from that
  // lambda alone, so after a failed restore the case still runs on.
  const auto restored_luck = [](ChestGame& g) {
    ASSERT_TRUE(restore::restore_luck(g.game().player, g.game().driver, AttributeInstance{0.0, {}}));
  };
  // With a tick completed, luck also depends on the equipment. No refresh revision is recorded
  // here, which by itself is enough for a refusal.
  const auto after_first_tick = [&](ChestGame& g) {
    restored_luck(g);
    g.game().driver.ticks_completed = 5;
  };
  // Matching the inventory's current revision passes both revision checks. Used alone, this setup
  // then stops at the enchantments, which the game lacks unless a case supplies the registry.
  const auto refreshed = [&](ChestGame& g) {
    after_first_tick(g);
    g.game().player_phases.equipment_refresh_revision = g.game().inventory->revision;
  };
  const std::vector<Case> cases = {
      {"spectators cannot open pending loot", "voxelmoor:chests/plain",
       [](ChestGame& g) { g.game().player.game_mode = GameMode::Spectator; }},
      {"chest loot table is unavailable or unsupported", "voxelmoor:chests/absent", {}},
      {"item registry is unavailable", "voxelmoor:chests/plain", {}, [](WorldTables& t) { t.item_registry.reset(); }},
      {"saved player luck is unavailable", "voxelmoor:chests/lucky", {}},
      {"persistent effect modifier is unresolved", "voxelmoor:chests/lucky",
       [](ChestGame& g) {
         // The saved attribute holds a modifier under an effect's id while the player is given no
         // such effect, so nothing accounts for it.
         AttributeInstance luck{0.0, {}};
         luck.insert_modifier(AttributeModifier{id("effect.unluck"), 1.0, AttributeOperation::AddValue});
         ASSERT_TRUE(restore::restore_luck(g.game().player, g.game().driver, std::move(luck)));
       }},
      {"equipment attributes have not been refreshed", "voxelmoor:chests/lucky", after_first_tick},
      {"equipment changes have not reached the player tick", "voxelmoor:chests/lucky",
       [&](ChestGame& g) {
         after_first_tick(g);
         // Being one revision apart is enough to refuse, and the message differs from the one for
         // a refresh that was never recorded.
         g.game().player_phases.equipment_refresh_revision = g.game().inventory->revision + 1;
       }},
      {"conflicting equipped attribute patches", "voxelmoor:chests/lucky",
       [&](ChestGame& g) {
         refreshed(g);
         // The same component name appears plain and with a leading "!", two entries that
         // contradict each other in one patch.
         NbtTag both = testing::Compound{{"voxelmoor:attribute_modifiers", NbtTag{NbtCompound{}}},
                                         {"!voxelmoor:attribute_modifiers", NbtTag{NbtCompound{}}}};
         PlayerInventory::make_mut(g.game().inventory).offhand =
             *ItemStack::new_unresolved("voxelmoor:stick", 1, std::move(both));
       }},
      {"equipped item prototype differs", "voxelmoor:chests/lucky",
       [&](ChestGame& g) {
         refreshed(g);
         PlayerInventory::make_mut(g.game().inventory).main[0] = unresolved_stack("voxelmoor:stick", 1);  // unresolved
       }},
      {"equipment enchantments unavailable", "voxelmoor:chests/lucky", refreshed},
      {"world random sequences are unavailable", "voxelmoor:chests/sequenced", {}},
  };
  for (const Case& c : cases) {
    // A fresh game for each case keeps one setup from satisfying or breaking the checks of the
    // next.
    ChestGame g(chest_loot_tables(), c.tables);
    if (c.setup) c.setup(g);
    SavedChest chest = pending(c.table);
    const SavedChest before = chest;
    StagedSequences staged;
    Lcg48Random random(99);
    const Result<void> done = generate_chest_loot(ChestLootReads(g.game()), chest, staged, random);
    EXPECT_EQ(error_of(done), c.message);
    EXPECT_EQ(chest.pending_loot, before.pending_loot) << c.message;
    EXPECT_EQ(chest.items, before.items) << c.message;
    // Comparing with a new generator of the same seed shows that not a single draw was made before
    // the refusal.
    EXPECT_EQ(random.state(), Lcg48Random(99).state()) << c.message;
    EXPECT_TRUE(staged.empty()) << c.message;
    // The partner roll must not succeed on a chest whose own roll was just refused.
    EXPECT_FALSE(generate_partner_loot(ChestLootReads(g.game()), chest, staged, random)) << c.message;
  }

  // Without pending loot nothing is checked, not even for a spectator; a table that does not depend
  // on luck rolls without the saved luck.
  ChestGame g(chest_loot_tables());
  g.game().player.game_mode = GameMode::Spectator;
  SavedChest plain;
  StagedSequences staged;
  Lcg48Random random(99);
  EXPECT_TRUE(generate_chest_loot(ChestLootReads(g.game()), plain, staged, random));
  // This chest does have pending loot, so the spectator check would now apply.
  g.game().player.game_mode = GameMode::Survival;
  SavedChest chest = pending("voxelmoor:chests/plain");
  const Result<void> rolled = generate_chest_loot(ChestLootReads(g.game()), chest, staged, random);
  ASSERT_TRUE(rolled) << error_of(rolled);
  EXPECT_EQ(recorded_luck(chest), std::nullopt);
}

// The recorded luck is the base plus the effects, clamped to the range -1024 to 1024. For example
// 0.5 with Luck 0 and Unluck 1 gives 0.5 + 1 - 2 = -0.5, and a base of 2000 ends at 1024.
TEST(GenerateChestLoot, LuckComesFromTheSavedAttributeTheEffectsAndLaterTheEquipment) {
  struct Case {
    double base;
    std::optional<std::uint8_t> luck;
    std::optional<std::uint8_t> unluck;
    bool ticked;
    float expected;
  };
  const std::vector<Case> cases = {
      {0.0, 2, std::nullopt, false, 3.0f}, {2000.0, std::nullopt, std::nullopt, false, 1024.0f},
      {0.5, 0, 1, false, -0.5f},           {-3000.0, std::nullopt, std::nullopt, true, -1024.0f},
      {1.0, 0, std::nullopt, true, 2.0f},  // refreshed equipment without luck modifiers adds nothing
  };
  for (const Case& c : cases) {
    // Only the ticked cases reach the equipment step, so only they need an enchantment registry;
    // an empty one will do.
    ChestGame g(chest_loot_tables(), [&](WorldTables& t) {
      if (c.ticked) t.enchantments = Shared<EnchantmentRegistry>::make();
    });
    LoadedGame& game = g.game();
    ASSERT_TRUE(restore::restore_luck(game.player, game.driver, AttributeInstance{c.base, {}}));
    if (c.luck) give_effect(game, EffectSlotId::Luck, *c.luck);
    if (c.unluck) give_effect(game, EffectSlotId::Unluck, *c.unluck);
    if (c.ticked) {
      // Both lines are needed together: a completed tick without a matching refresh revision is
      // refused.
      game.driver.ticks_completed = 1;
      game.player_phases.equipment_refresh_revision = game.inventory->revision;
    }
    SavedChest chest = pending("voxelmoor:chests/lucky");
    StagedSequences staged;
    Lcg48Random random(5);
    const Result<void> done = generate_chest_loot(ChestLootReads(game), chest, staged, random);
    ASSERT_TRUE(done) << c.base << ": " << error_of(done);
    EXPECT_EQ(recorded_luck(chest), std::optional<float>(c.expected)) << c.base;
  }
}

TEST(GenerateChestLoot, TheThreeRandomSources) {
  ChestGame g(chest_loot_tables());
  LoadedGame& game = g.game();
  // Restores an empty set of sequences with seed 7, so the state of a named sequence is derived
  // from that seed and its name.
  ASSERT_TRUE(restore::set_random_sequences(game.driver, game.restores, game.setup, 7, RandomSequences{}));
  StagedSequences staged;

  // A saved seed: reproducible, and the world random does not move.
  Lcg48Random random(11);
  SavedChest a = pending("voxelmoor:chests/plain", 1234);
  SavedChest b = pending("voxelmoor:chests/plain", 1234);
  ASSERT_TRUE(generate_chest_loot(ChestLootReads(game), a, staged, random));
  ASSERT_TRUE(generate_chest_loot(ChestLootReads(game), b, staged, random));
  EXPECT_EQ(a.items, b.items);
  EXPECT_NE(a.items, ChestSlots{});
  EXPECT_EQ(random.state(), Lcg48Random(11).state());
  EXPECT_TRUE(std::holds_alternative<SeededLootSource>(*a.loot_source));

  // Seed 0 without a sequence: the working copy of the world random advances, before and after kept.
  SavedChest c = pending("voxelmoor:chests/plain");
  ASSERT_TRUE(generate_chest_loot(ChestLootReads(game), c, staged, random));
  EXPECT_NE(random.state(), Lcg48Random(11).state());
  const auto& level = std::get<LevelLootSource>(*c.loot_source);
  // The source keeps the generator's state from before the roll and from after it, in that order.
  EXPECT_EQ(level.state, (std::array{Lcg48Random(11).state(), random.state()}));
  EXPECT_FALSE(c.pending_loot);
  EXPECT_TRUE(saved_chest::is_changed(c));

  // A named sequence is staged from the world's state; a second table continues the staged state and
  // the world's sequences do not change yet.
  const SequenceState start = (*game.setup.random_sequences)->first.state_for("voxelmoor:chests/shared", 7).value();
  // Taken after the level roll, so that the sequence rolls below can be shown to leave the world
  // random where it stood.
  const std::uint64_t random_after_level = random.state();
  SavedChest d = pending("voxelmoor:chests/sequenced");
  SavedChest e = pending("voxelmoor:chests/sequenced");
  ASSERT_TRUE(generate_chest_loot(ChestLootReads(game), d, staged, random));
  ASSERT_TRUE(generate_chest_loot(ChestLootReads(game), e, staged, random));
  EXPECT_EQ(random.state(), random_after_level);
  EXPECT_TRUE((*game.setup.random_sequences)->first.overlay.empty());
  const auto& first = std::get<SequenceLootSource>(*d.loot_source);
  const auto& second = std::get<SequenceLootSource>(*e.loot_source);
  // For a sequence source, words is the state the roll started from and state is the one it ended
  // on. The chain is therefore start, first.state, second.state, with the last one left in staged.
  EXPECT_EQ(first.words, (std::array{start.low, start.high}));
  EXPECT_EQ(second.words, first.state);
  EXPECT_EQ(second.state, (std::array{staged.at(id("chests/shared")).low, staged.at(id("chests/shared")).high}));
}

}  // namespace
}  // namespace loam
