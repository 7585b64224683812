/*
 * Checks the file, lock, standard I/O and thread-name helpers by their visible effects. Nearly
 * every test works in its own TempDir, so the tests share no files. Many of them pin down which
 * error comes back, because callers can tell a missing file, a held lock and an existing target
 * apart by ErrorKind. Others check that a failed or refused operation leaves the folder as it was.
 */
#include "platform/fs.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string_view>
#include <utility>

#include "platform/stdio_file.h"
#include "platform/thread.h"
#include "testing/symlinks.h"
#include "testing/temp_dir.h"

namespace loam::platform {
namespace {

// Views the text's bytes without copying, so the text must outlive the span.
std::span<const std::uint8_t> bytes_of(std::string_view s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(FileLock, SecondLockInTheSameProcessIsRefused) {
  testing::TempDir dir;
  const auto path = dir / "session.lock";
  auto first = File::open_read_write_create(path);
  ASSERT_TRUE(first);
  ASSERT_TRUE(first->try_lock_exclusive());

  // A second open of the same path, so the conflict is between two File objects of one process.
  auto second = File::open_read_write_create(path);
  ASSERT_TRUE(second);
  auto refused = second->try_lock_exclusive();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ErrorKind::FileLocked));

  first->close();  // closing releases the lock
  EXPECT_TRUE(second->try_lock_exclusive());
  EXPECT_EQ(std::filesystem::file_size(path), 0u);  // locking writes nothing
}

TEST(FileLock, OpenFailureIsNotALockConflict) {
  testing::TempDir dir;
  auto missing = File::open_read(dir / "absent");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(ErrorKind::NotFound));
  // Code 2 means "file not found" on both POSIX and Windows, so one text serves both.
  EXPECT_NE(missing.error().message().find("(os error 2)"), std::string::npos);
}

// A parent that is a regular file is a different problem from an absent one, and must not be
// reported as NotFound. The last check is the contrast: there the parent folder itself is absent.
TEST(FileOpen, APathThroughAFileIsNotMissing) {
  testing::TempDir dir;
  const auto file = dir.write("file", "x");
  for (const auto& path : {file / "child", file / "a" / "child"}) {
    auto opened = File::open_read(path);
    ASSERT_FALSE(opened);
    EXPECT_FALSE(opened.error().is(ErrorKind::NotFound)) << opened.error().to_string();
    EXPECT_FALSE(File::open_read_write_create(path).error().is(ErrorKind::NotFound));
  }
  EXPECT_TRUE(File::open_read(dir / "absent" / "child").error().is(ErrorKind::NotFound));
}

TEST(Attributes, LinksAreReportedAsLinks) {
  testing::TempDir dir;
  dir.write("file", "x");
  std::filesystem::create_directory(dir / "folder");
  testing::symlink(dir / "file", dir / "link");

  EXPECT_TRUE(entry_attributes_no_follow(dir / "file").value()->is_regular);
  EXPECT_TRUE(entry_attributes_no_follow(dir / "folder").value()->is_directory);
  const auto link = entry_attributes_no_follow(dir / "link").value();
  EXPECT_TRUE(link->is_link);
  EXPECT_FALSE(link->is_regular);
  // A missing entry is a success with an empty optional, while a path that runs through a file is
  // an error. Callers have to check both layers.
  EXPECT_FALSE(entry_attributes_no_follow(dir / "absent").value().has_value());
  EXPECT_FALSE(entry_attributes_no_follow(dir / "file" / "x"));  // a path through a file is not missing
  // Unlike the attributes call, canonical_path follows the link, so the link and its target give
  // the same path.
  EXPECT_EQ(canonical_path(dir / "link").value(), canonical_path(dir / "file").value());
  EXPECT_FALSE(canonical_path(dir / "absent"));
  EXPECT_TRUE(is_directory_path(dir / "folder"));
  EXPECT_FALSE(is_directory_path(dir / "file"));
}

TEST(AtomicWrite, LeavesEitherTheOldOrTheNewFile) {
  testing::TempDir dir;
  const auto target = dir.write("options.json", "old");
  ASSERT_TRUE(write_file_atomically(target, bytes_of("new contents")));
  EXPECT_EQ(testing::read_text(target), "new contents");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);  // no temporary left

  // A failed rename (the target is a folder) removes the temporary file again.
  dir.write("settings/inner", "x");
  EXPECT_FALSE(write_file_atomically(dir / "settings", bytes_of("new")));
  // The two entries are options.json and settings; a leftover temporary file would make three.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 2);
  EXPECT_EQ(testing::read_text(dir / "settings/inner"), "x");
}

TEST(TempFiles, NamesAreRandomAndNeverReplaceAnything) {
  testing::TempDir dir;
  std::set<std::string> names;
  for (int i = 0; i < 20; ++i) {
    auto [file, path] = create_temp_file(dir.path(), ".loam-restore-").value();
    const std::string name = path.filename().string();
    // The name is the prefix and six more characters.
    ASSERT_EQ(name.size(), std::string(".loam-restore-").size() + 6);
    names.insert(name);
  }
  // The set drops duplicates, so 20 entries mean that no name came up twice.
  EXPECT_EQ(names.size(), 20u);

  dir.write("a", "a");
  dir.write("b", "b");
  // The refusal must leave b's contents alone; rename_replace, below, is the call that may
  // overwrite them.
  auto refused = rename_no_replace(dir / "a", dir / "b");
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ErrorKind::AlreadyExists));
  EXPECT_EQ(testing::read_text(dir / "b"), "b");
  ASSERT_TRUE(rename_replace(dir / "a", dir / "b"));
  EXPECT_EQ(testing::read_text(dir / "b"), "a");
}

// The limit is inclusive: 100 bytes pass with a limit of 100 and fail with 99, with the caller's
// message as the error.
TEST(ReadToEnd, StopsAtTheLimit) {
  testing::TempDir dir;
  const auto path = dir.write("f", std::string(100, 'x'));
  auto file = File::open_read(path).value();
  EXPECT_EQ(file.read_to_end(100, "too large").value().size(), 100u);
  auto again = File::open_read(path).value();
  EXPECT_EQ(again.read_to_end(99, "too large").error().message(), "too large");
}

TEST(FileCacheEviction, LeavesTheContentAsItWasAndNamesAMissingFile) {
  testing::TempDir dir;
  // With pages of 4 KiB this is 73 full pages and 992 bytes, so the comparison also covers a
  // partly filled last page.
  const std::string contents(300'000, 'r');
  const auto path = dir.write("r.0.0.tda", contents);
  ASSERT_TRUE(evict_from_file_cache(path));
  EXPECT_EQ(testing::read_text(path), contents);

  const auto missing = evict_from_file_cache(dir / "level.dat");
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().is(ErrorKind::NotFound));
  EXPECT_NE(missing.error().to_string().find("level.dat"), std::string::npos) << missing.error().to_string();
}

// Two of the hints have an end that overflows 64 bits: the largest offset plus 2 wraps to 1, and 1
// plus the largest length wraps to 0.
TEST(StdioReadAt, ReadsFromItsOffsetWhereverTheStreamStandsAndWhateverReadAheadWasAsked) {
  testing::TempDir dir;
  std::FILE* file = open_stdio(dir.write("f", "0123456789"), "rb");
  ASSERT_NE(file, nullptr);
  // setvbuf has to come before any other operation on the stream. Unbuffered, the stream holds no
  // read-ahead bytes of its own.
  ASSERT_EQ(std::setvbuf(file, nullptr, _IONBF, 0), 0);
  // Starts the stream away from the offsets read below, so a read that used the stream's position
  // would give the wrong digits.
  ASSERT_EQ(std::fseek(file, 5, SEEK_SET), 0);
  // A read-ahead hint of any range, past the end or beyond what an offset can name, changes no read.
  for (const auto& [offset, length] : {std::pair<std::uint64_t, std::uint64_t>{0, 10},
                                       {4, 1'000'000},
                                       {10, 0},
                                       {~std::uint64_t{0}, 2},
                                       {1, ~std::uint64_t{0}}})
    advise_reading_soon(file, offset, length);
  // want is at most 8, the size of the buffer below. The offset 4,294,967,396 is 2^32 + 100, which
  // does not fit in 32 bits.
  struct Case {
    std::uint64_t offset;
    std::size_t want;
    std::string_view got;
  };
  // Past the end a read gives what is there, and from the end on nothing, never a failure.
  for (const Case& c : {Case{0, 4, "0123"}, Case{6, 4, "6789"}, Case{8, 4, "89"}, Case{10, 4, ""},
                        Case{4'294'967'396, 4, ""}, Case{3, 0, ""}, Case{1, 3, "123"}}) {
    std::array<std::uint8_t, 8> out{};
    const std::optional<std::size_t> n = read_stdio_at(file, c.offset, std::span(out).first(c.want));
    // An empty optional is a failure; reading nothing at the end of the file is a success with 0.
    ASSERT_TRUE(n) << c.offset;
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(out.data()), *n), c.got) << c.offset;
  }
  // A sequential read that seeks first is not disturbed by the reads before it.
  ASSERT_EQ(std::fseek(file, 2, SEEK_SET), 0);
  std::array<char, 3> next{};
  EXPECT_EQ(std::fread(next.data(), 1, next.size(), file), next.size());
  EXPECT_EQ(std::string_view(next.data(), next.size()), "234");
  std::fclose(file);
}

TEST(Threads, NamedThreadKeepsItsFullName) {
  std::string seen;
  {
    // The inner block ends the thread object before seen is read, so the read relies on its
    // destructor joining the thread.
    auto t = spawn_named("voxelmoor-chunk-reader", [&](std::stop_token) { seen = current_thread_name(); });
  }
  // All 22 characters come back, though Linux itself keeps only 15 bytes of a thread's name.
  EXPECT_EQ(seen, "voxelmoor-chunk-reader");
  EXPECT_EQ(current_thread_name(), "main");
}

}  // namespace
}  // namespace loam::platform
