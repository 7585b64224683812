/*
 * Checks two families of level.dat readers against small documents built in memory. The lenient
 * ones, such as read_game_type and read_time, fall back to defaults for odd fields and fail when
 * Data is missing. The strict ones, read_level_data and decode_data_packs, refuse duplicates and
 * wrong types with exact messages. Player data takes a second step: the UUID from the level gives
 * the name of a file under the world folder, which is then read.
 */
#include "persistence/level_dat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "testing/nbt_builder.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam::level_dat {
namespace {

using testing::Compound;
using testing::list;
using testing::str;

NbtRoot level_with(const NbtTag& data) { return NbtRoot{u"", Compound{{"Data", data}}}; }

using testing::error_of;

TEST(LevelDatReaders, MissingDataIsTheOnlyErrorOfTheLenientReaders) {
  // The three roots are one that is no compound, one without fields, and one with a different
  // field. The lenient readers do not tell them apart.
  const NbtRoot cases[] = {NbtRoot{u"", NbtTag(std::int32_t{1})}, NbtRoot{u"", Compound{}},
                           NbtRoot{u"", Compound{{"Other", std::int8_t{0}}}}};
  for (const NbtRoot& level : cases) {
    EXPECT_EQ(error_of(read_game_type(level)), "level.dat is missing Data");
    EXPECT_EQ(error_of(read_time(level)), "level.dat is missing Data");
    EXPECT_EQ(error_of(read_difficulty_settings(level)), "level.dat is missing Data");
    EXPECT_EQ(error_of(read_singleplayer_uuid(level)), "level.dat is missing Data");
  }
  // A Data that is no compound reads as one without fields.
  const NbtRoot int_data = level_with(std::int32_t{7});
  EXPECT_EQ(read_game_type(int_data).value(), 0);
  EXPECT_EQ(read_time(int_data).value(), 0);
  EXPECT_EQ(read_difficulty_settings(int_data).value(), DifficultySettings{});
  EXPECT_EQ(read_singleplayer_uuid(int_data).value(), std::nullopt);
}

TEST(LevelDatReaders, TheLastOfTwoDataEntriesCounts) {
  // The same document separates the two families: the lenient reader takes the later entry, and
  // the strict one refuses the pair.
  const NbtRoot level{u"", Compound{{"Data", Compound{{"GameType", std::int32_t{3}}}},
                                    {"Data", Compound{{"GameType", std::int32_t{1}}}}}};
  EXPECT_EQ(read_game_type(level).value(), 1);
  EXPECT_EQ(error_of(read_level_data(level)), "level must contain exactly one Data compound");
}

TEST(LevelDatReaders, SingleplayerUuid) {
  const auto uuid_of = [](NbtTag tag) {
    return read_singleplayer_uuid(level_with(Compound{{"singleplayer_uuid", tag}}));
  };
  // Each integer becomes eight hex digits, and the 32 digits are then split 8-4-4-4-12. So 2 is
  // spread over the second and third groups, and 3 over the fourth group and the start of the
  // fifth.
  EXPECT_EQ(uuid_of(NbtIntArray{1, 2, 3, 4}).value(), "00000001-0000-0002-0000-000300000004");
  // Negative integers are written as their 32-bit pattern, so -1 is ffffffff.
  EXPECT_EQ(uuid_of(NbtIntArray{-1, 0, 0, 1}).value(), "ffffffff-0000-0000-0000-000000000001");
  EXPECT_EQ(error_of(uuid_of(NbtIntArray{1, 2, 3})), "singleplayer_uuid must contain four integers");
  // A list of four integers holds the same numbers but is refused; the field has to be an int
  // array.
  EXPECT_EQ(error_of(uuid_of(list(TagId::Int, {std::int32_t{1}, std::int32_t{2}, std::int32_t{3}, std::int32_t{4}}))),
            "singleplayer_uuid must contain four integers");
  // The raw integers keep their sign and order.
  auto ints = read_singleplayer_uuid_ints(level_with(Compound{{"singleplayer_uuid", NbtIntArray{-1, 0, 0, 1}}}));
  EXPECT_EQ(ints.value(), (std::array<std::int32_t, 4>{-1, 0, 0, 1}));
}

TEST(LevelDatReaders, PlayerDataFile) {
  testing::TempDir world;
  // Without a UUID there is no player to look for, which is a success with nullopt. The lookup
  // must not create the players folder either.
  EXPECT_EQ(read_player(level_with(Compound{}), world.path()).value(), std::nullopt);
  EXPECT_FALSE(std::filesystem::exists(world / "players"));

  const NbtRoot level = level_with(Compound{{"singleplayer_uuid", NbtIntArray{1, 2, 3, 4}}});
  // Once the level names a player, a missing file is an error, unlike a missing UUID.
  auto missing = read_player(level, world.path());
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().message().starts_with("cannot open player data "));
  // Joined part by part so that the text search below uses the platform's separators.
  const std::filesystem::path relative =
      std::filesystem::path("players") / "data" / "00000001-0000-0002-0000-000300000004.dat";
  EXPECT_NE(missing.error().message().find(relative.string()), std::string::npos);

  const auto file = world.write("players/data/00000001-0000-0002-0000-000300000004.dat",
                                testing::gzip(testing::nbt_bytes(Compound{{"Health", 20.0f}}, "player")));
  auto player = read_player(level, world.path());
  ASSERT_TRUE(player) << player.error().to_string();
  // The name of the root tag survives the read along with its fields.
  EXPECT_EQ((*player)->name, u"player");
  EXPECT_NE((*player)->tag.compound_get("Health"), nullptr);

  // The same path is overwritten, so the file now exists and opens but cannot be decoded, which
  // has a message of its own.
  testing::write_file(file, std::string_view("not gzip"));
  auto broken = read_player(level, world.path());
  ASSERT_FALSE(broken);
  // Named with the system's own separators, as the reader builds the path.
  EXPECT_EQ(broken.error().message(), "invalid player data " + (world.path() / relative).string());
}

TEST(LevelDatReaders, GameTypeAndCommands) {
  struct Case {
    NbtTag data;
    std::int32_t game_type;
    bool commands;
  };
  // Without a usable allowCommands the game type decides, and type 1 allows commands. A number in
  // the field overrides that both ways, while a string counts as absent. For the type, 1.9 is cut
  // to 1, 4294967297 = 2^32 + 1 narrows to 1, and a string gives 0.
  const Case cases[] = {
      {Compound{{"GameType", std::int32_t{1}}}, 1, true},
      {Compound{{"GameType", std::int32_t{0}}, {"allowCommands", std::int8_t{1}}}, 0, true},
      {Compound{{"GameType", std::int32_t{1}}, {"allowCommands", std::int8_t{0}}}, 1, false},
      {Compound{{"GameType", std::int32_t{1}}, {"allowCommands", str("no")}}, 1, true},
      {Compound{{"GameType", 1.9}}, 1, true},
      {Compound{{"GameType", std::int64_t{4294967297}}}, 1, true},
      {Compound{{"GameType", str("creative")}}, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(read_game_type(level_with(c.data)).value(), c.game_type);
    EXPECT_EQ(read_allow_commands(level_with(c.data)).value(), c.commands);
  }
}

TEST(LevelDatReaders, DifficultyIsAllOrNothing) {
  const auto settings = [](std::string_view difficulty, bool with_locked) {
    // hardcore is set in each case, so a fallback has a valid field to throw away. locked is a
    // double, and 1.0 has to read as true.
    Compound s{{"difficulty", str(difficulty)}, {"hardcore", std::int8_t{1}}};
    if (with_locked) s.put("locked", 1.0);
    return read_difficulty_settings(level_with(Compound{{"difficulty_settings", s}})).value();
  };
  EXPECT_EQ(settings("hard", true), (DifficultySettings{true, true, Difficulty::Hard}));
  EXPECT_EQ(settings("peaceful", true), (DifficultySettings{true, true, Difficulty::Peaceful}));
  // Names are case-sensitive. One unknown name or one missing field drops the whole group,
  // including the fields that were valid.
  EXPECT_EQ(settings("Hard", true), DifficultySettings{});
  EXPECT_EQ(settings("hard", false), DifficultySettings{});
}

TEST(LevelDatReaders, TimeConversions) {
  const auto time_of = [](NbtTag tag) { return read_time(level_with(Compound{{"Time", tag}})).value(); };
  // NaN has no integer value and becomes 0, while numbers too large in either direction stop at
  // the 64-bit limits. A string is no number and also gives 0.
  EXPECT_EQ(time_of(std::numeric_limits<float>::quiet_NaN()), 0);
  EXPECT_EQ(time_of(1e30), std::numeric_limits<std::int64_t>::max());
  EXPECT_EQ(time_of(-1e30f), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(time_of(std::int64_t{123456789012}), 123456789012);
  EXPECT_EQ(time_of(str("5")), 0);
}

TEST(LevelDatReaders, StrictLevelData) {
  // The fields come as a list of pairs, so a case can name one key twice; put keeps both entries.
  const auto with = [](std::vector<std::pair<std::string_view, NbtTag>> fields) {
    Compound data;
    for (auto& [k, v] : fields) data.put(k, v);
    return read_level_data(level_with(data));
  };
  EXPECT_EQ(with({{"DataVersion", std::int32_t{5023}}, {"Time", std::int64_t{77}}}).value(), 77);
  // Time may be absent and is then 0, but DataVersion may not.
  EXPECT_EQ(with({{"DataVersion", std::int32_t{5023}}}).value(), 0);
  EXPECT_EQ(error_of(with({})), "level must contain exactly one DataVersion");
  // The right number in a 64-bit tag gets the same message as a wrong version.
  EXPECT_EQ(error_of(with({{"DataVersion", std::int64_t{5023}}})), "unsupported level DataVersion");
  EXPECT_EQ(error_of(with({{"DataVersion", std::int32_t{5022}}})), "unsupported level DataVersion");
  // Both entries hold 1; agreeing values do not excuse the duplicate.
  EXPECT_EQ(error_of(with({{"DataVersion", std::int32_t{5023}}, {"Time", 1}, {"Time", 1}})), "duplicate level Time");
  EXPECT_EQ(error_of(with({{"DataVersion", std::int32_t{5023}}, {"Time", str("1")}})), "level Time must be numeric");
  EXPECT_EQ(error_of(read_level_data(level_with(std::int32_t{1}))), "level Data must be a compound");
  EXPECT_EQ(error_of(read_level_data(NbtRoot{u"", NbtTag(std::int8_t{0})})), "level root must be a compound");
}

TEST(DataPacks, SelectionAndDefaults) {
  EXPECT_EQ(decode_data_packs(level_with(Compound{})).value(), default_data_packs());
  // Spelled out because the line above compares the function with the decoder and would not notice
  // a changed default.
  EXPECT_EQ(default_data_packs(), (DataPackSelection{{"vanilla"}, {}, {"voxelmoor:vanilla"}}));

  // An empty list with element type End passes as a list of strings. Enabled then stays empty and
  // is not filled with vanilla, and Disabled keeps its stored order.
  const auto packs = decode_data_packs(
      level_with(Compound{{"DataPacks", Compound{{"Enabled", list(TagId::End, {})},
                                                 {"Disabled", list(TagId::String, {str("b"), str("a")})}}}}));
  ASSERT_TRUE(packs) << packs.error().to_string();
  EXPECT_EQ(*packs, (DataPackSelection{{}, {"b", "a"}, {"voxelmoor:vanilla"}}));

  // Packs and features fall back apart from each other: the features are read while the packs take
  // their defaults. Repeated features are kept as they are.
  const auto features =
      decode_data_packs(level_with(Compound{{"enabled_features", list(TagId::String, {str("x:y"), str("x:y")})}}));
  EXPECT_EQ(features.value(), (DataPackSelection{{"vanilla"}, {}, {"x:y", "x:y"}}));
}

TEST(DataPacks, Faults) {
  // A valid list fills the other fields, so that each case has a single fault.
  const NbtTag ok_list = list(TagId::String, {str("vanilla")});
  struct Case {
    NbtRoot level;
    std::string_view message;
  };
  // The messages say "level.dat" where read_level_data says "level", so the two sets are not
  // interchangeable. An empty Int list is refused although it holds nothing wrong, because its
  // element type is checked. The last string is half of a surrogate pair, which has no UTF-8 form,
  // so the conversion error is appended to the field name.
  const Case cases[] = {
      {NbtRoot{u"", NbtTag(std::int8_t{0})}, "level.dat root must be a compound"},
      {NbtRoot{u"", Compound{}}, "level.dat must contain exactly one Data compound"},
      {NbtRoot{u"", Compound{{"Data", Compound{}}, {"Data", Compound{}}}},
       "level.dat must contain exactly one Data compound"},
      {level_with(std::int32_t{0}), "level.dat Data must be a compound"},
      {level_with(Compound{{"DataPacks", Compound{}}, {"DataPacks", Compound{}}}), "duplicate DataPacks in level.dat"},
      {level_with(Compound{{"enabled_features", ok_list}, {"enabled_features", ok_list}}),
       "duplicate enabled_features in level.dat"},
      {level_with(Compound{{"DataPacks", ok_list}}), "DataPacks must be a compound"},
      {level_with(Compound{{"DataPacks", Compound{{"Enabled", ok_list}}}}),
       "DataPacks must contain exactly one Disabled"},
      {level_with(Compound{{"DataPacks", Compound{{"Enabled", ok_list}, {"Enabled", ok_list}, {"Disabled", ok_list}}}}),
       "DataPacks must contain exactly one Enabled"},
      {level_with(Compound{{"enabled_features", list(TagId::Int, {})}}), "enabled_features must be a list of strings"},
      {level_with(Compound{{"DataPacks", Compound{{"Enabled", str("vanilla")}, {"Disabled", ok_list}}}}),
       "DataPacks.Enabled must be a list of strings"},
      {level_with(Compound{{"enabled_features", list(TagId::String, {NbtTag(TarnString(1, u'\xD800'))})}}),
       "enabled_features contains invalid UTF-16: string holds an unpaired UTF-16 surrogate"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(decode_data_packs(c.level)), c.message);
}

}  // namespace
}  // namespace loam::level_dat
