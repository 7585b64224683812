/*
 * Writes a small saved world to a temporary directory, opens it from disk, passes what the readers
 * return to the restore calls and then plays one second of it. The documents on disk are the only
 * source of the restored values, so a field lost between reader, restore call and published view
 * shows up in the checks. The restores run in a single sequence before the first frame, because
 * several of them compare a document with state set just before, and many refuse once frame time
 * has passed.
 */
#include <gtest/gtest.h>

#include "persistence/data_documents.h"
#include "persistence/level_dat.h"
#include "persistence/world.h"
#include "persistence/world_clocks.h"
#include "session/entities/saved_effects.h"
#include "session/game/setup/player_restore.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/player_attribute_restores.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/tick/world_clocks.h"
#include "session/items/tests/item_test_support.h"
#include "session/residency/attributes.h"
#include "session/residency/player_data.h"
#include "testing/nbt_builder.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::snbt;

// Meant for frames under a second; 50 gives 50'000'000 nanoseconds, the length of one tick.
constexpr FrameDuration setup_end_to_end_ms(std::uint32_t n) { return {0, n * 1'000'000u}; }

// The world open's tables: empty clock definitions and enchantments, an empty entity registry.
WorldTables opening_tables() {
  WorldTables tables;
  tables.world_clock_definitions = Shared<TimelineIdSet>::make();
  // Empty but present: configure_fall_damage refuses a game that has no enchantment registry.
  tables.enchantments = Shared<EnchantmentRegistry>::make();
  tables.entity_collision_registry = Shared<EntityTypes>::make();
  return tables;
}

// Stands in for the world open: the landed readers feed this calls in the open's order.
void open_saved_world(LoadedGame& game, const WorldHandle& world) {
  // The ASSERT macros need a function returning void and leave only this one when they fail, so
  // the caller has to ask for a fatal failure before it goes on.
  const NbtRoot& level = *world.level;
  // The time goes first, because set_level_data compares the document with the game time and
  // refuses one that differs.
  ASSERT_TRUE(restore::set_game_time(game.driver, game.setup, game.scheduled, *level_dat::read_time(level)));
  ASSERT_TRUE(restore::set_level_data(game.driver, game.setup, world.level));

  const std::optional<NbtRoot> weather_doc = *weather::read_document(world);
  // A world may lack this document; this one was written with it, so an empty result means the
  // reader missed the file.
  ASSERT_TRUE(weather_doc);
  // The state is set before its document is captured, since the capture compares the two. Both
  // come from the same document here and must agree.
  restore::set_weather_state(game.driver, game.setup, game.restores, 1, *weather::decode(*weather_doc), true);
  ASSERT_TRUE(restore::capture_weather_source(game.driver, game.setup, weather_doc));

  const std::optional<NbtRoot> clocks_doc = *world_clocks::read_document(world);
  ASSERT_TRUE(clocks_doc);
  // The document and the states decoded from it are passed together, and the restore refuses them
  // if they differ. It can be done once per game.
  ASSERT_TRUE(restore::restore_world_clocks(game.driver, game.restores, game.setup, *clocks_doc,
                                            *world_clocks::decode(*clocks_doc), true));

  ASSERT_TRUE(restore::set_world_spawn(game.driver, *level_dat::read_world_spawn(level)));

  const std::optional<NbtRoot> saved = *level_dat::read_player(world);
  ASSERT_TRUE(saved);
  // Refers into saved, which has to stay alive for the reads below.
  const NbtTag& player = saved->tag;
  const std::array<double, 3> pos = **player_data::read_position(player);
  const IVec3& o = game.world.origin;
  // The saved position is in world coordinates, while the game keeps positions relative to its
  // origin. With origin (16, 0, -16), the saved (20.5, 65, -3.25) becomes (4.5, 65, 12.75). The
  // motion is a velocity and needs no shift.
  ASSERT_TRUE(restore::restore_player_motion(game.player, game.driver, {pos[0] - o.x, pos[1] - o.y, pos[2] - o.z},
                                             *player_data::read_motion(player)));
  ASSERT_TRUE(restore::publish_initial_weather_terrain(game.driver, game.setup, game.world, game.restores));
  // A player document without a game type falls back to Survival.
  restore::set_game_mode(game.driver, game.setup, game.player, game.survival,
                         player_data::read_game_type(player).value_or(GameMode::Survival));
  restore::set_commands_allowed(game.restores, game.setup, *level_dat::read_allow_commands(level));
  restore::set_death_rules(game.driver, game.restores, game.survival, 0);

  const PlayerExperience xp = player_data::read_experience(player);
  restore::restore_experience(game.survival, game.driver, xp.progress, xp.level, xp.total);
  restore::restore_score(game.survival, game.driver, player_data::read_score(player));
  restore::restore_health_and_food(game.driver, game.setup, game.survival,
                                   *player_data::read_health_and_food(player, 0));
  // Fills the inventory from the player document. It comes before the breathing and armor calls,
  // which are handed game.inventory.
  ASSERT_TRUE(restore::restore_player_data(game, *saved));
  ASSERT_TRUE(restore::restore_breathing_state(game.driver, game.player, game.survival, game.inventory, game.installed,
                                               *player_data::read_breathing_effects(player),
                                               *player_data::read_oxygen_attribute(player)));
  const auto [armor, toughness] = *player_data::read_armor_attributes(player);
  ASSERT_TRUE(restore::apply_armor_equipment(game.driver, game.player, game.survival, game.inventory, game.installed,
                                             armor, toughness));
  // Not const, unlike the armor pair, because both attributes are moved into configure_fall_damage
  // further down.
  auto [safe_fall, fall_multiplier] = *player_data::read_fall_attributes(player);
  ASSERT_TRUE(restore::restore_bounciness(game.player, *player_data::read_bounciness(player)));
  ASSERT_TRUE(restore::restore_jump_strength(game.player, *player_data::read_jump_strength(player)));
  ASSERT_TRUE(restore::restore_gravity(game.player, game.driver, *player_data::read_gravity(player),
                                       player_data::read_no_gravity(player)));
  ASSERT_TRUE(restore::restore_water_movement_efficiency(game.player, game.driver,
                                                         *player_data::read_water_movement_efficiency(player)));
  ASSERT_TRUE(
      restore::restore_movement_efficiency(game.player, game.driver, *player_data::read_movement_efficiency(player)));
  ASSERT_TRUE(
      restore::restore_mining_attributes(game.player, game.driver, *player_data::read_mining_attributes(player)));
  ASSERT_TRUE(restore::configure_fall_damage(game.driver, game.player, game.survival, game.ticks, game.installed,
                                             std::move(safe_fall), std::move(fall_multiplier),
                                             *player_data::read_active_effects(player)));
  ASSERT_TRUE(restore::restore_luck(game.player, game.driver, *player_data::read_luck(player)));
  ASSERT_TRUE(restore::restore_movement_speed(game.player, game.driver, *player_data::read_movement_speed(player)));
  ASSERT_TRUE(restore::restore_attack_speed(game.player, game.driver, *player_data::read_attack_speed(player)));
  // This player has no saved respawn. The call would still be accepted after a short frame but not
  // after a completed tick.
  ASSERT_TRUE(restore::clear_saved_respawn(game.survival, game.driver, game.setup));
}

TEST(SetupEndToEnd, ASavedWorldOpensAndPlays) {
  testing::TempDir dir;
  testing::WorldBuilder builder(dir.path() / "world");
  Compound data = testing::WorldBuilder::level_data();
  data.put("Time", std::int64_t{100});
  // Also decides the name of the player file below: the four integers are written as eight hex
  // digits each and regrouped with dashes, so 1, 2, 3, 4 become
  // 00000001-0000-0002-0000-000300000004.
  data.put("singleplayer_uuid", NbtTag(NbtIntArray{1, 2, 3, 4}));
  data.put("allowCommands", std::int8_t{1});
  data.put("spawn", snbt("{dimension:'voxelmoor:overworld',pos:[I;8,64,8],yaw:0.0f,pitch:0.0f}"));
  builder.level(data);
  builder.document(data_document::kWeatherPath,
                   testing::WorldBuilder::document_root(Compound{{"clear_weather_time", std::int32_t{0}},
                                                                 {"rain_time", std::int32_t{6000}},
                                                                 {"thunder_time", std::int32_t{9000}},
                                                                 {"raining", std::int8_t{1}},
                                                                 {"thundering", std::int8_t{0}}}));
  // Gives the ticks and the rate only; the remaining clock fields are left for the decoder to fill
  // in.
  builder.document(data_document::kWorldClocksPath,
                   testing::WorldBuilder::document_root(
                       Compound{{"voxelmoor:day", Compound{{"total_ticks", std::int64_t{1200}}, {"rate", 1.0f}}}}));
  // Item and attribute ids are written without a namespace on purpose: the checks below expect
  // dirt back as voxelmoor:dirt. Slots 0 and 5 are used so that a loader ignoring the slot number
  // would be noticed.
  const NbtTag player = snbt(
      "{Pos:[20.5d,65.0d,-3.25d],Motion:[0.0d,0.0d,0.0d],Health:18.0f,playerGameType:0,"
      "SelectedItemSlot:0,Inventory:[{Slot:0b,id:'stone',count:12},{Slot:5b,id:'dirt',count:3}],"
      "attributes:[{id:'knockback_resistance',base:0.5d},{id:'gravity',base:0.06d},"
      "{id:'block_break_speed',base:2.0d}],"
      "active_effects:[{id:'voxelmoor:night_vision',duration:400,amplifier:0b}]}");
  testing::write_nbt_file(dir.path() / "world" / "players" / "data" / "00000001-0000-0002-0000-000300000004.dat",
                          player);
  builder.write();

  Result<WorldHandle> world = WorldHandle::open_for_play(dir.path() / "world", DimensionId{"voxelmoor", "overworld"});
  ASSERT_TRUE(world) << world.error().to_string();

  testing::WorldFixture fixture(testing::chunks_around_origin(1));
  fixture.world().dimension = "voxelmoor:overworld";
  // The origin away from zero makes the shift of the saved position visible, and the placement
  // given here differs from the saved one, so the position check cannot pass by default.
  LoadedGame game =
      testing::game_over(fixture, testing::placement_at(0.5f, 64.0f, 0.5f), IVec3{16, 0, -16}, opening_tables());
  open_saved_world(game, *world);
  // A failed ASSERT inside open_saved_world returns only from that function; without this line the
  // checks below would run on a half-restored game.
  if (HasFatalFailure()) return;

  EXPECT_EQ(game.driver.game_time, 100);
  ASSERT_TRUE(game.setup.weather);
  EXPECT_TRUE(game.setup.weather->raining);
  EXPECT_EQ(game.setup.weather->rain_time, 6000);
  EXPECT_EQ(restore::world_clock_state(game.restores, ResourceId{"voxelmoor", "day"})->total_ticks, 1200);
  EXPECT_EQ(game.player.position, (std::array<double, 3>{4.5, 65.0, 12.75}));
  ASSERT_TRUE(game.inventory->main[0] && game.inventory->main[5]);
  EXPECT_EQ(game.inventory->main[0]->count, 12);
  EXPECT_EQ(game.inventory->main[5]->id, "voxelmoor:dirt");
  EXPECT_EQ(game.player.values.knockback_resistance, 0.5);
  EXPECT_EQ(game.player.values.gravity, 0.06);
  EXPECT_EQ(game.player.mining_values.break_speed, 2.0);
  EXPECT_TRUE(game.player.effects.slot(EffectSlotId::NightVision).effect);
  // The streamed text is evaluated only when the check fails, so front() is not called on an empty
  // list.
  EXPECT_TRUE(game.messages.warnings.empty()) << game.messages.warnings.front();

  // Holding the handle keeps this view alive while later ticks publish new ones, which the last
  // check relies on.
  const Shared<PublishedView> view = game.published_view();
  EXPECT_EQ(view->game_time, 100);
  // Rain without thunder starts at full level at once, with no fade-in after loading.
  EXPECT_EQ(view->weather_levels, (WeatherLevels{1.0f, 0.0f, 1.0f, 0.0f}));
  EXPECT_EQ(view->player_view.current_position, game.player.position);
  // The view shares the inventory object with the game; an equal copy would fail this check.
  EXPECT_TRUE(Shared<PlayerInventory>::same(view->inventory, game.inventory));
  EXPECT_EQ(view->health_and_food.health, 18.0f);
  EXPECT_EQ(view->night_vision, 400);
  EXPECT_TRUE(view->world_spawn);

  // Twenty frames of exactly one tick each leave no remainder, so the tick count is exact. Game
  // time goes from 100 to 120, and the day clock at rate 1 from 1200 to 1220.
  for (int i = 0; i < 20; ++i) game.advance_frame(setup_end_to_end_ms(50));
  EXPECT_EQ(game.driver.ticks_completed, 20u);
  EXPECT_EQ(game.driver.game_time, 120);
  EXPECT_EQ(restore::world_clock_state(game.restores, ResourceId{"voxelmoor", "day"})->total_ticks, 1220);
  EXPECT_EQ(game.published_view()->weather_levels->rain, 1.0f);
  EXPECT_EQ(game.published_view()->game_time, 120);
  // The view taken before play never changed.
  EXPECT_EQ(view->game_time, 100);
}

}  // namespace
}  // namespace loam
