/*
 * Pins how fast blocks break and when. The Tools tests check the pure steps: a mining class and a
 * held stack give a ToolEvaluation, and its speed and drop verdict, with the player's
 * MiningParams, give the progress for one tick. The MiningState tests then feed a BreakTarget
 * through start or restart and repeated ticks, where progress adds up, a break sets a delay, and a
 * change of target or stack begins again. A state carries progress and delay from call to call, so
 * the order of calls in these tests matters.
 */
#include "session/items/tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "session/items/mining_state.h"
#include "session/items/tests/item_test_support.h"
#include "world/block_traits.h"

namespace loam {
namespace {

using testing::checked_stack;
using testing::snbt;

ItemStack tools_item(std::string_view id, std::int32_t count = 1) {
  return checked_stack(id, NbtTag{NbtCompound{}}, count);
}

// Default parameters mean being in the air, which makes digging five times slower, so most tests
// start from these.
MiningParams grounded() {
  MiningParams params;
  params.on_ground = true;
  return params;
}

// The class comes from the block's name through classify, and the fixed default position makes
// repeated calls name the same block.
BreakTarget target_of(std::string_view block, const ItemStack* held, IVec3 position = {0, 64, 0}) {
  return tools::break_target(block, block_traits::classify(block).mining, position, held, nullptr);
}

// The survival progress steps until the block breaks: 0 when the start input breaks it, none when
// 400 ticks do not.
std::optional<int> steps_to_break(std::string_view block, const ItemStack* held, const MiningParams& params) {
  MiningState state;
  // restart is called here without start, so the state is marked active by hand.
  state.active = true;
  const BreakTarget target = target_of(block, held);
  if (state.restart(target, held, false, params).broken) return 0;
  // The limit stands in for never; it must stay above the slowest finite case, 151 steps.
  for (int step = 1; step <= 400; ++step) {
    if (state.tick(target, held, false, params).broken) return step;
  }
  return std::nullopt;
}

TEST(Tools, ProgressStepsUntilTheBlockBreaks) {
  const ItemStack wooden = tools_item("voxelmoor:wooden_pickaxe");
  const ItemStack diamond = tools_item("voxelmoor:diamond_pickaxe");
  const ItemStack golden = tools_item("voxelmoor:golden_pickaxe");
  MiningParams efficient = grounded();
  // Efficiency is added to the tool's speed: 8 + 5 = 13.
  efficient.mining_efficiency = 5.0;
  struct Case {
    std::string_view block;
    const ItemStack* held;
    MiningParams params;
    int steps;
  };
  // A tick adds speed / hardness / 30, or / 100 when the tool is wrong for drops. A wooden pickaxe
  // on stone gives 2 / 1.5 / 30 = 0.0444, so 23 steps. For the diamond ore, 8 / 4.5 / 30 gives 17,
  // 13 / 4.5 / 30 gives 11, and a fifth of the first gives 85. Bare hands on stone give 1 / 1.5 /
  // 100, which is 150 steps in exact arithmetic; the row expects one more.
  const Case cases[] = {
      {"voxelmoor:stone", nullptr, grounded(), 151},
      {"voxelmoor:stone", &wooden, grounded(), 23},
      {"voxelmoor:deepslate_diamond_ore", &diamond, grounded(), 17},
      {"voxelmoor:deepslate_diamond_ore", &diamond, efficient, 11},
      {"voxelmoor:deepslate_diamond_ore", &diamond, MiningParams{}, 85},  // in the air
      {"voxelmoor:iron_ore", &golden, grounded(), 25},
      {"voxelmoor:wheat", nullptr, grounded(), 0},
      {"voxelmoor:honey_block", &diamond, grounded(), 0},
  };
  for (const Case& c : cases) EXPECT_EQ(steps_to_break(c.block, c.held, c.params), c.steps) << c.block;
}

// The floats are compared exactly, so the expected expressions keep their order: scale the speed,
// divide by hardness, then by 30. Another order may round differently in the last bit and fail.
TEST(Tools, ProgressPerTickAppliesEveryFactor) {
  const BlockMiningClass stone{9, 0, 0};
  const BlockMiningClass deepslate_diamond{18, 2, 1};
  EXPECT_EQ(tools::progress_per_tick(deepslate_diamond, 8.0f, true, grounded()), 0.059259258f);
  // Wrong for drops, so the divisor is 100: 12 / 3 / 100 = 0.04.
  EXPECT_EQ(tools::progress_per_tick(BlockMiningClass{18, 1, 0}, 12.0f, false, grounded()), 0.04f);
  MiningParams efficient = grounded();
  efficient.mining_efficiency = 5.0;
  EXPECT_EQ(tools::progress_per_tick(stone, 2.0f, true, efficient), 7.0f / 1.5f / 30.0f);
  // Efficiency only helps a tool that digs faster than the hand.
  EXPECT_EQ(tools::progress_per_tick(stone, 1.0f, true, efficient), 1.0f / 1.5f / 30.0f);
  MiningParams haste = grounded();
  haste.haste = 1;
  haste.haste_amplifier = 1;
  // Haste with amplifier 1 multiplies the speed by 1.4.
  EXPECT_EQ(tools::progress_per_tick(stone, 2.0f, true, haste), 2.0f * 1.4f / 1.5f / 30.0f);
  MiningParams fatigue = grounded();
  fatigue.mining_fatigue = 1;
  EXPECT_EQ(tools::progress_per_tick(stone, 2.0f, true, fatigue), 2.0f * static_cast<float>(0.3) / 1.5f / 30.0f);
  // A class can also give infinity, which completes a block at once, or a negative value, which
  // can never add up to a break.
  EXPECT_TRUE(std::isinf(tools::progress_per_tick(BlockMiningClass{6, 0, 0}, 1.0f, true, grounded())));
  EXPECT_LT(tools::progress_per_tick(BlockMiningClass{27, 0, 0}, 1.0f, true, grounded()), 0.0f);
}

TEST(Tools, ClassEvaluationsDecideSpeedAndDrops) {
  const ItemStack golden = tools_item("voxelmoor:golden_pickaxe");
  const ItemStack stone_pickaxe = tools_item("voxelmoor:stone_pickaxe");
  const ItemStack shovel = tools_item("voxelmoor:iron_shovel");
  const ItemStack sword = tools_item("voxelmoor:iron_sword");
  const BlockMiningClass iron_ore{18, 1, 0};
  const BlockMiningClass snow{4, 0, 0};
  // The fields are speed, damage per block, right for drops, and able to break in creative. Speed
  // and drops are judged apart: the golden pickaxe is three times as fast as the stone one here,
  // yet only the stone one earns the drops.
  EXPECT_EQ(tools::mining_speed(iron_ore, &golden), (ToolEvaluation{12.0f, 1, false, true}));
  EXPECT_EQ(tools::mining_speed(iron_ore, &stone_pickaxe), (ToolEvaluation{4.0f, 1, true, true}));
  EXPECT_EQ(tools::mining_speed(snow, &stone_pickaxe), (ToolEvaluation{1.0f, 1, false, true}));
  EXPECT_EQ(tools::mining_speed(snow, &shovel), (ToolEvaluation{6.0f, 1, true, true}));
  // The bare hand digs snow as slowly as the pickaxe does, but costs no damage.
  EXPECT_EQ(tools::mining_speed(snow, nullptr), (ToolEvaluation{1.0f, 0, false, true}));
  EXPECT_EQ(tools::mining_speed(BlockMiningClass{9, 0, 0}, &sword), (ToolEvaluation{1.0f, 2, false, false}));
  // Copper stairs want better than a golden pickaxe.
  EXPECT_FALSE(tools::mining_speed(BlockMiningClass{25, 30, 2}, &golden)->correct_for_drops);
  // Two pickaxes in one stack, or an item that is neither hand nor tool: no evaluation.
  const ItemStack two_pickaxes = tools_item("voxelmoor:stone_pickaxe", 2);
  const ItemStack bucket = tools_item("voxelmoor:water_bucket");
  const ItemStack dirt = tools_item("voxelmoor:dirt", 64);
  EXPECT_EQ(tools::mining_speed(iron_ore, &two_pickaxes), std::nullopt);
  EXPECT_EQ(tools::mining_speed(iron_ore, &bucket), std::nullopt);
  // A full stack of dirt still counts as the hand, whereas a pair of pickaxes above gets no
  // evaluation.
  EXPECT_TRUE(tools::acts_as_hand(&dirt));
  EXPECT_FALSE(tools::acts_as_hand(&stone_pickaxe));
}

TEST(Tools, TagEvaluationsReadTheFlags) {
  const ItemStack wooden = tools_item("voxelmoor:wooden_pickaxe");
  const ItemStack shears = tools_item("voxelmoor:shears");
  const ItemStack sword = tools_item("voxelmoor:diamond_sword");
  const BlockMiningClass stone{9, 0, 0};
  EXPECT_EQ(tools::mining_evaluation(stone, &wooden, 0x0001), (ToolEvaluation{2.0f, 1, true, true}));
  // The extra bit 0x0010 takes away the drops but leaves the speed of 2.
  EXPECT_EQ(tools::mining_evaluation(stone, &wooden, 0x0011), (ToolEvaluation{2.0f, 1, false, true}));
  EXPECT_EQ(tools::mining_evaluation(stone, &wooden, 0x0004), (ToolEvaluation{1.0f, 1, false, true}));
  // The same flags as the line before, but this class needs no tool, so the drops are right even
  // at hand speed.
  EXPECT_EQ(tools::mining_evaluation(BlockMiningClass{1, 0, 0}, &wooden, 0x0004),
            (ToolEvaluation{1.0f, 1, true, true}));
  EXPECT_EQ(tools::mining_evaluation(stone, &shears, 0x4000)->speed, 5.0f);
  EXPECT_EQ(tools::mining_evaluation(stone, &sword, 0x0800)->speed, std::numeric_limits<float>::max());
  EXPECT_FALSE(tools::mining_evaluation(stone, &sword, 0)->can_destroy_blocks_in_creative);
}

TEST(Tools, ToolComponentRules) {
  MiningTags tags;
  tags.block_flags = {{"voxelmoor:stone", 0}, {"voxelmoor:dirt", 0}};
  ToolComponent tool;
  // Speed and drop verdict are each taken from the first matching rule that states one. For stone
  // the second rule gives true but no speed, and the third gives 3.0; its false and the later 7.0
  // come too late. The result is 3.0 and true.
  tool.rules = {ToolRule{std::nullopt, {"voxelmoor:dirt"}, 9.0f, std::nullopt},
                ToolRule{std::nullopt, {"voxelmoor:stone"}, std::nullopt, true},
                ToolRule{std::nullopt, {"voxelmoor:stone"}, 3.0f, false},
                ToolRule{std::nullopt, {"voxelmoor:stone"}, 7.0f, std::nullopt}};
  tool.default_mining_speed = 1.5f;
  tool.damage_per_block = 4;
  const BlockMiningClass stone{9, 0, 0};
  EXPECT_EQ(tools::evaluate_tool_rules(tool, stone, "voxelmoor:stone", &tags), (ToolEvaluation{3.0f, 4, true, true}));
  // Dirt needs no tool: correct although no rule says so.
  EXPECT_EQ(tools::evaluate_tool_rules(tool, BlockMiningClass{1, 0, 0}, "voxelmoor:dirt", &tags),
            (ToolEvaluation{9.0f, 4, true, true}));
  // Gravel has no entry in the tags, so there is no evaluation at all, not a fall back to the
  // default speed.
  EXPECT_EQ(tools::evaluate_tool_rules(tool, stone, "voxelmoor:gravel", &tags), std::nullopt);
  EXPECT_EQ(tools::evaluate_tool_rules(tool, stone, "voxelmoor:stone", nullptr), std::nullopt);
  ToolComponent tagged;
  tagged.rules = {ToolRule{"voxelmoor:unknown", {}, 2.0f, std::nullopt}};
  EXPECT_EQ(tools::evaluate_tool_rules(tagged, stone, "voxelmoor:stone", &tags), std::nullopt);
  ToolComponent listed;
  // Stone is known and would match, but one unlisted name in the rule is enough to withhold the
  // evaluation.
  listed.rules = {ToolRule{std::nullopt, {"voxelmoor:stone", "voxelmoor:unlisted"}, 2.0f, std::nullopt}};
  EXPECT_EQ(tools::evaluate_tool_rules(listed, stone, "voxelmoor:stone", &tags), std::nullopt);
  // With no rules the defaults apply, speed 1 and damage 1, and stone still needs a proper tool
  // for drops.
  ToolComponent unmatched;
  EXPECT_EQ(tools::evaluate_tool_rules(unmatched, stone, "voxelmoor:stone", &tags),
            (ToolEvaluation{1.0f, 1, false, true}));
}

TEST(MiningState, NeverBreakingBlocksAndCreativeMode) {
  const ItemStack sword = tools_item("voxelmoor:iron_sword");
  const BreakTarget bedrock = target_of("voxelmoor:bedrock", nullptr);
  MiningState state;
  state.active = true;
  EXPECT_FALSE(state.restart(bedrock, nullptr, false, grounded()).broken);
  for (int i = 0; i < 50; ++i) EXPECT_FALSE(state.tick(bedrock, nullptr, false, grounded()).broken);
  // Creative breaks even this block at once, and the report carries the target's position.
  EXPECT_EQ(state.restart(bedrock, nullptr, true, grounded()), (BreakReport{true, {0, 64, 0}}));
  // A fresh state, so the break just made cannot affect the result; here the sword alone prevents
  // it.
  MiningState with_sword;
  EXPECT_FALSE(with_sword.restart(bedrock, &sword, true, grounded()).broken);
}

TEST(MiningState, HeldButtonBreaksEverySixthTickAfterTheDelay) {
  const BreakTarget dirt = target_of("voxelmoor:dirt", nullptr);
  MiningState state;
  ASSERT_TRUE(state.start(dirt, nullptr, true, MiningParams::demo(true)).broken);
  EXPECT_TRUE(state.skip_next);
  std::vector<int> breaks;
  // Tick 1 is skipped, ticks 2 to 6 use up the delay and tick 7 breaks; 8 to 12 wait again before
  // 13, and so on to 19.
  for (int tick = 1; tick <= 19; ++tick) {
    if (state.tick(dirt, nullptr, true, MiningParams::demo(true)).broken) breaks.push_back(tick);
  }
  // The skipped tick, five ticks of delay, then one break per six ticks.
  EXPECT_EQ(breaks, (std::vector<int>{7, 13, 19}));

  // In survival the delay holds back the next block too: wheat breaks on its first progress tick.
  const BreakTarget wheat = target_of("voxelmoor:wheat", nullptr);
  MiningState survival;
  survival.active = true;
  // restart, unlike start above, leaves no tick to skip, so the sixth tick breaks rather than the
  // seventh.
  ASSERT_TRUE(survival.restart(wheat, nullptr, false, grounded()).broken);
  for (int tick = 1; tick <= 5; ++tick) EXPECT_FALSE(survival.tick(wheat, nullptr, false, grounded()).broken) << tick;
  EXPECT_TRUE(survival.tick(wheat, nullptr, false, grounded()).broken);
  survival.reset();
  EXPECT_EQ(survival.delay, kBreakDelay);  // a release keeps the delay
}

TEST(MiningState, UnclassedBlocksAndUnratedItems) {
  const ItemStack bucket = tools_item("voxelmoor:water_bucket");
  // Neither hand, shears nor tool, and a block without a class: both break at once.
  MiningState state;
  EXPECT_TRUE(state.restart(target_of("voxelmoor:stone", &bucket), &bucket, false, grounded()).broken);
  // This follows a break on the same state and still succeeds: the delay holds back ticks, not a
  // restart.
  EXPECT_TRUE(state.restart(target_of("voxelmoor:obsidian", nullptr), nullptr, false, grounded()).broken);
  // A tool component that cannot be evaluated never completes.
  const ItemStack custom = checked_stack(
      "voxelmoor:stick", snbt(R"({"voxelmoor:tool": {rules: [{blocks: "voxelmoor:stone", speed: 4.0f}]}})"));
  EXPECT_EQ(steps_to_break("voxelmoor:obsidian", &custom, grounded()), std::nullopt);
  EXPECT_EQ(steps_to_break("voxelmoor:stone", &custom, grounded()), std::nullopt);
}

TEST(MiningState, ChangingTargetOrStackStartsOver) {
  const ItemStack pickaxe = tools_item("voxelmoor:wooden_pickaxe");
  const BreakTarget here = target_of("voxelmoor:stone", &pickaxe, {0, 64, 0});
  const BreakTarget there = target_of("voxelmoor:stone", &pickaxe, {1, 64, 0});
  MiningState state;
  state.active = true;
  state.restart(here, &pickaxe, false, grounded());
  // Twenty ticks of 0.0444 make about 0.89, past the check below but short of the 23 that would
  // break the stone.
  for (int i = 0; i < 20; ++i) state.tick(here, &pickaxe, false, grounded());
  EXPECT_GT(state.progress, 0.8f);
  // The tick that notices the new target only starts over; it adds no progress of its own.
  state.tick(there, &pickaxe, false, grounded());
  EXPECT_EQ(state.progress, 0.0f);
  EXPECT_EQ(state.target->position, (IVec3{1, 64, 0}));
  // Builds up some progress again, so that the zero after the next tick shows a real reset.
  state.tick(there, &pickaxe, false, grounded());
  state.tick(there, nullptr, false, grounded());  // the hand is another stack
  EXPECT_EQ(state.progress, 0.0f);
  // Losing the target altogether ends the mining, with no break reported.
  EXPECT_FALSE(state.tick(std::nullopt, nullptr, false, grounded()).broken);
  EXPECT_FALSE(state.breaking());
}

}  // namespace
}  // namespace loam
