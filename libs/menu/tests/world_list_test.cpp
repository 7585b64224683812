/*
 * Builds throwaway game folders on disk and checks what the world list makes of them: which
 * folders are listed, in what order and with which fields. `make_world` writes world folders below
 * "saves"; the tests then go through the message-sending entry points, by way of `scan` or a local
 * lambda, or call `read_entry` and `last_played_of` directly. The entry points run on the test's
 * own thread and send before they return, so a non-blocking `try_recv` is enough to fetch the
 * reply.
 */
#include "menu/world_list.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "persistence/world.h"
#include "platform/testing/lock_holder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::WorldBuilder;

// A world folder under saves with `LastPlayed` (when given) and `LevelName` (when given).
std::filesystem::path make_world(const testing::TempDir& dir, std::string_view name,
                                 std::optional<NbtTag> last_played = std::nullopt,
                                 std::optional<std::string_view> level_name = std::nullopt) {
  const std::filesystem::path folder = dir / "saves" / std::string(name);
  Compound data = WorldBuilder::level_data();
  if (last_played) data.put("LastPlayed", *last_played);
  if (level_name) data.put("LevelName", NbtTag(tarn::from_str(*level_name)));
  WorldBuilder(folder).level(data);
  return folder;
}

std::vector<WorldEntry> scan(const std::filesystem::path& game_folder) {
  auto [sender, receiver] = unbounded_channel<WorldListMessage>();
  world_list::scan(game_folder, std::move(sender));
  auto message = receiver.try_recv();
  EXPECT_TRUE(message.has_value());
  return std::get<WorldListScanned>(*message).worlds;
}

// Uses the folder name, which each test chooses, and not the display name, which a level's
// `LevelName` can replace.
std::vector<std::string> names(const std::vector<WorldEntry>& worlds) {
  std::vector<std::string> out;
  for (const WorldEntry& w : worlds) out.push_back(w.folder.filename().string());
  return out;
}

TEST(WorldList, ListsOnlyFoldersHoldingALevelFileNewestFirstThenByCodeUnits) {
  testing::TempDir dir;
  // The equal times force the tie-break: "Beta" comes before "alpha" because 'B' is 0x42 and 'a'
  // is 0x61. An order that ignored case would swap them.
  make_world(dir, "alpha", NbtTag(std::int64_t{100}));
  make_world(dir, "Beta", NbtTag(std::int64_t{100}));
  // 1e30 does not fit 64 bits and clamps to the largest value, which puts this world first.
  make_world(dir, "huge", NbtTag(1e30));
  make_world(dir, "text", NbtTag(tarn::from_str("12345")));
  make_world(dir, "older", NbtTag(std::int32_t{7}));
  // Three things that must not be listed: a plain file directly in saves, a folder with no level
  // file, and a folder whose "level.dat" is itself a folder.
  dir.write("saves/level.dat", "not a folder");
  dir.write("saves/empty/readme.txt", "no level here");
  std::filesystem::create_directories(dir / "saves/nested/level.dat");

  const std::vector<WorldEntry> worlds = scan(dir.path());
  EXPECT_EQ(names(worlds), (std::vector<std::string>{"huge", "Beta", "alpha", "older", "text"}));
  EXPECT_EQ(worlds[0].last_played, std::numeric_limits<std::int64_t>::max());
  // A string tag gives no time. The entry sorts as if it were 0, behind 7, but its field stays
  // absent and does not become 0.
  EXPECT_EQ(worlds[4].last_played, std::nullopt);
  EXPECT_EQ(worlds[1].data_version, testing::kDataVersion);
}

TEST(WorldList, AMissingSavesFolderIsAnEmptyList) {
  testing::TempDir dir;
  EXPECT_TRUE(scan(dir.path()).empty());
}

TEST(WorldList, LastPlayedOfEveryNumericTag) {
  struct Case {
    NbtTag tag;
    std::optional<std::int64_t> expected;
  };
  // Integers keep their value, fractions are cut toward zero (2.9 to 2, -2.9 to -2), values out of
  // range clamp and NaN becomes 0. A string holding digits is not a number, and neither is an
  // array with one element.
  const Case cases[] = {
      {NbtTag(std::int8_t{-5}), -5},
      {NbtTag(std::int16_t{-300}), -300},
      {NbtTag(std::int32_t{70000}), 70000},
      {NbtTag(std::int64_t{1} << 40), std::int64_t{1} << 40},
      {NbtTag(2.9f), 2},
      {NbtTag(-2.9), -2},
      {NbtTag(-1e30), std::numeric_limits<std::int64_t>::min()},
      {NbtTag(std::nan("")), 0},
      {NbtTag(tarn::from_str("5")), std::nullopt},
      {NbtTag(NbtIntArray{1}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(world_list::last_played_of(c.tag), c.expected);
}

TEST(WorldList, NameComesFromTheLevelUnlessEmptyAndDamagedLevelsStayListed) {
  testing::TempDir dir;
  const auto named = make_world(dir, "folder-a", std::nullopt, "My World");
  // An empty `LevelName` counts as none, so the folder name is shown instead.
  const auto unnamed = make_world(dir, "folder-b", std::nullopt, "");
  // `damaged` is the path of the level file, so the world folder is its parent.
  const auto damaged = dir.write("saves/broken/level.dat", "this is no gzip");

  EXPECT_EQ(world_list::read_entry(named).display_name, "My World");
  EXPECT_EQ(world_list::read_entry(unnamed).display_name, "folder-b");
  const WorldEntry broken = world_list::read_entry(damaged.parent_path());
  EXPECT_EQ(broken.display_name, "broken");
  EXPECT_EQ(broken.data_version, std::nullopt);
  EXPECT_EQ(broken.last_played, std::nullopt);
  EXPECT_EQ(broken.folder, damaged.parent_path());
}

TEST(WorldList, AWorldHeldByAnotherProcessIsInUseWhicheverLockItTook) {
  testing::TempDir dir;
  const auto folder = make_world(dir, "held");
  // Without a lock file the world is free, and looking does not create one.
  EXPECT_FALSE(world_list::read_entry(folder).in_use);
  EXPECT_FALSE(std::filesystem::exists(folder / "session.lock"));
  for (const auto kind : {testing::LockHolder::Kind::Description, testing::LockHolder::Kind::Bsd}) {
    {
      // The holder lives only in this inner block, so the lock is released before the checks that
      // follow it.
      testing::LockHolder other(folder / "session.lock", kind);
      // Without a lock that is really held, the expectations below would prove nothing, so the
      // test stops here.
      ASSERT_TRUE(other.held());
      EXPECT_TRUE(world_list::read_entry(folder).in_use) << static_cast<int>(kind);
      EXPECT_TRUE(scan(dir.path()).at(0).in_use);
      // Opening it for play is refused as well, with the kind the menu shows "World is already in use." for.
      auto refused = lock_session_file(folder);
      ASSERT_FALSE(refused);
      EXPECT_TRUE(refused.error().is(ErrorKind::WorldInUse));
    }
    // Looking took nothing that outlasts the look.
    EXPECT_FALSE(world_list::read_entry(folder).in_use);
    // `after` ends with the loop body, so the next kind starts with the lock free.
    testing::LockHolder after(folder / "session.lock", kind);
    EXPECT_TRUE(after.held());
  }
}

TEST(WorldList, IconsWithinTheLimitsOnly) {
  struct Case {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    bool icon;
  };
  const std::vector<std::uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 1, 0};
  // The side limit is inclusive: 512 passes and 513 does not. The 513 by 1 image needs only 2052
  // bytes of pixels, so it is the side and not the memory limit that refuses it. The last case has
  // JPEG bytes under the name "icon.png".
  const Case cases[] = {
      {"large", testing::solid_png(512, 512, {1, 2, 3, 255}), true},
      {"wide", testing::solid_png(513, 1, {1, 2, 3, 255}), false},
      {"jpeg", jpeg, false},
  };
  testing::TempDir dir;
  for (const Case& c : cases) {
    const auto folder = make_world(dir, c.name);
    dir.write(fmt::format("saves/{}/icon.png", c.name), c.bytes);
    const WorldEntry entry = world_list::read_entry(folder);
    EXPECT_EQ(entry.icon.has_value(), c.icon) << c.name;
    if (entry.icon) {
      // Red sits in the lowest byte, so {1, 2, 3, 255} reads as 0xFF030201. The far corner shows
      // that the image was decoded to its last pixel.
      EXPECT_EQ(entry.icon->rgba_at(511, 511), 0xFF030201u);
    }
  }
}

TEST(WorldList, APickedFolderWithoutALevelFileIsNoWorld) {
  testing::TempDir dir;
  const auto world = make_world(dir, "w");
  std::filesystem::create_directories(dir / "plain");
  const auto chosen = [](const std::filesystem::path& folder) {
    auto [sender, receiver] = unbounded_channel<WorldListMessage>();
    world_list::read_chosen(folder, std::move(sender));
    // `std::get` throws if the other message kind was sent, so this also checks that a picked
    // folder is answered with `WorldListChosen`.
    return std::get<WorldListChosen>(*receiver.try_recv()).world;
  };
  EXPECT_FALSE(chosen(dir / "plain"));
  // Has to be an ASSERT, because the next line dereferences the optional.
  ASSERT_TRUE(chosen(world));
  EXPECT_EQ(chosen(world)->folder, world);
}

}  // namespace
}  // namespace loam
