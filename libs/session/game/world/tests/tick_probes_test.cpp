/*
 * Builds small block worlds, turns each into a LoadedGame and asks the random-tick probes about
 * it: light at a cell, decaying leaves, growing crops and melting snow. A fixture holds the
 * blocks, light and loot tables, while switches, origin and pending work are set on the game
 * afterwards, before the probe runs. The section probes take a chunk, a section height and packed
 * cell numbers. The leaf probe also rolls loot, so its tests compare the random state before and
 * after. Light that cannot be read gives an empty LightAnswer, which the crop probe in turn counts
 * as growing.
 */
#include "session/game/world/tick_probes.h"

#include <gtest/gtest.h>

#include <limits>
#include <span>
#include <string>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/game/world/block_rule_calls.h"
#include "session/residency/probe_records.h"
#include "testing/block_game_fixture.h"
#include "testing/breaking_state.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::chunks_around_origin;
using testing::game_over;
using testing::WorldFixture;
using testing::WorldSpec;

// Lies in chunk (0, 0), the chunk whose light flag the tests below turn off and on. An x of 20
// would already belong to chunk (1, 0), which these one-chunk worlds lack.
constexpr IVec3 kCell{3, 40, 5};

// The leaf probe over the game's own records, as the random tick builds them.
bool probe_leaves(LoadedGame& game, std::int32_t chunk_x, std::int32_t chunk_z, std::int8_t section_y,
                  std::span<const std::uint64_t> cells) {
  // The plan is named rather than built inside the call because the probe works through its
  // reads(), so it has to live until the probe returns.
  const BlockPlanContext plan(game);
  return probe_leaf_decay(StateTables(game), game.rule_caches.fluid_state_ids, plan.reads(), BlockLootContext(game),
                          chunk_x, chunk_z, section_y, cells);
}

// One row of light inputs and the answer expected for a required level of 9. The second member of
// the answer is the level reported, which is filled in even when the first is false.
struct LightCase {
  std::string name;
  std::uint8_t sky = 15;
  std::optional<std::uint8_t> block_light;  // none: the default dark
  std::uint8_t light_switch = 0;
  // Has an effect only together with light_switch: it lets block light replace a smaller sky light
  // in the reported level.
  std::uint8_t value_switch = 0;
  std::string dimension = "voxelmoor:overworld";
  LightAnswer expected;
};

// Sky light is compared with 9 first, so 9 passes and 8 fails even beside block light 15. With
// light_switch on, block light 15 makes sky 3 pass, yet the reported level stays 3. With both
// switches on the larger value is reported: sky 8 and block 15 give 15, sky 12 and block 4 give
// 12. The end passes at level 0, but only under its full id.
TEST(LightLevelAtLeast, ReadsSkyLightThenTheSwitchesAndTheEnd) {
  const std::vector<LightCase> cases = {
      {"bright enough", 9, std::nullopt, 0, 0, "voxelmoor:overworld", {true, 9}},
      {"too dark without switches", 8, 15, 0, 0, "voxelmoor:overworld", {false, 8}},
      {"the end is always lit", 0, std::nullopt, 0, 0, "voxelmoor:the_end", {true, 0}},
      {"the end by its exact id only", 0, std::nullopt, 0, 0, "the_end", {false, 0}},
      {"light switch alone", 3, 15, 1, 0, "voxelmoor:overworld", {true, 3}},
      {"both switches take the larger", 8, 15, 1, 1, "voxelmoor:overworld", {true, 15}},
      {"both switches, sky larger", 12, 4, 1, 1, "voxelmoor:overworld", {true, 12}},
      {"value switch alone does nothing", 3, 15, 0, 1, "voxelmoor:overworld", {false, 3}},
  };
  for (const LightCase& c : cases) {
    WorldFixture fixture(chunks_around_origin(0));
    fixture.world().dimension = c.dimension;
    fixture.set_sky_light(kCell, c.sky);
    if (c.block_light) fixture.set_block_light(kCell, *c.block_light);
    LoadedGame game = game_over(fixture);
    // The switches belong to the running game and not to the saved world, so they are set after
    // the game is built and before the reads are taken.
    game.ticks.light_switch = c.light_switch;
    game.ticks.light_value_switch = c.value_switch;
    EXPECT_EQ(light_level_at_least(TickProbeReads(game), kCell, 9), c.expected) << c.name;
  }
}

// An unreadable level must stay distinct from a dark one: these cases expect a default
// LightAnswer, while a dark but readable cell reports its level. Each block builds its own world
// so that one missing input cannot hide another.
TEST(LightLevelAtLeast, CannotAnswerWithoutReadableLight) {
  {
    WorldFixture fixture(chunks_around_origin(0));
    fixture.set_light_on({0, 0}, false);
    LoadedGame game = game_over(fixture);
    EXPECT_EQ(light_level_at_least(TickProbeReads(game), kCell, 9), LightAnswer{}) << "light not on";
  }
  {
    WorldFixture fixture(chunks_around_origin(0));
    LoadedGame game = game_over(fixture);
    EXPECT_EQ(light_level_at_least(TickProbeReads(game), {20, 40, 5}, 9), LightAnswer{}) << "chunk not resident";
    // Positions are relative to the origin, so the x asked for becomes INT32_MAX + 16. That does
    // not fit in 32 bits, and the probe must give no answer instead of wrapping to some other
    // chunk.
    game.world.origin = {16, 0, 0};
    EXPECT_EQ(light_level_at_least(TickProbeReads(game), {std::numeric_limits<std::int32_t>::max(), 40, 5}, 9),
              LightAnswer{})
        << "origin overflow";
  }
  {
    WorldSpec spec = chunks_around_origin(0);
    spec.sky_light = std::nullopt;
    WorldFixture fixture(spec);
    LoadedGame game = game_over(fixture);
    EXPECT_EQ(light_level_at_least(TickProbeReads(game), kCell, 9), LightAnswer{}) << "no sky light stored";
  }
  {
    WorldSpec spec = chunks_around_origin(0);
    spec.block_light = std::nullopt;
    WorldFixture fixture(spec);
    // The chunk is marked lit explicitly because a chunk whose light is off gives no answer, and
    // this case is about the missing block-light array alone.
    fixture.set_light_on({0, 0}, true);
    fixture.set_sky_light(kCell, 2);
    LoadedGame game = game_over(fixture);
    game.ticks.light_switch = 1;
    game.ticks.light_value_switch = 1;
    // Block light of a lit chunk without an array reads as dark, so both switches answer the sky.
    EXPECT_EQ(light_level_at_least(TickProbeReads(game), kCell, 9), (LightAnswer{true, 2}));
  }
}

// Stored light may be out of date while light work is queued, so the probe withholds its answer
// until the work is gone. The first assertion proves that the cell reads as 15 beforehand, which
// ties the later empty answers to the pending work.
TEST(LightLevelAtLeast, PendingLightWorkAnswersNothing) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  const LightAnswer lit{true, 15};
  ASSERT_EQ(light_level_at_least(TickProbeReads(game), kCell, 9), lit);

  // The pipeline keeps a change in its pending block light only while it alters the light unrelit.
  game.changes.pending_block_light[{0, 10, 0}] = PendingLight{};
  // The pending entry has a different key from kCell, so a change waiting elsewhere is enough to
  // withhold the answer.
  EXPECT_EQ(light_level_at_least(TickProbeReads(game), kCell, 9), LightAnswer{})
      << "a block-light change waiting for its relight";
  game.changes.pending_block_light.clear();
  EXPECT_EQ(light_level_at_least(TickProbeReads(game), kCell, 9), lit) << "relit";
  testing::leave_sky_light_work(game);
  EXPECT_EQ(light_level_at_least(TickProbeReads(game), kCell, 9), LightAnswer{}) << "sky-light job pending";
}

// Spells out the three properties in full, since the probe rejects leaves with an extra one. Only
// persistent false with distance 7 is expected to decay.
BlockState light_test_leaves(std::string_view persistent, std::string_view distance,
                             std::string_view waterlogged = "false") {
  return block("voxelmoor:oak_leaves",
               {{"persistent", persistent}, {"distance", distance}, {"waterlogged", waterlogged}});
}

// Packs section-local coordinates, each 0 to 15, as x in the low four bits, then z, then y. For
// (4, 5, 6) that is 4 + 6 * 16 + 5 * 256 = 1380, and in section 2 its block height is 2 * 16 + 5 =
// 37.
std::uint64_t cell_entry(std::int32_t x, std::int32_t y, std::int32_t z) {
  return static_cast<std::uint64_t>(x) | static_cast<std::uint64_t>(z) << 4 | static_cast<std::uint64_t>(y) << 8;
}

// Oak leaves dropping one to three sticks, drawn from `sequence` when given.
WorldTables leaf_loot(std::optional<ResourceId> sequence = std::nullopt) {
  WorldTables tables;
  testing::install_tables(tables,
                          {{"blocks/oak_leaves", testing::counted_table("voxelmoor:stick", std::move(sequence))}});
  return tables;
}

// Each case changes one condition of a leaf that would otherwise decay. A second game makes the
// same loot roll directly, which shows that the probe advances the world random by exactly that
// roll, and by nothing when no leaf qualifies.
TEST(ProbeLeafDecay, OnlyDecayingLeavesWhoseRemovalCanBePlannedQualify) {
  struct Case {
    std::string name;
    BlockState state;
    bool chunk_full = true;
    bool qualifies = false;
  };
  const std::vector<Case> cases = {
      {"decaying leaves", light_test_leaves("false", "7"), true, true},
      {"persistent", light_test_leaves("true", "7"), true, false},
      {"distance 6", light_test_leaves("false", "6"), true, false},
      {"not leaves", block("voxelmoor:stone"), true, false},
      {"extra property",
       block("voxelmoor:oak_leaves",
             {{"persistent", "false"}, {"distance", "7"}, {"waterlogged", "false"}, {"age", "1"}}),
       true, false},
      {"chunk not complete", light_test_leaves("false", "7"), false, false},
  };
  for (const Case& c : cases) {
    WorldFixture fixture(chunks_around_origin(0));
    fixture.set({4, 37, 6}, c.state);
    // A status short of complete keeps the blocks in place, so only the state of the chunk can
    // turn the probe down.
    if (!c.chunk_full) fixture.set_status({0, 0}, "voxelmoor:features");
    // Copied before the first game is built, so both games start from the same blocks.
    WorldFixture twin_fixture = fixture;
    LoadedGame game = game_over(fixture, leaf_loot());
    // What the leaves' one roll leaves the world random at.
    LoadedGame twin = game_over(twin_fixture, leaf_loot());
    // Both games must roll from the same random state, and this has to happen before the probe
    // moves the first one on.
    twin.randoms.world_random = game.randoms.world_random;
    // The direct roll has to succeed only where the probe is expected to qualify. For stone or the
    // odd leaf state its result does not matter.
    ASSERT_TRUE(roll_block_loot(BlockLootContext(twin), BlockReads(twin).block_at({4, 37, 6}), std::nullopt, false) ||
                !c.qualifies)
        << c.name;
    const std::uint64_t before = game.randoms.world_random.state();
    // The first entry points at {1, 33, 1}, where no leaves are placed, so the probe has to pass
    // over it to reach the leaves at {4, 37, 6}.
    const std::vector<std::uint64_t> cells = {cell_entry(1, 1, 1), cell_entry(4, 5, 6)};
    EXPECT_EQ(probe_leaves(game, 0, 0, 2, cells), c.qualifies) << c.name;
    if (c.qualifies) {
      // The roll's advance is kept; the block itself stays.
      EXPECT_NE(game.randoms.world_random.state(), before) << c.name;
      EXPECT_EQ(game.randoms.world_random.state(), twin.randoms.world_random.state()) << c.name;
      EXPECT_EQ(game.world.world->state(BlockReads(game).block_at({4, 37, 6}))->name, "voxelmoor:oak_leaves") << c.name;
    } else {
      EXPECT_EQ(game.randoms.world_random.state(), before) << c.name;
    }
  }
}

// The same two leaves are probed without and with loot tables. Failed rolls must leave the blocks
// and the random state alone, yet states interned while planning stay behind.
TEST(ProbeLeafDecay, WaterloggedLeavesPlanAWaterSourceAndAFailedRollSkips) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({1, 17, 1}, light_test_leaves("false", "7", "true"));
  fixture.set({2, 17, 1}, light_test_leaves("false", "7"));
  WorldFixture looted_fixture = fixture;
  LoadedGame game = game_over(fixture);
  game.world.origin = {0, 1, 0};  // the probe plans at origin-relative positions
  // Cells are counted from the absolute section: section 1 with y 1 is height 17, where the leaves
  // were set, although the origin is one block up.
  const std::vector<std::uint64_t> cells = {cell_entry(1, 1, 1), cell_entry(2, 1, 1)};

  // Without loot tables every roll fails; planning the waterlogged leaves' water source interned it.
  const std::uint64_t before = game.randoms.world_random.state();
  EXPECT_FALSE(probe_leaves(game, 0, 0, 1, cells));
  EXPECT_EQ(game.randoms.world_random.state(), before);
  EXPECT_TRUE(game.world.world->block_states.find(block("voxelmoor:water", {{"level", "0"}})));
  // The fluid table has one entry per block state, so interning water has to extend both. A
  // shorter fluid table would leave the new state without an entry.
  EXPECT_EQ(game.states.fluids.size(), game.world.world->block_states.size());
  EXPECT_EQ(game.world.world->state(BlockReads(game).block_at({1, 17, 1}))->name, "voxelmoor:oak_leaves");
  LoadedGame looted = game_over(looted_fixture, leaf_loot());
  looted.world.origin = {0, 1, 0};
  EXPECT_TRUE(probe_leaves(looted, 0, 0, 1, cells));
}

// A loot table that names a sequence draws from that sequence, so its outcome is stored there and
// the world random stays where it was.
TEST(ProbeLeafDecay, SequenceOutcomesGoToTheRandomSequences) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({4, 37, 6}, light_test_leaves("false", "7"));
  LoadedGame game = game_over(fixture, leaf_loot(ResourceId{"voxelmoor", "leaves"}));
  // The sequences must be in place before the probe, since a roll that names one fails without
  // them, as the next test shows.
  ASSERT_TRUE(restore::set_random_sequences(game.driver, game.restores, game.setup, 5, RandomSequences{}));
  const std::uint64_t world_before = game.randoms.world_random.state();
  const std::vector<std::uint64_t> cells = {cell_entry(4, 5, 6)};
  EXPECT_TRUE(probe_leaves(game, 0, 0, 2, cells));
  const RandomSequences& sequences = (*game.setup.random_sequences)->first;
  // The sequences started empty, so the single overlay entry is the one this roll advanced.
  EXPECT_EQ(sequences.overlay.size(), 1u);
  EXPECT_EQ(game.randoms.world_random.state(), world_before);

  // Chunk 1 << 27 begins at block 134217728 * 16 = 2147483648, one more than a 32-bit coordinate
  // holds, so the probe refuses before reading blocks there.
  EXPECT_FALSE(probe_leaves(game, 1 << 27, 0, 2, cells));  // block coordinates would overflow
}

// The failed roll must not fall back on the world random, so its state is the same afterwards.
TEST(ProbeLeafDecay, ASequenceRollWithoutSequencesFailsAndChangesNothing) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({4, 37, 6}, light_test_leaves("false", "7"));
  LoadedGame game = game_over(fixture, leaf_loot(ResourceId{"voxelmoor", "leaves"}));
  const std::uint64_t before = game.randoms.world_random.state();
  const std::vector<std::uint64_t> cells = {cell_entry(4, 5, 6)};
  EXPECT_FALSE(probe_leaves(game, 0, 0, 2, cells));
  EXPECT_EQ(game.randoms.world_random.state(), before);
}

// Uses the packing of cell_entry: (2, 4, 3) becomes 2 + 48 + 1024 = 1074, which in section 1 is
// the block at height 20.
std::uint64_t crop_cell(std::int32_t x, std::int32_t y, std::int32_t z) {
  return static_cast<std::uint64_t>(x) | static_cast<std::uint64_t>(z) << 4 | static_cast<std::uint64_t>(y) << 8;
}

// A crop counts while it is below its last age, 7 for wheat and 3 for beetroots. Carrots also need
// light 9, but beetroots count at light 0. A crop state without an age does not count.
TEST(SectionHasGrowingCrop, AgesAndTheLightDecide) {
  struct Case {
    std::string name;
    std::string block;
    // Null means the block is built without an age property.
    const char* age;
    std::uint8_t sky;
    bool counts;
  };
  const std::vector<Case> cases = {
      {"mature wheat", "voxelmoor:wheat", "7", 15, false},
      {"beetroot in the dark", "voxelmoor:beetroots", "2", 0, true},
      {"mature beetroot", "voxelmoor:beetroots", "3", 15, false},
      {"carrot at light 9", "voxelmoor:carrots", "3", 9, true},
      {"carrot at light 8", "voxelmoor:carrots", "3", 8, false},
      {"wheat without an age", "voxelmoor:wheat", nullptr, 15, false},
  };
  for (const Case& c : cases) {
    WorldFixture fixture(chunks_around_origin(0));
    fixture.set({2, 20, 3}, c.age ? block(c.block, {{"age", c.age}}) : block(c.block));
    fixture.set_sky_light({2, 20, 3}, c.sky);
    LoadedGame game = game_over(fixture);
    const std::vector<std::uint64_t> cells = {crop_cell(2, 4, 3)};
    EXPECT_EQ(section_has_growing_crop(TickProbeReads(game), 0, 0, 1, cells), c.counts) << c.name;
  }
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  // An empty cell list has nothing to find, so the answer is false.
  EXPECT_FALSE(section_has_growing_crop(TickProbeReads(game), 0, 0, 1, {}));
}

// When light is unreadable the probe leans towards true. The wheat is young but dark, so the first
// answer is false, and only the pending sky-light job turns it to true.
TEST(SectionHasGrowingCrop, CountsWhenTheLightCannotBeRead) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({2, 20, 3}, block("voxelmoor:wheat", {{"age", "1"}}));
  fixture.set_sky_light({2, 20, 3}, 0);
  LoadedGame game = game_over(fixture);
  const std::vector<std::uint64_t> cells = {crop_cell(2, 4, 3)};
  EXPECT_FALSE(section_has_growing_crop(TickProbeReads(game), 0, 0, 1, cells));
  testing::leave_sky_light_work(game);
  EXPECT_TRUE(section_has_growing_crop(TickProbeReads(game), 0, 0, 1, cells));
}

// Melting needs a snow block, block light above 11, a loot table for snow and a random tick switch
// that is not 0. The stone at light 15 shows that brightness alone is not enough.
TEST(SectionHasMeltingSnow, SnowUnderBrightBlockLightThatDropsLoot) {
  WorldFixture fixture(chunks_around_origin(0));
  const BlockState snow = block("voxelmoor:snow", {{"layers", "1"}});
  fixture.set({1, 16, 0}, snow).set({2, 16, 0}, snow).set({3, 16, 0}, snow).set({4, 16, 0}, "voxelmoor:stone");
  fixture.set_block_light({1, 16, 0}, 11).set_block_light({2, 16, 0}, 12).set_block_light({3, 16, 0}, 15);
  fixture.set_block_light({4, 16, 0}, 15);
  WorldFixture unlooted_fixture = fixture;
  BlockLootTables loot;
  // The block map is optional and starts out unset, so it is created before the entry goes in. The
  // table itself is empty: its presence under blocks/snow is what the probe looks for.
  loot.blocks.emplace();
  loot.blocks->emplace(ResourceId{"voxelmoor", "blocks/snow"}, LootTable{});
  WorldTables tables;
  tables.block_loot_tables = Shared<BlockLootTables>::make(std::move(loot));
  LoadedGame game = game_over(fixture, std::move(tables));
  // With y and z at 0 the packed number is just x. The order puts snow at light 11 and the stone
  // first, so the probe must carry on past both.
  const std::vector<std::uint64_t> cells = {1, 4, 2, 3};  // y 0, z 0

  // Snow drops loot only when the game has a loot table for it.
  EXPECT_FALSE(section_has_melting_snow(TickProbeReads(game_over(unlooted_fixture)), 0, 0, 1, cells));
  EXPECT_TRUE(section_has_melting_snow(TickProbeReads(game), 0, 0, 1, cells));
  game.ticks.random_tick_switch = 0;
  EXPECT_FALSE(section_has_melting_snow(TickProbeReads(game), 0, 0, 1, cells));
  game.ticks.random_tick_switch = 1;
  EXPECT_FALSE(section_has_melting_snow(TickProbeReads(game), 0, 0, 1, std::vector<std::uint64_t>{1}));  // light 11
  EXPECT_FALSE(section_has_melting_snow(TickProbeReads(game), 5, 0, 1, cells));  // no such chunk
}

}  // namespace
}  // namespace loam
