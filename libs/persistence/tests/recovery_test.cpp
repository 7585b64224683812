/*
 * Sets up a world whose save stopped halfway and checks that recovery restores the files from
 * before it, or refuses and leaves the world as it found it. The marker in the world's root names
 * a transaction folder, which holds the manifest, the backups and, at the end, a completion
 * record. Recovery checks all this first, then changes files through a FileOperations object, and
 * removes the marker last. The tests replace that object to stop a run at a chosen operation or to
 * change files in the middle of it. A fixture keeps a pristine copy, so one test can go through
 * many damaged variants.
 */
#include "persistence/recovery.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "persistence/pending_marker.h"
#include "persistence/world.h"
#include "platform/fs.h"
#include "testing/save_transaction.h"
#include "testing/symlinks.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

namespace fs = std::filesystem;
using recovery::FileOperations;
using testing::SaveTransactionBuilder;

const std::string kRecoveryRegion = "dimensions/voxelmoor/overworld/region/r.0.0.tda";
const std::string kStage = "dimensions/voxelmoor/overworld/region/.loam-region-1";
const std::string kRecoveryEntities = "dimensions/voxelmoor/overworld/entities/r.0.0.tda";
const std::string kRecoveryChunk = "dimensions/voxelmoor/overworld/region/c.3.4.tdc";
const std::string kRecoveryPlayer = "players/data/0123abcd-4567-89ef-0123-456789abcdef.dat";
const std::string kWeather = "data/voxelmoor/weather.dat";

using Snapshot = std::map<std::string, std::string>;

// Every regular file below `folder` with its content.
Snapshot snapshot(const fs::path& folder) {
  Snapshot files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    // is_regular_file follows links, so a link to a file has to be ruled out separately. Folders
    // are not recorded: a comparison of two snapshots does not notice an empty one.
    if (entry.is_regular_file() && !entry.is_symlink()) {
      // Forward slashes keep the keys the same on every system, so a test can name a file by a
      // literal.
      files[fs::relative(entry.path(), folder).generic_string()] = testing::read_text(entry.path());
    }
  }
  return files;
}

// Passes every operation on to the platform until its budget is spent, then fails every later one,
// as if the program had stopped there. `before` runs ahead of each operation, so a test can change
// files behind the recovery's back at a chosen moment.
class FaultyOperations final : public FileOperations {
 public:
  // A budget of n lets operations 0 to n - 1 through and fails operation n and those after it; the
  // default is too large to be reached.
  explicit FaultyOperations(std::size_t budget = SIZE_MAX) : budget_(budget) {}

  // Counts the operations let through, not the refused ones. After an undisturbed run it is the
  // total number of operations.
  std::size_t performed = 0;
  // Receives the number of the operation about to run, counted from 0. It is not called for an
  // operation the budget refuses.
  std::function<void(std::size_t)> before;

  Result<std::pair<platform::File, fs::path>> create_temp_file(const fs::path& folder,
                                                               std::string_view prefix) override {
    // LOAM_TRY returns the error at once, so a refused operation leaves the disk untouched. The
    // other overrides begin the same way.
    LOAM_TRY(step());
    return recovery::system_file_operations().create_temp_file(folder, prefix);
  }
  Result<void> write_all(platform::File& file, std::span<const std::uint8_t> bytes) override {
    LOAM_TRY(step());
    return file.write_all(bytes);
  }
  Result<void> flush_to_disk(platform::File& file) override {
    LOAM_TRY(step());
    return file.flush_to_disk();
  }
  Result<void> rename_replace(const fs::path& from, const fs::path& to) override {
    LOAM_TRY(step());
    return platform::rename_replace(from, to);
  }
  Result<void> rename_no_replace(const fs::path& from, const fs::path& to) override {
    LOAM_TRY(step());
    return platform::rename_no_replace(from, to);
  }
  Result<void> remove_file(const fs::path& path) override {
    LOAM_TRY(step());
    return platform::remove_file(path);
  }

 private:
  // The budget is tested before the callback and the count, so a simulated stop has no side
  // effect. The count goes up before the real operation runs, so one that fails on the platform is
  // counted too.
  Result<void> step() {
    if (performed >= budget_) return fail("simulated crash");
    if (before) before(performed);
    ++performed;
    return {};
  }
  std::size_t budget_;
};

// A world whose save stopped halfway: level.dat and a region file rewritten (the region's staging
// copy still lying beside it), an entity region file created, a player file not yet written, an
// external chunk deleted, with a dependency, an absent file and an absent folder.
class InterruptedSave : public ::testing::Test {
 protected:
  // Members are initialized in the order of their declaration: `world` needs `dir`, `save` needs
  // `world`, and make_level writes into `world`. Moving a declaration would use a member before it
  // is built.
  InterruptedSave() : world(*platform::canonical_path(dir.path())), save(world), level_before(make_level()) {
    // The order of the entries matters: backups are numbered as they are added, and tests name
    // them by number. b1 is level.dat, b2 the region file, b3 the weather dependency and b4 the
    // deleted chunk. For a created file the last argument is what lies on disk now, so the player
    // file is missing.
    save.replaced("level.dat", level_before, "level after")
        .replaced(kRecoveryRegion, "region before", "region after")
        .staged(kStage, "region after")
        .created(kRecoveryEntities, "entities after", "entities after")
        .created(kRecoveryPlayer, "player after", std::nullopt)
        .dependency(kWeather, "weather")
        .deleted(kRecoveryChunk, "chunk before")
        .absent_dependency("dimensions/voxelmoor/overworld/poi/r.0.0.tda")
        .absent_directory("dimensions/voxelmoor/the_nether/entities");
    save.finish();
    // The folders of the absent entries and of the unwritten player file exist: a transaction never
    // creates or removes a folder.
    fs::create_directories(world / "dimensions/voxelmoor/overworld/poi");
    fs::create_directories(world / "dimensions/voxelmoor/the_nether");
    fs::create_directories(world / "players/data");
    // Copied into a folder that does not exist yet: the Windows standard library refuses to copy a
    // folder onto an existing one.
    fs::copy(world, pristine / "world", fs::copy_options::recursive);
  }

  // Puts the world back as the constructor left it.
  void reset_world() {
    // The folder itself goes and comes back under the same path, so the paths held by `save` and
    // `dir` stay valid.
    fs::remove_all(world);
    fs::copy(pristine / "world", world, fs::copy_options::recursive);
  }

  // Writes a real level.dat and returns its bytes. Plain text would not do, since a test opens the
  // world for play once it is restored.
  std::string make_level() {
    testing::WorldBuilder(world).level(testing::WorldBuilder::level_data());
    return testing::read_text(world / "level.dat");
  }

  // Both created files must be gone, whether the save had written them or not, and the untouched
  // dependency must still be there. The completion record stays behind in the transaction folder
  // after the marker is removed.
  void expect_rolled_back() {
    EXPECT_EQ(testing::read_text(world / "level.dat"), level_before);
    EXPECT_EQ(testing::read_text(world / kRecoveryRegion), "region before");
    EXPECT_EQ(testing::read_text(world / kRecoveryChunk), "chunk before");
    EXPECT_EQ(testing::read_text(world / kWeather), "weather");
    EXPECT_FALSE(fs::exists(world / kRecoveryEntities));
    EXPECT_FALSE(fs::exists(world / kRecoveryPlayer));
    EXPECT_FALSE(fs::exists(world / kStage));
    EXPECT_FALSE(fs::exists(save.marker()));
    EXPECT_EQ(testing::read_text(save.folder() / "transaction-complete"), "rolled_back\n");
  }

  using RefusalCase = std::tuple<std::string, std::function<void()>, std::string>;

  // Each case changes a fresh copy of the world; the recovery refuses it with its message and
  // leaves the region as the save left it.
  void expect_refused(const std::vector<RefusalCase>& cases) {
    for (const auto& [name, change, message] : cases) {
      // The reset comes before the change, so no case sees the damage of the one before it.
      reset_world();
      change();
      const auto result = recover_interrupted_save(world);
      ASSERT_FALSE(result) << name;
      EXPECT_TRUE(result.error().to_string().starts_with(message)) << name << ": " << result.error().to_string();
      // One case puts a folder in place of the region file, which then has no text to compare.
      if (fs::is_regular_file(world / kRecoveryRegion)) {
        EXPECT_EQ(testing::read_text(world / kRecoveryRegion), "region after") << name;
      }
    }
  }

  // Any success becomes "recovered", also when nothing was pending. A test that has to tell the
  // two outcomes apart calls recover_interrupted_save itself.
  std::string recover_error(FileOperations& operations = recovery::system_file_operations()) {
    const auto result = recover_interrupted_save(world, operations);
    return result ? "recovered" : result.error().to_string();
  }

  testing::TempDir dir;
  // A folder of its own, outside the world, so the copy appears in no snapshot and survives
  // reset_world.
  testing::TempDir pristine;
  fs::path world;
  SaveTransactionBuilder save;
  std::string level_before;
};

DimensionId overworld() { return DimensionId::parse("voxelmoor:overworld").value(); }

TEST_F(InterruptedSave, IsRefusedForPlayThenRestoredAndOpens) {
  // The marker alone must be enough to keep the world from being opened for play.
  const auto refused = WorldHandle::open_for_play(world, overworld());
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ErrorKind::InterruptedWorldSave));

  // The extra "." and the trailing separator show that the path need not be in its plain form.
  const auto outcome = open_world_with_recovery(dir.path() / "." / "");
  ASSERT_TRUE(outcome) << outcome.error().to_string();
  EXPECT_EQ(*outcome, RecoveryOutcome::Recovered);
  expect_rolled_back();
  const auto opened = WorldHandle::open_for_play(world, overworld());
  EXPECT_TRUE(opened) << opened.error().to_string();
}

TEST_F(InterruptedSave, NothingPendingTouchesNothing) {
  // The half-written files stay as they are. Without the marker, recovery has no reason to look at
  // them and must not roll anything back.
  fs::remove(save.marker());
  const Snapshot before = snapshot(world);
  const auto outcome = recover_interrupted_save(world);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, RecoveryOutcome::NothingPending);
  EXPECT_EQ(snapshot(world), before);
}

TEST_F(InterruptedSave, SurvivesAStopAfterEveryOperation) {
  // Count the operations of an undisturbed run.
  std::size_t total = 0;
  {
    // With the default budget nothing is refused, so this run completes and its count sets the
    // bounds of the loop below.
    FaultyOperations counting;
    ASSERT_TRUE(recover_interrupted_save(world, counting));
    total = counting.performed;
  }
  // Guards the loop: with a total near zero it would pass while testing next to nothing.
  ASSERT_GT(total, 10u);

  // `stop` runs from 0, where the first operation already fails, to total - 1, where just the last
  // one does.
  for (std::size_t stop = 0; stop < total; ++stop) {
    SCOPED_TRACE(fmt::format("stopped after {} of {} operations", stop, total));
    reset_world();

    FaultyOperations crashing(stop);
    EXPECT_NE(recover_error(crashing), "recovered");
    // A stop after the completion record was written leaves only the marker to remove.
    if (stop + 1 < total) {
      EXPECT_TRUE(fs::exists(save.marker()));
    }

    // The second run uses the real operations and has to finish from whatever state the first one
    // left. Expecting Recovered and not NothingPending also means that the marker outlived the
    // stop.
    const auto second = recover_interrupted_save(world);
    ASSERT_TRUE(second) << second.error().to_string();
    EXPECT_EQ(*second, RecoveryOutcome::Recovered);
    expect_rolled_back();
  }
}

TEST_F(InterruptedSave, RefusesAWorldChangedOutsideTheTransactionBeforeTouchingIt) {
  // A "{}" in a message stands for the path of the changed file; messages without it ignore the
  // argument. The reappeared chunk gets new content on purpose, because its old content would
  // count as already restored.
  const std::vector<std::tuple<std::string, std::string, std::string, std::string>> cases = {
      {"created file edited", kRecoveryEntities, "edited", "world file was changed outside the transaction: {}"},
      {"replaced file edited", kRecoveryRegion, "edited", "world file was changed outside the transaction: {}"},
      {"deleted chunk reappeared", kRecoveryChunk, "edited",
       "deleted world file was changed outside the transaction: {}"},
      {"dependency edited", kWeather, "edited", "world dependency changed: {}"},
      {"absent file appeared", "dimensions/voxelmoor/overworld/poi/r.0.0.tda", "x",
       "absent world dependency appeared: {}"},
      {"backup edited", ".voxelmoor-loam-backups/transaction-1/files/b2", "edited", "world backup changed"},
      {"dependency backup edited", ".voxelmoor-loam-backups/transaction-1/files/b3", "edited",
       "dependency backup changed"},
      {"deletion backup edited", ".voxelmoor-loam-backups/transaction-1/files/b4", "edited",
       "deleted world file backup changed"},
  };
  for (const auto& [name, relative, content, message] : cases) {
    reset_world();
    dir.write(relative, content);
    // Taken after the edit, so equality below means that the recovery itself wrote, moved or
    // removed no file.
    const Snapshot before = snapshot(world);
    // The message names the file with the system's own separators.
    EXPECT_EQ(recover_error(), fmt::format(fmt::runtime(message), (world / relative).make_preferred().string()))
        << name;
    EXPECT_EQ(snapshot(world), before) << name;
  }
}

TEST_F(InterruptedSave, RefusesFilesChangedWhileItRuns) {
  // The backup is changed after it was checked: the restored copy fails verification, and the
  // target keeps the transaction's content.
  FaultyOperations operations;
  // Step 0 comes after the checks and before the first change on disk, so the edit slips in
  // between check and use.
  operations.before = [&](std::size_t step) {
    // b1 is the backup of level.dat, the file whose content is compared below.
    if (step == 0) dir.write(".voxelmoor-loam-backups/transaction-1/files/b1", "tampered");
  };
  EXPECT_EQ(recover_error(operations), "restored backup failed verification");
  EXPECT_EQ(testing::read_text(world / "level.dat"), "level after");
  EXPECT_TRUE(fs::exists(save.marker()));
  // level.dat lies in the world's root, so a temporary copy left from its restoration is looked
  // for there.
  for (const auto& entry : fs::directory_iterator(world)) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".loam-restore-")) << "temporary file left behind";
  }
}

TEST_F(InterruptedSave, RefusesACreatedFileChangedWhileItRuns) {
  FaultyOperations operations;
  operations.before = [&](std::size_t step) {
    // The file had the transaction's content when it was checked. It must be compared again right
    // before its removal, or someone else's data would be lost.
    if (step == 0) dir.write(kRecoveryEntities, "written by someone else");
  };
  EXPECT_EQ(recover_error(operations), "world file changed during recovery");
  EXPECT_EQ(testing::read_text(world / kRecoveryEntities), "written by someone else");
  EXPECT_TRUE(fs::exists(save.marker()));
}

TEST_F(InterruptedSave, NeverOverwritesACompletionRecordThatAppears) {
  FaultyOperations operations;
  operations.before = [&](std::size_t step) {
    // The record appears once recovery has already decided to roll back. Replacing it would turn a
    // committed transaction into a rolled back one.
    if (step == 0) dir.write(".voxelmoor-loam-backups/transaction-1/transaction-complete", "committed\n");
  };
  const std::string error = recover_error(operations);
  // Asks that the run fails, not with which message.
  EXPECT_NE(error, "recovered");
  EXPECT_EQ(testing::read_text(save.folder() / "transaction-complete"), "committed\n");
  EXPECT_TRUE(fs::exists(save.marker()));
}

TEST_F(InterruptedSave, AcceptsWhatAnEarlierRunAlreadyDid) {
  // Three of the steps are done beforehand: level.dat restored, the chunk back and the created
  // entity file gone. The region file still has the save's content, so there is work left.
  dir.write("level.dat", level_before);
  dir.write(kRecoveryChunk, "chunk before");
  fs::remove(world / kRecoveryEntities);
  // The content differs from the "region after" that the transaction recorded for its staging
  // file, so recovery may not take the file for its own.
  dir.write(kStage, "another staging content");
  ASSERT_EQ(recover_error(), "recovered");
  EXPECT_EQ(testing::read_text(world / kStage), "another staging content") << "a foreign staging file stays";
  // expect_rolled_back wants no staging file, so the foreign one has to go first.
  fs::remove(world / kStage);
  expect_rolled_back();
}

TEST_F(InterruptedSave, FinishedTransactionsOnlyLoseTheirMarker) {
  for (std::string_view record : {"rolled_back\n", "committed\n"}) {
    // Puts the marker back, which the recovery of the round before removed.
    save.finish();
    dir.write(".voxelmoor-loam-backups/transaction-1/transaction-complete", record);
    const Snapshot before = snapshot(world);
    ASSERT_EQ(recover_error(), "recovered") << record;
    Snapshot after = snapshot(world);
    // Adding the marker to the later snapshot must give the earlier one. The half-written world
    // files therefore stay as they are, even with the record "rolled_back".
    after.emplace(".voxelmoor-loam-pending", "transaction-1");
    EXPECT_EQ(after, before) << "only the marker goes";
  }
  // The record must match to the byte: a missing line end, a second one and an empty file are all
  // refused.
  for (std::string_view record : {"committed", "rolled_back\n\n", ""}) {
    save.finish();
    dir.write(".voxelmoor-loam-backups/transaction-1/transaction-complete", record);
    EXPECT_EQ(recover_error(), "invalid completed transaction record") << record;
  }
  fs::remove(save.folder() / "transaction-complete");
  fs::create_directory(save.folder() / "transaction-complete");
  EXPECT_EQ(recover_error(), "invalid completed transaction record");
}

TEST_F(InterruptedSave, RefusesABadMarkerOrTransactionFolder) {
  const fs::path backups = world / ".voxelmoor-loam-backups";
  // The changes are stored as functions because they must run after reset_world. "transaction-"
  // has 12 characters, so 117 more give the 129 bytes of the second case. "region-" passes the
  // check of the name and fails later, at the folder, while "transaction" without its hyphen fails
  // at the name.
  const std::vector<RefusalCase> cases = {
      {"marker with a line end", [&] { dir.write(".voxelmoor-loam-pending", "transaction-1\n"); },
       "invalid pending backup directory name"},
      {"marker of 129 bytes", [&] { dir.write(".voxelmoor-loam-pending", "transaction-" + std::string(117, 'a')); },
       "transaction record is too large"},
      {"marker naming another kind", [&] { dir.write(".voxelmoor-loam-pending", "backup-1"); },
       "invalid pending backup directory name"},
      {"marker naming a path", [&] { dir.write(".voxelmoor-loam-pending", "transaction-../x"); },
       "invalid pending backup directory name"},
      {"marker too short", [&] { dir.write(".voxelmoor-loam-pending", "transaction"); },
       "invalid pending backup directory name"},
      {"marker as a folder",
       [&] {
         fs::remove(save.marker());
         fs::create_directory(save.marker());
       },
       "invalid pending transaction record"},
      {"marker naming a missing folder", [&] { dir.write(".voxelmoor-loam-pending", "region-"); },
       "recovery backup is unavailable: no such file or directory"},
      {"backups missing", [&] { fs::remove_all(backups); },
       "recovery backup directory is unavailable: no such file or directory"},
      {"manifest not JSON", [&] { save.finish("{\"version\": 14,"); }, "invalid transaction manifest"},
      {"manifest with a repeated key",
       [&] { save.finish(R"({"version": 14, "version": 1, "files": [], "dependencies": []})"); },
       "invalid transaction manifest"},
      {"manifest failing validation", [&] { save.finish(R"({"version": 14, "files": [], "dependencies": []})"); },
       "invalid transaction file count"},
  };
  expect_refused(cases);
  // A folder marker still keeps the world from being played.
  EXPECT_TRUE(recovery::pending_check(world).error().is(ErrorKind::InterruptedWorldSave));
}

TEST_F(InterruptedSave, RefusesALinkInPlaceOfABackupFolder) {
  const fs::path backups = world / ".voxelmoor-loam-backups";
  const std::vector<RefusalCase> cases = {
      {"backups as a link",
       [&] {
         // The real folder is moved and linked to, so its content is still complete and reachable.
         // The refusal can come from nothing but the link.
         fs::rename(backups, world / "elsewhere");
         testing::symlink(world / "elsewhere", backups);
       },
       "backup directory is not ordinary"},
      {"transaction folder as a link",
       [&] {
         // The same one level down: the backups folder is ordinary and the transaction folder
         // inside it is the link.
         fs::rename(save.folder(), world / "elsewhere");
         testing::symlink(world / "elsewhere", save.folder());
       },
       "transaction backup is not an ordinary directory"},
  };
  expect_refused(cases);
}

// Anything but a plain file in place of a world file is refused; a folder is what every system can put
// there (a folder marker or completion record is refused above, a pipe on POSIX in its own file).
TEST_F(InterruptedSave, RefusesAFolderInPlaceOfAWorldFile) {
  const std::vector<RefusalCase> cases = {
      {"world file as a folder",
       [&] {
         // A folder cannot be created while the file holds the name.
         fs::remove(world / kRecoveryRegion);
         fs::create_directory(world / kRecoveryRegion);
       },
       "transaction file is not an ordinary file"},
  };
  expect_refused(cases);
}

TEST(OpenWorldWithRecovery, ReportsOpeningAndLockingFailures) {
  testing::TempDir dir;
  const fs::path missing = dir / "missing";
  const auto absent = open_world_with_recovery(missing);
  ASSERT_FALSE(absent);
  // Compares the message without its cause, whose wording comes from the system.
  EXPECT_EQ(absent.error().message(), fmt::format("cannot open world {}", missing.string()));

  const auto file = open_world_with_recovery(dir.write("file", "x"));
  ASSERT_FALSE(file);
  EXPECT_EQ(file.error().to_string(), "world path is not a directory");

  fs::create_directory(dir / "world");
  {
    // Holds the session lock in this process, as a running program would; the second attempt has
    // to report the world as in use instead of waiting.
    auto held = lock_session_file(dir / "world");
    ASSERT_TRUE(held);
    const auto in_use = open_world_with_recovery(dir / "world");
    ASSERT_FALSE(in_use);
    EXPECT_TRUE(in_use.error().is(ErrorKind::WorldInUse));
    // Released by hand, so that the next call can take the lock.
    SessionLock::unlock_and_close(*held);
  }
  // The folder is empty, without even a level.dat: with no marker there is nothing to recover, and
  // that counts as success.
  const auto clean = open_world_with_recovery(dir / "world");
  ASSERT_TRUE(clean);
  EXPECT_EQ(*clean, RecoveryOutcome::NothingPending);
  // The lock was released again.
  EXPECT_TRUE(lock_session_file(dir / "world"));
}

}  // namespace
}  // namespace loam
