/*
 * Runs validate_manifest on manifests it must accept and on manifests it must refuse with one
 * exact message. full_manifest builds a valid manifest from the path constants and record helpers,
 * and the fault table damages a fresh one for each case, so an edit there reaches nearly the whole
 * table. Many cases pick entries by position, so the order of the entries matters as much as their
 * content. Validation reports one fault, so where a damaged manifest breaks several rules, the
 * expected text also pins down which check comes first. The last two tests cover letter case in
 * paths and the order of absent folders.
 */
#include "persistence/manifest_validation.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/file_names.h"

namespace loam::recovery {
namespace {

// Exactly 64 characters long; the fault table shows that 64 upper-case letters and the short "abc"
// are both refused as hashes.
const std::string kHash = std::string(63, '0') + "1";
const std::string kRegion = "dimensions/voxelmoor/overworld/region/r.0.0.tda";
const std::string kEntities = "dimensions/voxelmoor/overworld/entities/r.0.0.tda";
const std::string kChunk = "dimensions/voxelmoor/overworld/region/c.1.2.tdc";
const std::string kPlayer = "players/data/0123abcd-4567-89ef-0123-456789abcdef.dat";

// The fields are target, backup, original, replacement and stage, in that order. Original and
// backup go together: the fault table drops one or the other and expects "invalid transaction
// original".
FileRecord replaced(std::string target, std::string backup) {
  return {std::move(target), std::move(backup), kHash, kHash, std::nullopt};
}
// With nothing there before, a created file has neither backup nor original, just the hash of its
// new content.
FileRecord created(std::string target) { return {std::move(target), std::nullopt, std::nullopt, kHash, std::nullopt}; }
DependencyRecord record(std::string target, std::string backup) {
  return {std::move(target), std::move(backup), kHash};
}

// A manifest using every kind of entry, valid at the latest version.
Manifest full_manifest() {
  Manifest m;
  m.version = 14;
  // The fault table relies on these positions: 0 is level.dat, 1 the region, 2 the created
  // entities file, 3 the created player. The player is valid only because level.dat is replaced
  // beside it, and the deleted chunk c.0.0 only because its region r.0.0 is among the files.
  m.files = {replaced("level.dat", "b/level"), replaced(kRegion, "b/region"), created(kEntities), created(kPlayer)};
  // A stage must lie in the same folder as its target, so this one sits in the region folder.
  m.files[1].stage = "dimensions/voxelmoor/overworld/region/.loam-region-7";
  m.dependencies = {record("data/voxelmoor/weather.dat", "b/weather")};
  m.deletions = {record("dimensions/voxelmoor/overworld/region/c.0.0.tdc", "b/chunk")};
  m.absent_dependencies = {"dimensions/voxelmoor/overworld/poi/r.0.0.tda"};
  m.absent_directories = {"dimensions/voxelmoor/the_nether/entities"};
  return m;
}

TEST(ManifestValidation, AcceptsAManifestOfEveryKind) {
  const auto result = validate_manifest(full_manifest());
  // The streamed text is evaluated only when the expectation fails, so error() is not called on a
  // successful result.
  EXPECT_TRUE(result) << result.error().to_string();

  Manifest packs;
  packs.version = 14;
  // level.dat is left out of the files on purpose: pack_level names it, and a rewritten level.dat
  // beside pack_level is refused as a duplicate.
  packs.files = {replaced(kRegion, "b/region")};
  packs.pack_tree = kHash;
  packs.pack_level = record("level.dat", "b/level");
  const auto with_packs = validate_manifest(packs);
  EXPECT_TRUE(with_packs) << with_packs.error().to_string();

  Manifest only_folder;
  // An absent folder alone satisfies the count check, with no files at all. Version 3 accepts it,
  // while the fault table shows version 2 refusing one.
  only_folder.version = 3;
  only_folder.absent_directories = {"dimensions/voxelmoor/overworld/entities"};
  EXPECT_TRUE(validate_manifest(only_folder));

  Manifest at_bound = full_manifest();
  at_bound.dependencies.clear();
  // The other lists hold 4 + 1 + 1 + 1 = 7 entries, so the loop adds kMaxTransactionEntries - 7
  // dependencies and the total lands exactly on the limit. Numbered targets and backups keep
  // duplicates from becoming the fault.
  const std::size_t others = at_bound.files.size() + at_bound.deletions.size() + at_bound.absent_dependencies.size() +
                             at_bound.absent_directories.size();
  for (std::size_t i = others; i < kMaxTransactionEntries; ++i) {
    at_bound.dependencies.push_back(record(fmt::format("d/{}", i), fmt::format("b/d{}", i)));
  }
  const auto at_bound_result = validate_manifest(at_bound);
  EXPECT_TRUE(at_bound_result) << at_bound_result.error().to_string();

  Manifest stage_at_top;
  stage_at_top.version = 1;
  stage_at_top.files = {replaced("level.dat", "b")};
  // The prefix with nothing after it is still accepted as a stage name, and a stage for level.dat
  // belongs at the top of the world.
  stage_at_top.files[0].stage = ".loam-stage-";
  EXPECT_TRUE(validate_manifest(stage_at_top));
}

// One way to break the full manifest: change edits it in place, message is the complete error text
// expected, and name labels the case when it fails.
struct Fault {
  std::string name;
  std::function<void(Manifest&)> change;
  std::string message;
};

TEST(ManifestValidation, NamesTheFirstFault) {
  const std::vector<Fault> faults = {
      {"version 0", [](Manifest& m) { m.version = 0; }, "unsupported transaction version"},
      {"version 15", [](Manifest& m) { m.version = 15; }, "unsupported transaction version"},
      {"created file at version 1",
       [](Manifest& m) {
         // Starting from an empty manifest removes the entries that version 1 might refuse first,
         // which leaves the missing original as the fault.
         m = {};
         m.version = 1;
         m.files = {created(kEntities)};
       },
       "invalid transaction original"},
      {"only dependencies",
       [](Manifest& m) {
         // One dependency and one deletion remain, and together they still do not satisfy the
         // count check.
         m.files.clear();
         m.absent_dependencies.clear();
         m.absent_directories.clear();
       },
       "invalid transaction file count"},
      {"4097 entries",
       [](Manifest& m) {
         m.deletions.clear();
         // With deletions cleared, 4 files, 1 absent dependency and 1 absent folder remain, so
         // this size brings the total to one past the limit. The added dependencies are copies of
         // one record, so the expected message also shows that the count is checked before
         // duplicates.
         m.dependencies.resize(kMaxTransactionEntries + 1 - m.files.size() - 2, m.dependencies[0]);
       },
       "invalid transaction file count"},
      {"bad file target", [](Manifest& m) { m.files[2].target = "a//b"; }, "non-normalized transaction path"},
      {"target spelled twice",
       [](Manifest& m) { m.files.push_back(replaced("dimensions\\voxelmoor\\overworld\\region\\r.0.0.tda", "b/x")); },
       "duplicate transaction target"},
      {"upper-case replacement", [](Manifest& m) { m.files[1].replacement = std::string(64, 'A'); },
       "invalid transaction hash"},
      {"short original", [](Manifest& m) { m.files[1].original = "abc"; }, "invalid transaction hash"},
      {"created with original",
       [](Manifest& m) {
         m.files[2].original = kHash;
         m.files[2].backup.reset();
       },
       "invalid transaction original"},
      {"backup without original", [](Manifest& m) { m.files[1].original.reset(); }, "invalid transaction original"},
      {"created unknown file", [](Manifest& m) { m.files.push_back(created("session.dat")); },
       "invalid created file path"},
      {"backup twice", [](Manifest& m) { m.files[1].backup = "b/level"; }, "duplicate transaction backup"},
      {"chunk without its region",
       [](Manifest& m) {
         m.files.push_back(created(kChunk));
         // Taking out the region leaves chunk c.1.2 without the r.0.0 it belongs to. The deletion
         // has to go as well, because it needs the same region and has its own message.
         m.files.erase(m.files.begin() + 1);
         m.deletions.clear();
         // Naming the region as a dependency does not help: it has to be among the files.
         m.dependencies.push_back(record(kRegion, "b/r"));
       },
       "created external chunk requires its region in the same transaction"},
      {"player with created level.dat",
       [](Manifest& m) {
         // level.dat_old takes the place of the replaced level.dat, and level.dat comes back as a
         // created file. That does not satisfy the player, which needs level.dat to be replaced.
         m.files[0] = created("level.dat_old");
         m.files.push_back(created("level.dat"));
       },
       "created player requires level.dat in the same transaction"},
      {"player without level.dat", [](Manifest& m) { m.files.erase(m.files.begin()); },
       "created player requires level.dat in the same transaction"},
      {"dependency on a target", [](Manifest& m) { m.dependencies.push_back(record(kRegion, "b/d")); },
       "duplicate transaction target"},
      {"pack tree at version 13",
       [](Manifest& m) {
         m.version = 13;
         m.pack_tree = kHash;
       },
       "invalid pack tree dependency"},
      {"pack tree badly formed", [](Manifest& m) { m.pack_tree = "x"; }, "invalid pack tree dependency"},
      {"target in the pack tree",
       [](Manifest& m) {
         m.pack_tree = kHash;
         m.dependencies.push_back(record("datapacks/x", "b/p"));
       },
       "pack tree overlaps a transaction target"},
      {"pack tree itself",
       [](Manifest& m) {
         m.pack_tree = kHash;
         m.dependencies.push_back(record("datapacks", "b/p"));
       },
       "pack tree overlaps a transaction target"},
      {"pack level without pack tree", [](Manifest& m) { m.pack_level = record("level.dat", "b/pl"); },
       "invalid pack selection dependency"},
      {"pack level at version 13",
       [](Manifest& m) {
         // The pack tree stays unset, since at version 13 it would be a fault of its own.
         m.version = 13;
         m.pack_level = record("level.dat", "b/pl");
       },
       "invalid pack selection dependency"},
      {"pack level beside a rewritten level.dat",
       [](Manifest& m) {
         // The pack tree is present so that the clash with the level.dat already in the files is
         // what gets reported.
         m.pack_tree = kHash;
         m.pack_level = record("level.dat", "b/pl");
       },
       "duplicate or invalid pack selection dependency"},
      {"deletions at version 8",
       [](Manifest& m) {
         m.version = 8;
         // Drops the created player and the absent folder, so that neither can be reported at this
         // old version in place of the deletion.
         m.files.pop_back();
         m.absent_directories.clear();
       },
       "invalid transaction version for deletions"},
      {"deleting a region file", [](Manifest& m) { m.deletions[0].target = kEntities; },
       "invalid deleted external chunk path"},
      {"deleting a chunk of another region",
       [](Manifest& m) { m.deletions[0].target = "dimensions/voxelmoor/overworld/region/c.32.0.tdc"; },
       "deleted external chunk requires its region in the same transaction"},
      {"absent dependency at version 1",
       [](Manifest& m) {
         // Built from nothing with a single replaced file, which version 1 accepts, so the absent
         // dependency is the only thing wrong.
         m = {};
         m.version = 1;
         m.files = {replaced("level.dat", "b")};
         m.absent_dependencies = {kEntities};
       },
       "invalid transaction version for absent dependencies"},
      {"absent level.dat", [](Manifest& m) { m.absent_dependencies.push_back("level.dat"); },
       "invalid absent region path"},
      {"absent and created", [](Manifest& m) { m.absent_dependencies.push_back(kEntities); },
       "duplicate transaction target"},
      {"absent folder at version 2",
       [](Manifest& m) {
         m = {};
         m.version = 2;
         m.files = {created(kEntities)};
         m.absent_directories = {"dimensions/voxelmoor/overworld/entities"};
       },
       "invalid transaction version for absent directories"},
      {"absent region folder at version 12",
       [](Manifest& m) {
         // Only the kind of folder is at fault here: the fault is reported for the path, not for
         // the version, because absent folders as such are allowed by version 12.
         m.version = 12;
         m.pack_tree.reset();
         m.absent_directories = {"dimensions/voxelmoor/the_end/region"};
       },
       "invalid absent region directory path"},
      {"absent folder holding a created file",
       [](Manifest& m) { m.absent_directories.push_back("dimensions/voxelmoor/overworld/entities"); },
       "absent directory overlaps a transaction target"},
      {"stage beside another folder", [](Manifest& m) { m.files[0].stage = "dimensions/.loam-stage-1"; },
       "staged file is outside the target directory"},
      {"stage in the world for a region file", [](Manifest& m) { m.files[1].stage = ".loam-stage-1"; },
       "staged file is outside the target directory"},
      {"stage with a plain name", [](Manifest& m) { m.files[0].stage = "tmp"; }, "invalid staged filename"},
      {"stage name that is not UTF-8", [](Manifest& m) { m.files[0].stage = ".loam-stage-\xff"; },
       "invalid staged filename"},
      {"stage equal to a target",
       [](Manifest& m) {
         // The stage is in the right folder with a valid name, so what remains is its clash with a
         // dependency's target. Stages are therefore compared with dependencies too, not just with
         // files.
         m.dependencies.push_back(record(".loam-stage-1", "b/s"));
         m.files[0].stage = ".loam-stage-1";
       },
       "duplicate staged file"},
      {"stage twice",
       [](Manifest& m) {
         m.files[0].stage = ".loam-stage-1";
         // A second file at the top of the world is needed, because a stage must share its
         // target's folder before the repeat can be the fault.
         m.files.push_back(created("level.dat_old"));
         m.files.back().stage = ".loam-stage-1";
       },
       "duplicate staged file"},
  };
  // Each case gets its own manifest, so no damage carries over. The assertion stops the loop if a
  // manifest is accepted, since there would be no error to read; a wrong message is recorded and
  // the loop goes on.
  for (const Fault& fault : faults) {
    Manifest manifest = full_manifest();
    fault.change(manifest);
    const auto result = validate_manifest(manifest);
    ASSERT_FALSE(result) << fault.name;
    EXPECT_EQ(result.error().to_string(), fault.message) << fault.name;
  }
}

TEST(ManifestValidation, ComparesPathsAsTheFileSystemDoes) {
  Manifest m = full_manifest();
  // Differs from the full manifest's "data/voxelmoor/weather.dat" in one capital letter, with its
  // own backup so that only the target can clash.
  m.dependencies.push_back(record("Data/voxelmoor/weather.dat", "b/upper"));
  const auto result = validate_manifest(m);
  if (platform::file_names_ignore_case()) {
    // One file named in two letter cases is one file there.
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().to_string(), "duplicate transaction target");
  } else {
    EXPECT_TRUE(result) << result.error().to_string();
  }
}

TEST(ManifestValidation, AbsentFoldersCatchOnlyTargetsAlreadySeen) {
  const std::string outer = "dimensions/voxelmoor/a/entities";
  // Ends in an entities folder of its own, so it is a valid absent folder even though it lies
  // inside outer.
  const std::string inner = "dimensions/voxelmoor/a/entities/b/entities";
  Manifest m;
  m.version = 14;
  // A folder listed after one inside it overlaps it; one listed before it does not see it.
  m.absent_directories = {outer, inner};
  EXPECT_TRUE(validate_manifest(m));
  m.absent_directories = {inner, outer};
  const auto result = validate_manifest(m);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "absent directory overlaps a transaction target");
  // A sibling whose name only begins like the folder's is not inside it.
  m.files = {created("dimensions/voxelmoor/a/entities2/entities/r.0.0.tda")};
  m.absent_directories = {outer};
  // "a/entities2" starts with the text "a/entities", so a plain prefix test would wrongly report
  // an overlap; the match has to end at a path separator.
  EXPECT_TRUE(validate_manifest(m));
}

}  // namespace
}  // namespace loam::recovery
