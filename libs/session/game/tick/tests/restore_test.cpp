/*
 * Exercises the calls that put saved state into a LoadedGame: what they accept, which message they
 * refuse with, and what they leave in the game and its published view. Most tests build a fresh
 * game over a WorldFixture, make the calls in a chosen order and compare the error text, where an
 * empty string means success. Order is the recurring theme: a source document is accepted only
 * after the state it is compared with, many calls close once frame time or ticks have passed, and
 * setting a state again can release the source captured for it. The later tests cover set-up
 * calls, shared table handles and world clocks.
 */
#include "session/game/state/restore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "persistence/data_documents.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/player/spawn_search.h"
#include "session/game/player/tests/spawn_test_support.h"
#include "session/game/setup/player_restore.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/installed_tables.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/player_attribute_restores.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/tick/world_clocks.h"
#include "session/game/world/spawn_chunks.h"
#include "session/residency/attributes.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::game_over;
using testing::WorldFixture;
using testing::WorldSpec;

// FrameDuration holds whole seconds, then nanoseconds, so 10 becomes {0, 10'000'000}. The seconds
// stay 0, so n should be below 1000; from 4295 on the 32-bit product would wrap.
constexpr FrameDuration restore_ms(std::uint32_t n) { return {0, n * 1'000'000u}; }

// Turns success into an empty string, so one EXPECT_EQ covers both outcomes and prints the actual
// message when it fails. For Result<void> overload resolution prefers this plain function to the
// template below, which serves results that carry a value.
std::string restore_error_of(const Result<void>& r) { return r ? "" : r.error().to_string(); }
template <typename T>
std::string restore_error_of(const Result<T>& r) {
  return r ? "" : r.error().to_string();
}

// Builds the saved form of a weather state, with the five fields under data next to DataVersion.
// The two flags are cast to int8 so that they become byte tags, not tags of another type. Tests
// change one field of the argument to get a document that differs from the state.
NbtRoot weather_document(WeatherState s) {
  Compound data{{"clear_weather_time", NbtTag(s.clear_weather_time)},
                {"rain_time", NbtTag(s.rain_time)},
                {"thunder_time", NbtTag(s.thunder_time)},
                {"raining", NbtTag(static_cast<std::int8_t>(s.raining))},
                {"thundering", NbtTag(static_cast<std::int8_t>(s.thundering))}};
  Compound root{{"DataVersion", NbtTag(data_document::kDataVersion)}, {"data", data.build()}};
  return NbtRoot{{}, root.build()};
}

// Holds just Data.Time, the value set_level_data compares with the game time already restored.
NbtRoot level_with_time(std::int64_t time) {
  Compound data{{"Time", NbtTag(time)}};
  return NbtRoot{{}, Compound{{"Data", data.build()}}.build()};
}

// Names the dimension set_world_respawn accepts for these games and leaves the rest at its
// defaults, so a test can spoil one field at a time.
RespawnPoint overworld_point() {
  RespawnPoint p;
  p.dimension = DimensionId{"voxelmoor", "overworld"};
  return p;
}

// Every restore that must come before simulation, with the message it fails with.
struct BftCase {
  // The complete error text expected, compared for equality, so a reworded message in the restore
  // code has to be changed here too.
  std::string message;
  // Makes one restore call on the game it is given and returns its error text, which hides the
  // differing result types from the loop that runs the cases.
  std::function<std::string(LoadedGame&)> call;
};

// A restore that has to be refused once simulation has begun belongs in this list; the test below
// then runs it against each way of having begun.
std::vector<BftCase> bft_cases() {
  return {
      {"random sequences must be loaded before the first tick",
       [](LoadedGame& g) {
         return restore_error_of(restore::set_random_sequences(g.driver, g.restores, g.setup, 1, RandomSequences{}));
       }},
      {"game time must be restored before simulation begins",
       [](LoadedGame& g) { return restore_error_of(restore::set_game_time(g.driver, g.setup, g.scheduled, 5)); }},
      {"level source must be captured before simulation begins",
       [](LoadedGame& g) {
         // No game time has been restored here, which by itself gives a different message in
         // LevelSourceFollowsTheGameTime. Expecting the timing message therefore also fixes the
         // order of the checks: whether simulation has begun is asked first.
         return restore_error_of(restore::set_level_data(g.driver, g.setup, Shared<NbtRoot>::make(level_with_time(0))));
       }},
      {"weather tick order must be set before simulation begins",
       [](LoadedGame& g) {
         return restore_error_of(restore::set_weather_tick_order(g.driver, g.restores, g.setup, {}));
       }},
      {"weather source must be captured before simulation begins",
       [](LoadedGame& g) {
         return restore_error_of(restore::capture_weather_source(g.driver, g.setup, std::nullopt));
       }},
      {"initial player spawn must be resolved before the first tick",
       [](LoadedGame& g) { return restore_error_of(set_initial_player_spawn(RespawnRecords(g))); }},
      {"initial weather terrain must be published before simulation begins",
       [](LoadedGame& g) {
         return restore_error_of(restore::publish_initial_weather_terrain(g.driver, g.setup, g.world, g.restores));
       }},
      {"saved player motion must be restored before the first tick",
       [](LoadedGame& g) {
         return restore_error_of(restore::restore_player_motion(g.player, g.driver, {0, 64, 0}, PlayerMotion{}));
       }},
      {"saved player inventory must be restored before the first tick",
       [](LoadedGame& g) {
         // An empty player compound is enough, because the expected text is about timing and not
         // about the content of the document.
         return restore_error_of(restore::restore_player_data(g, NbtRoot{{}, Compound{}.build()}));
       }},
      {"new player identity must be initialized once before the first tick",
       [](LoadedGame& g) { return restore_error_of(restore::init_player_identity(g)); }},
      {"gravity must be restored before the first tick",
       [](LoadedGame& g) {
         return restore_error_of(restore::restore_gravity(g.player, g.driver, AttributeInstance{0.08, {}}, false));
       }},
      {"water movement efficiency must be restored before the first tick",
       [](LoadedGame& g) {
         return restore_error_of(restore::restore_water_movement_efficiency(g.player, g.driver, AttributeInstance{}));
       }},
      {"movement efficiency must be restored before the first tick",
       [](LoadedGame& g) {
         return restore_error_of(restore::restore_movement_efficiency(g.player, g.driver, AttributeInstance{}));
       }},
      {"mining attributes must be restored before the first tick",
       [](LoadedGame& g) { return restore_error_of(restore::restore_mining_attributes(g.player, g.driver, {})); }},
      {"luck must be restored before the first tick",
       [](LoadedGame& g) { return restore_error_of(restore::restore_luck(g.player, g.driver, AttributeInstance{})); }},
      {"attack speed must be restored before the first tick",
       [](LoadedGame& g) {
         return restore_error_of(restore::restore_attack_speed(g.player, g.driver, AttributeInstance{4.0, {}}));
       }},
      {"saved flight speed must be restored before the first tick",
       [](LoadedGame& g) { return restore_error_of(restore::restore_flight_speed(g.player, g.driver, 0.05f)); }},
      {"saved walking speed must be restored before the first tick",
       [](LoadedGame& g) { return restore_error_of(restore::restore_walking_speed(g.player, g.driver, 0.1f)); }},
      {"saved flight state must be restored before the first tick",
       [](LoadedGame& g) { return restore_error_of(restore::restore_flight_state(g.player, g.driver, true)); }},
      {"world clocks must be restored once before the first tick",
       [](LoadedGame& g) {
         // The same message also answers a second restore before any tick, as the WorldClocks
         // tests show, so this text alone does not tell a late call from a repeated one.
         return restore_error_of(restore::default_world_clocks(g.driver, g.restores, g.setup, {}, true));
       }},
  };
}

// Crosses each way of having begun with each restore. A fresh game per pair keeps one call from
// changing what the next one sees.
TEST(RestoreOrder, BeforeFirstTickRestoresFailOnceFrameTimeIsAccumulated) {
  struct Start {
    const char* name;
    std::function<void(LoadedGame&)> begin;
  };
  // Three separate signs that simulation has begun. The 10 ms frame is too short for a tick and
  // just leaves time in the accumulator; the second has whole seconds with zero nanoseconds, which
  // a check of the nanoseconds alone would miss; the third has a completed tick while the
  // accumulator is left as it was.
  const std::vector<Start> starts = {
      {"10 ms frame", [](LoadedGame& g) { g.advance_frame(restore_ms(10)); }},
      {"accumulated whole seconds",
       [](LoadedGame& g) {
         g.driver.accumulator = {1, 0};
       }},
      {"one tick run", [](LoadedGame& g) { g.driver.ticks_completed = 1; }},
  };
  for (const Start& start : starts) {
    for (const BftCase& c : bft_cases()) {
      WorldFixture fixture;
      LoadedGame game = game_over(fixture);
      // Taken before the start is applied, so the comparison after the call covers both steps. It
      // matters most for set_game_time, which is asked for 5 and must not store it when it
      // refuses.
      const std::int64_t time = game.driver.game_time;
      start.begin(game);
      EXPECT_EQ(c.call(game), c.message) << start.name;
      EXPECT_EQ(game.driver.game_time, time) << start.name;
    }
  }
}

// The two respawn restores have a looser gate than the list above: they look at completed ticks,
// so time waiting in the accumulator does not close them.
TEST(RestoreOrder, NoTickRestoresStillSucceedAfterAFrameWithoutATick) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // Ten milliseconds stay below the 50 ms a tick takes, so the frame only accumulates.
  game.advance_frame(restore_ms(10));
  ASSERT_EQ(game.driver.ticks_completed, 0u);
  EXPECT_TRUE(restore::clear_saved_respawn(game.survival, game.driver, game.setup));
  WorldRespawn respawn;
  respawn.point = overworld_point();
  EXPECT_EQ(restore_error_of(restore::set_world_respawn(game.driver, game.setup, game.world, respawn)), "");

  // A 50 ms frame runs a tick, after which they refuse too.
  game.advance_frame(restore_ms(50));
  // With the earlier 10 ms the game has now been given 60 ms, which makes one tick and leaves 10
  // ms over.
  ASSERT_EQ(game.driver.ticks_completed, 1u);
  EXPECT_EQ(restore_error_of(restore::clear_saved_respawn(game.survival, game.driver, game.setup)),
            kRespawnRestoreTooLate);
  EXPECT_EQ(restore_error_of(restore::set_world_respawn(game.driver, game.setup, game.world, respawn)),
            kRespawnRestoreTooLate);
}

// Walks the pairing of game time and level document through its states: no time yet, a different
// time, a matching time, a second capture, and a release by setting the time again.
TEST(WorldRestores, LevelSourceFollowsTheGameTime) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  const auto level = Shared<NbtRoot>::make(level_with_time(100));
  // The document is well formed; it is refused because set_game_time has not run yet. The same
  // message covers a source that was already captured.
  EXPECT_EQ(restore_error_of(restore::set_level_data(game.driver, game.setup, level)),
            "initial level time is not ready or source was already captured");
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 99));
  // The time was set to 99 while the document says 100. The capture compares the two and does not
  // adopt the time of the document.
  EXPECT_EQ(restore_error_of(restore::set_level_data(game.driver, game.setup, level)),
            "level source differs from the initialized time");
  EXPECT_FALSE(game.setup.level_source);
  // Before any tick the time may be set again, so a mismatch can be put right without a new game.
  // The published view follows at once, with no tick needed.
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 100));
  EXPECT_EQ(game.published_view()->game_time, 100);
  ASSERT_TRUE(restore::set_level_data(game.driver, game.setup, level));
  EXPECT_EQ(restore_error_of(restore::set_level_data(game.driver, game.setup, level)),
            "initial level time is not ready or source was already captured");
  // Restoring the time again releases the captured source.
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, 100));
  // A source is only valid for the time it was compared with, so setting the time drops it even
  // when the value is the same 100.
  EXPECT_FALSE(game.setup.level_source);
  EXPECT_TRUE(restore::set_level_data(game.driver, game.setup, level));
}

// The list has one entry per dimension in tick order. From the cases below, 0 asks for a driver in
// that slot and 1 marks the slot of the current dimension, which gets none.
TEST(WorldRestores, WeatherTickOrderMustMatchTheParticipation) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  restore::set_weather_state(game.driver, game.setup, game.restores, 1, WeatherState{}, true);
  // With participation 1 the current dimension has weather, so a list without a 1 has no place for
  // it and is refused.
  const std::vector<std::uint8_t> zeros{0, 0, 0};
  EXPECT_EQ(restore_error_of(restore::set_weather_tick_order(game.driver, game.restores, game.setup, zeros)),
            "weather tick order does not match the current dimension");
  // The refused list changed nothing: this is still the single driver that set_weather_state made.
  ASSERT_EQ(game.setup.weather_drivers.size(), 1u);
  const std::vector<std::uint8_t> mixed{0, 1, 0};
  ASSERT_TRUE(restore::set_weather_tick_order(game.driver, game.restores, game.setup, mixed));
  // The accepted list {0, 1, 0} replaces the single driver with three slots. Slots 0 and 2 hold
  // one, and slot 1 is kept but empty, so positions still match the list.
  ASSERT_EQ(game.setup.weather_drivers.size(), 3u);
  EXPECT_TRUE(game.setup.weather_drivers[0].has_value());
  EXPECT_FALSE(game.setup.weather_drivers[1].has_value());
  EXPECT_TRUE(game.setup.weather_drivers[2].has_value());

  // Without weather (participation 2) only an all-zero list fits.
  restore::set_weather_state(game.driver, game.setup, game.restores, 2, std::nullopt, true);
  // The verdicts turn round with participation 2: the list refused earlier now fits, and the mixed
  // one, which names a current dimension, does not.
  EXPECT_TRUE(restore::set_weather_tick_order(game.driver, game.restores, game.setup, zeros));
  EXPECT_FALSE(restore::set_weather_tick_order(game.driver, game.restores, game.setup, mixed));
}

// The captured document has to describe the state already set, so set_weather_state comes first
// and capture_weather_source second.
TEST(WorldRestores, WeatherSourceIsComparedWithTheState) {
  const WeatherState rain{0, 1200, 300, true, false};
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  restore::set_weather_state(game.driver, game.setup, game.restores, 1, rain, true);
  // A missing document agrees only with a default state, as the end of this test shows. Here the
  // state has rain, so the absence counts as a difference.
  EXPECT_EQ(restore_error_of(restore::capture_weather_source(game.driver, game.setup, std::nullopt)),
            "weather source differs from the initialized state");
  // Only thunder_time differs, 301 against 300, which shows that the timers are compared as well
  // as the flags.
  EXPECT_EQ(restore_error_of(restore::capture_weather_source(game.driver, game.setup,
                                                             weather_document({0, 1200, 301, true, false}))),
            "weather source differs from the initialized state");
  ASSERT_TRUE(restore::capture_weather_source(game.driver, game.setup, weather_document(rain)));
  EXPECT_EQ(restore_error_of(restore::capture_weather_source(game.driver, game.setup, weather_document(rain))),
            "weather source was already captured");
  // A new weather state releases the source, so it can be captured again.
  restore::set_weather_state(game.driver, game.setup, game.restores, 1, WeatherState{}, true);
  EXPECT_FALSE(game.setup.weather_source);
  ASSERT_TRUE(restore::capture_weather_source(game.driver, game.setup, std::nullopt));
  // Two levels of optional keep two facts apart: the outer one says a capture took place, the
  // inner one whether there was a document. The expected value is spelled out because a bare
  // nullopt would stand for an empty outer level, meaning nothing captured.
  EXPECT_EQ(game.setup.weather_source, std::optional<std::optional<NbtRoot>>(std::optional<NbtRoot>{}));
  // Capturing the absence of a document counts as a capture, so it cannot be repeated either.
  EXPECT_EQ(restore_error_of(restore::capture_weather_source(game.driver, game.setup, std::nullopt)),
            "weather source was already captured");
}

// Each refused row breaks one rule and each message names its group, so the table shows the
// limits: maximum health from 1 to 1024 with both ends allowed, a radius that is not negative, a
// yaw that is a number, and the dimension of the loaded world.
TEST(WorldRestores, RespawnRecordsAreChecked) {
  struct Case {
    float health;
    std::int32_t radius;
    float yaw;
    std::string dimension;
    std::string message;
  };
  // NaN needs rows of its own because every ordered comparison with it is false: a test for below
  // 1 or above 1024 would let it through.
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const std::vector<Case> cases = {
      {20.0f, 0, 0.0f, "overworld", ""},
      {1.0f, 10, 0.0f, "overworld", ""},
      {1024.0f, 10, 0.0f, "overworld", ""},
      {0.5f, 0, 0.0f, "overworld", "invalid respawn maximum health"},
      {1025.0f, 0, 0.0f, "overworld", "invalid respawn maximum health"},
      {nan, 0, 0.0f, "overworld", "invalid respawn maximum health"},
      {20.0f, -1, 0.0f, "overworld", "invalid world spawn settings"},
      {20.0f, 0, nan, "overworld", "invalid world spawn settings"},
      {20.0f, 0, 0.0f, "the_nether", "world spawn is in another dimension"},
  };
  for (const Case& c : cases) {
    WorldFixture fixture;
    LoadedGame game = game_over(fixture);
    WorldRespawn respawn;
    respawn.point = overworld_point();
    respawn.point.dimension.path = c.dimension;
    respawn.point.yaw = c.yaw;
    respawn.radius = c.radius;
    respawn.max_health = c.health;
    EXPECT_EQ(restore_error_of(restore::set_world_respawn(game.driver, game.setup, game.world, respawn)), c.message)
        << c.health << " " << c.radius;
    // The point is stored only on success; a refusal leaves world_respawn empty in a fresh game.
    EXPECT_EQ(game.setup.world_respawn.has_value(), c.message.empty());
  }
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  SavedRespawn saved;
  // The saved respawn is held to the same upper limit and message as the world respawn, and after
  // a refusal the corrected value is still accepted.
  saved.max_health = 1025.0f;
  EXPECT_EQ(
      restore_error_of(restore::restore_saved_respawn(game.driver, game.setup, game.survival, game.restores, saved)),
      "invalid respawn maximum health");
  saved.max_health = 20.0f;
  ASSERT_TRUE(restore::restore_saved_respawn(game.driver, game.setup, game.survival, game.restores, saved));
  EXPECT_TRUE(game.setup.saved_respawn);
  // Clearing removes the stored record again, which is how a player without a saved respawn is set
  // up.
  ASSERT_TRUE(restore::clear_saved_respawn(game.survival, game.driver, game.setup));
  EXPECT_FALSE(game.setup.saved_respawn);
}

// The arguments are chunk coordinates, not blocks. The default fixture holds chunk (0, 0) and
// nothing at (1, 0).
TEST(WorldRestores, LoadedChunkQuery) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  EXPECT_TRUE(restore::has_loaded_chunk(BlockReads(game), 0, 0));
  EXPECT_FALSE(restore::has_loaded_chunk(BlockReads(game), 1, 0));
}

TEST(WorldRestores, InitialSpawnAsksAgainLoadsChunksAndStartsOverAfterEach) {
  // Stone up to y 11; the spawn column (15, 8) lies at the east edge of chunk (0, 0), so the standing
  // box there also reads chunk (1, 0), which the game does not hold yet. Without the walk the search
  // rises through the stone eight steps at a time.
  WorldSpec spec;
  // Two chunks side by side, blocks x 0 to 31 and z 0 to 15, so that the spawn column at x 15 has
  // its eastern neighbour inside the region.
  spec.min_chunk = {0, 0};
  spec.max_chunk = {1, 0};
  spec.min_y = 0;
  spec.max_y = 64;
  // Keeps both chunks and serves as the source for the import below, while the game runs on the
  // second fixture with chunk (1, 0) taken out. The two are filled alike, so the imported chunk
  // fits the terrain around it.
  WorldFixture both(spec);
  both.fill({0, 0, 0}, {31, 11, 15}, "voxelmoor:stone");
  WorldFixture fixture(spec);
  fixture.fill({0, 0, 0}, {31, 11, 15}, "voxelmoor:stone");
  fixture.remove_chunk({1, 0});
  LoadedGame game = game_over(fixture);
  spawn_test::set_world_spawn(game, IVec3{15, 0, 8}, 0, spawn_test::border(1000));
  game.spawn_respawn.walk_disabled = true;
  spawn_test::prepare(game);

  // One call does a limited amount of work. SpawnAskAgain means the search is unfinished and keeps
  // its place, so the reset count stays 0 and the caller simply calls again.
  ASSERT_TRUE(std::holds_alternative<SpawnAskAgain>(*set_initial_player_spawn(RespawnRecords(game))));
  EXPECT_EQ(game.setup.spawn_search_resets, 0u);
  // This answer names the chunk the search lacks. It also gives up the progress made, which the
  // reset count of 1 records.
  EXPECT_EQ(std::get<ChunkPos>(*set_initial_player_spawn(RespawnRecords(game))), (ChunkPos{1, 0}));
  EXPECT_EQ(game.setup.spawn_search_resets, 1u);
  // The caller has to supply the chunk before asking again. The import takes chunk coordinates 1,
  // 0 and copies from the complete world.
  ASSERT_TRUE(spawn_chunks::import_initial_spawn_chunks(SpawnChunkImport(game), 1, 0, both.world(),
                                                        EntitySlot::absent(), std::nullopt, std::nullopt));
  // The search starts again from the spawn: another round in the stone, then the free block above it.
  ASSERT_TRUE(std::holds_alternative<SpawnAskAgain>(*set_initial_player_spawn(RespawnRecords(game))));
  const Result<SpawnAnswer> found = set_initial_player_spawn(RespawnRecords(game));
  ASSERT_TRUE(found) << found.error().to_string();
  // The centre of the spawn column on top of the stone: 15 + 0.5, the block above y 11, and 8 +
  // 0.5. The position is the first alternative of the answer.
  EXPECT_EQ(std::get<0>(*found), (std::array<double, 3>{15.5, 12.0, 8.5}));
  // Finishing the search resets it too, so the count goes from 1 to 2; the SpawnAskAgain round in
  // between did not add to it.
  EXPECT_EQ(game.setup.spawn_search_resets, 2u);
}

TEST(WorldRestores, InitialWeatherTerrainIsPublished) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // The environment and the sky light capability go into the set-up before publishing, because the
  // published record is filled from them: 3 and -4 come back as first and second, and the
  // capability as sky_light. The height limits come from the world.
  restore::set_precipitation_environment(game.setup, Shared<PrecipitationBiomes>::make(), 3, -4);
  game.setup.sky_light_capability = 1;
  ASSERT_TRUE(restore::publish_initial_weather_terrain(game.driver, game.setup, game.world, game.restores));
  const auto& record = game.published_view()->precipitation;
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->environment);
  EXPECT_EQ(record->first, 3);
  EXPECT_EQ(record->second, -4);
  EXPECT_EQ(record->min_y, game.world.min_y);
  EXPECT_EQ(record->top, game.world.top);
  EXPECT_EQ(record->sky_light, 1);
  // The rebuilt view keeps it.
  frame_driver::rebuild_published_view(game);
  EXPECT_TRUE(game.published_view()->precipitation);
}

// ---- Set-up calls ----

TEST(SetupCalls, WeatherStatePublishesItsLevels) {
  // Separates three published outcomes: full levels, default levels, and none at all. The optional
  // matters, since a dimension without weather publishes nothing while a dry one publishes
  // WeatherLevels{}.
  struct Case {
    const char* name;
    std::uint8_t participation;
    std::optional<WeatherState> state;
    std::optional<WeatherLevels> published;
    std::size_t drivers;
  };
  const WeatherState rain_thunder{0, 10, 10, true, true};
  const WeatherState thunder_only{0, 10, 10, false, true};
  // Thunder counts only together with rain, so the third row publishes the default levels although
  // thundering is set. Participation 0 ignores the given state, participation 2 publishes nothing,
  // and the last row shows that participation 1 gets its driver even without a state.
  const std::vector<Case> cases = {
      {"driver 0 raining", 0, rain_thunder, WeatherLevels{}, 0},
      {"raining and thundering", 1, rain_thunder, WeatherLevels{1.0f, 1.0f, 1.0f, 1.0f}, 1},
      {"thundering without rain", 1, thunder_only, WeatherLevels{}, 1},
      {"no weather dimension", 2, rain_thunder, std::nullopt, 0},
      {"no weather state", 1, std::nullopt, std::nullopt, 1},
  };
  for (const Case& c : cases) {
    WorldFixture fixture;
    LoadedGame game = game_over(fixture);
    restore::set_weather_state(game.driver, game.setup, game.restores, c.participation, c.state, true);
    EXPECT_EQ(game.published_view()->weather_levels, c.published) << c.name;
    EXPECT_EQ(game.setup.weather_drivers.size(), c.drivers) << c.name;
    // Repeats the check on a view built anew, so the levels have to follow from the stored state
    // and not just from what the call wrote into the old view.
    frame_driver::rebuild_published_view(game);
    EXPECT_EQ(game.published_view()->weather_levels, c.published) << c.name << " (rebuilt)";
  }
}

// The result depends on the flag as well as the mode: Spectator turns flying on, Survival turns it
// off, and Creative keeps what it finds. Creative is therefore tried from both 1 and 0.
TEST(SetupCalls, GameModeSetsFlying) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  restore::set_game_mode(game.driver, game.setup, game.player, game.survival, GameMode::Spectator);
  EXPECT_EQ(game.player.flying, 1);
  restore::set_game_mode(game.driver, game.setup, game.player, game.survival, GameMode::Creative);
  EXPECT_EQ(game.player.flying, 1);
  restore::set_game_mode(game.driver, game.setup, game.player, game.survival, GameMode::Survival);
  EXPECT_EQ(game.player.flying, 0);
  // Sets the starting value outright, because a failed EXPECT above does not stop the test and
  // could leave the flag at 1.
  game.player.flying = 0;
  restore::set_game_mode(game.driver, game.setup, game.player, game.survival, GameMode::Creative);
  EXPECT_EQ(game.player.flying, 0);
  EXPECT_EQ(game.published_view()->flags.game_mode, GameMode::Creative);
}

TEST(SetupCalls, HealthScoreAndDeathRules) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // Three rules packed one per byte, lowest first. 0x010001 has bytes 1, 0 and 1, giving
  // keep_inventory 1, immediate_respawn 0 and show_death_messages 1.
  restore::set_death_rules(game.driver, game.restores, game.survival, 0x010001);
  EXPECT_EQ(game.restores.keep_inventory, 1);
  EXPECT_EQ(game.restores.immediate_respawn, 0);
  EXPECT_EQ(game.survival.show_death_messages, 1);

  // A default HealthAndFood counts as alive, so no death record is published.
  HealthAndFood alive;
  restore::restore_health_and_food(game.driver, game.setup, game.survival, alive);
  EXPECT_EQ(game.survival.death.state, DeathState::Alive);
  EXPECT_FALSE(game.published_view()->death);

  HealthAndFood dead;
  // Zero health alone makes the restored player dead. No tick has run, so the death is dated tick
  // 0.
  dead.health = 0.0f;
  restore::restore_health_and_food(game.driver, game.setup, game.survival, dead);
  EXPECT_EQ(game.survival.death.state, DeathState::Dead);
  EXPECT_EQ(game.survival.respawn.player_dead, 1);  // a restored death drops nothing again
  EXPECT_EQ(game.survival.death.death_tick, 0u);
  // The death takes its rule from the death rules in force, so set_death_rules has to come before
  // the health is restored for this to be 1.
  EXPECT_EQ(game.survival.death.rule, 1);
  EXPECT_EQ(game.published_view()->health_and_food, dead);
  // The score reaches the death record already published, so it may be restored after the health.
  restore::restore_score(game.survival, game.driver, 42);
  ASSERT_TRUE(game.published_view()->death);
  EXPECT_EQ(game.published_view()->death->score, 42);
  // Changing the rules later also updates the published death, whose rule goes from 1 to 0.
  restore::set_death_rules(game.driver, game.restores, game.survival, 0);
  EXPECT_EQ(game.published_view()->death->rule, 0);
}

// Besides the refusal this checks that the tick keeps the first spawn published and that the late
// call with x 9 does not replace it.
TEST(SetupCalls, WorldSpawnOnlyBeforeTheFirstTick) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  RespawnPoint first = overworld_point();
  first.x = 5;
  ASSERT_TRUE(restore::set_world_spawn(game.driver, first));
  game.tick();
  RespawnPoint second = overworld_point();
  second.x = 9;
  EXPECT_EQ(restore_error_of(restore::set_world_spawn(game.driver, second)),
            "world spawn must be set before the first tick");
  ASSERT_TRUE(game.published_view()->world_spawn);
  EXPECT_EQ((*game.published_view()->world_spawn)->x, 5);
}

TEST(SetupCalls, ArmorAndFallDamage) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  ASSERT_TRUE(restore::apply_armor_equipment(game.driver, game.player, game.survival, game.inventory, game.installed,
                                             AttributeInstance{7.0, {}}, AttributeInstance{2.0, {}}));
  EXPECT_EQ(game.published_view()->armor, (std::pair{7.0, 2.0}));
  // A NaN attribute is refused as a whole: the published pair stays at 7 and 2, with no
  // half-applied toughness from the second argument.
  EXPECT_FALSE(restore::apply_armor_equipment(game.driver, game.player, game.survival, game.inventory, game.installed,
                                              AttributeInstance{std::nan(""), {}}, AttributeInstance{}));
  EXPECT_EQ(game.published_view()->armor, (std::pair{7.0, 2.0}));

  // Night vision gets a duration so that the published value can be told from a default; hunger
  // only has to be present.
  ActiveEffects effects;
  effects.slot(EffectSlotId::NightVision).effect = StatusEffect{};
  effects.slot(EffectSlotId::NightVision).effect->duration = 300;
  effects.slot(EffectSlotId::Hunger).effect = StatusEffect{};
  // This game was built without an enchantment registry, which configure_fall_damage requires. The
  // refusal leaves the safe fall distance at 3.0 and does not store the 5.0 passed in.
  EXPECT_EQ(restore_error_of(restore::configure_fall_damage(game.driver, game.player, game.survival, game.ticks,
                                                            game.installed, AttributeInstance{5.0, {}},
                                                            AttributeInstance{}, effects)),
            "active enchantment registry is unavailable");
  EXPECT_EQ(game.survival.fall_damage.safe_fall_distance.base, 3.0);

  WorldFixture enchanted_fixture;
  WorldTables tables;
  // An empty registry satisfies the requirement; it is the table that has to exist, not any entry
  // in it.
  tables.enchantments = Shared<EnchantmentRegistry>::make();
  LoadedGame enchanted = game_over(enchanted_fixture, std::move(tables));
  ASSERT_TRUE(restore::apply_armor_equipment(enchanted.driver, enchanted.player, enchanted.survival,
                                             enchanted.inventory, enchanted.installed, AttributeInstance{7.0, {}},
                                             AttributeInstance{2.0, {}}));
  ASSERT_TRUE(restore::configure_fall_damage(enchanted.driver, enchanted.player, enchanted.survival, enchanted.ticks,
                                             enchanted.installed, AttributeInstance{5.0, {}},
                                             AttributeInstance{2.0, {}}, effects));
  EXPECT_EQ(enchanted.survival.fall_damage.safe_fall_distance.base, 5.0);
  EXPECT_TRUE(enchanted.survival.fall_damage.enchantments);
  // The view shows the duration of night vision, 300, but only a flag for hunger.
  EXPECT_EQ(enchanted.published_view()->night_vision, 300);
  EXPECT_EQ(enchanted.published_view()->flags.hunger, 1);
  EXPECT_EQ(enchanted.ticks.state_inexact, 0);
  enchanted.tick();
  // Unlike the restores at the top, this call is still accepted after a tick, but it then marks
  // the tick state as inexact. The same arguments before the tick left the mark at 0.
  ASSERT_TRUE(restore::configure_fall_damage(enchanted.driver, enchanted.player, enchanted.survival, enchanted.ticks,
                                             enchanted.installed, AttributeInstance{5.0, {}},
                                             AttributeInstance{2.0, {}}, effects));
  EXPECT_EQ(enchanted.ticks.state_inexact, 1);
}

// ---- Installed tables ----

TEST(InstalledTables, FarmlandWaterMask) {
  // The mask has one bit per fluid. Lava alone gives 8, the two waters together 2 + 4 = 6, and all
  // five names 1 + 2 + 4 + 8 + 16 = 31.
  struct Case {
    IdTextSet tag;
    std::uint8_t mask;
  };
  const std::vector<Case> cases = {
      {{"voxelmoor:water", "voxelmoor:flowing_water"}, 6},
      {{}, 0},
      {{"voxelmoor:empty", "voxelmoor:water", "voxelmoor:flowing_water", "voxelmoor:lava", "voxelmoor:flowing_lava"},
       31},
      {{"voxelmoor:lava", "voxelmoor:water_bucket", "water"}, 8},
  };
  for (const Case& c : cases) EXPECT_EQ(world_tables::farmland_water_mask(c.tag), c.mask);
}

TEST(InstalledTables, TheFluidTagCarriesTheBlocksFluidsWashAway) {
  BlockTagSet fluid;
  fluid.tags[ResourceId{"voxelmoor", "washed_away_by_fluids"}] = {"voxelmoor:short_grass"};
  WorldTables tables;
  // The call keeps the whole tag set and also picks the one tag out of it, so users of
  // washed_away_blocks need no lookup of their own.
  world_tables::add_fluid_block_tag(tables, Shared<BlockTagSet>::make(fluid));
  ASSERT_TRUE(tables.washed_away_blocks);
  EXPECT_EQ(**tables.washed_away_blocks, IdTextSet{"voxelmoor:short_grass"});
  // A second call on the same tables has to clear the list from the first one. The tag set itself
  // is present though empty, and only the derived list goes.
  world_tables::add_fluid_block_tag(tables, Shared<BlockTagSet>::make());
  EXPECT_TRUE(tables.fluid_block_tag);
  EXPECT_FALSE(tables.washed_away_blocks) << "a tag set without the tag washes nothing away";
}

// The game shares the handles it was built with, keeps them through its ticks and releases them when
// it goes, and a moved game takes them along.
TEST(InstalledTables, AGameHoldsItsTablesUntilItGoes) {
  const auto climbable = Shared<BlockTagSet>::make();
  const auto entities = Shared<EntityTypes>::make();
  {
    WorldFixture fixture;
    WorldTables tables;
    tables.climbable_tag = climbable;
    tables.entity_collision_registry = entities;
    LoadedGame game = game_over(fixture, std::move(tables));
    // One handle is the local above, the other belongs to the game. The tables were moved in; a
    // handle left behind in tables would make it three.
    EXPECT_EQ(climbable.use_count(), 2u);
    game.tick();
    // same compares identity, not content, so an equal copy made during the tick would fail here.
    EXPECT_TRUE(Shared<EntityTypes>::same(*game.installed.entity_collision_registry, entities));
    LoadedGame moved = std::move(game);
    WorldFixture other_fixture;
    LoadedGame other = game_over(other_fixture);
    // Assigning over a game that already has its own tables must drop those and take over the
    // handles, which move construction above does not cover.
    other = std::move(moved);
    EXPECT_TRUE(Shared<BlockTagSet>::same(*other.installed.climbable_tag, climbable));
    EXPECT_TRUE(Shared<EntityTypes>::same(*other.installed.entity_collision_registry, entities));
  }
  // The games and tables of the inner block are gone, so a count above 1 would mean that some
  // handle outlived them.
  EXPECT_EQ(climbable.use_count(), 1u);
  EXPECT_EQ(entities.use_count(), 1u);
}

// Pins the order in which tags are installed together with the warnings. Index 4 has an empty
// warning, so whoever reports a failure must allow for an entry without text.
TEST(InstalledTables, TagOrderAndWarnings) {
  EXPECT_EQ(kTagInstallOrder.front().installer, "set_blockstate_asset_ids");
  EXPECT_EQ(kTagInstallOrder[1].warning, "Movement climbable tag is unavailable: {}");
  EXPECT_EQ(kTagInstallOrder[4].installer, "set_mining_tags");
  EXPECT_TRUE(kTagInstallOrder[4].warning.empty());
  EXPECT_EQ(kTagInstallOrder.back().warning, "Bubble-column block tags are unavailable: {}");
}

// ---- World clocks ----

ClockStates clocks(std::initializer_list<std::pair<std::string_view, ClockState>> entries) {
  // Puts each short name under the voxelmoor namespace. A name given twice keeps its last state,
  // since the entries are assigned one after the other.
  ClockStates out;
  for (const auto& [name, state] : entries) out[DimensionId{"voxelmoor", std::string(name)}] = state;
  return out;
}

TEST(WorldClocks, DefaultClocksMustStartAtTheirDefault) {
  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  ClockState fast;
  // A rate of 2 differs from the default, and one such clock is enough to refuse the whole set:
  // the default day clock beside it is not stored either.
  fast.rate = 2.0f;
  EXPECT_EQ(restore_error_of(restore::default_world_clocks(game.driver, game.restores, game.setup,
                                                           clocks({{"day", {}}, {"moon", fast}}), true)),
            "missing world clocks must start at their default state");
  EXPECT_FALSE(game.restores.world_clocks);
  ASSERT_TRUE(
      restore::default_world_clocks(game.driver, game.restores, game.setup, clocks({{"day", {}}, {"moon", {}}}), true));
  EXPECT_EQ(game.restores.world_clocks->size(), 2u);
  EXPECT_TRUE(game.setup.advance_time);
  // Engaged outside and empty inside, as for the weather source: the clocks have been settled, and
  // there was no saved document behind them.
  EXPECT_EQ(game.setup.clock_source,
            std::optional<std::optional<std::vector<std::uint8_t>>>(std::optional<std::vector<std::uint8_t>>{}));
  // Even an empty set is refused now, because the clocks may be restored once per game.
  EXPECT_EQ(restore_error_of(restore::default_world_clocks(game.driver, game.restores, game.setup, {}, true)),
            "world clocks must be restored once before the first tick");
}

TEST(WorldClocks, RestoredClocksMustAgreeWithTheDocument) {
  ClockState at1200;
  at1200.total_ticks = 1200;
  ClockState at5;
  at5.total_ticks = 5;
  // Holds clock a only, so the cases below can vary what is claimed about b, which the document
  // does not mention.
  const NbtRoot document = *world_clocks::document_from_states(clocks({{"a", at1200}}));

  WorldFixture fixture;
  LoadedGame game = game_over(fixture);
  // Clock b stands at 5 ticks without support from the document. The refusal captures no source,
  // so a corrected call can follow.
  EXPECT_EQ(restore_error_of(restore::restore_world_clocks(game.driver, game.restores, game.setup, document,
                                                           clocks({{"a", at1200}, {"b", at5}}), true)),
            "world clocks differ from the saved source");
  EXPECT_FALSE(game.setup.clock_source);
  // A clock the document leaves out is accepted at its default state, which lets newly defined
  // clocks join an older save.
  ASSERT_TRUE(restore::restore_world_clocks(game.driver, game.restores, game.setup, document,
                                            clocks({{"a", at1200}, {"b", {}}}), false));
  // The outer level says the clocks were restored, the inner one that a document was there; its
  // bytes are kept, not the parsed form.
  ASSERT_TRUE(game.setup.clock_source && *game.setup.clock_source);
  EXPECT_FALSE((*game.setup.clock_source)->empty());
  EXPECT_EQ(restore_error_of(restore::restore_world_clocks(game.driver, game.restores, game.setup, document,
                                                           clocks({{"a", at1200}}), false)),
            "world clocks must be restored once before the first tick");
}

// Fixes what equal means for clock states. Comparing raw bytes would turn the first two results
// round, since 0.0 and -0.0 differ in bits but are equal, while NaN differs from itself.
TEST(WorldClocks, AgreementComparesFloatsAsNumbers) {
  ClockState zero;
  ClockState negative_zero;
  negative_zero.partial_tick = -0.0f;
  ClockState nan;
  nan.partial_tick = std::numeric_limits<float>::quiet_NaN();
  ClockState paused;
  paused.paused = true;
  EXPECT_TRUE(restore::clocks_agree(clocks({{"a", zero}}), clocks({{"a", negative_zero}})));
  EXPECT_FALSE(restore::clocks_agree(clocks({{"a", nan}}), clocks({{"a", nan}})));
  EXPECT_FALSE(restore::clocks_agree(clocks({{"a", zero}}), clocks({{"a", paused}})));
  // The two arguments are not interchangeable in meaning: a clock in the first that the second
  // lacks is a disagreement even at its default state. An extra clock in the second disagrees here
  // because it is paused.
  EXPECT_FALSE(restore::clocks_agree(clocks({{"a", zero}}), clocks({})));
  EXPECT_FALSE(restore::clocks_agree(clocks({}), clocks({{"b", paused}})));
}

}  // namespace
}  // namespace loam
