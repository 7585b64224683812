/*
 * Builds NBT documents in memory or in a temporary folder and checks what the data document, world
 * border, game rules and weather readers make of them. The in-memory cases wrap a payload with
 * document(), hand it to a decoder and compare the converted fields or the exact error text. The
 * file cases show that a missing file is a success with defaults or nullopt, while a damaged one
 * is an error. Rewording a message in a reader breaks its table entry here.
 */
#include "persistence/data_documents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/nbt_builder.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::Compound;
using testing::str;

using testing::error_of;

// The version is a tag and not an integer, so a case can get its type wrong as well as its value:
// std::int64_t{5023} carries the right number and is still refused.
NbtTag document(NbtTag data, NbtTag version = std::int32_t{5023}) {
  return Compound{{"DataVersion", version}, {"data", data}};
}

// Each field is valid, so a case that spoils one of them fails for that reason alone.
// warning_blocks is a double here and has to come out as the integer 6.
Compound full_border() {
  return Compound{{"center_x", 1.5},         {"center_z", -2.0},
                  {"damage_per_block", 0.5}, {"safe_zone", 3.0},
                  {"warning_blocks", 6.0},   {"warning_time", std::int32_t{200}},
                  {"size", 1000.0},          {"lerp_time", std::int64_t{40}},
                  {"lerp_target", 10.0}};
}

// The path names no file on disk; it comes back at the front of the message about a missing
// DataVersion.
Result<WorldBorder> border_from(const NbtTag& root) {
  return world_border::decode(NbtRoot{u"", root}, "w/world_border.dat");
}

TEST(DataDocument, EnvelopeReadsPlainAndGzipAndTellsAbsentFromBroken) {
  testing::TempDir world;
  const auto bytes = testing::nbt_bytes(document(Compound{}), "root");
  const auto plain = world.write("plain.dat", bytes);
  const auto packed = world.write("packed.dat", testing::gzip(bytes));
  EXPECT_EQ(data_document::read(plain).value(), data_document::read(packed).value());
  // Even the parent folders are missing here, and the result is still a success that holds
  // nullopt.
  EXPECT_EQ(data_document::read(world / "no/such/folder.dat").value(), std::nullopt);

  // 0x0a is the NBT id of a compound, so the root begins but the file ends before its name.
  const auto one_byte = world.write("one.dat", std::string_view("\x0a"));
  auto broken = data_document::read(one_byte);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().message(), "invalid " + one_byte.string());

  std::filesystem::create_directory(world / "folder.dat");
  EXPECT_FALSE(data_document::read(world / "folder.dat"));  // a folder in place of the file is no absence
}

TEST(WorldBorderTest, AbsentFileGivesTheDefaultBorder) {
  testing::TempDir world;
  auto border = world_border::read_file(world / "dimensions/voxelmoor/overworld/data/voxelmoor/world_border.dat");
  ASSERT_TRUE(border);
  EXPECT_EQ(*border, WorldBorder{});
  // The number is pinned apart from the comparison above, which would follow a changed default in
  // WorldBorder without failing.
  EXPECT_EQ(border->size, 59'999'968.0);
}

TEST(WorldBorderTest, ReadsAndConvertsEveryKey) {
  Compound data = full_border();
  // put adds a second entry and leaves the one from full_border in place, so these checks also
  // need the decoder to take the last of two equal keys. The integer is narrowed to its low 32
  // bits: 2^32 + 300 becomes 300.
  data.put("warning_time", std::int64_t{(std::int64_t{1} << 32) + 300});
  data.put("center_x", std::int32_t{100});
  auto border = border_from(document(data));
  ASSERT_TRUE(border) << border.error().to_string();
  EXPECT_EQ(border->center_x, 100.0);
  EXPECT_EQ(border->warning_blocks, 6);
  EXPECT_EQ(border->warning_time, 300);
  EXPECT_EQ(border->lerp_time, 40);

  // A floating-point value beyond the range is clamped to the limit and does not wrap as the
  // integer above does.
  data.put("lerp_time", 1e300);
  EXPECT_EQ(border_from(document(data))->lerp_time, std::numeric_limits<std::int64_t>::max());
}

TEST(WorldBorderTest, Faults) {
  const auto with = [](std::string_view key, NbtTag value) {
    return document(Compound(full_border()).put(key, value));
  };
  struct Case {
    NbtTag root;
    std::string_view message;
  };
  // 29999984.5 lies just past the limit for the center. NaN gets the message about being finite,
  // not the one about the range.
  const Case cases[] = {
      {document(full_border(), std::int64_t{5023}), "w/world_border.dat is missing integer DataVersion"},
      {document(full_border(), std::int32_t{5022}), "unsupported world border DataVersion 5022; expected 5023"},
      {Compound{{"DataVersion", std::int32_t{5023}}}, "world border is missing data"},
      {document(std::int32_t{1}), "world border data must be a compound"},
      {with("center_x", 29999984.5), "world border center is out of range"},
      {with("center_x", std::numeric_limits<double>::quiet_NaN()), "world border center_x must be finite"},
      {with("size", str("big")), "world border size must be a number"},
      {with("warning_time", str("soon")), "world border warning_time must be an integer"},
      {with("lerp_time", str("x")), "world border lerp_time must be a number"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(border_from(c.root)), c.message);
  // The limit itself is still allowed.
  EXPECT_TRUE(border_from(with("center_z", -29999984.0)));
}

TEST(GameRulesTest, DefaultsNamespacedKeysAndFaults) {
  testing::TempDir world;
  // Unlike world_border::read_file, this reader takes the world folder and not the path of the
  // file.
  const GameRules defaults = game_rules::read_file(world.path()).value();
  EXPECT_EQ(defaults, GameRules{});
  EXPECT_EQ(defaults.respawn_radius, 10);
  EXPECT_FALSE(defaults.keep_inventory);
  EXPECT_TRUE(defaults.show_death_messages);

  const auto rules = [](Compound data) { return game_rules::decode(NbtRoot{u"", document(data)}, "g.dat"); };
  // With both spellings present the namespaced key wins, so 0 beats 1.
  EXPECT_FALSE(rules(Compound{{"keep_inventory", std::int8_t{1}}, {"voxelmoor:keep_inventory", std::int8_t{0}}})
                   ->keep_inventory);
  // A bad value under the namespaced key is an error; the valid short key does not step in for it.
  EXPECT_EQ(error_of(rules(Compound{{"keep_inventory", std::int8_t{1}}, {"voxelmoor:keep_inventory", str("x")}})),
            "game rule keep_inventory must be a boolean");
  // A number counts as true when it differs from zero: NaN does, -0.0 does not.
  EXPECT_TRUE(rules(Compound{{"fall_damage", std::numeric_limits<float>::quiet_NaN()}})->fall_damage);
  EXPECT_FALSE(rules(Compound{{"fall_damage", -0.0}})->fall_damage);
  // 4294967295 narrows to -1 in 32 bits, and the sign check sees that result.
  EXPECT_EQ(error_of(rules(Compound{{"respawn_radius", std::int64_t{4294967295}}})),
            "respawn_radius must not be negative");
  EXPECT_EQ(rules(Compound{{"random_tick_speed", 1e10f}})->random_tick_speed, 2147483647);
  EXPECT_EQ(error_of(rules(Compound{{"random_tick_speed", str("3")}})), "random_tick_speed must be a number");
  EXPECT_EQ(error_of(game_rules::decode(NbtRoot{u"", document(Compound{}, std::int32_t{1})}, "g.dat")),
            "unsupported game rules DataVersion 1; expected 5023");
}

TEST(WeatherTest, DecodesStrictly) {
  // 12.9 has to lose its fraction and become 12, -4 stays a negative time, and the NaN flag reads
  // as true.
  const auto weather_data = [] {
    return Compound{{"clear_weather_time", std::int32_t{10}},
                    {"rain_time", 12.9f},
                    {"thunder_time", std::int32_t{-4}},
                    {"raining", std::int8_t{0}},
                    {"thundering", std::numeric_limits<double>::quiet_NaN()}};
  };
  const auto decode = [](NbtTag root) { return weather::decode(NbtRoot{u"", root}); };
  auto state = decode(document(weather_data()));
  ASSERT_TRUE(state) << state.error().to_string();
  EXPECT_EQ(*state, (WeatherState{10, 12, -4, false, true}));

  struct Case {
    NbtTag root;
    std::string_view message;
  };
  // A repeated field is refused even when both values agree, as with raining. Fields are counted
  // before their type is checked, so a second rain_time gives the count message; the case for a
  // wrong type has to build the whole compound anew.
  const Case cases[] = {
      {Compound{{"data", weather_data()}}, "weather document must contain exactly one DataVersion"},
      {document(weather_data(), std::int16_t{5023}), "weather document is missing integer DataVersion"},
      {document(weather_data(), std::int32_t{5000}), "unsupported weather DataVersion 5000; expected 5023"},
      {document(weather_data().put("raining", std::int8_t{0})), "weather data must contain exactly one raining"},
      {document(weather_data().put("rain_time", str("x"))), "weather data must contain exactly one rain_time"},
      {document(Compound{{"clear_weather_time", std::int32_t{10}},
                         {"rain_time", str("long")},
                         {"thunder_time", std::int32_t{-4}},
                         {"raining", std::int8_t{0}},
                         {"thundering", std::int8_t{0}}}),
       "weather rain_time must be a number"},
      {NbtTag(std::int8_t{0}), "weather root must be a compound"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(decode(c.root)), c.message);
}

TEST(WeatherTest, ReaderReturnsTheRootOnlyWhenItDecodes) {
  testing::TempDir world;
  EXPECT_EQ(weather::read_file(world.path()).value(), std::nullopt);
  // The envelope is valid but data is empty, so the reader must pass on the decoder's error and
  // not hand out the root.
  world.write("data/voxelmoor/weather.dat", testing::gzip(testing::nbt_bytes(document(Compound{}))));
  EXPECT_EQ(error_of(weather::read_file(world.path())), "weather data must contain exactly one clear_weather_time");
}

}  // namespace
}  // namespace loam
