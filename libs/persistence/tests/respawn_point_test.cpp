/*
 * Checks how a compound with a position, a dimension and two angles is read into a respawn point,
 * and how the level and document readers behave around it. The first two tests call the reader
 * directly on compounds made by one shared helper. The later ones reach it through the level
 * readers, with roots built in memory or a world written to a temporary folder and opened as a
 * handle. Errors are compared as whole strings, so the wording and the order of the checks are
 * both fixed here.
 */
#include <gtest/gtest.h>

#include "persistence/data_documents.h"
#include "persistence/level_dat.h"
#include "persistence/world.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::list;
using testing::str;
using testing::WorldBuilder;

using testing::error_of;

// Every parameter is a tag rather than a number, so a test can put a wrong type into one field
// while the defaults keep the other fields valid.
Compound point(NbtTag pos, NbtTag yaw = 0.0f, NbtTag pitch = 0.0f, NbtTag dimension = str("voxelmoor:overworld")) {
  return Compound{{"dimension", dimension}, {"pos", pos}, {"yaw", yaw}, {"pitch", pitch}};
}

TEST(RespawnPointTest, PositionForms) {
  // Five encodings of one position. The doubles must be cut toward zero: 1.9 gives 1 and -3.9
  // gives -3, where rounding down would give -4.
  const std::vector<NbtTag> forms = {NbtIntArray{1, 64, -3}, NbtByteArray{1, 64, -3}, NbtLongArray{1, 64, -3},
                                     list(TagId::Int, {std::int32_t{1}, std::int32_t{64}, std::int32_t{-3}}),
                                     list(TagId::Double, {1.9, 64.0, -3.9})};
  for (const NbtTag& pos : forms) {
    auto read = RespawnPoint::read(point(pos));
    ASSERT_TRUE(read) << read.error().to_string();
    EXPECT_EQ(read->x, 1);
    EXPECT_EQ(read->y, 64);
    EXPECT_EQ(read->z, -3);
  }
  // A long outside the int range keeps its low 32 bits instead of failing: 4294967296 + 5 comes
  // out as 5.
  EXPECT_EQ(RespawnPoint::read(point(NbtLongArray{(std::int64_t{1} << 32) + 5, 0, 0}))->x, 5);
  // An angle need not be stored as a float; a long of 100 is converted.
  EXPECT_EQ(RespawnPoint::read(point(NbtIntArray{0, 0, 0}, std::int64_t{100}))->yaw, 100.0f);
}

TEST(RespawnPointTest, Faults) {
  struct Case {
    NbtTag value;
    std::string_view message;
  };
  const NbtTag pos = NbtIntArray{0, 0, 0};
  // Most rows spoil a single field of a valid compound, so the message shows which check fired. In
  // the last row pitch is absent, which gives the same kind of message as a tag that is not a
  // number.
  const Case cases[] = {
      {NbtTag(std::int32_t{0}), "respawn data must be a compound"},
      {point(pos, 0.0f, 0.0f, std::int32_t{0}), "respawn dimension must be a string"},
      {point(pos, 0.0f, 0.0f, NbtTag(TarnString(1, u'\xD800'))),
       "invalid respawn dimension: string holds an unpaired UTF-16 surrogate"},
      {point(list(TagId::String, {str("1"), str("2"), str("3")})), "respawn position must contain numbers"},
      {point(NbtIntArray{1, 2, 3, 4}), "respawn position must contain three numbers"},
      {point(str("1 2 3")), "respawn position must be an integer sequence"},
      // the position is checked before the dimension is parsed
      {point(str("1 2 3"), 0.0f, 0.0f, str("Voxelmoor:Overworld")), "respawn position must be an integer sequence"},
      {point(pos, 0.0f, 0.0f, str("voxelmoor:Overworld")), "invalid dimension path"},
      {point(pos, 180.5f), "respawn yaw is out of range"},
      {point(pos, std::numeric_limits<float>::infinity()), "respawn yaw is out of range"},
      {point(pos, 0.0f, 90.01f), "respawn pitch is out of range"},
      {Compound{{"dimension", str("overworld")}, {"pos", pos}, {"yaw", 1.0f}}, "respawn pitch must be a number"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(RespawnPoint::read(c.value)), c.message);
  // Both limits are inclusive: -180 and 90 pass exactly, while 180.5 and 90.01 fail in the table
  // above.
  EXPECT_TRUE(RespawnPoint::read(point(pos, -180.0f, 90.0f)));
}

TEST(RespawnPointTest, ForcedFlagOfThePlayer) {
  // Here the respawn compound sits directly under the root, with no Data level between. The result
  // holds an optional pair, so the arrow reaches the optional, value() the pair, and second the
  // forced flag.
  const auto forced_of = [](Compound respawn) {
    return level_dat::read_respawn_forced(NbtRoot{u"", Compound{{"respawn", respawn}}});
  };
  // A player without a respawn compound is a success with an empty optional, not an error.
  EXPECT_EQ(level_dat::read_respawn_forced(NbtRoot{u"", Compound{}}).value(), std::nullopt);
  // A missing flag reads as false, but a flag of the wrong type is an error, as the string below
  // shows.
  EXPECT_FALSE(forced_of(point(NbtIntArray{1, 2, 3}))->value().second);
  EXPECT_TRUE(forced_of(point(NbtIntArray{1, 2, 3}).put("forced", std::int8_t{1}))->value().second);
  EXPECT_EQ(error_of(forced_of(point(NbtIntArray{1, 2, 3}).put("forced", str("yes")))),
            "respawn forced must be a boolean");
}

TEST(OpenedWorldReaders, ReadTheHandlesLevelAndDocuments) {
  // Declared first so that the folder object outlives the builder and the handle, which are
  // destroyed before it.
  testing::TempDir dir;
  WorldBuilder builder(dir.path());
  builder.level(WorldBuilder::level_data()
                    .put("GameType", std::int32_t{1})
                    .put("Time", std::int64_t{6000})
                    .put("spawn", point(NbtIntArray{8, 70, -8}, 45.0f)));
  // The border is written for the nether alone, so the reads below can tell which dimension's
  // folder was consulted.
  builder.document("dimensions/voxelmoor/the_nether/data/voxelmoor/world_border.dat",
                   WorldBuilder::document_root(Compound{{"center_x", 1.0},
                                                        {"center_z", 2.0},
                                                        {"damage_per_block", 0.2},
                                                        {"safe_zone", 5.0},
                                                        {"warning_blocks", 5},
                                                        {"warning_time", 15},
                                                        {"size", 100.0},
                                                        {"lerp_time", std::int64_t{0}},
                                                        {"lerp_target", 100.0}}),
                   false);
  auto handle = WorldHandle::open_for_play(dir.path(), DimensionId::parse("overworld").value());
  ASSERT_TRUE(handle) << handle.error().to_string();

  EXPECT_EQ(level_dat::read_game_type(*handle).value(), 1);
  EXPECT_TRUE(level_dat::read_allow_commands(*handle).value());
  EXPECT_EQ(level_dat::read_time(*handle).value(), 6000);
  EXPECT_EQ(level_dat::read_player(*handle).value(), std::nullopt);
  EXPECT_EQ(level_dat::read_data_packs(*handle).value(), level_dat::default_data_packs());
  const RespawnPoint spawn = level_dat::read_world_spawn(*handle).value();
  EXPECT_EQ(spawn.dimension.to_string(), "voxelmoor:overworld");
  EXPECT_EQ(spawn.x, 8);
  EXPECT_EQ(spawn.yaw, 45.0f);

  // The handle was opened on the overworld, which has no border document, so the default border
  // comes back. After set_dimension the same call finds the nether's file and its size of 100, so
  // the dimension is looked up at each read.
  EXPECT_EQ(world_border::read_document(*handle).value(), WorldBorder{});
  handle->set_dimension(DimensionId::parse("the_nether").value());
  EXPECT_EQ(world_border::read_document(*handle)->size, 100.0);
  // Absent documents are not errors, but they differ in form: game rules fall back to their
  // defaults, while weather gives an empty optional.
  EXPECT_EQ(game_rules::read_document(*handle).value(), GameRules{});
  EXPECT_EQ(weather::read_document(*handle).value(), std::nullopt);
}

TEST(OpenedWorldReaders, WorldSpawnDefaultAndFault) {
  EXPECT_EQ(level_dat::read_world_spawn(NbtRoot{u"", Compound{{"Data", Compound{}}}}).value(),
            (RespawnPoint{DimensionId{"voxelmoor", "overworld"}}));
  // The level reader puts its own prefix before the message of the position check. Two numbers
  // fail with the same text as the four in the earlier table.
  EXPECT_EQ(error_of(level_dat::read_world_spawn(
                NbtRoot{u"", Compound{{"Data", Compound{{"spawn", point(NbtIntArray{1, 2})}}}}})),
            "invalid world spawn: respawn position must contain three numbers");
}

}  // namespace
}  // namespace loam
