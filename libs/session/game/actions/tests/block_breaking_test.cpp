#include "session/blocks/uses/block_breaking.h"

#include <gtest/gtest.h>

#include <numbers>

#include "session/game/actions/breaking.h"
#include "session/game/state/player_hit_records.h"
#include "session/game/state/restore.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/player_block_breaking.h"
#include "session/items/tests/item_test_support.h"
#include "use_support.h"

namespace loam {
namespace {

using testing::block;
using testing::UseFixture;

constexpr IVec3 kBlock{4, 40, 4};

// A survival player holding `tool` (an iron pickaxe unless told): the right tool for the ores, one
// that every plain block takes by hand.
struct Breaking {
  UseFixture fx;
  explicit Breaking(const BlockState& state, std::string tool = "voxelmoor:iron_pickaxe", std::uint8_t mode = 0,
                    std::function<void(WorldTables&)> tables = {})
      : fx([&](testing::WorldFixture& w) { w.set(kBlock, state); }, testing::use_data(std::move(tables))) {
    fx.mode(mode);
    fx.hold(std::move(tool));
  }
  void run() { block_breaking::player_break_block(fx.game(), kBlock); }
  BlockState now() const { return fx.at(kBlock); }
};

TEST(PlayerBreakBlock, WaterloggedBlocksLeaveASource) {
  const BlockState source = block("voxelmoor:water", {{"level", "0"}});
  const struct {
    BlockState before;
    BlockState after;
  } cases[] = {
      {block("voxelmoor:oak_slab", {{"type", "bottom"}, {"waterlogged", "true"}}), source},
      {block("voxelmoor:oak_slab", {{"type", "top"}, {"waterlogged", "false"}}), block("voxelmoor:air")},
      {block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "true"}}), source},
      {block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "false"}}), block("voxelmoor:air")},
  };
  for (const auto& c : cases) {
    Breaking b(c.before);
    b.run();
    EXPECT_EQ(b.now(), c.after) << c.before.name << " " << c.before.properties.at("waterlogged");
    EXPECT_EQ(b.fx.dropped(), (std::vector<std::pair<IVec3, std::string>>{{kBlock, c.before.name}}));
  }
}

// Diamond ore gives 3 to 7 experience to the right tool (an iron pickaxe, not a shovel); dirt and
// wheat give none.
TEST(PlayerBreakBlock, WhatDropsWearsAndGivesExperience) {
  const struct {
    const char* what;
    BlockState state;
    std::string tool;
    std::uint8_t mode;
    bool drops;
    std::int32_t wear;
    bool experience;
  } cases[] = {
      {"survival, right tool", block("voxelmoor:diamond_ore"), "voxelmoor:iron_pickaxe", 0, true, 1, true},
      {"survival, right tool, no ore", block("voxelmoor:dirt"), "voxelmoor:iron_pickaxe", 0, true, 1, false},
      {"survival, wrong tool", block("voxelmoor:diamond_ore"), "voxelmoor:iron_shovel", 0, false, 1, false},
      {"creative", block("voxelmoor:diamond_ore"), "voxelmoor:iron_pickaxe", 1, false, 0, false},
      {"wheat costs no wear", block("voxelmoor:wheat", {{"age", "7"}}), "voxelmoor:iron_pickaxe", 0, true, 0, false},
  };
  for (const auto& c : cases) {
    Breaking b(c.state, c.tool, c.mode);
    b.run();
    EXPECT_EQ(b.now().name, "voxelmoor:air") << c.what;
    EXPECT_EQ(b.fx.dropped().size(), c.drops ? 1u : 0u) << c.what;
    EXPECT_EQ(b.fx.main_damage(), c.wear) << c.what;
    EXPECT_EQ(b.fx.game().orbs.orbs.empty(), !c.experience) << c.what;
    EXPECT_TRUE(b.fx.game().messages.warnings.empty()) << c.what;
  }
}

TEST(PlayerBreakBlock, AMissingLootTableKeepsTheBlock) {
  Breaking b(block("voxelmoor:stone"));
  const Lcg48Random random = b.fx.game().randoms.world_random;
  b.run();
  EXPECT_EQ(b.now(), block("voxelmoor:stone"));
  ASSERT_EQ(b.fx.game().messages.warnings.size(), 1u);
  EXPECT_EQ(b.fx.game().messages.warnings[0], "block loot for voxelmoor:stone: block loot table unavailable");
  EXPECT_EQ(b.fx.main_damage(), 0);
  EXPECT_EQ(b.fx.game().randoms.world_random.state(), random.state());
}

TEST(PlayerBreakBlock, AnExperienceFailureIsOnlyAWarning) {
  // An enchanted pickaxe cannot be rated without an active enchantment registry.
  Breaking b(block("voxelmoor:diamond_ore"));
  ASSERT_FALSE(b.fx.game().installed.enchantments);
  b.fx.hold("voxelmoor:iron_pickaxe", 1, testing::snbt("{'voxelmoor:enchantments':{'voxelmoor:efficiency':1}}"));
  b.run();
  EXPECT_EQ(b.now().name, "voxelmoor:air");
  EXPECT_EQ(b.fx.dropped().size(), 1u);
  EXPECT_TRUE(b.fx.game().orbs.orbs.empty());
  ASSERT_EQ(b.fx.game().messages.warnings.size(), 1u);
  EXPECT_EQ(b.fx.game().messages.warnings[0],
            "ore experience for voxelmoor:diamond_ore: active enchantment registry is unavailable");
}

// The active registry is read as the game holds it: an enchantment adding 2 turns iron ore's none into 2.
// The tool rules rate a pickaxe only with the enchantments its kind lists, so the registry gives the
// experience to efficiency.
TEST(PlayerBreakBlock, TheToolsEnchantmentAddsOreExperience) {
  EnchantmentRegistry registry;
  ItemDamageEffect more;
  more.effect.kind = ValueEffect::Kind::Add;
  more.effect.value = LevelBasedValue::constant(2.0f);
  registry.block_experience.insert_or_assign(ResourceId{"voxelmoor", "efficiency"},
                                             std::vector<ItemDamageEffect>{more});
  Breaking b(block("voxelmoor:iron_ore"), "voxelmoor:iron_pickaxe", 0,
             [&](WorldTables& t) { t.enchantments = Shared<EnchantmentRegistry>::make(std::move(registry)); });
  b.fx.hold("voxelmoor:iron_pickaxe", 1, testing::snbt("{'voxelmoor:enchantments':{'voxelmoor:efficiency':1}}"));
  b.run();
  EXPECT_TRUE(b.fx.game().messages.warnings.empty()) << b.fx.game().messages.warnings.front();
  std::int32_t total = 0;
  for (const ExperienceOrb& orb : b.fx.game().orbs.orbs) total += orb.value;
  EXPECT_EQ(total, 2);
}

// A loot roll that succeeds once and then fails, as a roll after the change can when wear or the
// cascade moved the random state.
struct OnceRolling {
  int rolls = 0;
};

TEST(PlayerBreakBlock, AFailingFinalRollIsAWarningAndDropsNothing) {
  Breaking b(block("voxelmoor:dirt"));
  OnceRolling r;
  b.fx.game().loot_rolls.block = [&r](const BlockLootContext& loot, BlockStateId, const std::optional<ItemStack>&,
                                      bool) -> Result<BlockLootRoll> {
    if (r.rolls++ > 0) return fail("loot table changed");
    return BlockLootRoll{{UseFixture::stack("voxelmoor:dirt")}, loot.world_random};
  };
  b.run();
  EXPECT_EQ(r.rolls, 2);
  EXPECT_EQ(b.now().name, "voxelmoor:air");
  EXPECT_TRUE(b.fx.dropped().empty());
  ASSERT_EQ(b.fx.game().messages.warnings.size(), 1u);
  EXPECT_EQ(b.fx.game().messages.warnings[0], "block loot for voxelmoor:dirt: loot table changed");
}

TEST(PlayerBreakBlock, RefusesMalformedAndUnevaluatedBlocks) {
  {
    Breaking b(block("voxelmoor:honey_block", {{"x", "1"}}), "voxelmoor:iron_pickaxe", 1);
    b.run();
    EXPECT_EQ(b.now().name, "voxelmoor:honey_block");
  }
  {
    // A ladder in survival stays when the held item has no tool evaluation: a water bucket is neither
    // hand, shears nor tool.
    Breaking b(block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "false"}}), "voxelmoor:water_bucket");
    b.run();
    EXPECT_EQ(b.now().name, "voxelmoor:ladder");
  }
  for (const bool table : {true, false}) {
    // A plain block without a class takes the unrolled drop path, which rolls nothing for a block the
    // tool rules give no class, table or not, and leaves the world's random as it was.
    Breaking b(block("voxelmoor:glowstone"), "voxelmoor:iron_pickaxe", 0, [&](WorldTables& t) {
      if (!table) return;
      BlockLootTables tables = **t.block_loot_tables;
      tables.blocks->emplace(ResourceId{"voxelmoor", "blocks/glowstone"},
                             testing::single_item_table("voxelmoor:glowstone"));
      t.block_loot_tables = Shared<BlockLootTables>::make(std::move(tables));
    });
    const Lcg48Random world = b.fx.game().randoms.world_random;
    b.run();
    EXPECT_EQ(b.now().name, "voxelmoor:air") << table;
    EXPECT_EQ(b.fx.game().randoms.world_random.state(), world.state()) << table;
    EXPECT_TRUE(b.fx.dropped().empty()) << table;
  }
}

TEST(PlayerBreakBlock, ABlockBesideAChunkThatIsNotFullStays) {
  for (const std::int32_t x : {15, 14}) {
    UseFixture fx([&](testing::WorldFixture& w) {
      w.set(IVec3{x, 40, 4}, "voxelmoor:dirt");
      w.world().chunks.at(ChunkPos{1, 0}).make_mut().status = "voxelmoor:features";
    });
    EXPECT_EQ(edge_chunks_full(BlockReads(fx.game()), IVec3{x, 40, 4}), x == 14);
    block_breaking::player_break_block(fx.game(), IVec3{x, 40, 4});
    EXPECT_EQ(fx.at(IVec3{x, 40, 4}).name, x == 15 ? "voxelmoor:dirt" : "voxelmoor:air") << x;
  }
}

TEST(WearItemInSlot, ABrokenStackQueuesItsBreakEffects) {
  UseFixture fx;
  fx.hold("voxelmoor:iron_pickaxe", 1, testing::snbt("{'voxelmoor:damage':249}"));  // one use left
  block_breaking::wear_item_in_slot(PlayerHitRecords(fx.game()), ItemSlotKind::Main, 0, 3);
  EXPECT_EQ(fx.main(), nullptr);
  EXPECT_FALSE(fx.game().queues.particle_bursts.take().empty());
  block_breaking::wear_item_in_slot(PlayerHitRecords(fx.game()), ItemSlotKind::Main, 0, 3);
  EXPECT_TRUE(fx.game().queues.particle_bursts.take().empty());
}

TEST(MiningTarget, OperatorBlocksNeedCreativeWithCommands) {
  const struct {
    const char* block;
    std::uint8_t mode;
    bool commands;
    bool target;
  } cases[] = {
      {"voxelmoor:command_block", 0, true, false},
      {"voxelmoor:command_block", 1, false, false},
      {"voxelmoor:command_block", 1, true, true},
      {"voxelmoor:barrier", 0, false, true},
  };
  for (const auto& c : cases) {
    UseFixture fx([&](testing::WorldFixture& w) { w.set(kBlock, c.block); });
    fx.mode(c.mode);
    restore::set_commands_allowed(fx.game().restores, fx.game().setup, c.commands);
    fx.aim(kBlock, IVec3{0, 1, 0});
    const std::optional<MiningTarget> target =
        block_breaking::mining_target(BlockReads(fx.game()), fx.game().player, fx.game().restores);
    EXPECT_EQ(target.has_value(), c.target) << c.block << " " << int(c.mode);
    if (target) {
      EXPECT_EQ(target->position, kBlock);
    }
  }
}

TEST(MiningTarget, TheBlockUnderTheCrosshair) {
  UseFixture fx([&](testing::WorldFixture& w) { w.set(kBlock, "voxelmoor:dirt"); });
  fx.aim(kBlock, IVec3{0, 1, 0});
  fx.hold("voxelmoor:stick");
  std::optional<MiningTarget> target =
      block_breaking::mining_target(BlockReads(fx.game()), fx.game().player, fx.game().restores);
  ASSERT_TRUE(target);
  EXPECT_EQ(target->position, kBlock);
  EXPECT_EQ(target->state, intern_block_state(StateTables(fx.game()), block("voxelmoor:dirt")));
  fx.game().player.pitch = static_cast<float>(std::numbers::pi / 2);  // up at the empty sky
  EXPECT_FALSE(block_breaking::mining_target(BlockReads(fx.game()), fx.game().player, fx.game().restores));
}

// The whole break from the attack input and the held button: the right tool, loot preflighted and
// rolled for real, wear, orbs at the centre (diamond ore gives 3 to 7), and the sand above falling on
// its tick; then the same in creative, where the press breaks at once.
TEST(PlayerBreakBlockEndToEnd, SurvivalAndCreative) {
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}}) {
    UseFixture fx([&](testing::WorldFixture& w) {
      w.set(kBlock, "voxelmoor:diamond_ore");
      w.set(IVec3{4, 41, 4}, "voxelmoor:sand");
    });
    fx.mode(mode);
    fx.hold("voxelmoor:iron_pickaxe");
    fx.aim(kBlock, IVec3{1, 0, 0});  // the sand covers the top
    Lcg48Random expected = fx.game().randoms.world_random;

    fx.game().player.on_ground = 1;
    ASSERT_TRUE(breaking::attack(fx.game()));
    // The press breaks at once only in creative; survival holds the button until the ore gives.
    EXPECT_EQ(fx.at(kBlock).name == "voxelmoor:air", mode == 1);
    int ticks = 0;
    for (; ticks < 200 && fx.at(kBlock).name != "voxelmoor:air"; ++ticks) breaking::continue_breaking(fx.game());
    EXPECT_EQ(fx.at(kBlock).name, "voxelmoor:air") << fx.game().player.mining.progress;

    if (mode == 0) {
      EXPECT_EQ(fx.dropped(), (std::vector<std::pair<IVec3, std::string>>{{kBlock, "voxelmoor:diamond_ore"}}));
      EXPECT_EQ(fx.main_damage(), 1);
      ASSERT_FALSE(fx.game().orbs.orbs.empty());
      std::int32_t total = 0;
      for (const ExperienceOrb& orb : fx.game().orbs.orbs) {
        total += orb.value;
        EXPECT_EQ(orb.position, (DVec3{4.5, 40.5, 4.5}));
      }
      EXPECT_GE(total, 3);
      EXPECT_LE(total, 7);
    } else {
      EXPECT_TRUE(fx.dropped().empty());
      EXPECT_EQ(fx.main_damage(), 0);
      EXPECT_TRUE(fx.game().orbs.orbs.empty());
      EXPECT_EQ(fx.game().randoms.world_random.state(), expected.state());
    }

    const auto& falling = fx.game().scheduled.queues.falling_block.queue;
    ASSERT_EQ(falling.size(), 1u);
    EXPECT_EQ(falling.begin()->second, (VariantTickPayload{IVec3{4, 41, 4}, 0}));
    for (int i = 0; i < 3; ++i) fx.game().tick();
    EXPECT_NE(fx.at(IVec3{4, 41, 4}).name, "voxelmoor:sand");
  }
}

// A pickaxe that also carries an enchantment its kind does not list is still a pickaxe; and a press
// made while eating holds the button, so the block starts breaking once the eating ends.
TEST(PlayerBreakBlockEndToEnd, AMendingPickaxeAndAPressMadeWhileEating) {
  for (const bool eating : {false, true}) {
    // Mending as a world defines it, with none of the effects that mining reads.
    EnchantmentRegistry registry;
    const ResourceId mending{"voxelmoor", "mending"};
    registry.definitions.insert_or_assign(mending, EnchantmentDefinition{});
    registry.location_effects.insert_or_assign(mending, LocationEffects{});
    registry.tick_effects.insert_or_assign(mending, TickEffects{});
    registry.damage_protection.insert_or_assign(mending, std::vector<DamageProtectionEffect>{});
    registry.damage_immunity.insert_or_assign(mending, std::vector<DamageImmunityEffect>{});
    registry.repair_with_xp.insert_or_assign(mending, std::optional<std::vector<ValueEffect>>{});
    registry.item_damage.insert_or_assign(mending, std::vector<ItemDamageEffect>{});
    registry.block_experience.insert_or_assign(mending, std::vector<ItemDamageEffect>{});
    UseFixture fx([](testing::WorldFixture& w) { w.set(kBlock, "voxelmoor:diamond_ore"); },
                  testing::use_data([&](WorldTables& t) {
                    t.enchantments = Shared<EnchantmentRegistry>::make(std::move(registry));
                  }));
    fx.hold("voxelmoor:iron_pickaxe", 1, testing::snbt("{'voxelmoor:enchantments':{'voxelmoor:mending':1}}"));
    fx.aim(kBlock, IVec3{1, 0, 0});
    fx.game().player.on_ground = 1;
    if (eating) fx.game().player.active_use.state = ItemSlotKind::Main;
    ASSERT_TRUE(breaking::attack(fx.game()));
    EXPECT_EQ(fx.game().player.actions.attack_held, 1);
    fx.game().player.active_use = ActiveItemUse{};
    int ticks = 0;
    for (; ticks < 200 && fx.at(kBlock).name != "voxelmoor:air"; ++ticks) breaking::continue_breaking(fx.game());
    EXPECT_EQ(fx.at(kBlock).name, "voxelmoor:air") << eating;
    EXPECT_EQ(fx.dropped(), (std::vector<std::pair<IVec3, std::string>>{{kBlock, "voxelmoor:diamond_ore"}})) << eating;
    EXPECT_TRUE(fx.game().messages.warnings.empty()) << fx.game().messages.warnings.front();
    EXPECT_TRUE(fx.game().messages.status.empty()) << fx.game().messages.status.front();
  }
}

}  // namespace
}  // namespace loam
