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

constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

TEST(ExperienceAddPoints, LevelsFollowTheProgress) {
  struct Case {
    std::string name;
    ExperienceView before;
    std::int32_t score;
    std::int32_t points;
    ExperienceView after;
    std::int32_t score_after;
  };
  const std::vector<Case> cases = {
      {"seven points make level 1", {0.0f, 0, 0}, 0, 7, {0.0f, 1, 7}, 7},
      {"six points stay below", {0.0f, 0, 0}, 0, 6, {6.0f / 7.0f, 0, 6}, 6},
      {"removing more than held", {0.5f, 2, 20}, 40, -1000, {0.0f, 0, 0}, -960},
      {"one level down", {0.0f, 1, 7}, 7, -1, {1.0f - 1.0f / 7.0f, 0, 6}, 6},
      // Totals and the score saturate instead of wrapping.
      {"total and score saturate", {0.0f, 40, kMax - 1}, kMax - 1, 5, {5.0f / 202.0f, 40, kMax}, kMax},
  };
  for (const Case& c : cases) {
    ExperienceView xp = c.before;
    std::int32_t score = c.score;
    ASSERT_TRUE(Experience::add_points(xp, score, c.points)) << c.name;
    EXPECT_EQ(xp.level, c.after.level) << c.name;
    EXPECT_FLOAT_EQ(xp.progress, c.after.progress) << c.name;
    EXPECT_EQ(xp.total, c.after.total) << c.name;
    EXPECT_EQ(score, c.score_after) << c.name;
  }
}

TEST(ExperienceAddPoints, BrokenRecordsAndEndlessClimbsChangeNothing) {
  const std::vector<std::pair<ExperienceView, std::int32_t>> cases = {
      {{std::nanf(""), 0, 0}, 1},
      {{0.0f, -1, 0}, 1},
      {{std::numeric_limits<float>::infinity(), 3, 0}, 1},
      {{0.0f, 0, 0}, kMax},  // more than 4096 levels at once
  };
  for (const auto& [before, points] : cases) {
    ExperienceView xp = before;
    std::int32_t score = 3;
    EXPECT_FALSE(Experience::add_points(xp, score, points));
    EXPECT_EQ(xp.level, before.level);
    EXPECT_EQ(xp.total, before.total);
    EXPECT_EQ(score, 3);
  }
  EXPECT_EQ(Experience::points_needed(14), 35);
  EXPECT_EQ(Experience::points_needed(15), 37);
  EXPECT_EQ(Experience::points_needed(30), 112);
  EXPECT_EQ(Experience::points_needed(kMax), std::nullopt);
}

TEST(SavedFluidTickKind, OnlyTheFourFullNames) {
  const auto kind = [](std::string id) { return saved_fluid_tick_kind(TickRecord{std::move(id), 1, 2, 3, 0, 0}); };
  EXPECT_EQ(kind("voxelmoor:flowing_water"), (SavedFluidTick{{1, 2, 3}, false, false}));
  EXPECT_EQ(kind("voxelmoor:water"), (SavedFluidTick{{1, 2, 3}, false, true}));
  EXPECT_EQ(kind("voxelmoor:lava"), (SavedFluidTick{{1, 2, 3}, true, true}));
  EXPECT_EQ(kind("voxelmoor:flowing_lava"), (SavedFluidTick{{1, 2, 3}, true, false}));
  EXPECT_EQ(kind("water"), std::nullopt);
  EXPECT_EQ(kind("voxelmoor:stone"), std::nullopt);
}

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
  testing::leave_sky_light_work(game);
  EXPECT_TRUE(section_has_growing_crop(game, 0, 0, 1, cells));
}

TEST(SectionHasMeltingSnow, SnowUnderBrightBlockLightThatDropsLoot) {
  WorldFixture fixture(chunks_around_origin(0));
  const BlockState snow = block("voxelmoor:snow", {{"layers", "1"}});
  fixture.set({1, 16, 0}, snow).set({2, 16, 0}, snow).set({3, 16, 0}, snow).set({4, 16, 0}, "voxelmoor:stone");
  fixture.set_block_light({1, 16, 0}, 11).set_block_light({2, 16, 0}, 12).set_block_light({3, 16, 0}, 15);
  fixture.set_block_light({4, 16, 0}, 15);
  WorldFixture unlooted_fixture = fixture;
  BlockLootTables loot;
  loot.blocks.emplace();
  loot.blocks->emplace(ResourceId{"voxelmoor", "blocks/snow"}, LootTable{});
  WorldTables tables;
  tables.block_loot_tables = Shared<BlockLootTables>::make(std::move(loot));
  LoadedGame game = game_over(fixture, std::move(tables));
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

TEST(PushEntitiesOutOfBlocks, LiftsThePlayerWithoutInterpolationFallingBlocksAndOrbs) {
  for (const std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{3}}) {
    WorldFixture fixture(chunks_around_origin(1));
    LoadedGame game = game_over(fixture);
    game.world.origin = {16, 0, 0};
    orbs::set_resident_chunks(game.orbs, {ChunkPos{1, 0}});
    spawn_experience_orbs(game.orbs, DVec3{16.5, 10.6, 0.5}, 1);  // its box reaches the block's top
    spawn_experience_orbs(game.orbs, DVec3{18.5, 10.6, 0.5}, 1);  // in the block beside
    ASSERT_EQ(game.orbs.orbs.size(), 2u);
    game.player.game_mode = mode;
    game.player.position = {0.5, 10.5, 0.5};
    game.player.view.previous_position = {0.5, 9.0, 0.5};
    game.falling.blocks.push_back(FallingBlock{FallingBlock::Kind::Sand, {16.5, 10.2, 0.5}, 1});
    game.falling.blocks.push_back(FallingBlock{FallingBlock::Kind::Sand, {80.5, 10.2, 0.5}, 1});  // chunk not held
    push_entities_out_of_blocks(game, {0, 10, 0});
    if (mode == 0) {
      EXPECT_DOUBLE_EQ(game.player.position[1], 11.0);
      EXPECT_EQ(game.player.view.previous_position, game.player.position);
      EXPECT_EQ(game.player.view.current_position, game.player.position);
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
  track.keyframes = {Keyframe<FloatArgument>{0, FloatArgument{0.0f, 1.0f}}};
  timed.make_mut().sky_light->tracks.push_back(track);
  game.setup.dimension_environment = timed;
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
  game.ticks.sky_environment = 4;
  refresh_sky_environment(game);
  EXPECT_EQ(game.ticks.sky_environment, 2);
  EXPECT_EQ(game.ticks.light_cache_drops, 5u);
}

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
  ASSERT_EQ(game.orbs.orbs.size(), 1u);
  EXPECT_EQ(game.orbs.orbs[0].age, 5);
}

// The crouching eye of the client copy (1.27 above its feet at y 2) looks north along the bottom
// half of a slab; the standing player's eye would pass above it.
TEST(LookTarget, RayFromTheEyeOfTheClientCopyAlongTheView) {
  WorldFixture fixture(chunks_around_origin(0));
  LoadedGame game = game_over(fixture);
  game.player.placement = PlayerPlacement{1.5f, 2.0f, 3.5f, 0.0f, 0.0f, 0.0f, 1, 0};
  EXPECT_EQ(look_target(game), std::nullopt);
  const IVec3 slab{1, 3, 0};
  ASSERT_TRUE(set_block_with_updates(
      game, slab,
      intern_block_state(game,
                         testing::block("voxelmoor:stone_slab", {{"type", "bottom"}, {"waterlogged", "false"}}))));
  EXPECT_EQ(look_target(game), (LookTarget{slab, {0, 0, 1}}));
  game.player.placement.pose = 0;
  EXPECT_EQ(look_target(game), std::nullopt);
}

TEST(HiddenEffectClone, CopiesLongChainsInOrder) {
  StatusEffect top{10, 5, {1, 0, 1}, {}};
  StatusEffect* tail = &top;
  for (int i = 0; i < 200000; ++i) {
    tail->hidden = HiddenEffect(StatusEffect{i, static_cast<std::uint8_t>(i % 5), {}, {}});
    tail = &*tail->hidden;
  }
  const HiddenEffect copy = top.hidden.clone();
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
  EXPECT_EQ(count, 200000);
  EXPECT_EQ(a, nullptr);
  EXPECT_FALSE(HiddenEffect().clone());
}

TEST(XoroshiroNextFloat, TopTwentyFourBitsOfTheNextOutput) {
  XoroshiroRandom random{0x0123456789ABCDEFull, 0xFEDCBA9876543210ull};
  EXPECT_EQ(xoroshiro_next_float(random), 74565.0f * 0x1.0p-24f);
  EXPECT_NE(random, (XoroshiroRandom{0x0123456789ABCDEFull, 0xFEDCBA9876543210ull}));
}

TEST(TickPayloadMatches, ComparesWhatEachKindCarries) {
  const IVec3 p{1, 2, 3};
  struct Case {
    DueTickPayload a, b;
    bool match;
  };
  const std::vector<Case> cases = {
      {{2, p, 0, "voxelmoor:oak_button"}, {2, p, 1, "voxelmoor:oak_button"}, true},
      {{8, p, 0, "voxelmoor:oak_leaves"}, {8, p, 0, "voxelmoor:birch_leaves"}, false},
      {{3, p, 0, {}}, {3, p, 1, {}}, false},
      {{4, p, 0, {}}, {4, p, 1, "x"}, true},
      {{5, p, 2, {}}, {5, p, 3, {}}, true},
      {{1, p, 1, {}}, {1, p, 1, {}}, true},
      {{1, p, 1, {}}, {0, p, 1, {}}, false},
      {{7, p, 1, {}}, {7, {1, 2, 4}, 1, {}}, false},
  };
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(tick_payload_matches(cases[i].a, cases[i].b), cases[i].match) << i;
}

struct SampleRecord {
  std::string text;
  float value = 0.0f;
  std::optional<std::int32_t> count;
  std::map<std::string, std::vector<double>> lists;
};

bool sample_equal(const SampleRecord& a, const SampleRecord& b) {
  return field_equality::fields_equal(std::tie(a.text, a.value, a.count, a.lists),
                                      std::tie(b.text, b.value, b.count, b.lists));
}

TEST(FieldEquality, FieldsInOrderWithNaNNeverEqual) {
  const SampleRecord base{"ab", 1.5f, std::nullopt, {{"k", {1.0, 2.0}}}};
  EXPECT_TRUE(sample_equal(base, base));
  SampleRecord nan = base;
  nan.value = std::nanf("");
  EXPECT_FALSE(sample_equal(nan, nan));
  SampleRecord other = base;
  other.count = 0;
  EXPECT_FALSE(sample_equal(base, other));
  other = base;
  other.lists["k"].push_back(std::nan(""));
  EXPECT_FALSE(sample_equal(base, other));
  other = base;
  other.lists["k"][1] = -0.0;
  SampleRecord zero = base;
  zero.lists["k"][1] = 0.0;
  EXPECT_TRUE(sample_equal(zero, other));  // by value
  const Shared<std::vector<int>> x = Shared<std::vector<int>>::make(std::vector<int>{1});
  const Shared<std::vector<int>> y = Shared<std::vector<int>>::make(std::vector<int>{1});
  EXPECT_TRUE(field_equality::equal(x, y));
}

NbtCompound entries_of(std::initializer_list<std::string_view> names) {
  NbtCompound c;
  for (std::string_view n : names) c.entries.push_back({tarn::from_str(n), NbtTag{std::int8_t{1}}});
  return c;
}

std::vector<std::string> names_of(const NbtCompound& c) {
  std::vector<std::string> out;
  for (const NbtEntry& e : c.entries) out.push_back(tarn::to_string_lossy(e.name));
  return out;
}

TEST(InPlaceRemovals, KeepTheOrderOfWhatStays) {
  std::vector<int> records = {1, 2, 3, 4, 5};
  const std::vector<std::uint8_t> flags = {0, 1, 0, 1};
  orbs::remove_flagged(records, flags);
  EXPECT_EQ(records, (std::vector<int>{1, 3, 5}));

  NbtCompound c = entries_of({"voxelmoor:dyed_color", "voxelmoor:lodestone_tracker", "voxelmoor:banner_patterns",
                              "!voxelmoor:lodestone_tracker", "voxelmoor:damage"});
  component_entries::remove_lodestone_tracker(c);
  EXPECT_EQ(names_of(c),
            (std::vector<std::string>{"voxelmoor:dyed_color", "voxelmoor:banner_patterns", "voxelmoor:damage"}));
  component_entries::remove_dyed_color(c);
  component_entries::remove_banner_patterns(c);
  EXPECT_EQ(names_of(c), std::vector<std::string>{"voxelmoor:damage"});

  NbtCompound ids = entries_of({"damage", "voxelmoor:repair_cost", "voxelmoor:damage"});
  component_entries::remove_id(ids, ResourceId{"voxelmoor", "damage"});
  EXPECT_EQ(names_of(ids), std::vector<std::string>{"voxelmoor:repair_cost"});

  struct Triple {
    std::string first, second, third;
    int value = 0;
  };
  std::vector<Triple> triples = {{"a", "b", "c", 1}, {"a", "b", "d", 2}, {"a", "b", "c", 3}};
  text_triple_records::remove_matching(triples, "a", "b", "c");
  ASSERT_EQ(triples.size(), 1u);
  EXPECT_EQ(triples[0].value, 2);
}

TEST(InPlaceRemovalsDeathTest, AComponentKeyThatIsNoIdentifierStops) {
  NbtCompound ids = entries_of({"!voxelmoor:damage"});
  EXPECT_DEATH(component_entries::remove_id(ids, ResourceId{"voxelmoor", "damage"}), "identifier");
}

struct ChunkLists {
  Shared<std::vector<int>> a = Shared<std::vector<int>>::make();
  bool holds_anything() const { return !a->empty(); }
};

TEST(CollectChunkSnapshots, SharesTheListsOfEntriesThatHoldAnything) {
  std::map<std::pair<ChunkPos, std::uint8_t>, ChunkLists> map;
  map[{{1, 0}, 2}].a = Shared<std::vector<int>>::make(std::vector<int>{7});
  map[{{0, 0}, 1}];
  map[{{-1, 0}, 0}].a = Shared<std::vector<int>>::make(std::vector<int>{8});
  const auto snapshots = collect_chunk_snapshots(map);
  ASSERT_EQ(snapshots.size(), 2u);
  EXPECT_EQ(snapshots[0].first, (std::pair{ChunkPos{-1, 0}, std::uint8_t{0}}));
  EXPECT_TRUE(Shared<std::vector<int>>::same(snapshots[1].second.a, map.at({{1, 0}, 2}).a));
}

}  // namespace
}  // namespace loam
