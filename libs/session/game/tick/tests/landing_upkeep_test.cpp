/*
 * Drives landing::run and upkeep::run over a small world built around one floor block, then reads
 * back the player, survival values, sounds and blocks. LandingUpkeepLandingGame puts the player on
 * that floor, and its land method sets the fall distance and movement that landing::run works
 * from; UpkeepGame adds the inventory that screens need. LandingRecord and FoodRecord call the
 * single rule functions without a world and log the outcome as a list of calls, which makes the
 * order of steps comparable. Where chance is involved, a second generator in the same state tells
 * how many draws were taken.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/entities/survival.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/tests/game_test_support.h"
#include "session/game/tick/landing.h"
#include "session/game/tick/upkeep.h"
#include "session/game/world/block_rule_calls.h"
#include "session/items/saved_chest.h"
#include "session/items/tests/item_test_support.h"
#include "testing/block_game_fixture.h"
#include "testing/breaking_state.h"

namespace loam {
namespace {

using testing::game_over;
using testing::WorldFixture;

// The floor the player stands on, and a plain sculk sensor three blocks off the landing.
constexpr IVec3 kFloor{0, 63, 0};
constexpr IVec3 kListener{3, 64, 0};

struct LandingUpkeepLandingGame {
  // Must stay declared before game: members are built in the order of declaration, and game is
  // made from the finished fixture.
  WorldFixture fixture;
  LoadedGame game;

  // The floor's top face is at y 64, so the player starts with the feet exactly on it and the
  // ground flag set. Tests of falling through air have to clear the flag themselves.
  explicit LandingUpkeepLandingGame(const BlockState& floor, std::string_view below = "voxelmoor:stone",
                                    WorldTables tables = {})
      : fixture(make(floor, below)), game(game_over(fixture, std::move(tables))) {
    game.player.position = {0.5, 64.0, 0.5};
    game.player.on_ground = 1;
  }
  explicit LandingUpkeepLandingGame(std::string_view floor, std::string_view below = "voxelmoor:stone")
      : LandingUpkeepLandingGame(testing::block(floor), below) {}
  // Static because it runs in the initializer list, before the object has any member to work with.
  static WorldFixture make(const BlockState& floor, std::string_view below) {
    WorldFixture f;
    f.set({0, 62, 0}, below);
    f.set(kFloor, floor);
    f.set(kListener, testing::block("voxelmoor:sculk_sensor",
                                    {{"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "false"}}));
    return f;
  }
  // An unloaded chunk gives a default state instead of a lookup with an id that means nothing.
  BlockState floor() const {
    const auto [loaded, id] = BlockReads(game).full_chunk_block_at(kFloor);
    return loaded ? *game.world.world->state(id) : BlockState{};
  }
  // Both inputs are overwritten on every call, so a landing does not inherit the drop of the one
  // before. A negative dy is a move downwards.
  void land(double fall, double dy = 0.0) {
    game.player.fall_distance = fall;
    game.player_phases.travel_result.movement = {0.0, dy, 0.0};
    landing::run(game);
  }
  std::vector<std::string> sounds() {
    std::vector<std::string> out;
    for (const SoundRecord& s : game.queues.sound_events.take()) {
      // std::to_string writes six decimals, which is why the expected volumes read like 1.000000.
      out.push_back(std::string(s.sound.view()) + "@" + std::to_string(s.volume));
    }
    return out;
  }
  std::string floor_name() const {
    const auto [loaded, id] = BlockReads(game).full_chunk_block_at(IVec3{0, 63, 0});
    return loaded ? game.world.world->state(id)->name : "";
  }
};

TEST(Landing, FallDistanceInTheAirAndInWater) {
  LandingUpkeepLandingGame g("voxelmoor:stone");
  g.game.player.on_ground = 0;
  // Set beforehand so that the landing has something to clear: a player in the air must not keep
  // the block stood on earlier.
  g.game.player_phases.supporting_block = IVec3{0, 63, 0};
  // The drop is added to the distance: 2.0 + 0.5 = 2.5. In water the same sum is thrown away and
  // the distance becomes 0.
  g.land(2.0, -0.5);
  EXPECT_EQ(g.game.player.fall_distance, 2.5);
  EXPECT_FALSE(g.game.player_phases.supporting_block);

  g.game.player_phases.in_water = true;
  g.land(2.5, -0.5);
  EXPECT_EQ(g.game.player.fall_distance, 0.0);
}

TEST(Landing, FarmlandTramplingDrawsEvenWhenTooSmall) {
  struct Case {
    const char* name;
    Pose pose;
    double fall;
    bool trampled;
  };
  for (const Case& c : {Case{"standing after 1.5", Pose::Standing, 1.5, true},
                        Case{"crawling", Pose::Crawling, 1.5, false}, Case{"no fall", Pose::Standing, 0.0, false}}) {
    LandingUpkeepLandingGame g("voxelmoor:farmland");
    g.game.player.pose = c.pose;
    // Copied before the landing, so both generators start in the same state. They match afterwards
    // only if the landing took as many draws as the twin.
    Lcg48Random twin = g.game.randoms.world_random;
    g.land(c.fall);
    EXPECT_EQ(g.floor_name(), c.trampled ? "voxelmoor:dirt" : "voxelmoor:farmland") << c.name;
    // Any fall onto farmland costs one draw, even for the crawling player who tramples nothing;
    // standing there without a fall costs none. Skipping the draw would shift every later use of
    // the world's random.
    if (c.fall > 0.0) twin.next_float();
    EXPECT_EQ(g.game.randoms.world_random.state(), twin.state()) << c.name;
  }
}

TEST(Landing, FallSoundsHoneyAndDamage) {
  struct Case {
    const char* name;
    const char* floor;
    double fall;  // 3 blocks are safe; honey takes a fifth of the rest
    // Whole points, rounded down. On stone 7 - 3 = 4 and 8 - 3 = 5; on honey (7 - 3) / 5 = 0.8
    // becomes 0 and (8 - 3) / 5 is 1.
    float damage;
    // Silence takes away only the block's own fall sound; the hurt and fall sounds of the player
    // remain.
    bool silent;
    // Small or big goes by the damage, not the height: 4 points are small and 5 are big, so 8
    // blocks onto honey, worth 1 point, still sound small. Without damage there is no fall sound
    // at all.
    std::vector<std::string> sounds;
  };
  // The hit's own reaction sounds first, silent or not; the landing's sounds follow it.
  const Case cases[] = {
      {"small fall",
       "voxelmoor:stone",
       7.0,
       4.0f,
       false,
       {"entity.player.hurt@1.000000", "entity.player.small_fall@1.000000", "block.stone.fall@0.500000"}},
      {"big fall",
       "voxelmoor:stone",
       8.0,
       5.0f,
       false,
       {"entity.player.hurt@1.000000", "entity.player.big_fall@1.000000", "block.stone.fall@0.500000"}},
      {"silent",
       "voxelmoor:stone",
       8.0,
       5.0f,
       true,
       {"entity.player.hurt@1.000000", "entity.player.big_fall@1.000000"}},
      {"no damage", "voxelmoor:stone", 3.0, 0.0f, false, {}},
      {"honey without damage", "voxelmoor:honey_block", 7.0, 0.0f, false, {"block.honey_block.slide@1.000000"}},
      {"honey with damage",
       "voxelmoor:honey_block",
       8.0,
       1.0f,
       false,
       {"block.honey_block.slide@1.000000", "entity.player.hurt@1.000000", "entity.player.small_fall@1.000000",
        "block.honey_block.fall@0.500000"}},
  };
  for (const Case& c : cases) {
    LandingUpkeepLandingGame g(c.floor);
    g.game.player.silent = c.silent ? 1 : 0;
    g.land(c.fall);
    EXPECT_EQ(g.sounds(), c.sounds) << c.name;
    // The slide is queued for honey whether or not the fall hurt.
    EXPECT_EQ(g.game.queues.honey_slides.take().size(), std::string_view(c.floor) == "voxelmoor:honey_block" ? 1u : 0u)
        << c.name;
    EXPECT_EQ(g.game.survival.health_and_food.health, 20.0f - c.damage) << c.name;
    EXPECT_EQ(g.game.player.fall_distance, 0.0) << c.name;
  }
  LandingUpkeepLandingGame failed("voxelmoor:stone");
  // An infinite safe distance must not simply count as a fall without damage: the landing reports
  // the attribute in the status messages and counts the damage as inexact.
  failed.game.survival.fall_damage.safe_fall_distance.base = std::numeric_limits<double>::infinity();
  failed.land(4.0);
  EXPECT_EQ(failed.game.messages.status, std::vector<std::string>{"player fall damage: saved attribute is not finite"});
  EXPECT_EQ(failed.game.ticks.damage_inexact, 1);
}

TEST(Landing, DeathCausesOfAFall) {
  struct Case {
    const char* floor;
    double fall;
    DeathCause cause;
  };
  // With 1 health left, 4 - 3 = 1 point is just enough to kill. A fall of 6 blocks makes it a long
  // fall, but pointed dripstone keeps its own cause at the same height.
  for (const Case& c : {Case{"voxelmoor:stone", 6.0, DeathCause::LongFall}, Case{"voxelmoor:stone", 4.0, DeathCause::Fall},
                        Case{"voxelmoor:pointed_dripstone", 6.0, DeathCause::PointedDripstone}}) {
    LandingUpkeepLandingGame g(c.floor);
    g.game.survival.health_and_food.health = 1.0f;
    g.land(c.fall);
    EXPECT_EQ(g.game.survival.health_and_food.health, 0.0f) << c.floor << " " << c.fall;
    EXPECT_EQ(g.game.survival.death.cause, c.cause) << c.floor << " " << c.fall;
  }
}

BlockState sensor_block(std::string_view name) {
  BlockState state =
      testing::block(name, {{"power", "0"}, {"sculk_sensor_phase", "inactive"}, {"waterlogged", "false"}});
  // Only the calibrated sensor is given a facing; the plain one is built without that property.
  if (name == "voxelmoor:calibrated_sculk_sensor") state.properties.emplace("facing", "north");
  return state;
}

// Landings and steps are heard by sculk sensors: one listening three blocks off, and the floor itself
// when it is one. Wool dampens what lands on it; a sneaking step is not heard.
WorldTables landing_tags() {
  VibrationGameEventTags events;
  events.vibrations = {"voxelmoor:hit_ground", "voxelmoor:step"};
  // hit_ground is left out of this list, so it is only the step that sneaking bears on.
  events.ignore_vibrations_sneaking = {"voxelmoor:step"};
  VibrationTags blocks;
  blocks.all_blocks = {"voxelmoor:air",
                       "voxelmoor:stone",
                       "voxelmoor:white_wool",
                       "voxelmoor:magma_block",
                       "voxelmoor:redstone_ore",
                       "voxelmoor:sculk_sensor",
                       "voxelmoor:calibrated_sculk_sensor"};
  blocks.occludes = {"voxelmoor:white_wool"};
  blocks.dampens = {"voxelmoor:white_wool"};
  WorldTables tables;
  tables.vibration_tags = Shared<std::pair<VibrationGameEventTags, VibrationTags>>::make(std::move(events), blocks);
  return tables;
}

// The listener, and the floor when it is a sensor, listen.
void listen_for_landings(LoadedGame& game, const IVec3& floor) {
  testing::add_vibration_sensor(game, kListener);
  // The state may be null, so it is tested before its name is read.
  const BlockState* state = game.world.world->state(BlockReads(game).block_at(floor));
  // The search matches the calibrated sensor's name as well, so the variant has to be picked by
  // the full name afterwards.
  if (state && state->name.find("sculk_sensor") != std::string::npos)
    testing::add_vibration_sensor(
        game, floor,
        state->name == "voxelmoor:calibrated_sculk_sensor" ? SensorVariant::Calibrated : SensorVariant::Plain);
}

std::string heard(const LoadedGame& game, const IVec3& sensor) {
  // The floor is a registered sensor only in the sculk cases, so this has to be asked before the
  // vibration is looked up. An empty text therefore means either no sensor here or nothing heard.
  if (!game.residency.sculk.sensors.contains(sensor)) return "";
  const std::optional<Vibration>& v = testing::heard_vibration(game, sensor);
  return v ? v->game_event : "";
}

TEST(Landing, EventsRedstoneOreAndHotFloor) {
  struct Case {
    const char* name;
    const char* floor;
    // The number is cast to GameMode; 3 is the spectator.
    std::uint8_t mode;
    bool sneaking;
    double fall;
    const char* listener_hears;
    // A step on a sensor is heard by that sensor alone, not by the listener three blocks off.
    // Sneaking does not keep it from the sensor underfoot, but spectating does.
    const char* floor_hears;
    // Standing is enough to be burnt, with no fall needed. The hot floor takes one point, 20 to
    // 19, and is counted in fire_inexact.
    bool burnt;
  };
  const Case cases[] = {
      {"hit ground", "voxelmoor:stone", 0, false, 1.0, "voxelmoor:hit_ground", "", false},
      {"on wool", "voxelmoor:white_wool", 0, false, 1.0, "", "", false},
      {"no fall, no hit", "voxelmoor:stone", 0, false, 0.0, "", "", false},
      {"sculk step", "voxelmoor:calibrated_sculk_sensor", 0, false, 0.0, "", "voxelmoor:step", false},
      {"sneaking on sculk", "voxelmoor:sculk_sensor", 0, true, 0.0, "", "voxelmoor:step", false},
      {"spectator on sculk", "voxelmoor:sculk_sensor", 3, false, 0.0, "", "", false},
      {"magma", "voxelmoor:magma_block", 0, false, 0.0, "", "", true},
      {"sneaking on magma", "voxelmoor:magma_block", 0, true, 0.0, "", "", false},
      {"spectator on magma", "voxelmoor:magma_block", 3, false, 0.0, "", "", false},
  };
  for (const Case& c : cases) {
    const std::string_view floor = c.floor;
    LandingUpkeepLandingGame g(
        floor.find("sculk_sensor") != std::string_view::npos ? sensor_block(floor) : testing::block(floor),
        "voxelmoor:stone", landing_tags());
    // Has to come before the landing, or there would be no sensor listening when the events are
    // sent.
    listen_for_landings(g.game, kFloor);
    g.game.player.game_mode = static_cast<GameMode>(c.mode);
    g.game.player.actions.sneaking = c.sneaking ? 1 : 0;
    g.land(c.fall);
    EXPECT_EQ(heard(g.game, kListener), c.listener_hears) << c.name;
    EXPECT_EQ(heard(g.game, kFloor), c.floor_hears) << c.name;
    EXPECT_EQ(g.game.survival.health_and_food.health, c.burnt ? 19.0f : 20.0f) << c.name;
    EXPECT_EQ(g.game.ticks.fire_inexact, c.burnt ? 1 : 0) << c.name;
  }
}

// Standing on redstone ore lights it, unless the player sneaks or spectates.
TEST(Landing, StandingOnRedstoneOreLightsIt) {
  for (const auto& [mode, sneaking, lit] : {std::tuple{0, false, true}, {0, true, false}, {3, false, false}}) {
    LandingUpkeepLandingGame g(testing::block("voxelmoor:redstone_ore", {{"lit", "false"}}));
    g.game.player.game_mode = static_cast<GameMode>(mode);
    g.game.player.actions.sneaking = sneaking ? 1 : 0;
    g.land(0.0);
    EXPECT_EQ(g.floor().properties.at("lit"), lit ? "true" : "false") << mode << " " << sneaking;
  }
}

TEST(Landing, SupportingBlockAndTheFenceUnderfoot) {
  // Standing on the fence's collision box, which reaches half a block into the air cell above it.
  LandingUpkeepLandingGame g("voxelmoor:air", "voxelmoor:oak_fence");
  // The fixture laid the fence by its bare name; this replaces it with a state that names all its
  // sides as unconnected, so its shape is that of a lone post.
  pipeline::set_with_updates(
      BlockChangeContext(g.game).writes(), IVec3{0, 62, 0},
      intern_block_state(StateTables(g.game), testing::block("voxelmoor:oak_fence", {{"east", "false"},
                                                                                     {"north", "false"},
                                                                                     {"south", "false"},
                                                                                     {"waterlogged", "false"},
                                                                                     {"west", "false"}})));
  // The fence at y 62 is one and a half blocks high, so its top is at 63.5. The feet are then in
  // the air cell at y 63, and looking only at that cell would find nothing to stand on.
  g.game.player.position = {0.5, 63.5, 0.5};
  g.land(0.0);
  EXPECT_EQ(g.game.player_phases.supporting_block, (IVec3{0, 62, 0}));
  EXPECT_EQ(g.game.player_phases.unsupported, 0);
  EXPECT_EQ(landing::on_block_pos(BlockReads(g.game), g.game.player, g.game.player_phases.supporting_block),
            (IVec3{0, 62, 0}));
  // The ground flag is still set, but no block is near. The landing must drop the fence it found
  // before and mark the player as unsupported, not keep the old position.
  g.game.player.position = {0.5, 70.0, 0.5};  // on the ground as far as the flag tells, over air
  g.land(0.0);
  EXPECT_EQ(g.game.player_phases.unsupported, 1);
  EXPECT_FALSE(g.game.player_phases.supporting_block);
}

// A world that runs a landing's steps in their order, answering from its fields and writing down what
// each step asked of it.
struct LandingRecord {
  PlayerState player;
  HealthAndFood vitals;
  double drop = 0.0;
  // cleared stands for flight or water, which wipe the fall; farmland tells whether the landing is
  // on it.
  bool cleared = false, farmland = false, dead = false;
  // An empty value stands for damage that could not be worked out, which is not the same as a
  // damage of 0.
  std::optional<landing::LandingDamage> damage = landing::LandingDamage{};
  // The fixed seed lets a test build an equal generator and compare the draws.
  Lcg48Random random{7};
  std::vector<std::string> calls;

  LandingRecord() { player.on_ground = 1; }
  void land(const landing::LandingRules& rules) {
    // Comes before the ground check because a player in the air also has to gather the distance.
    landing::count_fall(player, drop, cleared, rules);
    if (player.on_ground == 0) {
      calls.emplace_back("air");
      return;
    }
    if (landing::tramples(player, farmland, random)) calls.emplace_back("trample");
    calls.emplace_back("damage " + std::to_string(player.fall_distance));
    if (const std::optional<std::string_view> sound = landing::fall_sound(damage, rules)) {
      calls.emplace_back(*sound);
      calls.emplace_back("block fall");
      calls.emplace_back("reaction");
    }
    // Has to run while fall_distance still holds the fall, since the length decides between the
    // two deaths. Clearing the distance first would turn every long fall into a short one.
    if (const landing::FallDeath died = landing::fall_death(player, vitals, !dead); died != landing::FallDeath::None)
      calls.emplace_back(died == landing::FallDeath::LongFall ? "died long" : "died");
    // Logged just before the reset, so the list shows that the earlier steps all saw the full
    // distance.
    calls.emplace_back("after " + std::to_string(player.fall_distance));
    player.fall_distance = 0.0;
  }
};

TEST(Landing, OneLandingForBothWorldsWithItsDifferencesAsRules) {
  // The defaults are the saved world's rules: the drop is rounded to single precision, and damage
  // that did not hit still sounds.
  const landing::LandingRules saved{};
  const landing::LandingRules demo{.drop_in_single_precision = false, .sounds_without_a_hit = false};

  // The drop in single or double precision; flight or water clears the fall, a rise keeps it.
  for (const auto& [rules, drop, cleared, expected] :
       std::vector<std::tuple<landing::LandingRules, double, bool, double>>{
           {saved, -0.1, false, 1.0 + static_cast<double>(0.1f)},
           {demo, -0.1, false, 1.1},
           {demo, 0.5, false, 1.0},
           {saved, -3.0, true, 0.0}}) {
    LandingRecord air;
    air.player.on_ground = 0;
    air.player.fall_distance = 1.0;
    air.drop = drop;
    air.cleared = cleared;
    air.land(rules);
    // Compared exactly on purpose: 0.1 in single precision is slightly more than 0.1 in double,
    // and a tolerance would hide the difference between the two rules.
    EXPECT_EQ(air.player.fall_distance, expected) << drop;
    EXPECT_EQ(air.calls, std::vector<std::string>{"air"});
  }

  // Fall sounds for damage that did not hit only by the saved world's rule; the reaction follows them.
  for (const auto& [rules, damage, sounds] :
       std::vector<std::tuple<landing::LandingRules, landing::LandingDamage, bool>>{
           {saved, {3, false}, true}, {demo, {3, false}, false}, {demo, {7, true}, true}, {saved, {0, false}, false}}) {
    LandingRecord ground;
    ground.player.fall_distance = 4.0;
    // The second member says whether the damage hit. 3 points that did not hit sound only under
    // the saved rules, while 0 points that did not hit stay quiet even there.
    ground.damage = damage;
    ground.land(rules);
    std::vector<std::string> expected{"damage 4.000000"};
    if (sounds) {
      for (const char* call :
           {damage.damage < 5 ? "entity.player.small_fall" : "entity.player.big_fall", "block fall", "reaction"})
        expected.emplace_back(call);
    }
    expected.emplace_back("after 4.000000");
    EXPECT_EQ(ground.calls, expected) << damage.damage;
    EXPECT_EQ(ground.player.fall_distance, 0.0);
  }

  // A landing that leaves the living without health dies by the length of the fall; the dead do not die again.
  for (const auto& [fall, dead, expected] : std::vector<std::tuple<double, bool, std::string>>{
           {5.5, false, "died long"}, {5.0, false, "died"}, {5.5, true, ""}}) {
    LandingRecord ground;
    // The limit itself is not a long fall: 5.0 gives the plain death and 5.5 the long one.
    ground.player.fall_distance = fall;
    ground.vitals.health = 0.0f;
    ground.dead = dead;
    ground.damage.reset();  // an error the world has told: no sounds, but the death is still looked for
    ground.land(saved);
    // For the dead the expected text is empty, and no step logs an empty call, so the search finds
    // nothing.
    const bool died = std::find(ground.calls.begin(), ground.calls.end(), expected) != ground.calls.end();
    EXPECT_EQ(died, !expected.empty()) << fall;
    // Matches "died" and "died long" alike, so a landing that logged both would be caught.
    EXPECT_EQ(std::count_if(ground.calls.begin(), ground.calls.end(),
                            [](const std::string& c) { return c.starts_with("died"); }),
              expected.empty() ? 0 : 1);
  }

  // The trampling draw is taken even for a player too small to trample, so the random stays in step.
  for (const auto& [pose, tramples] :
       std::vector<std::pair<Pose, bool>>{{Pose::Standing, true}, {Pose::Crouching, true}, {Pose::Crawling, false}}) {
    LandingRecord ground;
    ground.player.fall_distance = 3.0;
    ground.farmland = true;
    ground.player.pose = pose;
    ground.land(demo);
    Lcg48Random drawn{7};
    (void)drawn.next_float();
    // One draw is taken from a fresh generator with the same seed, so the next 32 bits agree when
    // the landing drew once too. The crawling player has to pass this as well.
    EXPECT_EQ(ground.random.next(32), drawn.next(32)) << static_cast<int>(pose);
    EXPECT_EQ(std::find(ground.calls.begin(), ground.calls.end(), "trample") != ground.calls.end(), tramples)
        << static_cast<int>(pose);
  }
}

TEST(Upkeep, FoodExhaustionStep) {
  struct Case {
    const char* name;
    HealthAndFood before;
    bool regeneration;
    std::uint8_t difficulty;
    // The step that counts is the last one; the calls before it must give the default answer,
    // which shows that nothing fires early.
    std::int32_t calls;
    FoodStepAnswer last;
  };
  HealthAndFood full_saturated;
  full_saturated.health = 10.0f;
  // A saturation of 3 heals 3 / 6 = 0.5. With health at 10 there is room for the heal.
  full_saturated.saturation = 3.0f;
  HealthAndFood fed = full_saturated;
  fed.saturation = 0.0f;
  fed.food_level = 18;
  HealthAndFood starving;
  starving.food_level = 0;
  starving.saturation = 0.0f;
  // 1.5 lies above the point where starving stops on normal, so it still hurts there, but on easy
  // it is already too low for another hurt.
  starving.health = 1.5f;
  const Case cases[] = {
      {"saturated heals every 10th", full_saturated, true, 2, 10, {FoodStep::Heal, 0.5f}},
      {"fed heals every 80th", fed, true, 2, 80, {FoodStep::Heal, 1.0f}},
      {"no regeneration rule", fed, false, 2, 80, {}},
      {"starving on normal above 1", starving, true, 2, 80, {FoodStep::Starving, 0.0f}},
      {"starving on easy at 1.5", starving, true, 1, 80, {}},
      {"starving on hard", starving, true, 3, 80, {FoodStep::Starving, 0.0f}},
  };
  for (const Case& c : cases) {
    HealthAndFood h = c.before;
    FoodStepAnswer answer;
    for (std::int32_t i = 0; i < c.calls; ++i) {
      answer = survival::food_exhaustion_step(h, c.regeneration, c.difficulty);
      // On the calls before the last one the timer is still running, so an answer here would mean
      // a wrong interval.
      if (i + 1 < c.calls) {
        EXPECT_EQ(answer, FoodStepAnswer{}) << c.name << " " << i;
      }
    }
    EXPECT_EQ(answer, c.last) << c.name;
  }
  HealthAndFood tired;
  // Exhaustion is paid in lots of 4, so 4.5 leaves 0.5. With no saturation to take it from, the
  // price is one food point, 20 to 19, except on peaceful.
  tired.exhaustion = 4.5f;
  tired.saturation = 0.0f;
  (void)survival::food_exhaustion_step(tired, true, 0);
  EXPECT_EQ(tired.food_level, 20);  // peaceful keeps the food
  // Set again so that the second call starts from the same exhaustion as the first.
  tired.exhaustion = 4.5f;
  (void)survival::food_exhaustion_step(tired, true, 1);
  EXPECT_EQ(tired.food_level, 19);
  EXPECT_NEAR(tired.exhaustion, 0.5f, 1e-6f);
}

// A player's survival values with the calls the food step makes on them; a starvation hurt takes one point.
struct FoodRecord {
  HealthAndFood values;
  bool dead = false;
  std::vector<std::string> calls;

  bool alive() const { return !dead; }
  // Only takes the health. Whether that was fatal is asked separately afterwards, which is why
  // "starve" stands before "died" in the log.
  void starve() {
    calls.emplace_back("starve");
    values.health -= 1.0f;
  }
  void died() {
    calls.emplace_back("died");
    dead = true;
  }
};

TEST(Upkeep, TheFoodStepHealsStarvesAndLeavesTheDeadAlone) {
  struct Case {
    const char* name;
    float health;
    std::int32_t food;
    float saturation;
    bool dead;
    float health_after;
    std::vector<std::string> calls;
  };
  // The first case has 0.2 missing and heals more than that, so the result shows the cut at 20.
  // The last one starts at 0 health and dead, where a second death must not be logged.
  const Case cases[] = {
      {"saturated heals up to the maximum", 19.8f, 20, 5.0f, false, 20.0f, {}},
      {"starving hurts", 5.0f, 0, 0.0f, false, 4.0f, {"starve"}},
      {"starving to nothing dies", 1.0f, 0, 0.0f, false, 0.0f, {"starve", "died"}},
      {"the dead neither heal nor starve", 0.0f, 0, 0.0f, true, 0.0f, {}},
  };
  for (const Case& c : cases) {
    FoodRecord player;
    player.values.health = c.health;
    player.values.food_level = c.food;
    player.values.saturation = c.saturation;
    player.values.exhaustion = 4.5f;
    // One short of 80, so a single step reaches the slow interval of healing when fed and of
    // starving; it is past the saturated interval of 10 as well.
    player.values.food_tick_timer = 79;
    player.dead = c.dead;
    // The step puts healing into the values itself, but for starving it only returns true and
    // leaves the hurt to the caller.
    if (upkeep::food_step(player.values, player.alive(), FoodRules{.natural_regeneration = true, .difficulty = 3})) {
      player.starve();
    }
    // Has to follow the hurt, since it judges the health as it is now; being told that the player
    // lives keeps the dead from dying again.
    if (upkeep::left_without_health(player.values, player.alive())) player.died();
    EXPECT_EQ(player.values.health, c.health_after) << c.name;
    EXPECT_EQ(player.calls, c.calls) << c.name;
    // Only the living pay the exhaustion.
    EXPECT_EQ(player.values.exhaustion < 4.5f || player.values.saturation != c.saturation, !c.dead) << c.name;
  }
}

// The landing game has the floor and the player; this adds a fresh inventory, which the screen
// tests fill through inv().
struct UpkeepGame : LandingUpkeepLandingGame {
  UpkeepGame() : LandingUpkeepLandingGame("voxelmoor:stone") {
    game.inventory = Shared<PlayerInventory>::make(PlayerInventory::make());
  }
  PlayerInventory& inv() { return PlayerInventory::make_mut(game.inventory); }
  // The chest's record, which a closing screen writes its slots back to.
  void record_chest(const IVec3& at, std::string_view id = "voxelmoor:chest") {
    Result<SavedChest> record = saved_chest::read_items(id, at, nullptr, nullptr);
    // A failed assertion returns from this helper only, so the calling test runs on without the
    // record.
    ASSERT_TRUE(record) << record.error().to_string();
    game.chests.records.emplace(at, std::move(*record));
  }
};

TEST(Upkeep, ScreensCloseWhenTheirBlockIsGoneOrOutOfReach) {
  struct Case {
    const char* name;
    // The table is at z 0. The same 9.5 closes the screen in mode 0 and leaves it open in mode 1,
    // creative, so the reach has to come from the game mode.
    double z;
    std::uint8_t mode;
    const char* block;
    bool open;
  };
  for (const Case& c : {Case{"near", 5.0, 0, "voxelmoor:crafting_table", true},
                        Case{"nine blocks away", 9.5, 0, "voxelmoor:crafting_table", false},
                        Case{"nine blocks away in creative", 9.5, 1, "voxelmoor:crafting_table", true},
                        Case{"table broken", 2.0, 0, "voxelmoor:air", false}}) {
    UpkeepGame g;
    const IVec3 table{0, 64, 0};
    pipeline::set_with_updates(BlockChangeContext(g.game).writes(), table,
                               intern_block_state(StateTables(g.game), testing::block(c.block)));
    // Opening succeeds even where the block is air, so it is left to the upkeep to notice that the
    // table is gone.
    ASSERT_TRUE(g.inv().open_crafting_table(table));
    // The inventory is empty otherwise, so sticks that are handed back turn up in main slot 0.
    g.inv().crafting_grid[0] = testing::checked_stack("voxelmoor:stick", testing::snbt("{}"), 3);
    g.game.player.position = {0.5, 64.0, c.z};
    g.game.player.game_mode = static_cast<GameMode>(c.mode);
    upkeep::run(g.game);
    EXPECT_EQ(std::holds_alternative<CraftingTableScreen>(g.game.inventory->screen), c.open) << c.name;
    // The grid's stacks go back into the inventory as the screen closes.
    EXPECT_EQ(g.game.inventory->crafting_grid[0].has_value(), c.open) << c.name;
    EXPECT_EQ(g.game.inventory->main[0].has_value(), !c.open) << c.name;
  }
}

TEST(Upkeep, ChestScreensStayOpenOnlyOnASingleChest) {
  // A left half has no partner here, and the screen of a single chest may not stay open on it.
  for (const auto& [type, open] : {std::pair{"single", true}, {"left", false}}) {
    UpkeepGame g;
    const IVec3 chest{0, 64, 2};
    pipeline::set_with_updates(
        BlockChangeContext(g.game).writes(), chest,
        intern_block_state(StateTables(g.game),
                           testing::block("voxelmoor:chest", {{"type", type}, {"facing", "north"}})));
    // The record has to exist before the upkeep, because the left half's screen closes during it.
    g.record_chest(chest);
    ASSERT_TRUE(g.inv().open_chest(chest, {}));
    upkeep::run(g.game);
    EXPECT_EQ(std::holds_alternative<ChestScreen>(g.game.inventory->screen), open) << type;
  }
  // A double chest stays open while its right half still pairs with the left one.
  for (const auto& [partner, open] : {std::pair{"voxelmoor:chest", true}, {"voxelmoor:trapped_chest", false}}) {
    UpkeepGame g;
    const IVec3 right{1, 64, 2}, left{0, 64, 2};
    const auto chest = [&](const char* name, const char* type) {
      return intern_block_state(StateTables(g.game),
                                testing::block(name, {{"type", type}, {"facing", "north"}, {"waterlogged", "false"}}));
    };
    pipeline::set_with_updates(BlockChangeContext(g.game).writes(), right, chest("voxelmoor:chest", "right"));
    pipeline::set_with_updates(BlockChangeContext(g.game).writes(), left, chest(partner, "left"));
    g.record_chest(right);
    g.record_chest(left, partner);
    // The right half is passed first and the left one second, with a record for both.
    ASSERT_TRUE(g.inv().open_container_with_items(right, left, {}, {}));
    upkeep::run(g.game);
    EXPECT_EQ(std::holds_alternative<DoubleChestScreen>(g.game.inventory->screen), open) << partner;
  }
}

TEST(Upkeep, PublishedValuesItemsAttackChargeAndStarvation) {
  UpkeepGame g;
  // A dropped item and an orb out of the player's reach, resting on the stone floor.
  items::drop_item_at(g.game.items, DVec3{8.5, 64.0, 8.5},
                      testing::checked_stack("voxelmoor:stick", testing::snbt("{}"), 1));
  loam::spawn_experience_orbs(g.game.orbs, DVec3{-8.5, 64.0, 8.5}, 3);
  ASSERT_EQ(g.game.items.items.size(), 1u);
  ASSERT_EQ(g.game.orbs.orbs.size(), 1u);

  AttackCooldown& cooldown = g.game.player.actions.attack_cooldown;
  // The saved and the current speed are set alike, so the charge does not depend on which one is
  // read.
  cooldown.saved_attack_speed.base = 4.0;
  cooldown.attack_speed.base = 4.0;
  // Full five ticks after an attack at attack speed 4.
  cooldown.ticks_since_attack = 0;
  // 20 / 4 = 5 ticks make a full charge, so each upkeep adds a fifth. The sixth run shows that the
  // strength stays at 1 instead of growing on.
  for (const float strength : {0.2f, 0.4f, 0.6f, 0.8f, 1.0f, 1.0f}) {
    upkeep::run(g.game);
    EXPECT_EQ(g.game.player_phases.attack_indicator.active, 1u);
    EXPECT_NEAR(g.game.player_phases.attack_indicator.strength, strength, 1e-6f);
    EXPECT_EQ(g.game.player_phases.attack_indicator.use_kind, HeldHand::None);
  }
  // Each upkeep ticks the dropped items and the orbs of a living player.
  ASSERT_EQ(g.game.items.items.size(), 1u);
  // The six runs of the loop above have aged the item and the orb by one each.
  EXPECT_EQ(g.game.items.items[0].age, 6);
  ASSERT_EQ(g.game.orbs.orbs.size(), 1u);
  EXPECT_EQ(g.game.orbs.orbs[0].age, 6);

  // Saturated and full, the tenth food step heals by the saturation's sixth.
  HealthAndFood& vitals = g.game.survival.health_and_food;
  // Half a point is missing, so a saturation of 3 or more, worth at least 3 / 6, fills the health
  // to 20.
  vitals.health = 19.5f;
  vitals.food_tick_timer = 9;
  upkeep::run(g.game);
  EXPECT_EQ(vitals.health, 20.0f);

  // Starving on hard, the eightieth step hurts even at the last half heart.
  g.game.opening_rules.food_rules.difficulty = 3;
  // vitals is a reference, so this resets the game's own survival values, and the lines after it
  // set up the starving player.
  vitals = HealthAndFood{};
  vitals.food_level = 0;
  vitals.saturation = 0.0f;
  vitals.food_tick_timer = 79;
  vitals.health = 1.0f;
  upkeep::run(g.game);
  EXPECT_EQ(vitals.health, 0.0f);
  // Asks only that the player is no longer alive, not which state of dying has been reached.
  EXPECT_NE(g.game.survival.death.state, DeathState::Alive);
  EXPECT_EQ(g.game.survival.death.cause, DeathCause::Starvation);
  // The client's copy of the player.
  g.game.player.motion = {0.0, -0.5, 0.0};
  g.game.player.position = {0.5, 64.25, 0.5};
  // The player is dead by now, yet the placement is still brought up to date.
  upkeep::run(g.game);
  // The motion is per tick and the published speed per second: -0.5 * 20 = -10.
  EXPECT_EQ(g.game.player.placement.vertical_speed, -10.0f);
  EXPECT_EQ(g.game.player.placement.y, 64.25f);
  // Taken from the ground flag set when the game was built; the height of 64.25 does not change
  // it.
  EXPECT_EQ(g.game.player_phases.shown_on_ground, 1);
}

}  // namespace
}  // namespace loam
