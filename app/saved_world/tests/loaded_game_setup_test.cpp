/*
 * Restores world state into a `LoadedGame` from documents written to a temporary world, and checks
 * the warnings on stderr, the weather mode and what is kept in the game's setup. `open` writes the
 * folders, opens them and creates the game; `inputs` then points `restore_world_state` at the
 * result, with `services_with_topology` as the only faked loader. The last test first calls
 * `read_world_tables`, which prints nothing, and then hands its farmland lines to the restore,
 * which prints them.
 */
#include "app/saved_world/loaded_game_setup.h"

#include <gtest/gtest.h>

#include <string>

#include "app/saved_world/opening.h"
#include "testing/game_folder.h"
#include "testing/nbt_builder.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::Compound;

// Owns everything one restore works on. The folders come first, so they are destroyed after the
// resources and the world opened from them. `inputs` hands out pointers into this object, which
// must stay alive and in place while they are used.
struct Opened {
  testing::TempDir game_dir;
  testing::TempDir world_dir;
  std::optional<GameResources> resources;
  std::optional<WorldHandle> world;
  std::optional<LoadedGame> game;
  std::vector<ChunkPos> chunks;  // of the game's initial world
};

// A world with the documents `write` adds, an installation without data, and a game over an empty world.
void open(Opened& o, std::string_view dimension, const std::function<void(testing::WorldBuilder&)>& write) {
  testing::GameFolderBuilder().write(o.game_dir.path());
  Result<GameResources> resources = GameResources::open(GameFolder{o.game_dir.path()});
  // The fatal assertions return from the function without a value, so `open` has to be void and
  // fills its argument instead of returning an `Opened`.
  ASSERT_TRUE(resources) << resources.error().to_string();
  o.resources.emplace(std::move(*resources));
  testing::WorldBuilder builder(o.world_dir.path());
  builder.level(testing::WorldBuilder::level_data().build());
  // Runs after the level data is written and before the world is opened, so the documents are on
  // disk by then.
  write(builder);
  // The parsed id is dereferenced unchecked: callers must pass a valid "namespace:path".
  Result<WorldHandle> world = WorldHandle::open(o.world_dir.path(), *DimensionId::parse(dimension), false);
  ASSERT_TRUE(world) << world.error().to_string();
  o.world.emplace(std::move(*world));
  testing::WorldFixture fixture;
  // The positions must be collected here, because the world is moved out of the fixture in the
  // next step.
  for (const auto& entry : fixture.world().chunks) o.chunks.push_back(entry.first);
  Result<LoadedGame> game =
      LoadedGame::create(std::move(fixture.world()), IVec3{}, fixture.spec().min_y, fixture.spec().max_y, {});
  ASSERT_TRUE(game) << game.error().to_string();
  o.game.emplace(std::move(*game));
}

// Sets just the topology loader; a test using these services must not reach another loader that it
// needs. The list is captured by copy and returned on each call, while `topology_reads` is a
// pointer to the caller's counter, which must outlive the services.
OpeningServices services_with_topology(std::optional<std::vector<DimensionId>> topology, int* topology_reads) {
  OpeningServices s;
  s.load_weather_topology = [topology, topology_reads](const GameResources&, const WorldHandle&,
                                                       const std::map<DimensionId, SavedDimensionType>*) {
    ++*topology_reads;
    // Wrapped explicitly so that an empty optional is a successful answer without a list, not a
    // failure.
    return Result<std::optional<std::vector<DimensionId>>>(topology);
  };
  return s;
}

// Borrows `o` and `rules`, so both must outlive the returned inputs, and `open` must have filled
// `o`. No seed is set; a test that wants one adds it afterwards.
loaded_game_setup::WorldStateInputs inputs(const Opened& o, const GameRules& rules) {
  loaded_game_setup::WorldStateInputs in;
  in.world = &*o.world;
  in.resources = &*o.resources;
  in.rules = &rules;
  in.has_skylight = true;
  in.has_ceiling = false;
  in.initial_chunks = o.chunks;
  return in;
}

TEST(LoadedGameSetup, WithoutASeedTheRandomSequencesAreNeverRead) {
  Opened o;
  open(o, "voxelmoor:overworld", [](testing::WorldBuilder& w) {
    // A document without the expected content: reading it would give a warning, so the silence
    // checked below shows that it was left alone.
    w.document("data/voxelmoor/random_sequences.dat", Compound{{"not", NbtTag(1)}}.build());
  });
  GameRules rules;
  int reads = 0;
  ::testing::internal::CaptureStderr();
  Result<std::uint8_t> mode =
      loaded_game_setup::restore_world_state(*o.game, services_with_topology(std::nullopt, &reads), inputs(o, rules));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(mode) << mode.error().to_string();
  EXPECT_EQ(printed.find("random sequences"), std::string::npos) << printed;
  EXPECT_FALSE(o.game->setup.random_sequences);
  EXPECT_TRUE(o.game->opening_rules.sky_light_configured);

  // With a seed the same broken document only warns.
  Opened seeded;
  open(seeded, "voxelmoor:overworld", [](testing::WorldBuilder& w) {
    w.document("data/voxelmoor/random_sequences.dat", Compound{{"not", NbtTag(1)}}.build());
  });
  loaded_game_setup::WorldStateInputs in = inputs(seeded, rules);
  // Only the presence of a seed matters here, no check depends on the number.
  in.world_seed = 99;
  ::testing::internal::CaptureStderr();
  // The restore still succeeds; the broken document costs no more than the random sequences.
  ASSERT_TRUE(loaded_game_setup::restore_world_state(*seeded.game, services_with_topology(std::nullopt, &reads), in));
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("World random sequences are unavailable: "),
            std::string::npos);
}

// Each row gives a dimension, its rules and a topology, then the expected mode and the number of
// topology reads. With weather advancing, the overworld gets mode 1 if the topology lists it and 2
// if the list names only the nether. With advancing off it gets 1 without the topology being read,
// hence 0 reads.
TEST(LoadedGameSetup, WeatherModeReachesTheGame) {
  const DimensionId overworld{"voxelmoor", "overworld"};
  struct Case {
    const char* name;
    const char* dimension;
    // Empty means that the dimension type does not say, which is distinct from false.
    std::optional<bool> has_ceiling;
    bool advance_weather;
    std::optional<std::vector<DimensionId>> topology;
    std::uint8_t mode;
    int topology_reads;
  };
  const std::vector<Case> cases = {
      {"the End", "voxelmoor:the_end", false, true, std::nullopt, 0, 1},
      {"ceiling not stated", "voxelmoor:overworld", std::nullopt, true, std::nullopt, 2, 1},
      {"advance off keeps weather", "voxelmoor:overworld", false, false, std::vector{overworld}, 1, 0},
      {"topology without the dimension", "voxelmoor:overworld", false, true,
       std::vector{DimensionId{"voxelmoor", "the_nether"}}, 2, 1},
      {"topology with the dimension", "voxelmoor:overworld", false, true, std::vector{overworld}, 1, 1},
  };
  for (const Case& c : cases) {
    Opened o;
    open(o, c.dimension, [](testing::WorldBuilder&) {});
    GameRules rules;
    rules.advance_weather = c.advance_weather;
    loaded_game_setup::WorldStateInputs in = inputs(o, rules);
    in.has_ceiling = c.has_ceiling;
    // Counts for this case alone, as the services add to it on each read.
    int reads = 0;
    ::testing::internal::CaptureStderr();
    Result<std::uint8_t> mode =
        loaded_game_setup::restore_world_state(*o.game, services_with_topology(c.topology, &reads), in);
    ::testing::internal::GetCapturedStderr();
    ASSERT_TRUE(mode) << c.name << ": " << mode.error().to_string();
    EXPECT_EQ(*mode, c.mode) << c.name;
    // The mode is both returned and stored in the game; the two must agree.
    EXPECT_EQ(o.game->restores.weather_participation, c.mode) << c.name;
    EXPECT_EQ(reads, c.topology_reads) << c.name;
    // No weather document: the absence itself is captured.
    ASSERT_TRUE(o.game->setup.weather_source) << c.name;
    // Two optionals are nested: the outer one is set once the document's state is known, and the
    // inner one is empty because there is no document.
    EXPECT_FALSE(*o.game->setup.weather_source) << c.name;
  }
}

TEST(LoadedGameSetup, AnUnreadableWeatherDocumentWarnsAndIsNotCaptured) {
  Opened o;
  open(o, "voxelmoor:overworld", [](testing::WorldBuilder& w) {
    // The document exists but holds nothing except its version, so it cannot be read as weather.
    w.document("data/voxelmoor/weather.dat", Compound{{"DataVersion", NbtTag(5023)}}.build());
  });
  GameRules rules;
  int reads = 0;
  ::testing::internal::CaptureStderr();
  Result<std::uint8_t> mode =
      loaded_game_setup::restore_world_state(*o.game, services_with_topology(std::nullopt, &reads), inputs(o, rules));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(mode) << mode.error().to_string();
  EXPECT_NE(printed.find("Saved weather is unavailable: "), std::string::npos) << printed;
  // The outer optional is empty here, unlike in the case of an absent document: a failed read must
  // not pass for "no weather saved".
  EXPECT_FALSE(o.game->setup.weather_source);
}

// The tables are read before the game exists and print nothing then; each step's lines wait for the
// step of the series that has always printed them, and the first failure ends the reading.
TEST(LoadedGameSetup, TheTablesAreReadQuietlyAndReportedInTheirSteps) {
  Opened o;
  // The broken weather document serves the end of the test, where its warning marks the place the
  // farmland line must precede.
  open(o, "voxelmoor:overworld", [](testing::WorldBuilder& w) {
    w.document("data/voxelmoor/weather.dat", Compound{{"DataVersion", NbtTag(5023)}}.build());
  });
  loaded_game_setup::GameInputs in;
  in.world_handle = &*o.world;
  in.resources = &*o.resources;
  ::testing::internal::CaptureStderr();
  loaded_game_setup::OpeningTables read = loaded_game_setup::read_world_tables(in);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

  using loaded_game_setup::TableStep;
  // The enum's value is the index into `reports`. The explicit return type gives a reference into
  // `read` rather than a copy.
  const auto report = [&](TableStep step) -> const loaded_game_setup::TableStepReport& {
    return read.reports[static_cast<std::size_t>(step)];
  };
  EXPECT_EQ(report(TableStep::FarmlandWater).lines,
            std::vector<std::string>{"Farmland water fluid tag is unavailable: required voxelmoor:water fluid tag is "
                                     "missing"});
  EXPECT_TRUE(report(TableStep::TimeTables).lines.empty());
  // The time tables load without a warning even though the installation has no data.
  EXPECT_TRUE(read.tables.timelines && read.tables.time_markers);
  // Two lines show that the entity registry is still tried after the item registry has failed.
  // Fatal, because both lines are indexed next.
  ASSERT_EQ(report(TableStep::Registries).lines.size(), 2u);
  EXPECT_TRUE(report(TableStep::Registries).lines[0].starts_with("Item registry is unavailable: "));
  EXPECT_TRUE(report(TableStep::Registries).lines[1].starts_with("Spawn entity collision registry is unavailable: "));
  EXPECT_FALSE(read.tables.item_registry);
  // This step reports a failure rather than lines: a line costs one table, a failure ends the
  // reading.
  ASSERT_TRUE(report(TableStep::BlockTags).failure);
  EXPECT_TRUE(report(TableStep::BlockTags).failure->to_string().starts_with(loaded_game_setup::kBlockstateIdsContext));
  EXPECT_FALSE(read.tables.blockstate_asset_ids);
  EXPECT_FALSE(read.tables.mining_tags);
  // The opening ends at the block tags: what comes after them is never read.
  EXPECT_FALSE(report(TableStep::LootAndRecipes).failure);
  EXPECT_FALSE(read.tables.recipes);

  // The farmland line comes where the world state has always printed it: after the level data and
  // before the weather.
  GameRules rules;
  int reads = 0;
  loaded_game_setup::WorldStateInputs state = inputs(o, rules);
  // `restore_world_state` prints the lines it is given, so the text kept back by the quiet reading
  // appears only now.
  state.table_lines = report(TableStep::FarmlandWater).lines;
  ::testing::internal::CaptureStderr();
  ASSERT_TRUE(loaded_game_setup::restore_world_state(*o.game, services_with_topology(std::nullopt, &reads), state));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  const std::size_t farmland = printed.find("Farmland water fluid tag is unavailable: ");
  ASSERT_NE(farmland, std::string::npos) << printed;
  EXPECT_LT(farmland, printed.find("Saved weather is unavailable: ")) << printed;
}

}  // namespace
}  // namespace loam
