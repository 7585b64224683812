/*
 * Checks how a transaction manifest is read from text and which paths it may name. The parsing
 * tests cover object and array spellings that fill the same fields, a table of texts that must
 * fail, and a limit on nesting. The later tests take single paths, which are normalized to
 * backslash form, recognised as a kind of file by exact spelling, and then allowed or refused by
 * manifest version. The tests share one constant hash and one record builder and keep no state
 * between them.
 */
#include "persistence/transaction_manifest.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>

namespace loam::recovery {
namespace {

// Sixty-four characters is the length of a SHA-256 digest in hex. One value can serve as both
// original and replacement because these tests look at the shape of a record, not at file
// contents.
const std::string kTransactionManifestHash(64, 'a');

// The extra text lands just before the closing brace, so it must bring its own leading comma. A
// new key there extends the record, and a key that is already present makes a duplicate. Doubled
// braces are how fmt writes a literal brace.
std::string file_record(std::string_view extra = "") {
  return fmt::format(R"({{"target": "level.dat", "backup": "b", "original": "{0}", "replacement": "{0}"{1}}})",
                     kTransactionManifestHash, extra);
}

TEST(ManifestReading, ReadsObjectsWithDefaultsAndArrayForms) {
  // The second file record is an array, whose places stand for target, backup, original and
  // replacement in that order. The space, newline, tab and carriage return at the end must pass as
  // whitespace after the value.
  const auto manifest = parse_manifest(fmt::format(
      R"({{"version": 9, "files": [{}, ["level.dat_old", null, null, "{}"]], "dependencies": [["a", "b", "c"]]}} )"
      "\n\t\r",
      file_record(R"(, "stage": ".loam-stage-x")"), kTransactionManifestHash));
  ASSERT_TRUE(manifest) << manifest.error().to_string();
  EXPECT_EQ(manifest->version, 9u);
  ASSERT_EQ(manifest->files.size(), 2u);
  EXPECT_EQ(manifest->files[0].backup, "b");
  EXPECT_EQ(manifest->files[0].stage, ".loam-stage-x");
  EXPECT_EQ(manifest->files[1].target, "level.dat_old");
  EXPECT_FALSE(manifest->files[1].original);
  // The array stops after four places, so the stage is unset just as if its key were left out of
  // an object.
  EXPECT_FALSE(manifest->files[1].stage);
  ASSERT_EQ(manifest->dependencies.size(), 1u);
  EXPECT_EQ(manifest->dependencies[0].original, "c");
  EXPECT_TRUE(manifest->deletions.empty());
  EXPECT_TRUE(manifest->absent_directories.empty());
  EXPECT_FALSE(manifest->pack_tree);
  EXPECT_FALSE(manifest->pack_level);

  // In array form the place decides the meaning. The fifth place is a list, so null is refused
  // there, while the seventh holds an optional record and may be null.
  const auto whole_array = parse_manifest(R"([14, [], [], ["x"], null] )");
  ASSERT_FALSE(whole_array) << "a null list is not an empty list";
  const auto array_form = parse_manifest(R"([14, [], [], ["x"], [], [], null, ["level.dat", "b", "c"]])");
  ASSERT_TRUE(array_form) << array_form.error().to_string();
  EXPECT_EQ(array_form->absent_dependencies, std::vector<std::string>{"x"});
  EXPECT_EQ(array_form->pack_level->backup, "b");

  // 4294967295 is the largest unsigned 32-bit value and must arrive unchanged; one more is refused
  // in the next test.
  const auto max_version = parse_manifest(R"({"version": 4294967295, "files": [], "dependencies": []})");
  ASSERT_TRUE(max_version);
  EXPECT_EQ(max_version->version, 4294967295u);
}

TEST(ManifestReading, RefusesWhatAStrictReaderMust) {
  const std::string records = R"("files": [], "dependencies": [])";
  // Rows built on records differ from the readable text asserted at the end by one fault, so that
  // fault alone explains the refusal. The NUL rows append strings of explicit length, because
  // converting a plain literal would stop at the NUL and drop what follows.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"unknown manifest key", fmt::format(R"({{"version": 1, {}, "extra": 1}})", records)},
      {"repeated manifest key", fmt::format(R"({{"version": 1, "version": 2, {}}})", records)},
      {"repeated record key",
       fmt::format(R"({{"version": 1, "files": [{}], "dependencies": []}})", file_record(R"(, "target": "x")"))},
      {"unknown record key",
       fmt::format(R"({{"version": 1, "files": [{}], "dependencies": []}})", file_record(R"(, "mode": 1)"))},
      {"missing replacement", R"({"version": 1, "files": [{"target": "a"}], "dependencies": []})"},
      {"null replacement", R"({"version": 1, "files": [{"target": "a", "replacement": null}], "dependencies": []})"},
      {"missing dependencies", R"({"version": 1, "files": []})"},
      {"null absent list", fmt::format(R"({{"version": 1, {}, "absent_directories": null}})", records)},
      {"negative version", fmt::format(R"({{"version": -1, {}}})", records)},
      {"fractional version", fmt::format(R"({{"version": 1.0, {}}})", records)},
      {"version above 32 bits", fmt::format(R"({{"version": 4294967296, {}}})", records)},
      {"string version", fmt::format(R"({{"version": "1", {}}})", records)},
      {"trailing value", fmt::format(R"({{"version": 1, {}}} {{}})", records)},
      {"text after a NUL", fmt::format(R"({{"version": 1, {}}})", records) + std::string("\0x", 2)},
      {"NUL alone after the value", fmt::format(R"({{"version": 1, {}}})", records) + std::string(1, '\0')},
      {"short record array", R"({"version": 1, "files": [], "dependencies": [["a", "b"]]})"},
      {"long record array", R"({"version": 1, "files": [], "dependencies": [["a", "b", "c", "d"]]})"},
      {"not an object", "17"},
      {"empty text", ""},
  };
  for (const auto& [name, text] : cases) EXPECT_FALSE(parse_manifest(text)) << name;
  ASSERT_TRUE(parse_manifest(fmt::format(R"({{"version": 1, {}}})", records))) << "the table's base must read";
}

TEST(ManifestReading, BoundsNesting) {
  // The depth must be at least 1, since the subtraction is unsigned. A depth of 3 gives "x":
  // [[1]], two arrays inside the object.
  const auto nested = [](std::size_t depth) {
    // The manifest object is level one; the rest nest inside an unknown key, so a reader that gets
    // past the depth check still fails, but with another message.
    return fmt::format(R"({{"version": 1, "files": [], "dependencies": [], "x": {}1{}}})", std::string(depth - 1, '['),
                       std::string(depth - 1, ']'));
  };
  // Both depths are refused whatever the bound is, so only the messages show that the limit falls
  // exactly between them.
  const auto at_bound = parse_manifest(nested(kMaxManifestNesting));
  ASSERT_FALSE(at_bound);
  EXPECT_NE(at_bound.error().to_string().find("unknown key"), std::string::npos) << at_bound.error().to_string();
  const auto beyond = parse_manifest(nested(kMaxManifestNesting + 1));
  ASSERT_FALSE(beyond);
  EXPECT_NE(beyond.error().to_string().find("nesting"), std::string::npos) << beyond.error().to_string();
  // Deep input far past the bound fails without exhausting the stack.
  EXPECT_FALSE(parse_manifest(std::string(100000, '[')));
}

TEST(TransactionPathForm, NormalizesOrNamesTheFault) {
  // The second pair shows that an already normalized path comes back unchanged, so a result can be
  // normalized again.
  const std::vector<std::pair<std::string_view, std::string_view>> ok = {
      {"region/r.0.0.tda", "region\\r.0.0.tda"},
      {"region\\r.0.0.tda", "region\\r.0.0.tda"},
      {"level.dat", "level.dat"},
      {"a/b\\c", "a\\b\\c"},
  };
  for (const auto& [text, normalized] : ok) {
    const auto result = normalize_transaction_path(text);
    ASSERT_TRUE(result) << text << ": " << result.error().to_string();
    EXPECT_EQ(*result, normalized);
  }
  // An empty or "." component after the first is reported as non-normalized, while the other
  // malformed paths are invalid. Device names count in either letter case and with an extension:
  // "region/NUL.tda" is refused for the part before the dot.
  const std::vector<std::pair<std::string_view, std::string_view>> refused = {
      {"", "empty transaction path"},
      {"region//r.0.0.tda", "non-normalized transaction path"},
      {"region/", "non-normalized transaction path"},
      {"region/./r.0.0.tda", "non-normalized transaction path"},
      {"./region", "invalid transaction path"},
      {".", "invalid transaction path"},
      {"a/../b", "invalid transaction path"},
      {"/region", "invalid transaction path"},
      {"\\region", "invalid transaction path"},
      {"C:/region", "invalid transaction path"},
      {"C:region", "invalid transaction path"},
      {"region/file:stream", "invalid transaction path"},
      {"region/name.", "invalid transaction path"},
      {"region/name ", "invalid transaction path"},
      {"con", "invalid transaction path"},
      {"region/NUL.tda", "invalid transaction path"},
      {"Com1.dat", "invalid transaction path"},
      {"lpt9", "invalid transaction path"},
      {"a/\xff", "invalid transaction path"},
      // The system would stop reading the name at the NUL and open "level.dat" itself.
      {std::string_view("level.dat\0x", 11), "invalid transaction path"},
  };
  for (const auto& [text, message] : refused) {
    const auto result = normalize_transaction_path(text);
    ASSERT_FALSE(result) << text;
    EXPECT_EQ(result.error().to_string(), message) << text;
  }
  // Names that only resemble device names stay ordinary.
  for (std::string_view text : {"lpt", "com10", "lpt0", "console.dat", "r.0.0.tda"}) {
    EXPECT_TRUE(normalize_transaction_path(text)) << text;
  }
}

TEST(TransactionPathKinds, RecognisesStorageFilesInTheirOneSpelling) {
  EXPECT_TRUE(is_dimension_region_path("dimensions/voxelmoor/overworld/entities/r.-1.0.tda", "entities"));
  // The dimension path may have several components, with dots and hyphens in them. The coordinates
  // are the largest and smallest signed 32-bit values, so parsing must reach both ends without
  // overflow.
  EXPECT_TRUE(
      is_dimension_region_path("dimensions\\my-pack\\deep\\nested.dim\\poi\\r.2147483647.-2147483648.tda", "poi"));
  EXPECT_FALSE(is_dimension_region_path("dimensions/voxelmoor/overworld/entities/r.-1.0.tda", "poi"));
  // In order, these have a plus sign, a leading zero, a negative zero, three numbers, one number,
  // a value one past the 32-bit maximum, a wrong prefix, a wrong extension and an empty number.
  // Accepting "01" or "-0" would give one region two names.
  for (std::string_view name : {"r.+1.0.tda", "r.01.0.tda", "r.-0.0.tda", "r.1.0.0.tda", "r.1.tda",
                                "r.2147483648.0.tda", "c.0.0.tda", "r.0.0.tdc", "r..0.tda"}) {
    EXPECT_FALSE(is_dimension_region_path(fmt::format("dimensions/voxelmoor/overworld/entities/{}", name), "entities"))
        << name;
  }
  EXPECT_FALSE(is_dimension_region_path("entities/r.0.0.tda", "entities"));
  EXPECT_FALSE(is_dimension_region_path("dimensions/voxelmoor/entities/r.0.0.tda", "entities")) << "no dimension path";
  EXPECT_FALSE(is_dimension_region_path("dimensions/Voxelmoor/overworld/entities/r.0.0.tda", "entities"));
  EXPECT_FALSE(is_dimension_region_path("dimensions//voxelmoor/overworld/entities/r.0.0.tda", "entities"));

  // Chunk coordinates are divided by 32 and rounded down, not toward zero: -1 gives -1, 33 gives
  // 1, -32 gives -1 and -33 gives -2. Truncating division would put chunk -1 in region 0.
  EXPECT_EQ(external_chunk_region("dimensions/voxelmoor/overworld/region/c.-1.33.tdc"),
            "dimensions\\voxelmoor\\overworld\\region\\r.-1.1.tda");
  EXPECT_EQ(external_chunk_region("dimensions/voxelmoor/the_end/poi/c.-32.-33.tdc"),
            "dimensions\\voxelmoor\\the_end\\poi\\r.-1.-2.tda");
  EXPECT_FALSE(external_chunk_region("dimensions/voxelmoor/overworld/data/c.0.0.tdc"));
  EXPECT_FALSE(external_chunk_region("dimensions/voxelmoor/overworld/region/r.0.0.tda"));

  // The name is lower-case hex in groups of 8-4-4-4-12 joined by hyphens. Each refusal below
  // changes one thing: letter case, extension, a separator or the folder.
  EXPECT_TRUE(is_player_data_path("players/data/0123abcd-4567-89ef-0123-456789abcdef.dat"));
  EXPECT_FALSE(is_player_data_path("players/data/0123ABCD-4567-89ef-0123-456789abcdef.dat"));
  EXPECT_FALSE(is_player_data_path("players/data/0123abcd-4567-89ef-0123-456789abcdef.nbt"));
  EXPECT_FALSE(is_player_data_path("players/data/0123abcd_4567-89ef-0123-456789abcdef.dat"));
  EXPECT_FALSE(is_player_data_path("players/0123abcd-4567-89ef-0123-456789abcdef.dat"));

  EXPECT_TRUE(is_weather_path("data/voxelmoor/weather.dat"));
  EXPECT_TRUE(is_world_clocks_path("data\\voxelmoor\\world_clocks.dat"));
  EXPECT_TRUE(is_random_sequences_path("data/voxelmoor/random_sequences.dat"));
  EXPECT_FALSE(is_weather_path("data/voxelmoor/weather.dat/"));
}

TEST(TransactionPathKinds, GatesCreatedFilesAndAbsentFoldersByVersion) {
  const std::string entities = "dimensions/voxelmoor/overworld/entities/r.0.0.tda";
  const std::string poi = "dimensions/voxelmoor/overworld/poi/r.0.0.tda";
  const std::string region = "dimensions/voxelmoor/overworld/region/r.0.0.tda";
  const std::string chunk = "dimensions/voxelmoor/overworld/region/c.0.0.tdc";
  const std::string player = "players/data/0123abcd-4567-89ef-0123-456789abcdef.dat";
  // The lowest version at which each kind may be created.
  const std::vector<std::pair<std::string, std::uint32_t>> gates = {
      {entities, 1},
      {poi, 4},
      {"data/voxelmoor/weather.dat", 5},
      {"level.dat_old", 6},
      {"data/voxelmoor/random_sequences.dat", 7},
      {chunk, 8},
      {player, 10},
      {"data/voxelmoor/world_clocks.dat", 11},
      {region, 12},
  };
  // A kind stays allowed once its version is reached. For the poi file, versions 1 to 3 must be
  // refused and 4 to 14 accepted.
  for (const auto& [path, lowest] : gates) {
    for (std::uint32_t version = 1; version <= 14; ++version) {
      EXPECT_EQ(created_file_allowed(path, version), version >= lowest) << path << " at version " << version;
    }
  }
  // A high version does not open the gate for a path outside the known kinds, nor for a known name
  // with a trailing slash.
  EXPECT_FALSE(created_file_allowed("level.dat", 14));
  EXPECT_FALSE(created_file_allowed("level.dat_old/", 14));

  // Folders have gates of their own: a region file may be created from version 12, but its folder
  // may be listed as absent only from 13.
  const std::vector<std::pair<std::string, std::uint32_t>> folders = {
      {"dimensions/voxelmoor/overworld/entities", 1},
      {"dimensions/voxelmoor/overworld/poi", 4},
      {"dimensions/voxelmoor/overworld/region", 13},
  };
  for (const auto& [path, lowest] : folders) {
    for (std::uint32_t version = 1; version <= 14; ++version) {
      EXPECT_EQ(absent_directory_allowed(path, version), version >= lowest) << path << " at version " << version;
    }
  }
  // The path must name a storage folder inside a dimension; the dimension's own folder or a bare
  // "entities" is not enough.
  EXPECT_FALSE(absent_directory_allowed("dimensions/voxelmoor/overworld", 14));
  EXPECT_FALSE(absent_directory_allowed("entities", 14));
}

}  // namespace
}  // namespace loam::recovery
