/*
 * Exercises the helpers a game tick leans on: finding sections with crops or snow worth random
 * ticks, lifting entities, rechecking fluids, refreshing the sky state, ticking orbs and finding
 * the look target. Most tests build a small world in a WorldFixture, turn it into a LoadedGame and
 * then change single fields of that game between calls. Several therefore depend on the order of
 * their steps, above all where a counter keeps rising. The last test needs no world and checks the
 * cloning of nested status effects.
 */
#include "session/game/state/tick_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "session/entities/orbs.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/world/block_rule_calls.h"
#include "testing/breaking_state.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;
using testing::chunks_around_origin;
using testing::game_over;
using testing::WorldFixture;

// Packs a position inside a section: x in bits 0 to 3, z in bits 4 to 7, y from bit 8 up. For (2,
// 4, 3) that is 2 + 48 + 1024 = 1074. The coordinates must be 0 to 15, as a larger x or z would
// spill into its neighbour's bits.
std::uint64_t crop_cell(std::int32_t x, std::int32_t y, std::int32_t z) {
  return static_cast<std::uint64_t>(x) | static_cast<std::uint64_t>(z) << 4 | static_cast<std::uint64_t>(y) << 8;
}

TEST(SectionHasGrowingCrop, AgesAndTheLightDecide) {
  struct Case {
    std::string name;
    std::string block;
    const char* age;
    std::uint8_t sky;
    bool counts;
  };
  // Wheat is mature at age 7 but beetroot already at 3, and a mature crop does not count. Carrots
  // need light 9, while the unripe beetroot counts even in the dark. A crop state without an age
  // does not count.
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
    // The block stands at y 20, which is y 4 inside section 1 (16 + 4).
    const std::vector<std::uint64_t> cells = {crop_cell(2, 4, 3)};
    EXPECT_EQ(section_has_growing_crop(game, 0, 0, 1, cells), c.counts) << c.name;
  }
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  EXPECT_FALSE(section_has_growing_crop(game, 0, 0, 1, {}));
}

TEST(SectionHasGrowingCrop, CountsWhenTheLightCannotBeRead) {
  WorldFixture fixture(chunks_around_origin(0));
  fixture.set({2, 20, 3}, block("voxelmoor:wheat", {{"age", "1"}}));
  fixture.set_sky_light({2, 20, 3}, 0);
  LoadedGame game = game_over(fixture);
  const std::vector<std::uint64_t> cells = {crop_cell(2, 4, 3)};
  EXPECT_FALSE(section_has_growing_crop(game, 0, 0, 1, cells));
  // The world does not change between the two calls. Pending sky light work alone turns the answer
  // from false to true, because an unreadable light must not make a growing crop be skipped.
  testing::leave_sky_light_work(game);
  EXPECT_TRUE(section_has_growing_crop(game, 0, 0, 1, cells));
}

// Snow counts from block light 12 up; 11 is too dark. Bright stone never counts, and neither does
// any snow when random ticks are switched off.
TEST(SectionHasMeltingSnow, SnowUnderBrightBlockLightThatDropsLoot) {
  WorldFixture fixture(chunks_around_origin(0));
  const BlockState snow = block("voxelmoor:snow", {{"layers", "1"}});
  fixture.set({1, 16, 0}, snow).set({2, 16, 0}, snow).set({3, 16, 0}, snow).set({4, 16, 0}, "voxelmoor:stone");
  fixture.set_block_light({1, 16, 0}, 11).set_block_light({2, 16, 0}, 12).set_block_light({3, 16, 0}, 15);
  fixture.set_block_light({4, 16, 0}, 15);
  // Copied so that a second game can be built from the same blocks and light but without loot
  // tables.
  WorldFixture unlooted_fixture = fixture;
  BlockLootTables loot;
  loot.blocks.emplace();
  // An empty table is enough: what matters is that an entry for snow exists, not what it drops.
  loot.blocks->emplace(ResourceId{"voxelmoor", "blocks/snow"}, LootTable{});
  WorldTables tables;
  tables.block_loot_tables = Shared<BlockLootTables>::make(std::move(loot));
  LoadedGame game = game_over(fixture, std::move(tables));
  // With y and z at 0 a packed cell is just its x. The dim snow and the stone come first, so the
  // search has to go on past cells that do not qualify.
  const std::vector<std::uint64_t> cells = {1, 4, 2, 3};  // y 0, z 0

  // Snow drops loot only when the game has a loot table for it.
  EXPECT_FALSE(section_has_melting_snow(game_over(unlooted_fixture), 0, 0, 1, cells));
  EXPECT_TRUE(section_has_melting_snow(game, 0, 0, 1, cells));
  game.ticks.random_tick_switch = 0;
  EXPECT_FALSE(section_has_melting_snow(game, 0, 0, 1, cells));
  game.ticks.random_tick_switch = 1;
  EXPECT_FALSE(section_has_melting_snow(game, 0, 0, 1, std::vector<std::uint64_t>{1}));  // light 11
  EXPECT_FALSE(section_has_melting_snow(game, 5, 0, 1, cells));                          // no such chunk
}

// Runs once in mode 0 and once in mode 3. Just the player's outcome differs; falling blocks and
// orbs are lifted in both.
TEST(PushEntitiesOutOfBlocks, LiftsThePlayerWithoutInterpolationFallingBlocksAndOrbs) {
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{3}}) {
    WorldFixture fixture(chunks_around_origin(1));
    LoadedGame game = game_over(fixture);
    // Moves the player's frame 16 blocks along x; the falling blocks and orbs below keep absolute
    // positions.
    game.world.origin = {16, 0, 0};
    // Chunk {1, 0} covers x 16 to 31, so both orbs lie in a resident chunk and the second stays
    // put only because it is in another block.
    orbs::set_resident_chunks(game.orbs, {ChunkPos{1, 0}});
    spawn_experience_orbs(game.orbs, DVec3{16.5, 10.6, 0.5}, 1);  // its box reaches the block's top
    spawn_experience_orbs(game.orbs, DVec3{18.5, 10.6, 0.5}, 1);  // in the block beside
    ASSERT_EQ(game.orbs.orbs.size(), 2u);
    game.player.game_mode = static_cast<GameMode>(mode);
    game.player.position = {0.5, 10.5, 0.5};
    game.player.view.previous_position = {0.5, 9.0, 0.5};
    game.falling.blocks.push_back(FallingBlock{FallingBlock::Kind::Sand, {16.5, 10.2, 0.5}, 1});
    game.falling.blocks.push_back(FallingBlock{FallingBlock::Kind::Sand, {80.5, 10.2, 0.5}, 1});  // chunk not held
    push_entities_out_of_blocks(game, {0, 10, 0});
    if (mode == 0) {
      EXPECT_DOUBLE_EQ(game.player.position[1], 11.0);
      EXPECT_EQ(game.player.view.previous_position, game.player.position);
      EXPECT_EQ(game.player.view.current_position, game.player.position);
      // The client copy of the position has to follow as well, or it would still show the player
      // inside the block.
      EXPECT_FLOAT_EQ(game.player.placement.y, 11.0f);
    } else {
      EXPECT_DOUBLE_EQ(game.player.position[1], 10.5) << "spectators are not lifted";
    }
    EXPECT_DOUBLE_EQ(game.falling.blocks[0].position[1], 11.0);
    EXPECT_DOUBLE_EQ(game.falling.blocks[1].position[1], 10.2);
    EXPECT_DOUBLE_EQ(game.orbs.orbs[0].position[1], 11.0);
    EXPECT_DOUBLE_EQ(game.orbs.orbs[1].position[1], 10.6);
  }
}

// Lava and the id 99999 leave the fluid queue empty. Flowing water adds a single entry, due at 5
// in a game that has not ticked yet.
TEST(RecheckFluidSource, OnlyWaterBlocksHoldingWater) {
  WorldFixture fixture(chunks_around_origin(0));
  const BlockStateId water = fixture.id(block("voxelmoor:water", {{"level", "2"}}));
  const BlockStateId lava = fixture.id(block("voxelmoor:lava", {{"level", "0"}}));
  LoadedGame game = game_over(fixture);
  recheck_fluid_source(game, {1, 1, 1}, lava);
  recheck_fluid_source(game, {1, 1, 1}, 99999);
  EXPECT_TRUE(game.scheduled.queues.fluid.queue.empty());
  recheck_fluid_source(game, {1, 1, 1}, water);
  ASSERT_EQ(game.scheduled.queues.fluid.queue.size(), 1u);
  EXPECT_EQ(game.scheduled.queues.fluid.queue.begin()->first.due, 5);
}

// The state is 0 for light, 1 for dark and 2 when it cannot be told. light_cache_drops is never
// reset here, so each expected count builds on the steps before it.
TEST(RefreshSkyEnvironment, WeatherArgumentAndCacheInvalidation) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);

  refresh_sky_environment(game);  // no data, no value before: nothing goes stale
  EXPECT_EQ(game.ticks.sky_environment, 2);
  EXPECT_EQ(game.ticks.light_cache_drops, 0u);

  // A level of 11 is dark in dry weather.
  game.setup.dimension_environment = testing::sky_at(11.0f);
  game.restores.weather_participation = 0;
  refresh_sky_environment(game);
  EXPECT_EQ(game.ticks.sky_environment, 1);
  EXPECT_EQ(game.ticks.light_cache_drops, 1u);
  refresh_sky_environment(game);  // same value, data that does not vary
  EXPECT_EQ(game.ticks.light_cache_drops, 1u);

  // A level of 12 with a timeline on the world's clock: light when dry, dark under the thundering
  // rain the weather levels give (rain 0.5, rain times thunder 0.25).
  Shared<RespawnEnvironment> timed = testing::sky_at(12.0f);
  const ResourceId clock{"voxelmoor", "overworld"};
  SkyLightTrack track;
  track.clock = clock;
  track.modifier = FloatModifier::Add;
  // The keyframe adds 0, so the level stays 12. The track is there to make the data depend on a
  // clock.
  track.keyframes = {Keyframe<FloatArgument>{0, FloatArgument{0.0f, 1.0f}}};
  timed.make_mut().sky_light->tracks.push_back(track);
  game.setup.dimension_environment = timed;
  // The track reads this clock, so its state has to be present before the refresh.
  game.restores.world_clocks = ClockStates{{DimensionId{"voxelmoor", "overworld"}, ClockState{}}};
  game.restores.weather_participation = 1;
  game.restores.weather_levels = WeatherLevels{0.0f, 0.0f, 0.0f, 0.0f};
  refresh_sky_environment(game);  // data that varies by itself always goes stale
  EXPECT_EQ(game.ticks.sky_environment, 0);
  EXPECT_EQ(game.ticks.light_cache_drops, 2u);
  game.restores.weather_levels = WeatherLevels{0.5f, 0.5f, 0.0f, 0.0f};
  refresh_sky_environment(game);
  EXPECT_EQ(game.ticks.sky_environment, 1);
  EXPECT_EQ(game.ticks.light_cache_drops, 3u);
  // Without weather levels the darkness cannot be told.
  game.restores.weather_levels.reset();
  refresh_sky_environment(game);
  EXPECT_EQ(game.ticks.sky_environment, 2);
  EXPECT_EQ(game.ticks.light_cache_drops, 4u);

  game.setup.dimension_environment.reset();
  // The last refresh already left 2, so a different value is planted to make the return to 2 a
  // change that drops the cache once more.
  game.ticks.sky_environment = 4;
  refresh_sky_environment(game);
  EXPECT_EQ(game.ticks.sky_environment, 2);
  EXPECT_EQ(game.ticks.light_cache_drops, 5u);
}

// The ticks run under dry, raining and unknown weather alike, and each must succeed and age the
// orb by one.
TEST(TickExperienceOrbs, RainByteFromTheWeather) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  loam::spawn_experience_orbs(game.orbs, DVec3{8.5, 64.0, 8.5}, 3);
  struct Case {
    std::uint8_t participation;
    std::optional<WeatherLevels> levels;
    Rain rain;
  };
  for (const Case& c : {Case{0, WeatherLevels{0.3f, 0.0f, 0.0f, 0.0f}, Rain::Dry}, Case{1, std::nullopt, Rain::Unknown},
                        Case{1, WeatherLevels{0.3f, 0.0f, 0.0f, 0.0f}, Rain::Raining},
                        Case{1, WeatherLevels{0.2f, 0.0f, 0.0f, 0.0f}, Rain::Dry},
                        Case{2, WeatherLevels{0.3f, 0.0f, 0.0f, 0.0f}, Rain::Unknown}}) {
    game.restores.weather_participation = c.participation;
    game.restores.weather_levels = c.levels;
    EXPECT_EQ(entity_rain_state(game.restores), c.rain) << int(c.participation);
    ASSERT_TRUE(tick_experience_orbs(game, true));
  }
  // The 3 experience points were spawned as a single orb, and it must outlive all the ticks.
  ASSERT_EQ(game.orbs.orbs.size(), 1u);
  EXPECT_EQ(game.orbs.orbs[0].age, 5);
}

// The crouching eye of the client copy (1.27 above its feet at y 2) looks north along the bottom
// half of a slab; the standing player's eye would pass above it.
TEST(LookTarget, RayFromTheEyeOfTheClientCopyAlongTheView) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  game.player.placement = PlayerPlacement{1.5f, 2.0f, 3.5f, 0.0f, 0.0f, 0.0f, Pose::Crouching, 0};
  // Nothing stands in the way yet, so there is no target; this shows that the later hit comes from
  // the slab.
  EXPECT_EQ(look_target(game), std::nullopt);
  const IVec3 slab{1, 3, 0};
  ASSERT_TRUE(set_block_with_updates(
      game, slab,
      intern_block_state(game,
                         testing::block("voxelmoor:stone_slab", {{"type", "bottom"}, {"waterlogged", "false"}}))));
  // The eye is at y 3.27 and the slab fills its cell from y 3 to 3.5, so the ray meets it. Coming
  // from z 3.5 and going north, it enters through the south face, {0, 0, 1}.
  EXPECT_EQ(look_target(game), (LookTarget{slab, {0, 0, 1}}));
  game.player.placement.pose = Pose::Standing;
  EXPECT_EQ(look_target(game), std::nullopt);
}

// A clone that recursed once per link could exhaust the stack at this depth. The chains are also
// destroyed when the test ends, so destruction has to cope with the same length.
TEST(HiddenEffectClone, CopiesLongChainsInOrder) {
  StatusEffect top{10, 5, {1, 0, 1}, {}};
  StatusEffect* tail = &top;
  for (int i = 0; i < 200000; ++i) {
    // The duration records the link's place in the chain, which lets the walk below notice a lost
    // or swapped link.
    tail->hidden = HiddenEffect(StatusEffect{i, static_cast<std::uint8_t>(i % 5), {}, {}});
    // Moves on to the effect just attached, so building takes one step per link instead of a walk
    // from the top.
    tail = &*tail->hidden;
  }
  const HiddenEffect copy = top.hidden.clone();
  // Different addresses show that the copy owns its own links and does not share the original's.
  EXPECT_NE(&*copy, &*top.hidden);
  int count = 0;
  const StatusEffect* a = &*copy;
  const StatusEffect* b = &*top.hidden;
  for (; a != nullptr && b != nullptr; ++count) {
    ASSERT_EQ(a->duration, count);
    ASSERT_EQ(a->amplifier, b->amplifier);
    a = a->hidden ? &*a->hidden : nullptr;
    b = b->hidden ? &*b->hidden : nullptr;
  }
  // Together with the null check on the next line, this shows that the copy is neither shorter nor
  // longer than the original.
  EXPECT_EQ(count, 200000);
  EXPECT_EQ(a, nullptr);
  // Cloning an empty link gives an empty link.
  EXPECT_FALSE(HiddenEffect().clone());
}

}  // namespace
}  // namespace loam
