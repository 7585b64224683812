/*
 * Builds a small game installation on disk and checks what GameResources reads from it. Each test
 * in the first group makes its own Installation: a client archive with pack A, a folder, opened
 * above it and pack B, a ZIP, above A. Some tests then change the files on disk before they read.
 * Results nest: the outer level says whether the read failed, the inner one whether anything was
 * found. The last test opens an archive of registry classes instead, without packs.
 */
#include "resources/game_resources.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "testing/game_folder.h"
#include "testing/registry_archive.h"
#include "testing/symlinks.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

namespace fs = std::filesystem;
using testing::GameFolderBuilder;
using testing::PackBuilder;
using testing::TempDir;

std::string game_resources_text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }
std::vector<std::string> texts_of(const std::vector<Bytes>& list) {
  std::vector<std::string> texts;
  for (const auto& bytes : list) texts.push_back(game_resources_text_of(bytes));
  return texts;
}

// A client archive with a few assets and data, and two resource packs A (a folder) and B (a ZIP).
struct Installation {
  // Declared before resources: members initialise in order of declaration, and open() already
  // writes into this folder. On destruction resources goes first.
  TempDir dir;
  GameResources resources = open();

  GameResources open() {
    GameFolderBuilder game;
    game.client_entry("assets/voxelmoor/lang/en_us.json", "archive")
        .client_entry("assets/voxelmoor/textures/block/stone.png", "archive stone")
        .client_entry("assets/voxelmoor/textures/block/stone.png.tdmeta", "archive meta")
        .client_entry("assets/voxelmoor/textures/block/dirt.png", "archive dirt")
        .client_entry("assets/voxelmoor/textures/block/dirt.png.tdmeta", "archive dirt meta")
        .client_entry("assets/../x", "dot namespace")
        .client_entry("data/voxelmoor/tags/block/logs.json", "tag")
        .client_entry("data/voxelmoor/tags/block/leaves.json", "tag");
    game.write(dir.path());
    // A has stone and grass without sidecars, so the sidecar test can tell a layer that lacks one
    // from a layer that supplies one.
    PackBuilder()
        .file("assets/voxelmoor/lang/en_us.json", "A")
        .file("assets/voxelmoor/textures/block/stone.png", "A stone")
        .file("assets/voxelmoor/textures/block/grass.png", "A grass")
        .file("assets/linked_only/textures/block/x.png", "x")
        .file("pack.tdmeta", "A meta")
        .write_folder(dir / "packs/A");
    // B has a sidecar for stone but no texture, a namespace without textures, and no pack.tdmeta;
    // separate tests rest on each of these gaps.
    PackBuilder()
        .file("assets/voxelmoor/lang/en_us.json", "B")
        .file("assets/voxelmoor/textures/block/stone.png.tdmeta", "B meta")
        .file("assets/zipped/sounds.json", "{}")
        .write_zip(dir / "packs/B.zip");
    auto opened = GameResources::open(GameFolder{dir.path()});
    if (!opened) ADD_FAILURE() << opened.error().to_string();
    // The order of these two calls is the layer order: the pack opened later lies higher. Swapping
    // them would make A win for en_us.json.
    EXPECT_TRUE(opened->open_pack(dir / "packs/A"));
    EXPECT_TRUE(opened->open_pack(dir / "packs/B.zip"));
    return std::move(*opened);
  }
};

TEST(GameResourcesTest, LayerOrders) {
  Installation game;
  auto top = game.resources.read_asset("assets/voxelmoor/lang/en_us.json");
  // Both levels are checked: a failed read and a successful read that found no file are different
  // results.
  ASSERT_TRUE(top && *top);
  EXPECT_EQ(game_resources_text_of(**top), "B");
  auto layers = game.resources.read_asset_layers("assets/voxelmoor/lang/en_us.json");
  ASSERT_TRUE(layers);
  EXPECT_EQ(texts_of(*layers), (std::vector<std::string>{"archive", "A", "B"}));
  // The archive alone holds dirt.png, so a lookup confined to the packs succeeds and finds
  // nothing.
  auto in_packs = game.resources.read_asset_in_packs("assets/voxelmoor/textures/block/dirt.png");
  ASSERT_TRUE(in_packs);
  EXPECT_FALSE(*in_packs);
  // The capital L makes the path itself invalid, so the result is an error and not an absent file.
  auto invalid = game.resources.read_asset("assets/voxelmoor/Lang/en_us.json");
  ASSERT_FALSE(invalid);
  EXPECT_EQ(invalid.error().to_string(), "invalid resource path");
}

TEST(GameResourcesTest, SidecarComesFromTheHighestLayerAtOrAboveTheAsset) {
  Installation game;
  // B holds only the sidecar of A's stone: A's texture with B's sidecar; the archive's sidecar is not read.
  auto stone = game.resources.read_asset_metadata("assets/voxelmoor/textures/block/stone.png");
  ASSERT_TRUE(stone && *stone);
  EXPECT_EQ(game_resources_text_of((*stone)->asset), "A stone");
  ASSERT_TRUE((*stone)->metadata);
  EXPECT_EQ(game_resources_text_of(*(*stone)->metadata), "B meta");
  // A alone has grass and no layer has a sidecar for it: the asset is still returned, with empty
  // metadata.
  auto grass = game.resources.read_asset_metadata("assets/voxelmoor/textures/block/grass.png");
  ASSERT_TRUE(grass && *grass);
  EXPECT_FALSE((*grass)->metadata);
  // No pack touches dirt, so texture and sidecar both come from the archive.
  auto dirt = game.resources.read_asset_metadata("assets/voxelmoor/textures/block/dirt.png");
  ASSERT_TRUE(dirt && *dirt);
  EXPECT_EQ(game_resources_text_of(*(*dirt)->metadata), "archive dirt meta");
  // A sidecar without its asset is nothing.
  testing::write_file(game.dir / "packs/A/assets/voxelmoor/textures/block/none.png.tdmeta", "m");
  auto none = game.resources.read_asset_metadata("assets/voxelmoor/textures/block/none.png");
  ASSERT_TRUE(none);
  EXPECT_FALSE(*none);
}

TEST(GameResourcesTest, AnOversizedHigherCopyFailsTheRead) {
  Installation game;
  // One byte over the limit. The file is written after the pack was opened and is still found, so
  // folder packs are looked up at the time of the read. The error must not fall back to the valid
  // "archive dirt" below it.
  testing::write_file(game.dir / "packs/A/assets/voxelmoor/textures/block/dirt.png",
                      std::vector<std::uint8_t>(kMaxResourceBytes + 1, 0));
  auto read = game.resources.read_asset("assets/voxelmoor/textures/block/dirt.png");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().to_string(), "resource assets/voxelmoor/textures/block/dirt.png is too large");
}

TEST(GameResourcesTest, ListsTexturesAndNamespaces) {
  Installation game;
  // A link to a namespace folder: its textures are listed, the namespace itself is not reported.
  fs::rename(game.dir / "packs/A/assets/linked_only", game.dir / "packs/A/linked_only");
  // The link's target stays inside packs/A, which is why it is followed; a target outside the pack
  // is refused in FolderPackAssetsLinkedOutsideAreRefused.
  testing::symlink(game.dir / "packs/A/linked_only", game.dir / "packs/A/assets/linked");
  auto textures = game.resources.list_textures("block");
  ASSERT_TRUE(textures) << textures.error().to_string();
  // Ids drop the textures/ folder and the .png ending. Stone occurs in the archive and in A but is
  // listed once, and the .tdmeta sidecars do not count as textures.
  EXPECT_EQ(*textures, (std::set<ResourceId>{{"linked", "block/x"},
                                             {"voxelmoor", "block/dirt"},
                                             {"voxelmoor", "block/grass"},
                                             {"voxelmoor", "block/stone"}}));
  auto namespaces = game.resources.asset_namespaces();
  ASSERT_TRUE(namespaces) << namespaces.error().to_string();
  // "assets/../x" in the archive is skipped: no read could use it.
  EXPECT_EQ(*namespaces, (NamespaceSet{"voxelmoor", "zipped"}));
  // One bad form each: an upper-case letter, a leading slash, a trailing slash and a parent step.
  for (std::string_view bad : {"Block", "/block", "block/", "../block"}) {
    auto refused = game.resources.list_textures(bad);
    ASSERT_FALSE(refused) << bad;
    EXPECT_EQ(refused.error().to_string(), "invalid resource path");
  }
}

TEST(GameResourcesTest, FolderPackAssetsLinkedOutsideAreRefused) {
  Installation game;
  fs::create_directories(game.dir / "elsewhere");
  fs::rename(game.dir / "packs/A/assets", game.dir / "elsewhere/assets");
  // Here assets as a whole points to a sibling of packs, outside A's root. The listing fails
  // outright instead of leaving A out and returning the other layers' textures.
  testing::symlink(game.dir / "elsewhere/assets", game.dir / "packs/A/assets");
  auto textures = game.resources.list_textures("block");
  ASSERT_FALSE(textures);
  EXPECT_EQ(textures.error().to_string(), "resource pack assets escape their root");
}

TEST(GameResourcesTest, DataWithoutDataPacksComesFromTheArchive) {
  Installation game;
  auto listed = game.resources.list_data("tags/block");
  ASSERT_TRUE(listed);
  // The ids are relative to the listed folder and lose .json: tags/block/logs.json becomes logs.
  // Leaves comes first although the archive was given logs first.
  EXPECT_EQ(*listed, (std::vector<ResourceId>{{"voxelmoor", "leaves"}, {"voxelmoor", "logs"}}));
  auto empty = game.resources.list_data("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().to_string(), "invalid resource path");
  auto layers = game.resources.read_data_layers("data/voxelmoor/tags/block/logs.json");
  ASSERT_TRUE(layers);
  EXPECT_EQ(texts_of(*layers), (std::vector<std::string>{"tag"}));
  // A well-formed path that no layer holds is a success with an empty list, not an error.
  auto none = game.resources.read_data_layers("data/voxelmoor/tags/block/none.json");
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->empty());
}

TEST(GameResourcesTest, FindsEachPacksMetadata) {
  Installation game;
  auto metadata = game.resources.find_pack_metadata();
  // One result per pack in the order of opening, so index 0 is A and index 1 is B. A pack without
  // pack.tdmeta keeps its place with an empty value, which lets callers match results to packs by
  // index.
  ASSERT_EQ(metadata.size(), 2u);
  ASSERT_TRUE(metadata[0] && *metadata[0]);
  EXPECT_EQ(game_resources_text_of(*metadata[0].value()), "A meta");
  ASSERT_TRUE(metadata[1]);
  EXPECT_FALSE(*metadata[1]);
}

}  // namespace
}  // namespace loam

namespace loam {
namespace {

TEST(GameResourcesRegistries, ReadTheClassesOfTheClientArchive) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  // Adds the generated registry classes to the client archive; this must come before write(),
  // which puts the archive on disk.
  testing::RegistryArchive(testing::RegistryTables::small()).add_to(game);
  game.write(dir.path());
  auto resources = GameResources::open(GameFolder{dir.path()});
  ASSERT_TRUE(resources) << resources.error().to_string();

  auto items = resources->item_registry();
  ASSERT_TRUE(items) << items.error().to_string();
  EXPECT_TRUE(items->id_of("voxelmoor:stick").has_value());
  EXPECT_EQ(resources->item_registry_result()->size(), items->size());
  auto blocks = resources->block_registry();
  // The message after << is evaluated only when the expectation fails, so error() is not called on
  // a successful result.
  EXPECT_TRUE(blocks) << blocks.error().to_string();
  EXPECT_TRUE(resources->entity_types());
}

}  // namespace
}  // namespace loam
