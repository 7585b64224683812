#include "app/saved_world/tests/play_scenario.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <variant>

#include "platform/thread.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/state/frame_driver.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/spawn_chunks.h"
#include "session/game/world/tick_probes.h"
#include "testing/wait.h"

namespace loam {
namespace {

using testing::PlayScenario;
using testing::PlayWorldOptions;
namespace world = testing::play_world;

TEST(PlayScenario, ThePlayWorldOpensAsTheProgramOpensItAndThePlayerStandsOnTheGrass) {
  PlayScenario play;
  EXPECT_EQ(play.block_name({0, world::kGroundTop, 0}), "voxelmoor:grass_block");
  EXPECT_EQ(play.block_name({5, 10, 0}), "voxelmoor:water");
  EXPECT_EQ(play.block_name(world::kChest), "voxelmoor:chest");
  EXPECT_EQ(play.position()[1], world::kStandY);
  EXPECT_EQ(play.player().on_ground, 1);
  EXPECT_EQ(play.sky_light({0, world::kStandY, 0}), 15);
  EXPECT_EQ(play.sky_light(world::kRoomCentre), 0);
}

using testing::PlayItem;
using testing::walk;

constexpr std::array<double, 3> kPondBottom{5.5, world::kPondMin.y, 0.5};

// Breaks the block the view points at in creative mode, where one attack takes it.
void break_in_creative(PlayScenario& play) {
  play.input(PlayerInput(InputKind::Attack));
  play.ticks(1);
  play.input(PlayerInput(InputKind::StopBreaking));
  play.ticks(1);
}

TEST(PlayScenario, WalkingIntoThePondTheGameSwimsBreathesAndDrowns) {
  PlayWorldOptions options;
  options.position = {5.5, world::kStandY, world::kPondMin.z - 3.5};  // north of the pond, facing it
  PlayScenario play(options);
  EXPECT_FALSE(play.game().player_phases.in_water);
  play.ticks(40, {walk(1.0f)});
  play.ticks(1, {walk(0.0f)});
  EXPECT_GT(play.position()[2], world::kPondMin.z);
  EXPECT_TRUE(play.game().player_phases.in_water);
  EXPECT_GT(play.game().player_phases.fluids.water.height, 0.0);

  // Holding jump in deep water swims up.
  play.place_player(kPondBottom);
  play.ticks(2);
  const double bottom = play.position()[1];
  play.ticks(10, {walk(0.0f, 0.0f, true)});
  play.ticks(1, {walk(0.0f)});
  EXPECT_GT(play.position()[1], bottom + 0.3);

  // At the bottom the air runs out, and then the player drowns.
  play.place_player(kPondBottom);
  play.ticks(20);
  EXPECT_EQ(play.player().eyes_in_water, 1);
  EXPECT_LT(play.health().air, 300);
  EXPECT_EQ(play.health().health, 20.0f);
  play.ticks(300);
  EXPECT_LT(play.health().health, 20.0f);
}

TEST(PlayScenario, AFallOfTenBlocksHurtsOnStoneAndNotIntoDeepWater) {
  PlayWorldOptions options;
  options.natural_regeneration = false;  // nothing heals the fall before it is read
  PlayScenario play(options);
  play.place_player({-5.5, world::kStandY + 10.0, 6.5});
  play.ticks(40);
  EXPECT_EQ(play.position()[1], world::kStandY);
  EXPECT_LE(play.health().health, 14.0f);

  PlayScenario wet(options);
  wet.place_player({5.5, world::kStandY + 10.0, 0.5});
  wet.ticks(40);
  EXPECT_LT(wet.position()[1], world::kStandY);
  EXPECT_EQ(wet.health().health, 20.0f);
}

TEST(PlayScenario, LavaSetsThePlayerBurningAndWaterPutsTheFireOut) {
  PlayScenario play;
  play.place_player({-5.5, world::kLavaMin.y, -5.5});
  play.ticks(10);
  EXPECT_GT(play.player().fire_ticks, 0);
  EXPECT_LT(play.health().health, 20.0f);
  play.place_player(kPondBottom);
  play.ticks(3);
  EXPECT_LE(play.player().fire_ticks, 0);
}

// A creative player in the middle of the room, looking straight up at its roof.
PlayWorldOptions under_the_roof() {
  PlayWorldOptions options;
  options.game_mode = 1;
  options.position = {world::kRoomCentre.x + 0.5, world::kStandY, world::kRoomCentre.z + 0.5};
  options.pitch = -90.0f;
  return options;
}

TEST(PlayScenario, BreakingTheRoofLetsSkyLightIntoTheRoom) {
  const PlayWorldOptions options = under_the_roof();
  PlayScenario play(options);
  const IVec3 roof{world::kRoomCentre.x, world::kRoomMax.y, world::kRoomCentre.z};
  const IVec3 below{roof.x, roof.y - 1, roof.z};
  ASSERT_EQ(play.block_name(roof), "voxelmoor:oak_planks");
  ASSERT_EQ(play.sky_light(below), 0);
  break_in_creative(play);
  EXPECT_EQ(play.block_name(roof), "voxelmoor:air");
  // The sky-light job runs on its own thread and the tick only looks at it; the wait's bound only
  // keeps a broken job from hanging the test.
  EXPECT_TRUE(testing::wait_until([&] {
    play.ticks(1);
    return play.sky_light(world::kRoomCentre) != 0;
  }));
  EXPECT_EQ(play.sky_light(below), 15);
  EXPECT_EQ(play.sky_light(world::kRoomCentre), 15);
  EXPECT_EQ(play.sky_light({world::kRoomCentre.x + 1, world::kRoomCentre.y, world::kRoomCentre.z}), 14);
}

namespace meadow = testing::meadow;

// The downward angle, in degrees, at which a player standing at `stand` (eyes 1.62 up) facing south
// sees `point`.
float pitch_towards(const std::array<double, 3>& stand, const std::array<double, 3>& point) {
  const double drop = stand[1] + 1.62 - point[1];
  return static_cast<float>(std::atan2(drop, point[2] - stand[2]) * 180.0 / std::numbers::pi);
}

// Sky-light jobs run on the test's thread as they start: as in play, where a job takes less than the
// gap between ticks, the tick after the one that started it installs its light.
void run_light_jobs_between_ticks(PlayScenario& play, int* starts = nullptr) {
  play.game().changes.sky_light.starter = [starts](SkyLightJob job) {
    if (starts != nullptr) ++*starts;
    sky_light_thread_main(std::move(job));
    return std::optional<std::jthread>(std::jthread());
  };
}

// The meadow is shaped like a world played in for a while: every section of its build height, its
// light as a game saved it, no light source. What the player breaks there leaves faces that only sky
// light reaches: the tick after the break starts its job, the next one holds its light, and the view
// the renderer is handed moves with it.
TEST(PlayScenario, InTheMeadowABrokenBlockIsLitByTheSkyInTheTickThatFollows) {
  PlayWorldOptions options = testing::meadow_world();
  options.game_mode = 1;
  options.pitch = pitch_towards(meadow::kSpawn, {meadow::kLawn.x + 0.5, meadow::kLawn.y + 1.0, meadow::kLawn.z + 0.5});
  PlayScenario play(options);
  run_light_jobs_between_ticks(play);
  LoadedGame& game = play.game();
  const float wall_pitch =
      pitch_towards(meadow::kSpawn, {meadow::kWallFoot.x + 0.5, meadow::kWallFoot.y + 0.5, meadow::kWallFoot.z});

  struct Case {
    const char* what;
    IVec3 at;
    float pitch;  // degrees
    std::uint8_t lit;
  };
  // The lawn's hole opens to the sky; under the wall's upper block the light comes in from the sides.
  const Case cases[] = {{"the lawn", meadow::kLawn, options.pitch, 15},
                        {"the wall's foot", meadow::kWallFoot, wall_pitch, 14}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The game's view turns the other way from the saved one: a negative pitch looks down.
    play.input(testing::look_at(game, game.player.yaw, -c.pitch * std::numbers::pi_v<float> / 180.0f));
    play.ticks(1);
    ASSERT_EQ(play.sky_light(c.at), 0) << "stored as the inside of a solid block";
    play.input(PlayerInput(InputKind::Attack));
    play.ticks(1);
    ASSERT_EQ(play.block_name(c.at), "voxelmoor:air");
    const std::uint64_t broken_epoch = game.world.change_epoch;
    play.input(PlayerInput(InputKind::StopBreaking));
    play.ticks(2);
    EXPECT_EQ(play.sky_light(c.at), c.lit);
    // The renderer meshes the world again when the published change counter moves.
    EXPECT_GT(game.world.change_epoch, broken_epoch);
    frame_driver::rebuild_published_view(game);
    const auto* published = std::get_if<Shared<LoadedWorld>>(&game.published_view()->world);
    ASSERT_NE(published, nullptr);
    EXPECT_EQ((*published)->light_at(c.at.x, c.at.y, c.at.z, 1), std::optional<std::uint8_t>(c.lit));
    EXPECT_EQ(game.published_view()->change_epoch, game.world.change_epoch);
  }
  EXPECT_EQ(game.messages.warnings, std::vector<std::string>{});
}

// Digs as the set-block path does, with the game's rules, at a position in world coordinates.
void dig(LoadedGame& game, IVec3 at) {
  const IVec3 origin = game.world.origin;
  ASSERT_TRUE(pipeline::set_with_updates(BlockChangeContext(game).writes(),
                                         {at.x - origin.x, at.y - origin.y, at.z - origin.z}, game.blocks.air));
}

// A player's base is full of blocks the light list has no row for, a furnace among them: a break
// beside it is lit by the sky as one 20 blocks away is, each in the tick after its job started.
TEST(PlayScenario, BreaksBesideTheFurnaceAndFarFromItAreLitByTheSky) {
  PlayScenario play(testing::meadow_world());
  int starts = 0;
  run_light_jobs_between_ticks(play, &starts);
  LoadedGame& game = play.game();
  const IVec3 beside{meadow::kFurnace.x + 1, meadow::kGroundTop, meadow::kFurnace.z};
  const IVec3 far{beside.x + 20, meadow::kGroundTop, beside.z};
  ASSERT_EQ(play.block_name({meadow::kFurnace.x, meadow::kFurnace.y, meadow::kFurnace.z}), "voxelmoor:furnace");
  int expected_starts = 0;
  for (const IVec3& at : {beside, far}) {
    SCOPED_TRACE(at.x);
    ASSERT_EQ(play.sky_light(at), 0) << "stored as the inside of a solid block";
    dig(game, at);
    play.ticks(2);
    EXPECT_EQ(starts, ++expected_starts);
    EXPECT_EQ(play.sky_light(at), 15);
  }
  EXPECT_EQ(game.messages.warnings, std::vector<std::string>{});
}

// A break at the saved world's edge needs light from chunks the world does not have: it cannot be lit.
// It is tried again once the cooldown has passed; failing alike, it is given up and the game says why,
// once, while every break after it is lit in the tick after its job started.
TEST(PlayScenario, LightThatCannotBeRecomputedIsReportedOnceAndGivenUp) {
  PlayScenario play(testing::meadow_world());
  int starts = 0;
  run_light_jobs_between_ticks(play, &starts);
  LoadedGame& game = play.game();
  const IVec3 edge{meadow::kFirstChunk * 16, meadow::kGroundTop, 0};
  dig(game, edge);
  play.ticks(2);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(play.sky_light(edge), 0);
  EXPECT_EQ(game.messages.warnings, std::vector<std::string>{});

  play.ticks(SkyLightTracker::kFailureCooldown + 1);
  EXPECT_EQ(starts, 2);
  const std::string sky =
      "sky light cannot be recomputed: the column -62, 0 cannot be measured: chunk -4, 0 is not loaded";
  EXPECT_EQ(game.messages.warnings, std::vector<std::string>{sky});
  EXPECT_TRUE(game.changes.sky_light.dirty.empty());

  int expected_starts = starts;
  for (const IVec3& at : {meadow::kLawn, IVec3{meadow::kLawn.x + 1, meadow::kLawn.y, meadow::kLawn.z}}) {
    SCOPED_TRACE(at.x);
    dig(game, at);
    play.ticks(2);
    EXPECT_EQ(starts, ++expected_starts);
    EXPECT_EQ(play.sky_light(at), 15);
  }
  EXPECT_EQ(play.sky_light(edge), 0);
  // Block light cannot reach past the edge either: the relight the next break brings says so, once.
  const std::vector<std::string> both = {sky, "block light cannot be recomputed: chunk -4, 0 is not loaded"};
  EXPECT_EQ(game.messages.warnings, both);
}

TEST(PlayScenario, NoThreadOfThePlayedWorldOutlivesIt) {
  const std::size_t before = platform::running_worker_threads();
  {
    const PlayWorldOptions options = under_the_roof();
    PlayScenario play(options);
    // A sky-light job starts with the broken roof, and the world goes while it may still run.
    break_in_creative(play);
    play.ticks(1);
  }
  // The bound only turns a thread that never ends into a failure.
  EXPECT_TRUE(testing::wait_until([&] { return platform::running_worker_threads() == before; }))
      << platform::running_worker_threads() - before << " threads still running";
}

// The same end at its worst: the job is held until the world's end asks it to stop, so it relights
// the broken roof while the game that started it is being torn down. It reads only what it was
// handed, and the game is not gone before its job has ended.
TEST(PlayScenario, ASkyLightJobThatRunsWhileItsWorldEndsIsJoinedFirst) {
  std::atomic<int> finished{0};
  {
    const PlayWorldOptions options = under_the_roof();
    PlayScenario play(options);
    play.game().changes.sky_light.starter = testing::hold_sky_light_jobs_until_stopped(finished);
    break_in_creative(play);
    play.ticks(1);
    ASSERT_TRUE(play.game().changes.sky_light.job_running());
    EXPECT_EQ(finished.load(), 0);
  }
  EXPECT_EQ(finished.load(), 1);
}

// The session the opening hands over holds the game beside the chunk reader, the resources and the
// sky data it was opened with, and those go first when the session ends. A game played inside its
// session (a benchmark plays it there) with a job in flight then runs that job while everything
// after the game in the session is already gone: the job reads none of it, and the session's end
// waits for it before the game's world goes.
TEST(PlayScenario, ASkyLightJobInFlightWhenItsPreparedSessionEndsRunsAfterTheReaderAndResourcesAndEndsFirst) {
  std::atomic<int> finished{0};
  const PlayWorldOptions options = under_the_roof();
  PlayScenario play(options, PlayScenario::Hold::Session);
  play.game().changes.sky_light.starter = testing::hold_sky_light_jobs_until_stopped(finished);
  break_in_creative(play);
  play.ticks(1);
  ASSERT_TRUE(play.game().changes.sky_light.job_running());
  std::unique_ptr<PreparedPlaySession> session = play.take_session();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->chunk_reader);
  EXPECT_EQ(finished.load(), 0);
  session.reset();
  EXPECT_EQ(finished.load(), 1);
}

TEST(PlayScenario, MiningTheOreWithAPickaxeDropsExperience) {
  PlayWorldOptions options;
  options.inventory = {PlayItem{0, "voxelmoor:stone_pickaxe", 1}};
  options.pitch = 35.0f;  // down at the ore two blocks south
  PlayScenario play(options);
  ASSERT_EQ(play.block_name(world::kOre), "voxelmoor:diamond_ore");
  play.input(PlayerInput(InputKind::Attack));
  for (int i = 0; i < 200 && play.block_name(world::kOre) != "voxelmoor:air"; ++i) play.ticks(1);
  EXPECT_EQ(play.block_name(world::kOre), "voxelmoor:air");
  play.input(PlayerInput(InputKind::StopBreaking));
  play.ticks(1);
  EXPECT_TRUE(!play.game().orbs.orbs.empty() || play.game().survival.experience.total > 0);
}

TEST(PlayScenario, TheChestOpensAndAnAppleTakenFromItIsTheOnesAfterClosing) {
  PlayWorldOptions options;
  options.position = {world::kChest.x - 1.5, world::kStandY, world::kChest.z + 0.5};
  options.yaw = -90.0f;   // east, at the chest
  options.pitch = 35.0f;  // down at its front
  PlayScenario play(options);
  play.input(PlayerInput(InputKind::Use));
  play.ticks(1);
  ASSERT_TRUE(play.game().inventory->container);
  input::ClickSlot take;
  take.slot_kind = static_cast<std::uint8_t>(ItemSlotKind::Container);
  take.slot_index = 0;
  input::ClickSlot put;
  put.slot_kind = static_cast<std::uint8_t>(ItemSlotKind::Main);
  put.slot_index = 3;
  play.input(PlayerInput(take));
  play.input(PlayerInput(put));
  play.input(PlayerInput(InputKind::ToggleInventory));
  play.ticks(2);

  const PlayerInventory& inventory = *play.game().inventory;
  EXPECT_FALSE(inventory.container);
  ASSERT_TRUE(inventory.main[3]);
  EXPECT_EQ(inventory.main[3]->id, "voxelmoor:apple");
  EXPECT_EQ(inventory.main[3]->count, 3);
  const SavedChest& chest = play.game().chests.records.at(world::kChest);
  EXPECT_FALSE(chest.items[0]);
  ASSERT_TRUE(chest.items[1]);
  EXPECT_EQ(chest.items[1]->id, "voxelmoor:coal");
}

TEST(PlayScenario, SavedBootsCountAsArmourFromTheStart) {
  PlayWorldOptions options;
  options.equipment = {{"feet", "voxelmoor:iron_boots"}};
  PlayScenario play(options);
  ASSERT_TRUE(play.game().inventory->armor[3]);
  EXPECT_EQ(play.game().survival.armor_values, (std::pair{2.0, 0.0}));
  EXPECT_EQ(play.game().published_view()->armor, (std::pair{2.0, 0.0}));
}

TEST(PlayScenario, DroppingTheSelectedStackThrowsOneItemAndThenTheRest) {
  PlayWorldOptions options;
  options.inventory = {PlayItem{0, "voxelmoor:apple", 5}};
  PlayScenario play(options);
  input::DropSelected one;
  play.input(PlayerInput(one));
  play.ticks(1);
  ASSERT_TRUE(play.game().inventory->main[0]);
  EXPECT_EQ(play.game().inventory->main[0]->count, 4);
  ASSERT_EQ(play.game().items.items.size(), 1u);
  EXPECT_EQ(play.game().items.items[0].stack.id, "voxelmoor:apple");
  EXPECT_EQ(play.game().items.items[0].stack.count, 1);

  input::DropSelected all;
  all.whole_stack = 1;
  play.input(PlayerInput(all));
  play.ticks(1);
  EXPECT_FALSE(play.game().inventory->main[0]);
  std::int32_t thrown = 0;
  for (const ItemEntity& item : play.game().items.items) thrown += item.stack.count;
  EXPECT_EQ(thrown, 5);
}

TEST(PlayScenario, BreakingTheStoneBesideTheSandLetsTheSandFall) {
  PlayWorldOptions options;
  options.game_mode = 1;
  options.yaw = 90.0f;     // west
  options.pitch = -30.0f;  // up at the stone beside the sand
  PlayScenario play(options);
  ASSERT_EQ(play.block_name(world::kSandNeighbour), "voxelmoor:stone");
  break_in_creative(play);
  EXPECT_EQ(play.block_name(world::kSandNeighbour), "voxelmoor:air");
  play.ticks(40);
  EXPECT_EQ(play.block_name(world::kSand), "voxelmoor:air");
  EXPECT_EQ(play.block_name({world::kSand.x, world::kStandY, world::kSand.z}), "voxelmoor:sand");
}

TEST(PlayScenario, TheWorldsDifficultyAndRegenerationRuleDecideHealingAndStarving) {
  struct Case {
    std::string difficulty;
    bool regeneration;
    float health;
    bool heals, starves;
  };
  for (const Case& c : {Case{"peaceful", true, 10.0f, true, false}, Case{"peaceful", false, 10.0f, false, false},
                        Case{"easy", true, 10.0f, false, false}, Case{"normal", true, 10.0f, false, true},
                        Case{"normal", true, 1.0f, false, false}, Case{"hard", true, 5.0f, false, true}}) {
    PlayWorldOptions options;
    options.difficulty = c.difficulty;
    options.natural_regeneration = c.regeneration;
    options.health = c.health;
    options.food = 0;
    options.saturation = 0.0f;
    PlayScenario play(options);
    play.ticks(100);
    EXPECT_EQ(play.health().health > c.health, c.heals) << c.difficulty << " " << c.health;
    EXPECT_EQ(play.health().health < c.health, c.starves) << c.difficulty << " " << c.health;
  }
}

TEST(PlayScenario, SnowBesideTheTorchIsOneTheRandomTicksMayMelt) {
  PlayScenario play;
  const IVec3 snow = world::kSnow;
  const auto local = [](std::int32_t v) { return static_cast<std::uint64_t>(v & 15); };
  const std::uint64_t cell = static_cast<std::uint64_t>(snow.y & 15) * 256 + local(snow.z) * 16 + local(snow.x);
  const std::vector<std::uint64_t> cells{cell};
  EXPECT_TRUE(section_has_melting_snow(TickProbeReads(play.game()), snow.x >> 4, snow.z >> 4,
                                       static_cast<std::int8_t>(snow.y >> 4), cells));
}

TEST(PlayScenario, FarmlandCoveredByAStoneTurnsToDirt) {
  PlayScenario play;
  LoadedGame& game = play.game();
  const IVec3 above{world::kFarmland.x, world::kFarmland.y + 1, world::kFarmland.z};
  const std::optional<IVec3> relative = BlockReads(game).relative_position(above);
  ASSERT_TRUE(relative);
  ASSERT_TRUE(pipeline::set_with_updates(BlockChangeContext(game).writes(), *relative,
                                         intern_block_state(StateTables(game), BlockState{"voxelmoor:stone", {}})));
  play.ticks(5);
  EXPECT_EQ(play.block_name(world::kFarmland), "voxelmoor:dirt");
}

TEST(PlayScenario, TheSpawnHeightmapsOfAResidentChunkAreBuiltFromItsBlocks) {
  PlayScenario play;
  LoadedGame& game = play.game();
  const Result<SpawnHeightmaps> built =
      spawn_chunks::build_spawn_heightmaps(game.world, game.heightmap, ChunkPos{0, 0});
  ASSERT_TRUE(built) << built.error().to_string();
  EXPECT_EQ(built->top_y(HeightmapKind::MotionBlocking, 0, 0), world::kGroundTop);
  EXPECT_EQ(built->top_y(HeightmapKind::MotionBlocking, world::kOre.x, world::kOre.z), world::kOre.y);
}

}  // namespace
}  // namespace loam
