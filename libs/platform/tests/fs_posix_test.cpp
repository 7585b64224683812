// The POSIX branch: session.lock held with two kinds of lock, a holder of either seen; thread names;
// a file's pages dropped from the cache.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>
#include <vector>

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

// How many of the file's pages the cache holds, read through a mapping that faults none in.
std::size_t resident_pages(const std::filesystem::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  void* mapped = ::mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0);
  ::close(fd);
  if (mapped == MAP_FAILED) return 0;
  const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
  std::vector<unsigned char> pages((size + page - 1) / page);
  std::size_t resident = 0;
  if (::mincore(mapped, size, pages.data()) == 0)
    for (const unsigned char p : pages) resident += p & 1;
  ::munmap(mapped, size);
  return resident;
}

TEST(FileCacheEviction, FreshlyWrittenPagesLeaveTheCache) {
  testing::TempDir dir;
  // Written and not yet on the disk: the dirty pages must go out before they can be dropped.
  const auto path = dir.write("client.jar", std::string(1 << 20, 'j'));
  ASSERT_GT(resident_pages(path), 0u);
  ASSERT_TRUE(evict_from_file_cache(path));
  EXPECT_EQ(resident_pages(path), 0u);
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
