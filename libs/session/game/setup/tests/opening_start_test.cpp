/*
 * Checks the conversions that turn saved player and world values into the start of a game:
 * rotation, dimension, position, weather, score, game mode and UUID text. The player_data readers
 * take an NBT tag and either fall back when an entry is absent or refuse a malformed one with a
 * fixed message. The world_opening functions then compute from plain values, so most tests call
 * them directly with literals. Only the rotation test runs a reader and player_start in sequence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "session/game/setup/world_opening.h"
#include "session/residency/player_data.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::list;
using testing::str;

// Gives an empty string on success, so a rotation that is wrongly accepted shows up as a mismatch
// with the expected message.
template <typename T>
std::string saved_rotation_error(const Result<T>& r) {
  return r ? "" : r.error().to_string();
}

NbtTag player_with_saved_rotation(NbtTag rotation) { return Compound().put("Rotation", std::move(rotation)).build(); }

// Saved degrees become radians with half a turn added to the yaw: 0 gives pi and -180 gives 0. The
// pitch is limited to 90 degrees either way and changes sign, so 100 becomes -pi/2. An absent
// rotation counts as 0, 0.
TEST(WorldOpeningStart, RotationBecomesRadiansWithTheYawTurnedAndThePitchClamped) {
  struct Case {
    const char* name;
    NbtTag player;
    float yaw;
    float pitch;
  };
  const std::vector<Case> cases = {
      {"absent", Compound().build(), 3.1415927f, 0.0f},
      {"pitch 100", player_with_saved_rotation(list(TagId::Float, {NbtTag(0.0f), NbtTag(100.0f)})), 3.1415927f,
       -1.5707964f},
      {"pitch -100", player_with_saved_rotation(list(TagId::Float, {NbtTag(0.0f), NbtTag(-100.0f)})), 3.1415927f,
       1.5707964f},
      {"yaw -180", player_with_saved_rotation(list(TagId::Float, {NbtTag(-180.0f), NbtTag(0.0f)})), 0.0f, 0.0f},
  };
  for (const Case& c : cases) {
    Result<std::pair<float, float>> rotation = player_data::read_rotation(c.player);
    ASSERT_TRUE(rotation) << c.name << ": " << saved_rotation_error(rotation);
    // Position and origin stay fixed here, so the cases differ in nothing but the rotation.
    const PlayerPlacement start =
        world_opening::player_start(0.0, 64.0, 0.0, {rotation->first, rotation->second}, IVec3{});
    EXPECT_EQ(start.yaw, c.yaw) << c.name;
    EXPECT_EQ(start.pitch, c.pitch) << c.name;
    EXPECT_EQ(start.vertical_speed, 0.0f) << c.name;
    EXPECT_EQ(start.pose, Pose::Standing) << c.name;
  }
}

// An entry that is present but wrong is an error, unlike an absent one. That includes the empty
// list, which does not fall back to the default, and two doubles, which are not converted to
// floats.
TEST(WorldOpeningStart, MalformedRotationsAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* name;
    NbtTag rotation;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"not a list", NbtTag(1.0f), "player Rotation must be a list"},
      {"three floats", list(TagId::Float, {NbtTag(0.0f), NbtTag(0.0f), NbtTag(0.0f)}),
       "player Rotation must contain two finite floats"},
      {"two doubles", list(TagId::Double, {NbtTag(0.0), NbtTag(0.0)}),
       "player Rotation must contain two finite floats"},
      {"a NaN", list(TagId::Float, {NbtTag(nan), NbtTag(0.0f)}), "player Rotation must contain two finite floats"},
      {"empty", list(TagId::End, {}), "player Rotation must contain two finite floats"},
  };
  for (const Case& c : cases) {
    // The case is const and cannot be moved from, so its tag is cloned for the builder.
    EXPECT_EQ(saved_rotation_error(player_data::read_rotation(player_with_saved_rotation(c.rotation.clone()))), c.error)
        << c.name;
  }
}

TEST(WorldOpeningStart, DimensionEntryIsOptionalButMustBeValidText) {
  // An absent entry is a success holding no value, which callers must tell apart from an error.
  EXPECT_EQ(*player_data::read_dimension(Compound().build()), std::nullopt);
  Result<std::optional<std::string>> nether =
      player_data::read_dimension(Compound().put("Dimension", str("voxelmoor:the_nether")).build());
  ASSERT_TRUE(nether && *nether);
  EXPECT_EQ(DimensionId::parse(**nether)->path, "the_nether");

  Result<std::optional<std::string>> number =
      player_data::read_dimension(Compound().put("Dimension", NbtTag(1)).build());
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().to_string(), "player Dimension must be a string");
  // 0xD800 is the first half of a surrogate pair; without its second half the text is not valid
  // UTF-16.
  Result<std::optional<std::string>> surrogate =
      player_data::read_dimension(Compound().put("Dimension", NbtTag(TarnString(1, char16_t{0xD800}))).build());
  ASSERT_FALSE(surrogate);
  EXPECT_EQ(surrogate.error().to_string(), "player dimension contains invalid UTF-16");
}

TEST(WorldOpeningStart, OriginChunkSaturatesAndRoundsDown) {
  EXPECT_EQ(world_opening::origin_chunk_coordinate(3e9), 134'217'727);
  EXPECT_EQ(world_opening::origin_chunk_coordinate(3e9) * 16, 2'147'483'632);
  EXPECT_EQ(world_opening::origin_chunk_coordinate(-3e9), -134'217'728);
  EXPECT_EQ(world_opening::origin_chunk_coordinate(-0.5), -1);
  EXPECT_EQ(world_opening::origin_chunk_coordinate(15.99), 0);
  EXPECT_EQ(world_opening::origin_chunk_coordinate(16.0), 1);
  EXPECT_EQ(world_opening::origin_chunk_coordinate(std::nan("")), 0);
}

// The origin is subtracted before the result is stored as float: 100.25 - 96 = 4.25 and -40.75 +
// 48 = 7.25.
TEST(WorldOpeningStart, StartIsRelativeToTheOriginWithTheFeetThroughTheEyeHeight) {
  const PlayerPlacement start = world_opening::player_start(100.25, 70.3, -40.75, {}, IVec3{96, 0, -48});
  EXPECT_EQ(start.x, 4.25f);
  EXPECT_EQ(start.z, 7.25f);
  // The eye height is added in double, the sum is rounded to float, and the height is taken off
  // again in float. The rounding makes the result differ from a direct cast of 70.3, so the steps
  // cannot be merged.
  EXPECT_EQ(start.y, static_cast<float>(70.3 + 1.62) - 1.62f);
  EXPECT_NE(start.y, static_cast<float>(70.3));
}

TEST(WorldOpeningStart, WeatherModeFollowsTheDimensionAndTheTopology) {
  const DimensionId overworld{"voxelmoor", "overworld"};
  const DimensionId end{"voxelmoor", "the_end"};
  EXPECT_EQ(restore::dimension_mode_outside_end(end, true, false), OutsideEndMode::None);
  EXPECT_EQ(restore::dimension_mode_outside_end(overworld, false, false), OutsideEndMode::None);
  EXPECT_EQ(restore::dimension_mode_outside_end(overworld, true, std::nullopt), OutsideEndMode::Undetermined);
  EXPECT_EQ(restore::dimension_mode_outside_end(overworld, true, false), OutsideEndMode::Weather);
  EXPECT_EQ(restore::dimension_mode_outside_end(overworld, true, true), OutsideEndMode::None);

  // The dimension under test is overworld, so it is listed in the first vector and missing from
  // the second.
  const std::vector<DimensionId> listing{end, overworld};
  const std::vector<DimensionId> other{end};
  struct Case {
    const char* name;
    OutsideEndMode mode;
    bool advance;
    std::optional<std::vector<DimensionId>> topology;
    std::uint8_t expected_mode;
    bool uses_topology;
  };
  // With advance on, the topology is used only when it agrees with the mode: weather and listed,
  // or no weather and not listed. Weather without a listing turns into 2, the value that
  // Undetermined gives as well, while no weather stays 0 either way.
  const std::vector<Case> cases = {
      {"advance off keeps 1 without a topology", OutsideEndMode::Weather, false, std::nullopt, 1, false},
      {"advance off never uses a topology", OutsideEndMode::Weather, false, listing, 1, false},
      {"listed with weather", OutsideEndMode::Weather, true, listing, 1, true},
      {"not listed turns 1 into 2", OutsideEndMode::Weather, true, other, 2, false},
      {"no topology turns 1 into 2", OutsideEndMode::Weather, true, std::nullopt, 2, false},
      {"no weather and not listed", OutsideEndMode::None, true, other, 0, true},
      {"no weather but listed", OutsideEndMode::None, true, listing, 0, false},
      {"undetermined stays", OutsideEndMode::Undetermined, true, listing, 2, false},
  };
  for (const Case& c : cases) {
    const world_opening::WeatherDecision d = world_opening::decide_weather(c.mode, c.advance, c.topology, overworld);
    EXPECT_EQ(d.mode, c.expected_mode) << c.name;
    EXPECT_EQ(d.use_topology, c.uses_topology) << c.name;
  }
  EXPECT_EQ(world_opening::weather_tick_order(listing, overworld), (std::vector<std::uint8_t>{0, 1}));
}

TEST(WorldOpeningStart, ScoreGameModeAndUuidText) {
  // Fractions are cut off, so 3.9 gives 3. A string counts as 0 even if it holds digits, a 64-bit
  // integer keeps its low 32 bits, and a float too large for the range saturates.
  EXPECT_EQ(player_data::read_score(Compound().put("Score", NbtTag(3.9)).build()), 3);
  EXPECT_EQ(player_data::read_score(Compound().put("Score", str("5")).build()), 0);
  EXPECT_EQ(player_data::read_score(Compound().put("Score", NbtTag(std::int64_t{0x1'0000'0007})).build()), 7);
  EXPECT_EQ(player_data::read_score(Compound().put("Score", NbtTag(1e20f)).build()),
            std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(player_data::read_score(Compound().build()), 0);

  // An unknown number such as 7 falls back to Survival, and a mode given as the second argument
  // wins over the number.
  EXPECT_EQ(world_opening::game_mode_of(7, std::nullopt), GameMode::Survival);
  EXPECT_EQ(world_opening::game_mode_of(1, std::nullopt), GameMode::Creative);
  EXPECT_EQ(world_opening::game_mode_of(1, GameMode::Spectator), GameMode::Spectator);

  // Each word is written as eight hex digits with its leading zeros. The second and third words
  // are split in half by a dash, and the fourth follows the third without one.
  EXPECT_EQ(world_opening::uuid_text({0x0123'4567u, 0x89ab'cdefu, 0x0000'0001u, 0xffff'fffeu}),
            "01234567-89ab-cdef-0000-0001fffffffe");
}

}  // namespace
}  // namespace loam
