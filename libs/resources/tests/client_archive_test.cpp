/*
 * Builds small game installations in temporary folders, opens them with ClientArchive::open and
 * checks the bytes read or the error text. The failure tests change one part of an installation
 * that otherwise opens, so the message shows which check stopped it. Reading an entry has three
 * outcomes that the tests keep apart: an error, success without an entry, and success with bytes.
 * The tests that open a ZIP declare the temporary folder before the archive, so the archive is
 * destroyed first.
 */
#include "resources/client_archive.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "testing/game_folder.h"
#include "testing/scoped_env.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

using testing::GameFolderBuilder;
using testing::TempDir;
using testing::ZipBuilder;

std::string text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The builder puts its files on disk first, because open works from the folder and not from the
// builder. dir stays with the caller, which still needs its path for expected messages.
Result<ClientArchive> open_built(const TempDir& dir, const GameFolderBuilder& builder) {
  builder.write(dir.path());
  return ClientArchive::open(GameFolder{dir.path()});
}

TEST(GameFolderTest, DefaultPathFollowsAppdata) {
  {
    // nullopt leaves APPDATA without a value. The inner block ends this override before the next
    // one begins.
    const testing::ScopedEnv unset("APPDATA", std::nullopt);
    auto missing = GameFolder::default_path();
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().to_string(), "APPDATA is unavailable; choose the Voxelmoor game folder");
  }
  const testing::ScopedEnv set("APPDATA", "/home/p/AppData/Roaming");
  auto folder = GameFolder::default_path();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->path, std::filesystem::path("/home/p/AppData/Roaming/.voxelmoor"));
  // A player's folder with a name beyond ASCII: the variable's UTF-8 names that folder, not its bytes
  // read in another code page.
  const testing::ScopedEnv named("APPDATA", "/home/J\xC3\xB6rg/AppData/Roaming");
  // The variable is read again on every call, so the new value takes effect within the same
  // process.
  folder = GameFolder::default_path();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->path, std::filesystem::path(u8"/home/J\u00f6rg/AppData/Roaming/.voxelmoor"));
}

TEST(ClientArchiveTest, OpensAVerifiedArchiveAndReadsEntries) {
  TempDir dir;
  GameFolderBuilder game;
  game.client_entry("assets/voxelmoor/lang/en_us.json", "{\"a\":1}")
      .client_entry("data/voxelmoor/recipe/bread.json", "{}", testing::ZipMethod::Stored);
  auto archive = open_built(dir, game);
  ASSERT_TRUE(archive) << archive.error().to_string();
  auto read = archive->read_entry("assets/voxelmoor/lang/en_us.json");
  // The result holds an optional: the first operand rules out an error, the second a missing
  // entry, and only then may ** reach the bytes.
  ASSERT_TRUE(read && *read);
  EXPECT_EQ(text_of(**read), "{\"a\":1}");
  auto stored = archive->read_entry("data/voxelmoor/recipe/bread.json");
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ(text_of(**stored), "{}");
  // Exact names only: a different case or a missing entry is absent, not an error.
  auto other_case = archive->read_entry("ASSETS/voxelmoor/lang/en_us.json");
  ASSERT_TRUE(other_case);
  EXPECT_FALSE(*other_case);
  // The assets entry was added before the data entry and also sorts before it, so this check fits
  // either order.
  EXPECT_EQ(archive->entry_names().front(), "assets/voxelmoor/lang/en_us.json");
}

TEST(ClientArchiveTest, AcceptsAnUpperCaseChecksumAndAManifestWithManyKeys) {
  TempDir dir;
  GameFolderBuilder game;
  // The server's checksum stands before the client's, so a reader that took the first sha1 it met
  // would compare the JAR with "0" and fail. The {jar_sha1} mark becomes the JAR's real checksum
  // when the builder writes the file.
  game.manifest_text(R"({"arguments":{"game":[]},"libraries":[{"name":"x"}],"assetIndex":{"id":"26"},
      "downloads":{"server":{"sha1":"0"},"client":{"url":"u","sha1":"{jar_sha1}"}},"id":"26.3","type":"release"})");
  game.write(dir.path());
  auto manifest = testing::read_text(dir / "versions/26.3/26.3.json");
  // Starting the search at "client" skips the server's sha1 key.
  auto at = manifest.find("\"sha1\":\"", manifest.find("client"));
  // The search text is 8 characters long, so at + 8 is the first digit, and the 40 hex digits of a
  // SHA-1 end just before at + 48. toupper changes a to f and leaves 0 to 9 alone.
  for (std::size_t i = at + 8; i < at + 48; ++i) manifest[i] = static_cast<char>(std::toupper(manifest[i]));
  // The JAR is not touched, so the case of the digits is the one difference between the two
  // checksums.
  testing::write_file(dir / "versions/26.3/26.3.json", manifest);
  auto archive = ClientArchive::open(GameFolder{dir.path()});
  EXPECT_TRUE(archive) << archive.error().to_string();
}

// Each step of the verification fails with its own message; the whole chain is compared.
TEST(ClientArchiveTest, FailsAtEachStepWithItsMessage) {
  // One changed installation and the start of the message it must give. A prefix is enough because
  // some messages go on with text from the JSON or ZIP reader.
  struct Case {
    std::string name;
    std::function<void(GameFolderBuilder&)> setup;
    std::string expected_prefix;  // "{json}" and "{jar}" stand for the version's two files
  };
  // One case's lambda captures this by reference, so it has to live as long as the table.
  const std::vector<std::uint8_t> not_a_zip = {'n', 'o', 't', ' ', 'z', 'i', 'p'};
  // Several values are near misses: 26.31 begins with 26.3, and 5023.0 equals 5023 but is not
  // written as an integer. The array ["26.2",5023] is read as id and world version, since it fails
  // on the version and not as invalid JSON. Cases that change the JAR expect a message about its
  // contents, so the builder's manifest must carry the checksum of the changed JAR.
  std::vector<Case> cases = {
      {"id with a fourth digit", [](auto& g) { g.manifest_id("26.31"); },
       "expected Voxelmoor 26.3, but metadata identifies 26.31"},
      {"id with a trailing space", [](auto& g) { g.manifest_id("26.3 "); },
       "expected Voxelmoor 26.3, but metadata identifies 26.3 "},
      {"no downloads.client", [](auto& g) { g.manifest_text(R"({"id":"26.3","downloads":{}})"); },
       "invalid version metadata: {json}: missing field `client`"},
      {"id given twice",
       [](auto& g) { g.manifest_text(R"({"id":"26.3","id":"26.3","downloads":{"client":{"sha1":"{jar_sha1}"}}})"); },
       "invalid version metadata: {json}: duplicate field `id`"},
      {"syntax", [](auto& g) { g.manifest_text("{"); }, "invalid version metadata: {json}: "},
      {"39-digit checksum", [](auto& g) { g.manifest_sha1(std::string(39, 'a')); },
       "Voxelmoor client JAR checksum differs from its 26.3 version metadata: {jar}"},
      {"checksum with a space",
       [](auto& g) { g.manifest_text(R"({"id":"26.3","downloads":{"client":{"sha1":" {jar_sha1}"}}})"); },
       "Voxelmoor client JAR checksum differs from its 26.3 version metadata: {jar}"},
      {"not a zip", [&](auto& g) { g.jar_bytes(not_a_zip); }, "Voxelmoor client JAR is not a valid ZIP archive: "},
      {"no version.json", [](auto& g) { g.version_json(std::nullopt); },
       "Voxelmoor client JAR is missing version.json: "},
      {"negative world version", [](auto& g) { g.version_json(R"({"id":"26.3","world_version":-1})"); },
       "invalid version.json inside Voxelmoor client JAR: "},
      {"fractional world version", [](auto& g) { g.version_json(R"({"id":"26.3","world_version":5023.0})"); },
       "invalid version.json inside Voxelmoor client JAR: "},
      {"world version 5022", [](auto& g) { g.version_json(R"({"id":"26.3","world_version":5022})"); },
       "client JAR is not Voxelmoor 26.3 (world data version 5023)"},
      {"jar id 26.2", [](auto& g) { g.version_json(R"(["26.2",5023])"); },
       "client JAR is not Voxelmoor 26.3 (world data version 5023)"},
  };
  // A new folder and builder for every case keep one change from reaching the next.
  for (const Case& c : cases) {
    TempDir dir;
    GameFolderBuilder game;
    c.setup(game);
    auto archive = open_built(dir, game);
    ASSERT_FALSE(archive) << c.name;
    std::string expected = c.expected_prefix;
    // Named with the system's own separators, as the folder's paths are.
    const std::filesystem::path version = dir.path() / "versions" / "26.3";
    // A mark occurs at most once in an expected text, so one replacement for each file is enough.
    // {json} becomes the full path ending in versions/26.3/26.3.json.
    for (const auto& [token, file] : {std::pair{"{json}", "26.3.json"}, std::pair{"{jar}", "26.3.jar"}})
      if (auto at = expected.find(token); at != std::string::npos)
        expected.replace(at, std::string_view(token).size(), (version / file).string());
    // Cuts the message to the length of the expected text. A shorter message is compared whole and
    // fails the check without an exception.
    EXPECT_EQ(archive.error().to_string().substr(0, expected.size()), expected) << c.name;
  }
}

TEST(ClientArchiveTest, MissingFilesNameTheirPathAndRemedy) {
  TempDir dir;
  // In an empty folder both files are missing; the message names the metadata, so that is looked
  // for before the JAR.
  auto none = ClientArchive::open(GameFolder{dir.path()});
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "cannot read " + (dir / "versions" / "26.3" / "26.3.json").string() +
                                        "; install Tarn Edition 26.3 or choose its game folder");
  // The cause must exist, but its wording is left open.
  EXPECT_FALSE(none.error().causes().empty());

  GameFolderBuilder().write(dir.path());
  // With the metadata intact, opening gets as far as the JAR.
  std::filesystem::remove(dir / "versions/26.3/26.3.jar");
  auto no_jar = ClientArchive::open(GameFolder{dir.path()});
  ASSERT_FALSE(no_jar);
  EXPECT_EQ(no_jar.error().message(),
            "cannot open Voxelmoor client JAR: " + (dir / "versions" / "26.3" / "26.3.jar").string());
}

TEST(ClientArchiveTest, EntryReadsAreBoundedByTheDeclaredSize) {
  TempDir dir;
  // Two sizes one byte apart fix the boundary: exactly kMaxResourceBytes is accepted, one byte
  // more is refused.
  const std::vector<std::uint8_t> limit(kMaxResourceBytes, 0), over(kMaxResourceBytes + 1, 0);
  GameFolderBuilder game;
  game.client_entry("exact.bin", limit).client_entry("over.bin", over);
  auto archive = open_built(dir, game);
  // An oversized entry does not stop the archive from opening; the limit applies when that entry
  // is read.
  ASSERT_TRUE(archive) << archive.error().to_string();
  auto exact = archive->read_entry("exact.bin");
  ASSERT_TRUE(exact && *exact);
  EXPECT_EQ((*exact)->size(), kMaxResourceBytes);
  auto refused = archive->read_entry("over.bin");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_string(), "resource over.bin is too large");
  // The kind lets code recognise this error without comparing its text.
  EXPECT_TRUE(refused.error().is(ErrorKind::TooLarge));
}

TEST(ClientArchiveTest, CorruptEntryDataIsAReadError) {
  TempDir dir;
  // Stored keeps the 1000 bytes as they are, so an offset in the file maps straight to one in the
  // data: 30 + 5 + 10 = 45 is the eleventh x.
  auto zip = ZipBuilder().add("a.txt", std::string(1000, 'x'), testing::ZipMethod::Stored).bytes();
  // Flip one byte of the stored data (after the 30-byte local header and the 5-byte name).
  zip[30 + 5 + 10] ^= 0xff;
  testing::write_file(dir / "a.zip", zip);
  // Opened as a plain ZIP, which needs no game folder or matching manifest. The directory at the
  // end of the file is intact, so the damage shows up when the entry is read.
  auto archive = ZipArchive::open(dir / "a.zip");
  ASSERT_TRUE(archive) << archive.error().to_string();
  auto read = ClientArchive::read_entry(*archive, "a.txt");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message(), "cannot read resource a.txt");
}

TEST(ClientArchiveTest, ListsBlockstateIds) {
  TempDir dir;
  GameFolderBuilder game;
  // Two of the five entries count: item_frame is excluded, sub/x.json lies one folder too deep,
  // and y.json belongs to another namespace.
  game.client_entry("assets/voxelmoor/blockstates/stone.json", "{}")
      .client_entry("assets/voxelmoor/blockstates/item_frame.json", "{}")
      .client_entry("assets/voxelmoor/blockstates/sub/x.json", "{}")
      .client_entry("assets/voxelmoor/blockstates/acacia_log.json", "{}")
      .client_entry("assets/other/blockstates/y.json", "{}");
  auto archive = open_built(dir, game);
  ASSERT_TRUE(archive);
  auto ids = archive->blockstate_ids();
  ASSERT_TRUE(ids) << ids.error().to_string();
  EXPECT_EQ(*ids, (std::set<std::string>{"voxelmoor:acacia_log", "voxelmoor:stone"}));

  TempDir frames_only;
  GameFolderBuilder frames;
  // Both frame files are excluded, which leaves nothing. That is an error, not an empty set.
  frames.client_entry("assets/voxelmoor/blockstates/item_frame.json", "{}")
      .client_entry("assets/voxelmoor/blockstates/glow_item_frame.json", "{}");
  auto frame_archive = open_built(frames_only, frames);
  ASSERT_TRUE(frame_archive);
  auto none = frame_archive->blockstate_ids();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().to_string(), "verified client has no blockstate assets");
}

}  // namespace
}  // namespace loam
