/*
 * Covers reading a saved player compound field group by field group and building the compound for
 * a new player. The readers share a few number conversions but differ in strictness: wrong types
 * often fall back to defaults, while non-finite numbers mostly end in an error. The tests fix
 * those differences, along with clamping, rounding and the agreement between game mode and flight.
 */
#include "session/residency/player_data.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "testing/nbt_builder.h"
#include "testing/result_text.h"
#include "testing/snbt_text.h"

namespace loam {
namespace {

using testing::Compound;
using testing::error_of;
using testing::snbt;

constexpr double kPlayerDataNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPlayerDataInf = std::numeric_limits<double>::infinity();

// Makes a Double list directly from C++ values, which lets the tests include NaN and infinity.
NbtTag player_data_doubles(std::vector<double> values) {
  std::vector<NbtTag> elements;
  for (double v : values) elements.emplace_back(v);
  return testing::list(TagId::Double, std::move(elements));
}

TEST(PlayerData, Position) {
  using Pos = std::optional<std::array<double, 3>>;
  // Coordinates are clamped, x and z to 30000512 and y to 20000000 on either side, so infinities
  // become valid positions. NaN has no nearest bound and is an error. A missing Pos succeeds
  // without a value, but one with the wrong shape does not.
  const std::vector<std::tuple<NbtTag, std::string, Pos>> cases = {
      {snbt("{Pos:[I;10,64,-3]}"), testing::kSuccess, std::array<double, 3>{10, 64, -3}},
      {Compound{{"Pos", player_data_doubles({kPlayerDataInf, -1e9, -kPlayerDataInf})}}, testing::kSuccess,
       std::array<double, 3>{30000512, -20000000, -30000512}},
      {snbt("{}"), testing::kSuccess, std::nullopt},
      {Compound{{"Pos", player_data_doubles({1, 2})}}, "saved player Pos must contain three numbers", std::nullopt},
      {snbt("{Pos:'x'}"), "saved player Pos must contain three numbers", std::nullopt},
      {Compound{{"Pos", player_data_doubles({1, kPlayerDataNaN, 2})}}, "saved player position is not finite",
       std::nullopt},
  };
  for (const auto& [player, error, expected] : cases) {
    const auto pos = player_data::read_position(player);
    EXPECT_EQ(error_of(pos), error) << error;
    if (pos) {
      EXPECT_EQ(*pos, expected);
    }
  }
}

TEST(PlayerData, Motion) {
  const auto motion = player_data::read_motion(Compound{{"Motion", player_data_doubles({0.5, 11, kPlayerDataNaN})},
                                                        {"fall_distance", NbtTag(2.5f)},
                                                        {"OnGround", NbtTag(std::int16_t{256})}});
  ASSERT_TRUE(motion);
  // Components are judged one by one: 0.5 stays, while 11 is too large and NaN is unusable, so
  // both become 0. OnGround keeps the low byte of 256, which is 0, and reads as false.
  EXPECT_EQ(*motion, (PlayerMotion{{0.5, 0, 0}, 2.5, false}));
  // A Motion of the wrong type counts as no motion and does not fail the read.
  const auto defaults = player_data::read_motion(snbt("{Motion:'x',OnGround:1b}"));
  ASSERT_TRUE(defaults);
  EXPECT_EQ(*defaults, (PlayerMotion{{0, 0, 0}, 0, true}));
  EXPECT_EQ(error_of(player_data::read_motion(Compound{{"fall_distance", NbtTag(kPlayerDataInf)}})),
            "saved fall distance is not finite");
}

TEST(PlayerData, Conversions) {
  const NbtTag s256{std::int16_t{256}};
  const NbtTag d = NbtTag(-1.5);
  const NbtTag nan{kPlayerDataNaN};
  const NbtTag text = testing::str("1");
  // The flag readers disagree on 256 on purpose of their width: its low byte is 0, but as a 32-bit
  // integer it is not zero. NaN differs from zero and so reads as true.
  EXPECT_EQ(player_data::byte_flag(&s256), false);
  EXPECT_EQ(player_data::i32_flag(&s256), true);
  EXPECT_EQ(player_data::f64_flag(&nan), true);
  // Floor and truncation part ways on negative fractions, so fields must keep using the right one.
  EXPECT_EQ(player_data::to_i32_floor(&d), -2);
  EXPECT_EQ(player_data::to_i32_trunc(&d), -1);
  const NbtTag big{70000};
  EXPECT_EQ(player_data::to_i16(&big), 4464);
  // Text is not parsed, even when it spells a number.
  EXPECT_EQ(player_data::to_f64(&text), std::nullopt);
  EXPECT_EQ(player_data::byte_flag(nullptr), std::nullopt);
  // Beyond the float range rounds to infinity; just above the largest float rounds back to it.
  const NbtTag huge{1e300};
  EXPECT_EQ(player_data::to_f32(&huge), std::numeric_limits<float>::infinity());
  const NbtTag near{static_cast<double>(std::numeric_limits<float>::max()) * (1 + 1e-9)};
  EXPECT_EQ(player_data::to_f32(&near), std::numeric_limits<float>::max());
}

TEST(PlayerData, HealthAndFood) {
  const auto defaults = player_data::read_health_and_food(snbt("{}"), 1);
  ASSERT_TRUE(defaults);
  // Without saved fields the player has full health and food. The final 1 matches the second
  // argument.
  EXPECT_EQ(*defaults, (HealthAndFood{20, 20, 0, 300, 20, 5, 0, 0, 1}));

  const auto clamped = player_data::read_health_and_food(
      snbt("{Health:50.0f,AbsorptionAmount:-2.0f,Air:12.7d,foodLevel:3b,foodTickTimer:9}"), 0);
  ASSERT_TRUE(clamped);
  // No attribute is saved, so the default maximum of 20 caps the health of 50. Negative absorption
  // is raised to 0.
  EXPECT_EQ(clamped->health, 20.0f);
  EXPECT_EQ(clamped->absorption, 0.0f);
  EXPECT_EQ(clamped->air, 12);
  EXPECT_EQ(clamped->food_level, 3);
  EXPECT_EQ(clamped->food_tick_timer, 9);
  EXPECT_EQ(player_data::read_health_and_food(snbt("{Health:-3.0f}"), 0)->health, 0.0f);

  // The saved maximum, its modifiers dropped and clamped, bounds and defaults the health.
  const auto raised = player_data::read_health_and_food(
      snbt("{attributes:[{id:'max_health',base:2000.0d,modifiers:[{id:'a:b',amount:-5.0d,operation:'add_value'}]}]}"),
      0);
  ASSERT_TRUE(raised);
  // The base of 2000 is cut to 1024. The short id 'max_health' is accepted, and since no Health is
  // saved, health starts at this maximum.
  EXPECT_EQ(raised->max_health, 1024.0f);
  EXPECT_EQ(raised->health, 1024.0f);

  // 1e300 is finite as a double but overflows to infinity as a float, so the finite check must
  // look at the narrowed value.
  for (const NbtTag& player :
       {Compound{{"Health", NbtTag(kPlayerDataNaN)}}.build(), Compound{{"foodSaturationLevel", NbtTag(1e300)}}.build(),
        Compound{{"AbsorptionAmount", NbtTag(kPlayerDataInf)}}.build()}) {
    EXPECT_EQ(error_of(player_data::read_health_and_food(player, 0)), "saved health or food value is not finite");
  }
  // Errors of the attribute come first.
  EXPECT_EQ(error_of(player_data::read_health_and_food(
                Compound{{"Health", NbtTag(kPlayerDataNaN)},
                         {"attributes", snbt("{a:[{id:'max_health',modifiers:[{}]}]}").compound_get("a")->clone()}},
                0)),
            "attribute modifier has no id");
}

TEST(PlayerData, ExperienceGameTypeAbilities) {
  EXPECT_EQ(player_data::read_experience(snbt("{XpP:0.5f,XpLevel:3.9d,XpTotal:40L}")), (PlayerExperience{0.5f, 3, 40}));
  EXPECT_EQ(player_data::read_experience(snbt("{}")), (PlayerExperience{}));

  // Unknown numbers such as 7 and -1 fall back to Survival, and 1.9 is cut to 1, Creative. A
  // string or a missing field gives no mode at all, leaving the choice to the caller.
  const std::vector<std::pair<std::string, std::optional<GameMode>>> modes = {
      {"{playerGameType:3}", GameMode::Spectator}, {"{playerGameType:7}", GameMode::Survival},
      {"{playerGameType:-1}", GameMode::Survival}, {"{playerGameType:1.9d}", GameMode::Creative},
      {"{playerGameType:'1'}", std::nullopt},      {"{}", std::nullopt}};
  for (const auto& [text, mode] : modes) EXPECT_EQ(player_data::read_game_type(snbt(text)), mode) << text;

  EXPECT_EQ(player_data::read_flight_speed(snbt("{}")), 0.05f);
  // A wrong type at either level gives the default speed. A number that is not finite as a float
  // is an error instead, as the NaN and 1e300 cases below show.
  EXPECT_EQ(player_data::read_flight_speed(snbt("{abilities:5}")), 0.05f);
  EXPECT_EQ(player_data::read_flight_speed(snbt("{abilities:{flySpeed:'x'}}")), 0.05f);
  EXPECT_EQ(player_data::read_flight_speed(snbt("{abilities:{flySpeed:0.2d}}")), 0.2f);
  EXPECT_EQ(player_data::read_walk_speed(snbt("{}")), 0.1f);
  EXPECT_EQ(
      error_of(player_data::read_flight_speed(Compound{{"abilities", Compound{{"flySpeed", NbtTag(kPlayerDataNaN)}}}})),
      "saved flight speed is not finite");
  EXPECT_EQ(error_of(player_data::read_walk_speed(Compound{{"abilities", Compound{{"walkSpeed", NbtTag(1e300)}}}})),
            "saved walking speed is not finite");
  // The flag is tested before any rounding, since 0.5 cut to an integer would read as false.
  EXPECT_TRUE(player_data::read_flying(snbt("{abilities:{flying:0.5d}}")));
  EXPECT_FALSE(player_data::read_flying(snbt("{abilities:{flying:0b}}")));
  EXPECT_TRUE(player_data::read_no_gravity(snbt("{NoGravity:1b}")));
  // This flag goes through a byte, so 256 becomes 0 and gravity stays on.
  EXPECT_FALSE(player_data::read_no_gravity(snbt("{NoGravity:256}")));
}

TEST(PlayerData, RotationDimensionScore) {
  EXPECT_EQ(player_data::read_rotation(snbt("{}")), (std::pair{0.0f, 0.0f}));
  EXPECT_EQ(player_data::read_rotation(snbt("{Rotation:[90.0f,-10.0f]}")), (std::pair{90.0f, -10.0f}));
  EXPECT_EQ(error_of(player_data::read_rotation(snbt("{Rotation:5}"))), "player Rotation must be a list");
  // Rotation needs two elements of float type: doubles are not converted, unlike in Pos or the
  // numeric fields.
  for (const NbtTag& player :
       {snbt("{Rotation:[1.0f]}"), snbt("{Rotation:[1.0d,2.0d]}"),
        Compound{{"Rotation", testing::list(TagId::Float, {NbtTag(1.0f), NbtTag(std::nanf(""))})}}.build()}) {
    EXPECT_EQ(error_of(player_data::read_rotation(player)), "player Rotation must contain two finite floats");
  }
  EXPECT_EQ(player_data::read_dimension(snbt("{}")), std::nullopt);
  EXPECT_EQ(player_data::read_dimension(snbt("{Dimension:'voxelmoor:overworld'}")), "voxelmoor:overworld");
  EXPECT_EQ(error_of(player_data::read_dimension(snbt("{Dimension:1}"))), "player Dimension must be a string");
  // A lone low surrogate is not valid UTF-16, so the name cannot be converted and is reported.
  EXPECT_EQ(error_of(player_data::read_dimension(Compound{{"Dimension", NbtTag(TarnString(u"\xDC00"))}})),
            "player dimension contains invalid UTF-16");
  // Truncates toward zero, giving -2 where rounding down would give -3.
  EXPECT_EQ(player_data::read_score(snbt("{Score:-2.7d}")), -2);
  EXPECT_EQ(player_data::read_score(snbt("{}")), 0);
}

TEST(PlayerData, NewPlayerCompound) {
  const auto root = player_data::new_player_compound({1, 2, 3, 4}, -7, GameMode::Creative, true);
  ASSERT_TRUE(root);
  EXPECT_TRUE(root->name.empty());
  // Tags are compared whole, so an added, missing or retyped field in the new compound fails here.
  const NbtTag expected = snbt(
      "{DataVersion:5023,UUID:[I;1,2,3,4],XpSeed:-7,playerGameType:1,abilities:{invulnerable:1b,flying:1b,"
      "mayfly:1b,instabuild:1b,mayBuild:1b,flySpeed:0.05f,walkSpeed:0.1f}}");
  EXPECT_EQ(root->tag, expected);
  const NbtTag survival = player_data::new_player_compound({0, 0, 0, 0}, 0, GameMode::Survival, false)->tag;
  // Building is permitted in Survival although the other abilities are off.
  EXPECT_EQ(*survival.compound_get("abilities"),
            snbt("{invulnerable:0b,flying:0b,mayfly:0b,instabuild:0b,mayBuild:1b,flySpeed:0.05f,walkSpeed:0.1f}"));
  const NbtTag spectator = player_data::new_player_compound({0, 0, 0, 0}, 0, GameMode::Spectator, true)->tag;
  // Spectators are invulnerable and fly, but unlike Creative players they get neither instant
  // building nor the right to build.
  EXPECT_EQ(*spectator.compound_get("abilities"),
            snbt("{invulnerable:1b,flying:1b,mayfly:1b,instabuild:0b,mayBuild:0b,flySpeed:0.05f,walkSpeed:0.1f}"));
  // Spectator (3) must be flying, and modes 0 and 2 must not be. Creative accepts both states, as
  // the last check and the first compound show.
  for (const auto& [mode, flying] : {std::pair{3, false}, {0, true}, {2, true}}) {
    EXPECT_EQ(error_of(player_data::new_player_compound({0, 0, 0, 0}, 0, static_cast<GameMode>(mode), flying)),
              "flight state is inconsistent with the game mode")
        << mode;
  }
  EXPECT_TRUE(player_data::new_player_compound({0, 0, 0, 0}, 0, GameMode::Creative, false));
}

}  // namespace
}  // namespace loam
