// The POSIX branch: session.lock held with two kinds of lock, a holder of either seen; thread names.

#include <gtest/gtest.h>
#include <pthread.h>

#include "platform/fs.h"
#include "platform/testing/lock_holder.h"
#include "platform/thread.h"
#include "testing/temp_dir.h"

namespace loam::platform {
namespace {

TEST(FileLock, AHolderInAnotherProcessIsSeenWhicheverKindOfLockItTook) {
  for (const auto kind :
       {testing::LockHolder::Kind::Description, testing::LockHolder::Kind::Bsd, testing::LockHolder::Kind::Process}) {
    SCOPED_TRACE(static_cast<int>(kind));
    testing::TempDir dir;
    const auto path = dir / "session.lock";
    {
      testing::LockHolder other(path, kind);
      ASSERT_TRUE(other.held());
      auto file = File::open_read_write_create(path);
      ASSERT_TRUE(file);
      auto refused = file->try_lock_exclusive();
      ASSERT_FALSE(refused);
      EXPECT_TRUE(refused.error().is(ErrorKind::FileLocked)) << refused.error().to_string();
      // The refusal left no half of the lock held: a third process still gets the other kind.
      testing::LockHolder third(path, kind == testing::LockHolder::Kind::Bsd ? testing::LockHolder::Kind::Description
                                                                             : testing::LockHolder::Kind::Bsd);
      EXPECT_TRUE(third.held());
    }
    // Once the other holder is gone the lock is taken, and the other process can take either kind
    // again after this one lets go.
    auto file = File::open_read_write_create(path);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->try_lock_exclusive());
    {
      testing::LockHolder blocked(path, kind);
      EXPECT_FALSE(blocked.held());
    }
    ASSERT_TRUE(file->unlock());
    testing::LockHolder again(path, kind);
    EXPECT_TRUE(again.held());
  }
}

TEST(ThreadsPosix, TheSystemKeepsTheFirstFifteenBytesOfTheName) {
  char os_name[32] = {};
  {
    auto t = spawn_named("voxelmoor-chunk-reader",
                         [&](std::stop_token) { pthread_getname_np(pthread_self(), os_name, sizeof os_name); });
  }
  EXPECT_STREQ(os_name, "voxelmoor-chunk");
}

}  // namespace
}  // namespace loam::platform
