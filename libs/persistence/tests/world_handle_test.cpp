/*
 * Checks opening a world folder through WorldHandle: what the open verifies, what it leaves on
 * disk, and when the session lock is taken and given back. Each test builds its own temporary
 * world, so no state passes between them. Most open through open_for_play, which takes the lock,
 * and then try a second open or lock the folder directly to see whether the lock is still held.
 * Scopes matter here, since the lock lives exactly as long as the handle that owns it.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "persistence/pending_marker.h"
#include "persistence/world.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

using testing::Compound;
using testing::WorldBuilder;

DimensionId world_handle_overworld() { return DimensionId::parse("voxelmoor:overworld").value(); }

// Maps each regular file's path relative to the folder to its bytes, so two snapshots compare
// equal only if names and contents both match. Folders are not recorded, so a new empty folder
// would go unnoticed.
std::map<std::string, std::vector<std::uint8_t>> world_handle_snapshot(const std::filesystem::path& folder) {
  std::map<std::string, std::vector<std::uint8_t>> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), folder).string()] = testing::read_file(entry.path());
  return files;
}

// Gives the error text, or "<success>" if the open works. The handle dies on return, so the lock
// is free again and the caller may open the folder anew.
std::string open_error(const std::filesystem::path& folder) {
  auto handle = WorldHandle::open_for_play(folder, world_handle_overworld());
  return handle ? std::string("<success>") : handle.error().to_string();
}

TEST(WorldHandleTest, OpensAndLeavesEveryFileAsItWas) {
  testing::TempDir world;
  WorldBuilder builder(world.path());
  builder.level(WorldBuilder::level_data());
  // Chunks at x -40, -20, 0, 20 and 40 fall, at 32 chunks a region, into regions -2, -1, 0, 0 and
  // 1, so the snapshot covers several files on both sides of zero.
  for (std::int32_t x = -40; x <= 40; x += 20) builder.chunk(x, 3, WorldBuilder::stone_chunk(x, 3));
  builder.document("data/voxelmoor/weather.dat", WorldBuilder::document_root(Compound{}));
  builder.write();
  // Taken after the builder has written everything and before the first open, so that any
  // difference later comes from opening.
  const auto before = world_handle_snapshot(world.path());

  {
    // A roundabout spelling of the same folder; the handle must hold the canonical path whatever
    // the caller typed.
    auto handle = WorldHandle::open_for_play(world / "dimensions/../.", world_handle_overworld());
    ASSERT_TRUE(handle) << handle.error().to_string();
    EXPECT_EQ(handle->path, std::filesystem::canonical(world.path()));
    EXPECT_EQ(handle->data_version, 5023);
    ASSERT_TRUE(handle->lock.has_value());
    EXPECT_NE(handle->level->tag.compound_get("Data"), nullptr);

    // The first handle is still alive in this scope, so even the same process is refused a second
    // one.
    auto second = WorldHandle::open_for_play(world.path(), world_handle_overworld());
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().is(ErrorKind::WorldInUse));
    EXPECT_EQ(second.error().message(), "world is already in use");
  }

  auto after = world_handle_snapshot(world.path());
  // Releasing the lock leaves its file behind, empty. It is the one permitted addition, so it is
  // taken out before the snapshots are compared.
  ASSERT_TRUE(after.contains("session.lock"));
  EXPECT_TRUE(after["session.lock"].empty());
  after.erase("session.lock");
  EXPECT_EQ(after, before);
  EXPECT_TRUE(WorldHandle::open_for_play(world.path(), world_handle_overworld()));  // the lock went with the handle
}

TEST(WorldHandleTest, AFolderNamedBeyondAsciiOpensAndLocksAsAnyOther) {
  testing::TempDir dir;
  // Letters of three scripts and one outside the basic plane: every system's wide and narrow forms.
  const std::filesystem::path folder = dir.path() / std::filesystem::path(u8"Welt \u00e4 \u4e16\u754c \U0001F600");
  WorldBuilder builder(folder);
  builder.level(WorldBuilder::level_data());
  builder.chunk(0, 0, WorldBuilder::stone_chunk(0, 0));
  builder.write();
  {
    auto handle = WorldHandle::open_for_play(folder, world_handle_overworld());
    ASSERT_TRUE(handle) << handle.error().to_string();
    EXPECT_EQ(handle->path, std::filesystem::canonical(folder));
    EXPECT_EQ(handle->data_version, 5023);
    ASSERT_TRUE(handle->lock.has_value());
    // The lock file must stand in this very folder, which would fail if the name were altered on
    // its way to the system.
    EXPECT_TRUE(std::filesystem::exists(folder / "session.lock"));
    const auto second = WorldHandle::open_for_play(folder, world_handle_overworld());
    ASSERT_FALSE(second);
    EXPECT_TRUE(second.error().is(ErrorKind::WorldInUse));
  }
  // Runs after the scope above has closed; inside it the first handle would still hold the lock.
  EXPECT_EQ(open_error(folder), "<success>");
}

TEST(WorldHandleTest, OpenWithoutTheLockTouchesNothing) {
  testing::TempDir world;
  WorldBuilder(world.path()).level(WorldBuilder::level_data());
  // The last argument turns locking off, so the handle carries no lock and no session.lock appears
  // in the folder.
  auto handle = WorldHandle::open(world.path(), world_handle_overworld(), false);
  ASSERT_TRUE(handle) << handle.error().to_string();
  EXPECT_FALSE(handle->lock.has_value());
  EXPECT_FALSE(std::filesystem::exists(world / "session.lock"));
}

TEST(WorldHandleTest, PendingMarkerRefusesAndReleasesTheLock) {
  testing::TempDir world;
  WorldBuilder(world.path()).level(WorldBuilder::level_data());
  world.write(recovery::kPendingMarkerName, "tx-1");
  auto handle = WorldHandle::open_for_play(world.path(), world_handle_overworld());
  ASSERT_FALSE(handle);
  EXPECT_TRUE(handle.error().is(ErrorKind::InterruptedWorldSave));
  EXPECT_EQ(handle.error().to_string(),
            "an interrupted Voxelmoor Loam save needs recovery before this world can be opened");
  // The failed result is still in scope here, so this also shows that an error does not keep the
  // lock. The lock taken by this check is a temporary and ends with the statement.
  EXPECT_TRUE(lock_session_file(world.path()));  // nothing holds the lock any more
  // Refusing must leave the marker as it was, because recovery still needs it.
  EXPECT_EQ(testing::read_text(world / recovery::kPendingMarkerName), "tx-1");
}

// Each case spoils level.dat in its own way inside a fresh folder, then checks the message and
// that the failed open let go of the lock.
TEST(WorldHandleTest, LevelDatFaults) {
  struct Case {
    std::string_view name;
    std::function<void(const testing::TempDir&)> make;
    std::string expected;  // "{}" stands for the level.dat path
  };
  const Case cases[] = {
      {"missing", [](const testing::TempDir&) {}, "cannot open {}"},
      {"truncated",
       [](const testing::TempDir& w) {
         auto bytes = testing::gzip(testing::nbt_bytes(Compound{{"Data", WorldBuilder::level_data()}}));
         // Half of a gzip stream still begins with a valid header, so the failure comes while
         // reading on and not at the first bytes.
         bytes.resize(bytes.size() / 2);
         w.write("level.dat", bytes);
       },
       "invalid {}"},
      {"data is an int", [](const testing::TempDir& w) { WorldBuilder(w.path()).level(NbtTag(std::int32_t{1})); },
       "level.dat is missing integer DataVersion"},
      {"no data",
       [](const testing::TempDir& w) {
         WorldBuilder(w.path()).level_root(Compound{{"data", Compound{}}});
       },
       "level.dat is missing Data compound"},
      {"long version",
       [](const testing::TempDir& w) {
         // The number is right but its tag is 64 bits wide, and only a 32-bit version counts, so
         // it is reported as missing.
         WorldBuilder(w.path()).level(Compound{{"DataVersion", std::int64_t{5023}}});
       },
       "level.dat is missing integer DataVersion"},
      {"old version", [](const testing::TempDir& w) { WorldBuilder(w.path()).level(WorldBuilder::level_data(5022)); },
       "unsupported world DataVersion 5022; expected 5023"},
  };
  for (const Case& c : cases) {
    testing::TempDir world;
    c.make(world);
    const std::string error = open_error(world.path());
    std::string expected = c.expected;
    // The message names the canonical path, which can differ from the temporary folder's own
    // spelling, for instance behind a symbolic link.
    if (auto at = expected.find("{}"); at != std::string::npos)
      expected.replace(at, 2, (std::filesystem::canonical(world.path()) / "level.dat").string());
    // Only the beginning is compared, since the reason that may follow can vary by system.
    EXPECT_TRUE(error.starts_with(expected)) << c.name << ": " << error;
    EXPECT_TRUE(lock_session_file(world.path())) << c.name;
  }
}

// The first compound has version 1, which would be refused as unsupported, so success means the
// second was read.
TEST(WorldHandleTest, TheLastOfTwoDataCompoundsCounts) {
  testing::TempDir world;
  WorldBuilder(world.path())
      .level_root(Compound{{"Data", WorldBuilder::level_data(1)}, {"Data", WorldBuilder::level_data()}});
  EXPECT_EQ(open_error(world.path()), "<success>");
}

TEST(WorldHandleTest, FolderFaults) {
  testing::TempDir dir;
  const auto missing = dir / "gone";
  // The text after the colon is the system's own reason and is left unchecked.
  EXPECT_TRUE(open_error(missing).starts_with("cannot open world directory " + missing.string() + ": "));
  const auto file = dir.write("file", "");
  EXPECT_EQ(open_error(file), "world path is not a directory");
}

TEST(WorldHandleTest, SetDimensionEmptiesTheCachesOnlyOnChange) {
  testing::TempDir world;
  WorldBuilder builder(world.path());
  builder.level(WorldBuilder::level_data()).chunk(0, 0, WorldBuilder::stone_chunk(0, 0)).write();
  auto handle = WorldHandle::open_for_play(world.path(), world_handle_overworld()).value();
  const auto region_dir = world.path() / "dimensions/voxelmoor/overworld/region";
  // Reading a region puts one entry in the cache; without it the sizes below would prove nothing.
  ASSERT_TRUE(handle.storage->caches.terrain.get(region_dir, 0, 0));
  ASSERT_EQ(handle.storage->caches.terrain.size(), 1u);

  // Setting the dimension already in use must keep the cached region; only the real change that
  // follows may drop it.
  handle.set_dimension(world_handle_overworld());
  EXPECT_EQ(handle.storage->caches.terrain.size(), 1u);
  handle.set_dimension(DimensionId::parse("voxelmoor:the_nether").value());
  EXPECT_EQ(handle.storage->caches.terrain.size(), 0u);
  EXPECT_EQ(handle.dimension.path, "the_nether");
}

}  // namespace
}  // namespace loam
