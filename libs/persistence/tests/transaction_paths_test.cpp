/*
 * Runs path resolution, dependency checks and file hashing against a real temporary folder. The
 * fixture builds a small world with files, folders and links, and the resolving tests join
 * relative paths to its root and compare the exact error text. The dependency test builds on both
 * other parts: it hashes the files a manifest lists and confirms that entries recorded as absent
 * are still missing. Plain text comparison of paths is tested apart, without touching the disk.
 */
#include "persistence/transaction_paths.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/digest.h"
#include "platform/fs.h"
#include "platform/testing/system.h"
#include "testing/save_transaction.h"
#include "testing/symlinks.h"
#include "testing/temp_dir.h"

namespace loam::recovery {
namespace {

namespace fs = std::filesystem;

// A world folder given by its canonical path, as the recovery uses it.
class WorldFolder : public ::testing::Test {
 protected:
  // The root has to be canonical because resolution compares it with the canonical path of what it
  // finds; a temporary folder reached through a link would otherwise seem to escape. Two links are
  // planted, one to a folder and one to a file, so the walk can meet a link both midway and at its
  // end.
  WorldFolder() : root(*platform::canonical_path(dir.path())) {
    dir.write("level.dat", "level");
    dir.write("sub/session.lock", "");
    fs::create_directories(root / "region");
    fs::create_directories(root / "real");
    dir.write("real/r.0.0.tda", "region");
    testing::symlink(root / "real", root / "linked");
    testing::symlink(root / "level.dat", root / "level_link.dat");
  }

  // Folds both outcomes into one string, so a path that resolves when it should not shows up as
  // "resolved" in the failed comparison.
  std::string error_of(std::string_view relative, bool protect = true, bool allow_missing = false) {
    const auto result = resolve_transaction_path(root, relative, protect, allow_missing);
    return result ? "resolved" : result.error().to_string();
  }

  // The folder must be declared before root: members are initialized in declaration order, and
  // root is computed from the folder's path.
  testing::TempDir dir;
  fs::path root;
};

TEST_F(WorldFolder, ResolvesOrdinaryFilesAndMissingLastEntries) {
  const auto file = resolve_transaction_path(root, "real\\r.0.0.tda", true, false);
  ASSERT_TRUE(file) << file.error().to_string();
  EXPECT_TRUE(file->exists);
  EXPECT_EQ(file->path, root / "real" / "r.0.0.tda");

  // With allow_missing set, a missing last entry is a success with exists false, and the path is
  // still filled in for the caller.
  const auto missing = resolve_transaction_path(root, "region/r.5.5.tda", true, true);
  ASSERT_TRUE(missing) << missing.error().to_string();
  EXPECT_FALSE(missing->exists);
  EXPECT_EQ(missing->path, root / "region" / "r.5.5.tda");

  // Protection looks at the first component only, and the walk may still reach the lock file when off.
  EXPECT_EQ(error_of("sub/session.lock"), "resolved");
  EXPECT_EQ(error_of("level.dat", false), "resolved");
}

TEST_F(WorldFolder, RefusesWhatTheWalkMustNotReach) {
  const std::string long_text(kMaxTransactionPathBytes + 1, 'a');
  // Protected names match without regard to letter case, and the ".voxelmoor-loam-" rows show a
  // match by prefix. The NUL row gives its length, 12 + 1 + 1 = 14, so that the bytes after the
  // name are kept.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Session.Lock", "protected transaction target"},
      {".VOXELMOOR-LOAM-pending", "protected transaction target"},
      {".voxelmoor-loam-backups/transaction-1/x", "protected transaction target"},
      {"linked/r.0.0.tda", "transaction path contains a link or reparse point"},
      {"level_link.dat", "transaction path contains a link or reparse point"},
      {"region", "transaction file is not an ordinary file"},
      {"level.dat/x", "transaction parent is not a directory"},
      {"", "invalid transaction path length"},
      {long_text, "invalid transaction path length"},
      {"region/../level.dat", "invalid transaction path component"},
      {"/etc/hostname", "invalid transaction path component"},
      {"C:/x", "invalid transaction path component"},
      {std::string("session.lock\0x", 14), "invalid transaction path component"},
  };
  // Missing entries are allowed here, so no row can be refused merely because its file does not
  // exist.
  for (const auto& [relative, message] : cases) {
    EXPECT_EQ(error_of(relative, true, true), message) << relative;
  }

  // Only a missing last entry may be missing; the error names the full path that is not there.
  EXPECT_EQ(error_of("gone/r.0.0.tda", true, true),
            fmt::format("cannot inspect {}: no such file or directory", (root / "gone").string()));
  // A result of 0 from find means the message starts with this text; the rest of it is left open.
  EXPECT_EQ(
      error_of("region/r.5.5.tda", true, false).find(fmt::format("cannot inspect {}", (root / "region").string())), 0u);
}

TEST_F(WorldFolder, ProvesContainmentWithTheCanonicalPath) {
  // A root reached through a link is not where its entries really are: the canonical check after
  // the walk catches what the walk itself cannot see.
  const fs::path linked_root = root / "linked";
  // An existing file gets the same refusal with either flag, so allow_missing does not loosen the
  // containment check.
  for (bool allow_missing : {false, true}) {
    const auto present = resolve_transaction_path(linked_root, "r.0.0.tda", true, allow_missing);
    ASSERT_FALSE(present);
    EXPECT_EQ(present.error().to_string(), "transaction path escapes its directory");
  }
  // A missing file has no canonical path of its own to compare, yet it must be refused just like
  // one that exists.
  const auto missing = resolve_transaction_path(linked_root, "r.1.1.tda", true, true);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "transaction path escapes its directory");
  const auto folder = resolve_absent_directory(linked_root, linked_root / "entities");
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().to_string(), "directory escapes the world");
}

TEST_F(WorldFolder, AbsentFoldersMustBeMissingOrPlainFolders) {
  const auto missing = resolve_absent_directory(root, root / "region" / "entities");
  ASSERT_TRUE(missing) << missing.error().to_string();
  EXPECT_FALSE(missing->exists);
  const auto present = resolve_absent_directory(root, root / "region");
  ASSERT_TRUE(present);
  EXPECT_TRUE(present->exists);

  // The last row is a sibling whose name is the root's plus "2". It shares the root's text as a
  // prefix, so comparing strings instead of components would let it in. The root itself is refused
  // because nothing remains once the root is taken off.
  const std::vector<std::pair<fs::path, std::string>> cases = {
      {root / "level.dat", "directory path contains a link or non-directory"},
      {root / "linked", "directory path contains a link or non-directory"},
      {root / "region/./entities", "non-normalized transaction path"},
      {root, "empty transaction path"},
      {root.parent_path() / (root.filename().string() + "2") / "entities", "transaction path is outside its directory"},
  };
  for (const auto& [joined, message] : cases) {
    const auto result = resolve_absent_directory(root, joined);
    ASSERT_FALSE(result) << joined;
    EXPECT_EQ(result.error().to_string(), message) << joined;
  }
  const auto deep = resolve_absent_directory(root, root / "gone" / "entities");
  ASSERT_FALSE(deep);
  // Here message() gives the text without the system's reason, which to_string() adds after a
  // colon.
  EXPECT_EQ(deep.error().message(), fmt::format("cannot inspect {}", (root / "gone").string()));
}

TEST(TransactionPathText, ComparesComponentsNotText) {
  EXPECT_TRUE(path_starts_with("/saves/World/region", "/saves/World"));
  // A trailing slash on the prefix must not count as an extra component, or the folder would stop
  // matching its own entries.
  EXPECT_TRUE(path_starts_with("/saves/World/region", "/saves/World/"));
  EXPECT_TRUE(path_starts_with("/saves/World", "/saves/World"));
  EXPECT_FALSE(path_starts_with("/saves/World2", "/saves/World"));
  EXPECT_FALSE(path_starts_with("/saves/World2/region", "/saves/World"));
  EXPECT_FALSE(path_starts_with("/saves", "/saves/World"));

  EXPECT_EQ(relative_transaction_text("/saves/World", "/saves/World/a/b"), "a/b");
  EXPECT_EQ(relative_transaction_text("/saves/World/", "/saves/World/a").value_or("?"), "a");
  EXPECT_EQ(relative_transaction_text("/saves/World", "/saves/World2/a").error().to_string(),
            "transaction path is outside its directory");
  EXPECT_EQ(relative_transaction_text("/saves/World", fs::path("/saves/World/a") / testing::name_that_is_not_unicode())
                .error()
                .to_string(),
            "transaction path is not valid Unicode");
}

TEST(FileHash, StreamsWholeFiles) {
  testing::TempDir dir;
  // An empty file is valid input with a digest of its own, not a read error.
  const auto empty = file_sha256_hex(dir.write("empty", ""));
  ASSERT_TRUE(empty);
  EXPECT_EQ(*empty, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");

  // Longer than one read block, and not a multiple of it.
  std::string big(3 * save::kHashBlockSize + 17, '\0');
  // i * 31 alone repeats every 256 bytes; adding i >> 9 shifts the values by one every 512 bytes,
  // so byte 0 is 0 and byte 512 is 1.
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31 + (i >> 9));
  const auto hash = save::file_sha256(dir.write("big", big));
  ASSERT_TRUE(hash);
  EXPECT_EQ(to_hex(*hash), testing::sha256_hex(big));

  EXPECT_FALSE(save::file_sha256(dir / "missing"));
}

// Starts from a manifest that matches the folder, then breaks one condition at a time. Each change
// on disk is undone before the next, since a leftover would be reported in place of the fault
// under test.
TEST_F(WorldFolder, DependenciesMustStillBeAsTheTransactionFoundThem) {
  Manifest m;
  m.version = 14;
  m.dependencies = {{"level.dat", "b", testing::sha256_hex("level")}};
  m.absent_dependencies = {"region/r.9.9.tda"};
  m.absent_directories = {"region/entities"};
  const auto ok = verify_dependencies(root, m);
  EXPECT_TRUE(ok) << ok.error().to_string();

  // Editing a copy leaves m valid for the checks further down.
  Manifest changed = m;
  changed.dependencies[0].original = testing::sha256_hex("other");
  EXPECT_EQ(verify_dependencies(root, changed).error().to_string(),
            fmt::format("world dependency changed: {}", (root / "level.dat").string()));
  // An upper-case hash never matches the lower-case text of the file's hash.
  changed.dependencies[0].original = testing::sha256_hex("level");
  for (char& c : changed.dependencies[0].original) c = static_cast<char>(std::toupper(c));
  EXPECT_FALSE(verify_dependencies(root, changed));

  dir.write("region/r.9.9.tda", "appeared");
  EXPECT_EQ(verify_dependencies(root, m).error().to_string(),
            fmt::format("absent world dependency appeared: {}", (root / "region" / "r.9.9.tda").string()));
  fs::remove(root / "region" / "r.9.9.tda");

  fs::create_directory(root / "region" / "entities");
  EXPECT_EQ(verify_dependencies(root, m).error().to_string(),
            fmt::format("absent entity directory appeared: {}", (root / "region" / "entities").string()));
  fs::remove(root / "region" / "entities");
  // The folder had to be removed first so that a file can take its name. Something other than a
  // folder there gets the path error, not the message that the folder appeared.
  dir.write("region/entities", "a file where the folder was");
  EXPECT_EQ(verify_dependencies(root, m).error().to_string(), "directory path contains a link or non-directory");
}

}  // namespace
}  // namespace loam::recovery
