/*
 * Opens whole world folders through start_play_session and checks the prepared game, the printed
 * lines or the error text. A test makes an Opening, which writes an installation into a temporary
 * folder, then writes the level with an optional player and chunks, and calls open(). Meshing,
 * chunk reading, skins and some other services are fakes that share one FakeOpening: it supplies
 * their answers and logs calls in order. Chunks that a spawn search needs have to be on disk
 * before open(), because the search runs during the opening.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "app/saved_world/opening.h"
#include "platform/repeated_lines.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/state/restore.h"
#include "testing/nbt_builder.h"
#include "testing/play_installation.h"
#include "testing/result_text.h"
#include "testing/symlinks.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

namespace fs = std::filesystem;
using testing::Compound;
using testing::list;
using testing::str;

// Signed because NBT keeps the id as an int array; uuid_text takes the same bits as unsigned
// words.
constexpr std::array<std::int32_t, 4> kPlayerUuid = {0x01234567, 0x0089abcd, 0x00000001, 0x7ffffffe};

// What the fake services saw, and what they answer.
struct FakeOpening {
  // Entries are in call order and include arguments such as the mesh limit, so a test can check
  // both that a call was made and when.
  std::vector<std::string> calls;
  // The dimension type of each dimension (by its id text); the overworld's by default.
  std::map<std::string, DimensionType> types;
  // Issues the fake mesher returns with its empty result; none means an empty list, so the mesher
  // gives nothing to report.
  std::optional<std::vector<std::string>> mesh_issues;
  // The world's dimension type given inline, as its saved bytes; none: not given.
  std::optional<std::string> inline_type;
  bool reader_started = false;
};

// The range from y 0 to 64 holds the one section that stone_chunk_to writes. The ceiling is
// optional because a type that does not state it differs from one that says there is none.
DimensionType dimension_type(std::optional<bool> has_ceiling, bool has_skylight = true) {
  DimensionType type;
  type.bounds_present = true;
  type.min_y = 0;
  type.top_y = 64;
  type.has_skylight = has_skylight;
  type.has_ceiling = has_ceiling;
  return type;
}

// Adds no behaviour: the session just needs a reader to own.
class FakeReader final : public ChunkReader {};

// Starts from the default services and replaces those assigned below; the others stay as they are.
// The lambdas keep a reference to the caller's FakeOpening, also through their copies of note, so
// it must outlive each call made through them.
OpeningServices open_saved_world_fake_services(FakeOpening& fake) {
  OpeningServices s = default_opening_services();
  auto note = [&fake](std::string call) { fake.calls.push_back(std::move(call)); };
  s.world_border_bounds = [note](const WorldBorder&) -> Result<void> {
    note("border bounds");
    return {};
  };
  s.spawn_column_within_border = [note](std::int32_t x, std::int32_t z,
                                        const WorldBorder& border) -> Result<std::pair<std::int32_t, std::int32_t>> {
    note("spawn column");
    // The size is the full side of a square, so half of it is the reach from the centre, edges
    // included. With centre (-40.7, 3.2) and size 64, x 500 is 540.7 away, more than 32, and the
    // answer is the floored centre (-41, 3).
    const double half = border.size / 2.0;
    if (std::abs(x - border.center_x) <= half && std::abs(z - border.center_z) <= half) return std::pair{x, z};
    return std::pair{static_cast<std::int32_t>(std::floor(border.center_x)),
                     static_cast<std::int32_t>(std::floor(border.center_z))};
  };
  s.inline_dimension_type = [&fake](const GameResources&, const DimensionId&,
                                    const std::map<DimensionId, SavedDimensionType>*) -> Result<DimensionTypeSource> {
    if (!fake.inline_type) return Unspecified{};
    // The bytes are copied from begin to end, not up to a terminator, so a NUL inside the text
    // reaches the JSON reader.
    return InlineDocument{Shared<Bytes>::make(Bytes(fake.inline_type->begin(), fake.inline_type->end()))};
  };
  s.dimension_type_for_id = [&fake, note](const GameResources&, std::string_view dimension) -> Result<DimensionType> {
    note(fmt::format("dimension type {}", dimension));
    const auto it = fake.types.find(std::string(dimension));
    if (it != fake.types.end()) return it->second;
    return dimension_type(false);
  };
  s.load_weather_topology = [](const GameResources&, const WorldHandle&,
                               const std::map<DimensionId, SavedDimensionType>*) {
    // A success that holds no topology, as opposed to a failed load.
    return Result<std::optional<std::vector<DimensionId>>>(std::nullopt);
  };
  s.mesh_world_snapshot = [&fake, note](const LoadedWorld&, const GameResources&, IVec3, std::int32_t limit,
                                        std::uint8_t) -> Result<InitialWorldMeshes> {
    note(fmt::format("mesh {}", limit));
    return InitialWorldMeshes{nullptr, fake.mesh_issues.value_or(std::vector<std::string>{})};
  };
  s.start_chunk_reader = [&fake, note](const ChunkReaderStart& start) -> Result<std::unique_ptr<ChunkReader>> {
    note(fmt::format("chunk reader {}", start.render_distance));
    fake.reader_started = true;
    return std::make_unique<FakeReader>();
  };
  s.load_player_skins = [note](const GameResources&, std::optional<std::string_view> uuid) -> Result<PlayerSkin> {
    // The id is part of the entry, so a test can tell whose skins were asked for; "none" marks a
    // call without an id.
    note(fmt::format("skins {}", uuid.value_or("none")));
    return PlayerSkin{};
  };
  s.load_trim_definitions = [note](const GameResources&) -> Result<TrimRegistry> {
    note("trims");
    return TrimRegistry{};
  };
  return s;
}

// A terrain chunk of one section at y 0: stone below y `top`, air above, the biome plains.
Compound stone_chunk_to(std::int32_t x, std::int32_t z, std::int32_t top, std::string_view status = "voxelmoor:full") {
  testing::SectionSpec spec;
  spec.y = 0;
  spec.block_palette = {testing::block_entry("voxelmoor:stone"), testing::block_entry("voxelmoor:air")};
  // Palette entry 0 is stone and 1 is air, so the section starts as air and the loop fills the
  // lowest layers. With top 12 the first 12 * 256 = 3072 cells become stone and a player stands at
  // y 12. A top above 16 would write past the 4096 cells.
  spec.block_indices.assign(4096, 1);
  for (std::size_t i = 0; i < static_cast<std::size_t>(top) * 256; ++i) spec.block_indices[i] = 0;
  spec.biome_palette = {"voxelmoor:plains"};
  return Compound{{"xPos", NbtTag(x)},
                  {"zPos", NbtTag(z)},
                  {"DataVersion", NbtTag(testing::kDataVersion)},
                  {"Status", str(std::string(status))},
                  {"sections", list(TagId::Compound, {testing::section(spec)})}};
}

// The level's world spawn at `pos` in `dimension`, facing south.
void put_spawn(Compound& data, NbtIntArray pos, std::string_view dimension = "voxelmoor:overworld") {
  data.put("spawn", Compound{{"dimension", str(std::string(dimension))},
                             {"pos", NbtTag(std::move(pos))},
                             {"yaw", NbtTag(0.0f)},
                             {"pitch", NbtTag(0.0f)}});
}

NbtTag position(double x, double y, double z) { return list(TagId::Double, {NbtTag(x), NbtTag(y), NbtTag(z)}); }

// A survival player standing in the overworld.
Compound saved_player(double x = 20.5, double y = 10.0, double z = -7.25) {
  Compound player;
  player.put("Pos", position(x, y, z));
  player.put("Rotation", list(TagId::Float, {NbtTag(90.0f), NbtTag(30.0f)}));
  player.put("playerGameType", NbtTag(0));
  return player;
}

// A world folder, an installation and the captured output of one opening.
struct Opening {
  // Declared before world and game because members are initialised in this order and both paths
  // are built from it.
  testing::TempDir dir;
  fs::path world = dir / "world";
  fs::path game = dir / "game";
  FakeOpening fake;
  std::string out;
  std::string err;
  // Left empty, the session gets no skins; a test that wants them sets this before open().
  std::optional<Shared<GuiAssets>> gui;

  // The installation is written at construction, so a test that adds or leaves out files has to
  // finish its builder first.
  explicit Opening(const testing::GameFolderBuilder& installation = testing::play_installation()) {
    installation.write(game);
  }

  // The world's level.dat `Data`, with the player's data file when `player` is given.
  testing::WorldBuilder write_world(Compound data, const std::optional<Compound>& player) {
    testing::WorldBuilder builder(world);
    if (player) {
      // The level's id and the player's file name come from the same constant. Without a player
      // neither is written, and the opening then has to search for a spawn.
      data.put("singleplayer_uuid", NbtTag(NbtIntArray(kPlayerUuid.begin(), kPlayerUuid.end())));
      const std::string name = world_opening::uuid_text(
          {static_cast<std::uint32_t>(kPlayerUuid[0]), static_cast<std::uint32_t>(kPlayerUuid[1]),
           static_cast<std::uint32_t>(kPlayerUuid[2]), static_cast<std::uint32_t>(kPlayerUuid[3])});
      testing::write_nbt_file(world / "players" / "data" / (name + ".dat"), player->build());
    }
    builder.level(data.build());
    return builder;
  }

  // Runs one opening with both output streams captured. out and err are replaced by each call, so
  // they hold the text of the latest opening.
  Result<std::unique_ptr<PreparedPlaySession>> open() {
    PlaySessionRequest request;
    // The first test looks for "chunk reader 6" in the log, so the two numbers belong together.
    request.preload_radius = 6;
    const std::vector<fs::path> packs;
    // What every opening says alike is told once a process; each test reads its opening as the first.
    platform::standard_error_lines().forget_told_once();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // The result is held until both captures have been read back. Returning between their start
    // and end would leave a capture running, and GoogleTest allows just one at a time for each
    // stream.
    Result<std::unique_ptr<PreparedPlaySession>> session =
        start_play_session(world, game, packs, request, gui, open_saved_world_fake_services(fake));
    out = ::testing::internal::GetCapturedStdout();
    err = ::testing::internal::GetCapturedStderr();
    return session;
  }
};

// Maps the relative path of each regular file to its bytes, so comparing two maps shows added,
// removed and changed files alike. Directories without files are not seen.
std::map<fs::path, std::vector<std::uint8_t>> open_saved_world_files_below(const fs::path& folder) {
  std::map<fs::path, std::vector<std::uint8_t>> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // The lock file belongs to the opening itself and may appear or change without the saved world
    // being touched.
    if (entry.is_regular_file() && entry.path().filename() != "session.lock")
      files[fs::relative(entry.path(), folder)] = testing::read_file(entry.path());
  }
  return files;
}

// A success becomes the text "opened", so a test that expects an error fails with a readable
// comparison instead of reading an error that is not there.
std::string open_saved_world_error_of(const Result<std::unique_ptr<PreparedPlaySession>>& result) {
  return result ? std::string("opened") : result.error().to_string();
}

TEST(StartPlaySession, ASavedSurvivalPlayerOpensAndLeavesTheWorldUntouched) {
  Opening o;
  // No chunks are written: a saved position needs no spawn search, and the opening succeeds
  // without them.
  o.write_world(testing::WorldBuilder::level_data(), saved_player());
  o.fake.mesh_issues = std::vector<std::string>{"missing model voxelmoor:block/chest"};
  // Taken once the world is complete and compared after the inner block has destroyed the session,
  // so that writes made while closing would show too.
  const auto before = open_saved_world_files_below(o.world);
  {
    Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
    ASSERT_TRUE(session) << open_saved_world_error_of(session) << "\n" << o.err;
    // The summary waits for the viewer's first streaming round: nothing has been read yet.
    EXPECT_EQ(o.out, "");
    // The installation has no loot tables: the first twenty missing ones are listed, then the preview.
    std::vector<std::string> lines = testing::lines_of(o.err);
    // Guards the indexing and the erase below, which would run past the end of a shorter list.
    ASSERT_GE(lines.size(), 20u) << o.err;
    for (std::size_t i = 0; i < 20; ++i) EXPECT_TRUE(lines[i].starts_with("loot issue: missing block loot table "));
    lines.erase(lines.begin(), lines.begin() + 20);
    // The whole remainder is compared, so one more warning of whatever kind fails the test.
    EXPECT_EQ(lines, (std::vector<std::string>{"preview issue: missing model voxelmoor:block/chest"}));
    const LoadedGame& game = (*session)->game;
    // Chunk (1, -1): the origin is (16, 0, -16), the player 4.5 and 8.75 blocks into it.
    EXPECT_EQ(game.world.origin, (IVec3{16, 0, -16}));
    EXPECT_EQ(game.player.position, (std::array<double, 3>{4.5, 10.0, 8.75}));
    EXPECT_EQ(game.player.game_mode, GameMode::Survival);
    EXPECT_EQ(game.player.flying, 0);
    EXPECT_TRUE(game.installed.mining_tags);
    EXPECT_TRUE(game.installed.recipes);
    EXPECT_TRUE(game.installed.block_loot_tables);
    for (const auto& tool : game.installed.tool_transformations) EXPECT_TRUE(tool);
    EXPECT_FALSE((*session)->skins) << "no GUI assets: no skins";
    EXPECT_TRUE(o.fake.reader_started);
    // The reader is started after the meshing and before the trims.
    const std::vector<std::string>& calls = o.fake.calls;
    // A call that was never made yields the size of the list, so a missing mesh or reader call
    // fails the comparisons just as a wrong order does.
    const auto at = [&calls](std::string_view call) { return std::ranges::find(calls, call) - calls.begin(); };
    EXPECT_LT(at("mesh 4096"), at("chunk reader 6"));
    EXPECT_LT(at("chunk reader 6"), at("trims"));
  }
  EXPECT_EQ(open_saved_world_files_below(o.world), before);
}

// The chest loot is read after the block loot and passes over the documents that loaded as block
// tables: a broken block table is reported once, by the block loot; a chest table at a block's path is
// a chest table all the same; a broken chest table is left out without a word.
TEST(StartPlaySession, BrokenLootTablesAreReportedOnceAndTheChestTablesLoadAfterTheBlockLoot) {
  const auto table_path = [](std::string_view table) {
    return fmt::format("data/voxelmoor/loot_table/{}.json", table);
  };
  // One document in two roles: a valid table under chests/, and under blocks/dirt a table whose
  // type the block loader refuses.
  const std::string chest =
      R"({"type": "voxelmoor:chest", "pools": [{"rolls": 1, "entries": [{"type": "item", "name": "stick"}]}]})";
  testing::GameFolderBuilder installation = testing::play_installation();
  installation.client_entry(table_path("blocks/grass_block"), "{")
      .client_entry(table_path("blocks/dirt"), chest)
      .client_entry(table_path("blocks/sand"), R"({"type": "voxelmoor:block", "pools": []})")
      .client_entry(table_path("chests/kept"), chest)
      .client_entry(table_path("chests/broken"), "{");
  Opening o(installation);
  o.write_world(testing::WorldBuilder::level_data(), saved_player());
  Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
  ASSERT_TRUE(session) << open_saved_world_error_of(session) << "\n" << o.err;

  const std::vector<std::string> lines = testing::lines_of(o.err);
  // A lower bound, because block tables the installation lacks are listed as well.
  ASSERT_GE(lines.size(), 2u) << o.err;
  EXPECT_TRUE(lines[0].starts_with(
      fmt::format("loot issue: invalid block loot table {}: invalid JSON", table_path("blocks/grass_block"))))
      << lines[0];
  EXPECT_TRUE(lines[1].starts_with(fmt::format("loot issue: invalid block loot table {}: ", table_path("blocks/dirt"))))
      << lines[1];
  // The chest loader passes the same two documents again; a count of one shows that it does not
  // repeat the report.
  for (std::string_view table : {"blocks/grass_block", "blocks/dirt"}) {
    EXPECT_EQ(std::ranges::count_if(lines, [&](const std::string& line) { return line.contains(table_path(table)); }),
              1)
        << table << "\n"
        << o.err;
  }
  for (std::string_view quiet : {"blocks/sand", "chests/", "Chest loot"}) {
    EXPECT_FALSE(o.err.contains(quiet)) << quiet << "\n" << o.err;
  }

  const LoadedGame& game = (*session)->game;
  ASSERT_TRUE(game.installed.chest_loot_tables);
  // The ids are compared in the container's own order. blocks/sand is absent because it loaded as
  // a block table, and the two documents holding "{" because they cannot be parsed.
  std::vector<std::string> chests;
  for (const auto& [id, table] : (*game.installed.chest_loot_tables)->tables) chests.push_back(id.to_string());
  EXPECT_EQ(chests, (std::vector<std::string>{"voxelmoor:blocks/dirt", "voxelmoor:chests/kept"}));
  ASSERT_TRUE(game.installed.block_loot_tables);
  EXPECT_TRUE((*game.installed.block_loot_tables)->blocks->contains(ResourceId{"voxelmoor", "blocks/sand"}));
}

TEST(StartPlaySession, SavedRotationAndPositionCases) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    std::optional<NbtTag> rotation;  // none: absent
    bool has_pos;
    double x;
    const char* error;  // empty: opens
    // The angles are in radians. These last three fields are compared when the case opens; the
    // error rows leave them 0.
    float yaw;
    float pitch;
    std::int32_t origin_x;
  };
  // A missing rotation counts as yaw 0 and pitch 0. Saved yaw 0 becomes pi in the game's view, and
  // pitch 100 is limited to 90 degrees and changes sign, giving -pi/2. The origin is the west edge
  // of the player's chunk: x 20.5 gives 16, and x -0.5 gives -16 because the chunk number is
  // floored, not cut towards zero. The position 3e9 would not even fit the 32-bit origin.
  const std::vector<Case> cases = {
      {"no rotation", std::nullopt, true, 20.5, "", 3.1415927f, 0.0f, 16},
      {"pitch 100", list(TagId::Float, {NbtTag(0.0f), NbtTag(100.0f)}), true, 20.5, "", 3.1415927f, -1.5707964f, 16},
      {"three floats", list(TagId::Float, {NbtTag(0.0f), NbtTag(0.0f), NbtTag(0.0f)}), true, 20.5,
       "player Rotation must contain two finite floats", 0, 0, 0},
      {"two doubles", list(TagId::Double, {NbtTag(0.0), NbtTag(0.0)}), true, 20.5,
       "player Rotation must contain two finite floats", 0, 0, 0},
      {"a NaN", list(TagId::Float, {NbtTag(nan), NbtTag(0.0f)}), true, 20.5,
       "player Rotation must contain two finite floats", 0, 0, 0},
      {"no Pos", std::nullopt, false, 0, "world has no saved player position and cannot yet be opened", 0, 0, 0},
      {"x -0.5", std::nullopt, true, -0.5, "", 3.1415927f, 0.0f, -16},
      // The saved position is clamped inside the world's horizontal limit before the origin is taken.
      {"x 3e9", std::nullopt, true, 3e9, "", 3.1415927f, 0.0f, 30'000'512},
  };
  for (const Case& c : cases) {
    Opening o;
    Compound player;
    if (c.has_pos) player.put("Pos", position(c.x, 10.0, 0.5));
    if (c.rotation) player.put("Rotation", c.rotation->clone());
    o.write_world(testing::WorldBuilder::level_data(), player);
    Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
    if (*c.error != '\0') {
      EXPECT_EQ(open_saved_world_error_of(session), c.error) << c.name;
      // A refused opening prints nothing itself; its reason is in the returned error.
      EXPECT_EQ(o.out, "") << c.name;
      EXPECT_EQ(o.err, "") << c.name;
      // The lock went with the failure: the world opens again at once.
      EXPECT_TRUE(WorldHandle::open_for_play(o.world, DimensionId{"voxelmoor", "overworld"})) << c.name;
      continue;
    }
    ASSERT_TRUE(session) << c.name << ": " << open_saved_world_error_of(session);
    const LoadedGame& game = (*session)->game;
    EXPECT_EQ(game.player.yaw, c.yaw) << c.name;
    EXPECT_EQ(game.player.pitch, c.pitch) << c.name;
    EXPECT_EQ(game.world.origin.x, c.origin_x) << c.name;
  }
}

// A world without player data. In adventure the search keeps to the spawn column (31, 3), at the
// east edge of chunk (1, 0): it rises through the stone eight steps per answer, asks for the spawn
// chunk, then for chunk (2, 0), which the standing box reaches into, and starts over after each.
TEST(StartPlaySession, TheSpawnSearchImportsTheChunksItAsksFor) {
  Opening o;
  Compound data = testing::WorldBuilder::level_data();
  // The spawn's y of 0 is inside the stone, whose top is at y 12 in both chunks, so the search has
  // to rise before the player can stand.
  put_spawn(data, NbtIntArray{31, 0, 3});
  data.put("GameType", NbtTag(2));
  testing::WorldBuilder world = o.write_world(data, std::nullopt);
  world.chunk(1, 0, stone_chunk_to(1, 0, 12)).chunk(2, 0, stone_chunk_to(2, 0, 12));
  world.write();
  // Skins are asked for when GUI assets are present. An empty set is enough, since the skin loader
  // is a fake.
  o.gui = Shared<GuiAssets>::make();
  Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
  ASSERT_TRUE(session) << open_saved_world_error_of(session) << "\n" << o.err;
  EXPECT_EQ(o.out, "");
  const LoadedGame& game = (*session)->game;
  EXPECT_TRUE(restore::has_loaded_chunk(BlockReads(game), 1, 0));
  EXPECT_TRUE(restore::has_loaded_chunk(BlockReads(game), 2, 0));
  EXPECT_EQ(game.world.origin, (IVec3{16, 0, 0}));
  // Relative to the origin: 31 - 16 = 15 and 3 - 0 = 3, each with a half added for the middle of
  // the block.
  EXPECT_EQ(game.player.position, (std::array<double, 3>{15.5, 12.0, 3.5}));  // on the stone
  ASSERT_TRUE(game.setup.world_respawn);
  EXPECT_EQ(game.setup.world_respawn->radius, 10);
  // A new player's fresh identity names the skins.
  ASSERT_TRUE(game.player.identity);
  // The identity is new in each opening, so the expected entry is built from the game's own value,
  // not from a constant.
  EXPECT_NE(std::ranges::find(o.fake.calls, "skins " + world_opening::uuid_text(*game.player.identity)),
            o.fake.calls.end());
  EXPECT_TRUE((*session)->skins);
  EXPECT_EQ(game.survival.health_and_food, HealthAndFood{});
}

// A survival player's search walks the columns round the spawn in an order of its own random; every
// column of these four chunks offers the stone's top.
TEST(StartPlaySession, ASurvivalSpawnSearchStandsOnTheGroundNearTheSpawn) {
  Opening o;
  testing::WorldBuilder world = o.write_world(testing::WorldBuilder::level_data(), std::nullopt);
  // Chunks -1 and 0 on both axes cover columns -16 to 15, which holds the 10 columns either way
  // that the checks below allow.
  for (const std::int32_t x : {-1, 0}) {
    for (const std::int32_t z : {-1, 0}) world.chunk(x, z, testing::WorldBuilder::stone_chunk(x, z));
  }
  world.write();
  Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
  ASSERT_TRUE(session) << open_saved_world_error_of(session) << "\n" << o.err;
  const LoadedGame& game = (*session)->game;
  const IVec3& origin = game.world.origin;
  const std::array<double, 3>& p = game.player.position;
  EXPECT_EQ(p[1], 4.0);
  // Adding the origin gives world coordinates, and taking off the half block gives the column's
  // number. The random walk may choose a different column each time, so the distance is bounded
  // instead of compared.
  EXPECT_LE(std::abs(p[0] + origin.x - 0.5), 10.0);
  EXPECT_LE(std::abs(p[2] + origin.z - 0.5), 10.0);
  EXPECT_EQ(game.player.game_mode, GameMode::Survival);
}

TEST(StartPlaySession, SpawnSearchFailures) {
  struct Case {
    const char* name;
    std::optional<Compound> chunk;  // chunk (0, 0), when the world has it
    const char* error;
  };
  // The first world has a level but no chunk. In the second the blocks are there and could be
  // stood on, yet the Status short of full makes the search refuse them.
  const std::vector<Case> cases = {
      {"a chunk the world lacks", std::nullopt, "initial spawn chunk 0, 0 is missing and cannot yet be generated"},
      {"a chunk that is not complete", stone_chunk_to(0, 0, 4, "voxelmoor:features"),
       "cannot determine a safe initial player spawn: respawn chunk is not complete"},
  };
  for (const Case& c : cases) {
    Opening o;
    Compound data = testing::WorldBuilder::level_data();
    put_spawn(data, NbtIntArray{8, 0, 8});
    // Adventure keeps the search to the spawn's own column, in the middle of chunk (0, 0), so the
    // outcome hangs on that chunk.
    data.put("GameType", NbtTag(2));
    testing::WorldBuilder world = o.write_world(data, std::nullopt);
    if (c.chunk) world.chunk(0, 0, *c.chunk);
    world.write();
    EXPECT_EQ(open_saved_world_error_of(o.open()), c.error) << c.name;
    EXPECT_EQ(o.out, "") << c.name;
  }
}

TEST(StartPlaySession, AWorldSpawnOutsideTheBorderStartsAtItsCentre) {
  Opening o;
  Compound data = testing::WorldBuilder::level_data();
  // This column is in chunk (31, 31), which the test never writes, so the opening can succeed only
  // by moving to the border's centre.
  data.put("spawn", Compound{{"dimension", str("voxelmoor:overworld")},
                             {"pos", NbtTag(NbtIntArray{500, 7, 500})},
                             {"yaw", NbtTag(0.0f)},
                             {"pitch", NbtTag(0.0f)}});
  data.put("GameType", NbtTag(2));  // adventure: the world spawn's column, adjusted only upwards or downwards
  testing::WorldBuilder world = o.write_world(data, std::nullopt);
  world.document("dimensions/voxelmoor/overworld/data/voxelmoor/world_border.dat",
                 testing::WorldBuilder::document_root(Compound{{"center_x", NbtTag(-40.7)},
                                                               {"center_z", NbtTag(3.2)},
                                                               {"damage_per_block", NbtTag(0.2)},
                                                               {"safe_zone", NbtTag(5.0)},
                                                               {"warning_blocks", NbtTag(std::int32_t{5})},
                                                               {"warning_time", NbtTag(std::int32_t{300})},
                                                               {"size", NbtTag(64.0)},
                                                               {"lerp_time", NbtTag(std::int64_t{0})},
                                                               {"lerp_target", NbtTag(64.0)}}));
  // The centre's column x is -41, and -41 / 16 floors to -3. That chunk starts at -48, so the
  // column is 7 blocks into it and the player stands at 7.5.
  world.chunk(-3, 0, testing::WorldBuilder::stone_chunk(-3, 0));
  world.write();
  Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
  ASSERT_TRUE(session) << open_saved_world_error_of(session) << "\n" << o.err;
  const LoadedGame& game = (*session)->game;
  // Column (-41, 3) of chunk (-3, 0); the search runs without its walk and places the player on
  // the column's stone.
  EXPECT_EQ(game.world.origin, (IVec3{-48, 0, 0}));
  EXPECT_TRUE(game.spawn_respawn.walk_disabled);
  EXPECT_EQ(game.player.position, (std::array<double, 3>{7.5, 4.0, 3.5}));
  EXPECT_EQ(game.player.game_mode, GameMode::Adventure);
}

TEST(StartPlaySession, ANetherWorldSpawnStartNeedsAdventure) {
  for (const std::int32_t game_type : {0, 2}) {
    Opening o;
    // The type states a ceiling, so survival, game type 0, has no open sky to search under and is
    // refused, while adventure, game type 2, starts at the spawn's column.
    o.fake.types["voxelmoor:the_nether"] = dimension_type(true, false);
    Compound data = testing::WorldBuilder::level_data();
    put_spawn(data, NbtIntArray{8, 70, 8}, "voxelmoor:the_nether");
    data.put("GameType", NbtTag(game_type));
    testing::WorldBuilder world = o.write_world(data, std::nullopt);
    // The chunk is stored under the nether because the opening takes the dimension from the world
    // spawn when there is no player.
    world.chunk(0, 0, testing::WorldBuilder::stone_chunk(0, 0), "voxelmoor/the_nether");
    world.write();
    Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
    if (game_type == 2) {
      ASSERT_TRUE(session) << open_saved_world_error_of(session);
      // Down from above the build height to the stone's top.
      EXPECT_EQ((*session)->game.player.position, (std::array<double, 3>{8.5, 4.0, 8.5}));
      EXPECT_EQ((*session)->game.world.world->dimension, "voxelmoor:the_nether");
      EXPECT_EQ((*session)->game.restores.weather_participation, 0);
    } else {
      EXPECT_EQ(open_saved_world_error_of(session), "cannot determine the world spawn in this dimension yet");
    }
  }
}

TEST(StartPlaySession, SavedPlayerStateCases) {
  struct Case {
    const char* name;
    std::int32_t game_type;
    NbtTag abilities;
    std::optional<NbtTag> score;
    std::uint8_t flying;
    std::int32_t restored_score;
  };
  // Survival ignores abilities, so a number in place of a compound does no harm, and a score saved
  // as 3.9 is restored as 3. A spectator flies although the saved flag is 0, and a score saved as
  // text counts as 0. Creative follows its flag, and an absent score is 0 too.
  const std::vector<Case> cases = {
      {"survival skips broken abilities", 0, NbtTag(std::int32_t{5}), NbtTag(3.9), 0, 3},
      {"spectator always flies", 3, Compound{{"flying", NbtTag(std::int8_t{0})}}, testing::str("5"), 1, 0},
      {"creative keeps the saved flag", 1, Compound{{"flying", NbtTag(std::int8_t{0})}}, std::nullopt, 0, 0},
  };
  for (const Case& c : cases) {
    Opening o;
    Compound player = saved_player();
    // Takes the place of the survival type that saved_player() has set.
    player.put("playerGameType", NbtTag(c.game_type));
    player.put("abilities", c.abilities.clone());
    if (c.score) player.put("Score", c.score->clone());
    o.write_world(testing::WorldBuilder::level_data(), player);
    Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
    ASSERT_TRUE(session) << c.name << ": " << open_saved_world_error_of(session);
    EXPECT_EQ((*session)->game.player.flying, c.flying) << c.name;
    EXPECT_EQ((*session)->game.survival.score, c.restored_score) << c.name;
  }
}

TEST(StartPlaySession, ABrokenSeedWarnsAndARespawnElsewhereIsSkippedSilently) {
  Opening o;
  Compound player = saved_player();
  // The player opens in the overworld, so a respawn in the nether belongs to a dimension that is
  // not loaded.
  player.put("respawn", Compound{{"dimension", str("voxelmoor:the_nether")},
                                 {"pos", NbtTag(NbtIntArray{1, 70, 1})},
                                 {"yaw", NbtTag(0.0f)},
                                 {"pitch", NbtTag(0.0f)}});
  testing::WorldBuilder world = o.write_world(testing::WorldBuilder::level_data(), player);
  // A seed that is no number, beside dimensions that read.
  world.document("data/voxelmoor/world_gen_settings.dat",
                 testing::WorldBuilder::document_root(Compound{{"seed", str("x")}, {"dimensions", Compound{}}}));
  Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
  ASSERT_TRUE(session) << open_saved_world_error_of(session);
  EXPECT_NE(o.err.find("Cannot read the world seed for biome colors: "), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("respawn"), std::string::npos) << o.err;
  const LoadedGame& game = (*session)->game;
  EXPECT_FALSE(game.setup.saved_respawn);
  EXPECT_EQ(game.survival.respawn.no_saved_respawn, 0) << "the saved respawn was neither restored nor cleared";
  // The unreadable seed does not stop the opening: the session starts with neither a world seed
  // nor random sequences, and the warning above tells of it.
  EXPECT_FALSE(game.restores.world_seed);
  EXPECT_FALSE(game.setup.random_sequences);
}

// An installation whose data packs cannot be listed for enchantments: a folder pack whose enchantment
// folder links outside the pack.
void break_enchantments(Opening& o, Compound& data) {
  const fs::path pack = o.world / "datapacks" / "broken";
  testing::PackBuilder().metadata(R"({"pack":{"description":""}})").write_folder(pack);
  fs::create_directories(pack / "data" / "voxelmoor" / "enchantment");
  // The target has to exist, so that the link is refused for leading out of the pack and not for
  // leading nowhere.
  fs::create_directories(o.dir / "outside");
  testing::symlink(o.dir / "outside", pack / "data" / "voxelmoor" / "enchantment" / "escape");
  // The pack takes part only when the level enables it, and "file/broken" names the folder
  // datapacks/broken. The entry goes into data, so this function has to run before write_world.
  data.put("DataPacks", Compound{{"Enabled", list(TagId::String, {str("vanilla"), str("file/broken")})},
                                 {"Disabled", list(TagId::String, {})}});
}

TEST(StartPlaySession, WithoutEnchantmentsANewPlayerOpensButASavedOneFails) {
  {
    // With a new player the opening goes on without the enchantments and warns that the item
    // damage rules are unavailable.
    Opening o;
    Compound data = testing::WorldBuilder::level_data();
    break_enchantments(o, data);
    put_spawn(data, NbtIntArray{8, 0, 8});
    data.put("GameType", NbtTag(2));
    testing::WorldBuilder world = o.write_world(data, std::nullopt);
    world.chunk(0, 0, testing::WorldBuilder::stone_chunk(0, 0));
    world.write();
    Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
    ASSERT_TRUE(session) << open_saved_world_error_of(session);
    EXPECT_NE(o.err.find("Item damage rules are unavailable: "), std::string::npos) << o.err;
  }
  {
    // With a saved player the same pack ends the opening, and the problem is returned as the error
    // instead of printed as a warning.
    Opening o;
    Compound data = testing::WorldBuilder::level_data();
    break_enchantments(o, data);
    o.write_world(data, saved_player());
    const std::string error = open_saved_world_error_of(o.open());
    EXPECT_TRUE(error.starts_with("cannot load enchantments from the active data packs: ")) << error;
    EXPECT_EQ(o.out, "");
  }
}

TEST(StartPlaySession, RecipeIssuesPrintTwentyLines) {
  testing::GameFolderBuilder installation = testing::play_installation();
  // "{}" is readable JSON but no recipe, so the 25 files give more issues than the twenty lines
  // that may be printed.
  for (int i = 0; i < 25; ++i) installation.client_entry(fmt::format("data/voxelmoor/recipe/r{:02}.json", i), "{}");
  Opening o(installation);
  o.write_world(testing::WorldBuilder::level_data(), saved_player());
  Result<std::unique_ptr<PreparedPlaySession>> session = o.open();
  ASSERT_TRUE(session) << open_saved_world_error_of(session);
  // Counted by prefix, because the issues of the missing loot tables go to the same stream.
  std::size_t recipe_lines = 0;
  for (const std::string& line : testing::lines_of(o.err)) recipe_lines += line.starts_with("recipe issue: ") ? 1 : 0;
  EXPECT_EQ(recipe_lines, 20u) << o.err;
}

TEST(StartPlaySession, RequiredTablesEndTheOpening) {
  struct Case {
    const char* left_out;
    const char* error_start;
  };
  // Each case builds an installation that lacks one file. The error is compared by its start,
  // since the cause after the colon is not what this test fixes.
  const std::vector<Case> cases = {
      {"data/voxelmoor/block_transformer/shovel.json", "cannot load tool block transformations: "},
      {"data/voxelmoor/tags/block/mineable/axe.json",
       "월드의 도구 채굴 태그를 읽을 수 없습니다. 활성 데이터팩과 Voxelmoor 26.3 설치를 확인하세요: "},
  };
  for (const Case& c : cases) {
    Opening o(testing::play_installation({c.left_out}));
    o.write_world(testing::WorldBuilder::level_data(), saved_player());
    const std::string error = open_saved_world_error_of(o.open());
    EXPECT_TRUE(error.starts_with(c.error_start)) << c.left_out << ": " << error;
    EXPECT_EQ(o.out, "") << c.left_out;
  }
}

TEST(StartPlaySession, AnInlineDimensionTypeMustBeOneBoundedDocument) {
  // Valid when it stands alone, so in the first case the refusal comes from what follows it. That
  // tail is given with its length, 3, because a string made from the bare literal would end at the
  // NUL and be empty.
  const std::string type = R"({"min_y": 0, "height": 64, "has_skylight": true})";
  // The 100000 open brackets are far past the limit of 512, so the reader has to stop by its own
  // count instead of nesting on to the end of the text.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {type + std::string("\0{}", 3), "JSON text holds a NUL byte at byte"},
      {R"({"x": )" + std::string(100000, '['), "JSON nesting is deeper than 512 levels"},
  };
  for (const auto& [text, cause] : cases) {
    Opening o;
    o.write_world(testing::WorldBuilder::level_data(), saved_player());
    o.fake.inline_type = text;
    const std::string error = open_saved_world_error_of(o.open());
    // Searched for anywhere in the text, so the error may carry context in front of this part and
    // a byte position or other detail after it.
    EXPECT_NE(error.find("invalid inline dimension type: " + cause), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace loam
