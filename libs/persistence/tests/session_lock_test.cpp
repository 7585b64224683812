/*
 * Covers the lock on a world folder, the read tickets that depend on it, and the check that
 * refuses a world with a leftover save marker. A shared lock object carries the write state:
 * begin_read takes a ticket from it, and commit_read accepts the ticket if no write has been
 * marked since. The marker check stands apart and needs just a path.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "persistence/pending_marker.h"
#include "persistence/world.h"
#include "testing/symlinks.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

TEST(SessionLockTest, HeldUntilTheLastReferenceGoes) {
  testing::TempDir world;
  auto first = SessionLock::acquire(world.path());
  ASSERT_TRUE(first) << first.error().to_string();
  EXPECT_TRUE(std::filesystem::exists(world / "session.lock"));
  EXPECT_EQ(std::filesystem::file_size(world / "session.lock"), 0u);

  auto refused = SessionLock::acquire(world.path());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ErrorKind::WorldInUse));
  EXPECT_EQ(refused.error().message(), "world is already in use");

  // The copy shares the same lock. Overwriting the first result with an error drops one reference,
  // so the world stays in use until the copy is emptied too.
  Shared<SessionLock> streaming_copy = *first;
  first = std::unexpected(Error::msg("dropped"));
  EXPECT_FALSE(SessionLock::acquire(world.path()));
  streaming_copy = {};
  EXPECT_TRUE(SessionLock::acquire(world.path()));
}

TEST(SessionLockTest, ExistingContentIsKept) {
  testing::TempDir world;
  world.write("session.lock", "\x01\x02snapshot");
  { ASSERT_TRUE(lock_session_file(world.path())); }
  // Locking must open the file without truncating it, since it may already hold data.
  EXPECT_EQ(testing::read_text(world / "session.lock"), "\x01\x02snapshot");
}

TEST(SessionLockTest, OnlyAnOrdinaryFileIsLocked) {
  testing::TempDir world;
  std::filesystem::create_directory(world / "session.lock");
  auto as_dir = lock_session_file(world.path());
  ASSERT_FALSE(as_dir);
  EXPECT_EQ(as_dir.error().to_string(), "session.lock must be an ordinary file");

  testing::TempDir linked;
  const auto target = linked.write("elsewhere", "player file");
  // The link leads to a regular file, yet it is refused: the entry itself is judged, not its
  // target. The target's content must also stay untouched.
  testing::symlink(target, linked / "session.lock");
  auto as_link = lock_session_file(linked.path());
  ASSERT_FALSE(as_link);
  EXPECT_EQ(as_link.error().to_string(), "session.lock must be an ordinary file");
  EXPECT_EQ(testing::read_text(target), "player file");
}

TEST(SessionLockTest, UnopenableLockFileIsNotInUse) {
  testing::TempDir world;
  auto missing_folder = lock_session_file(world / "absent");
  ASSERT_FALSE(missing_folder);
  EXPECT_EQ(missing_folder.error().message(), "session.lock cannot be locked");
  // A failure to open the file must stay distinct from a lock held elsewhere, so the error has
  // another kind and keeps its underlying cause.
  EXPECT_FALSE(missing_folder.error().is(ErrorKind::WorldInUse));
  EXPECT_EQ(missing_folder.error().causes().size(), 1u);
}

TEST(ReadGuards, WriteFlagAndEpochDecideTheRead) {
  testing::TempDir world;
  auto lock = SessionLock::acquire(world.path()).value();
  auto ticket = begin_read(lock);
  ASSERT_TRUE(ticket);
  EXPECT_TRUE(read_is_current(*ticket));

  lock->mark_write_started();
  auto during = begin_read(lock);
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error().to_string(), "world write is in progress");
  lock->mark_write_finished();

  // The ticket predates the write, so it stays stale even though the write has finished. A reader
  // has to begin again to get a result it can commit.
  EXPECT_FALSE(read_is_current(*ticket));
  auto stale = commit_read(*ticket);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().to_string(), "world read result is stale");

  auto fresh = begin_read(lock).value();
  EXPECT_TRUE(commit_read(fresh));
}

TEST(ReadGuards, ACommittedReadHoldsOffTheNext) {
  testing::TempDir world;
  auto lock = SessionLock::acquire(world.path()).value();
  auto ticket = begin_read(lock).value();
  auto held = commit_read(ticket);
  ASSERT_TRUE(held);

  std::atomic<bool> second_committed = false;
  std::jthread other([&] {
    auto second = commit_read(ticket);
    second_committed = second.has_value();
  });
  // The pause gives the thread time to reach commit_read. If the thread starts late, the check
  // below still passes, so slow machines cause no false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(second_committed);
  // Must come before join: the other thread waits inside commit_read for this guard, and joining
  // first would never return.
  held->release();
  other.join();
  EXPECT_TRUE(second_committed);
}

TEST(PendingCheck, AnyMarkerEntryRefusesTheWorld) {
  testing::TempDir world;
  EXPECT_TRUE(recovery::pending_check(world.path()));

  // The link points to nothing, so a test that follows links would report no marker. The bare
  // entry is enough to refuse the world.
  testing::symlink(world / "nowhere", world / recovery::kPendingMarkerName);
  auto refused = recovery::pending_check(world.path());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ErrorKind::InterruptedWorldSave));
  EXPECT_EQ(refused.error().to_string(),
            "an interrupted Voxelmoor Loam save needs recovery before this world can be opened");

  const auto file = world.write("plain", "");
  auto uninspectable = recovery::pending_check(file);  // a file is no folder to look into
  ASSERT_FALSE(uninspectable);
  EXPECT_EQ(uninspectable.error().message(), "cannot inspect the world save recovery record");
}

}  // namespace
}  // namespace loam
