/*
 * Checks how data files are read through a stack of data packs over the client archive, and how a
 * world's stack is put together. Packs are listed from lowest to highest: a plain read returns the
 * highest copy, read_layers returns the copies from the bottom up, and a pack's filter hides
 * matching files beneath it. The world tests put pack folders and ZIPs on disk, load them with
 * lists of enabled packs, disabled packs and features, and compare the resulting order and
 * warnings. The last test reaches the same stack through GameResources.
 */
#include "resources/datapacks.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os_text.h"
#include "resources/game_resources.h"
#include "resources/pack_metadata.h"
#include "testing/game_folder.h"
#include "testing/symlinks.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

namespace fs = std::filesystem;
using testing::GameFolderBuilder;
using testing::PackBuilder;
using testing::TempDir;

// Metadata with a description alone is enough for a pack to load; it asks for no feature and hides
// nothing.
constexpr std::string_view kMeta = R"({"pack":{"description":"d"}})";

// extra holds further top-level members without outer braces and must not be empty, or a comma
// would be left before the closing brace. Doubled braces in the format give single ones, so "a":1
// yields {"pack":{"description":"d"},"a":1}.
std::string meta_with(std::string_view extra) { return fmt::format(R"({{"pack":{{"description":"d"}},{}}})", extra); }

std::string datapacks_text_of(const Bytes& bytes) { return {bytes.begin(), bytes.end()}; }

// The installation goes into the subfolder game, which leaves the rest of dir free for the packs
// and worlds of the same test.
ClientArchive open_archive(const TempDir& dir, GameFolderBuilder game) {
  game.write(dir / "game");
  auto archive = ClientArchive::open(GameFolder{dir / "game"});
  // ASSERT macros need a function that returns void, so the error text is reported this way.
  if (!archive) ADD_FAILURE() << archive.error().to_string();
  return std::move(*archive);
}

// Makes a pack by hand, without the world loader. path may be a folder or a ZIP, overlays name
// directories inside the pack from lowest to highest, and filter is a complete metadata text.
DataPack folder_pack(const fs::path& path, std::vector<std::string> overlays = {}, std::string_view filter = "") {
  DataPack pack;
  pack.layer = DataPackLayer::on_disk(*PackFileSystem::open(path));
  pack.overlays = std::move(overlays);
  // Empty text means no filter. Other text goes through the metadata parser, so the pack receives
  // parsed filters and not hand-made ones.
  if (!filter.empty()) {
    auto metadata =
        parse_pack_metadata_bytes(std::span(reinterpret_cast<const std::uint8_t*>(filter.data()), filter.size()));
    EXPECT_TRUE(metadata) << metadata.error().to_string();
    pack.filters = std::move(metadata->filters);
  }
  return pack;
}

// The path is a pattern matched below the namespace: recipe/.* covers
// data/voxelmoor/recipe/bread.json but not data/voxelmoor/tags/block/logs.json.
const std::string kHideRecipes = meta_with(R"("filter":{"block":[{"namespace":"voxelmoor","path":"recipe/.*"}]})");

// Vanilla data, a middle pack with an overlay, and a top pack that hides vanilla recipes.
struct Layers {
  // Members are initialised in the order written here, and the archive is created inside dir, so
  // dir has to come first. Destruction runs the other way and leaves dir until last.
  TempDir dir;
  ClientArchive archive = open_archive(dir, GameFolderBuilder()
                                                .client_entry("data/voxelmoor/tags/block/logs.json", "vanilla logs")
                                                .client_entry("data/voxelmoor/recipe/bread.json", "vanilla bread")
                                                .client_entry("data/voxelmoor/recipe/cake.json", "vanilla cake"));
  DataPackLayers layers;

  Layers() {
    // x.json exists in the pack itself and in both overlays with different text, so a read shows
    // which copy won. pie.json exists in ov alone.
    PackBuilder()
        .file("data/voxelmoor/tags/block/logs.json", "middle logs")
        .file("data/voxelmoor/recipe/x.json", "middle own x")
        .file("ov/data/voxelmoor/recipe/x.json", "middle overlay x")
        .file("ov2/data/voxelmoor/recipe/x.json", "middle overlay2 x")
        .file("ov/data/voxelmoor/recipe/pie.json", "pie")
        .write_folder(dir / "middle");
    // The cake lies under a path that this pack's own filter matches, which shows whether a filter
    // also hides the pack's own files.
    PackBuilder().file("data/voxelmoor/recipe/cake.json", "top cake").write_zip(dir / "top.zip");
    // An empty DataPack under the name vanilla marks where the archive's own data stands in the
    // order. This is why the reads below also take the archive.
    layers.packs.emplace_back("vanilla", DataPack{});
    layers.packs.emplace_back("file/middle", folder_pack(dir / "middle", {"ov", "ov2"}));
    layers.packs.emplace_back("file/top.zip", folder_pack(dir / "top.zip", {}, kHideRecipes));
  }
};

TEST(DataPackLayersTest, ReadsTheHighestCopyAndEveryLayer) {
  Layers l;
  auto logs = l.layers.read(l.archive, "data/voxelmoor/tags/block/logs.json");
  ASSERT_TRUE(logs && *logs);
  EXPECT_EQ(datapacks_text_of(**logs), "middle logs");
  // The lowest copy comes first. The top pack has no such file and its filter covers recipes, not
  // tags, so three packs give two copies.
  auto copies = l.layers.read_layers(l.archive, "data/voxelmoor/tags/block/logs.json");
  ASSERT_TRUE(copies);
  ASSERT_EQ(copies->size(), 2u);
  EXPECT_EQ(datapacks_text_of((*copies)[0]), "vanilla logs");
  EXPECT_EQ(datapacks_text_of((*copies)[1]), "middle logs");
}

TEST(DataPackLayersTest, OverlaysReplaceThePacksOwnFileLaterFirst) {
  Layers l;
  // Its filter would hide the middle pack's recipes too, and x.json would be absent.
  l.layers.packs.pop_back();  // without the filtering top pack
  auto x = l.layers.read(l.archive, "data/voxelmoor/recipe/x.json");
  ASSERT_TRUE(x && *x);
  EXPECT_EQ(datapacks_text_of(**x), "middle overlay2 x");
  auto copies = l.layers.read_layers(l.archive, "data/voxelmoor/recipe/x.json");
  ASSERT_TRUE(copies);
  // The three copies of x.json lie in one pack, which adds a single layer.
  ASSERT_EQ(copies->size(), 1u);
}

TEST(DataPackLayersTest, FiltersHideWhatLiesBeneath) {
  Layers l;
  // Vanilla bread is hidden by the top pack; the top pack's own cake is still read.
  auto bread = l.layers.read(l.archive, "data/voxelmoor/recipe/bread.json");
  // A hidden file counts as absent, which is a success without bytes.
  ASSERT_TRUE(bread);
  EXPECT_FALSE(*bread);
  auto cake = l.layers.read(l.archive, "data/voxelmoor/recipe/cake.json");
  ASSERT_TRUE(cake && *cake);
  EXPECT_EQ(datapacks_text_of(**cake), "top cake");
  auto cakes = l.layers.read_layers(l.archive, "data/voxelmoor/recipe/cake.json");
  ASSERT_TRUE(cakes);
  // The vanilla cake lies beneath the filter, so one copy is left instead of two.
  EXPECT_EQ(cakes->size(), 1u);
  auto listed = l.layers.list(l.archive, "recipe");
  ASSERT_TRUE(listed) << listed.error().to_string();
  // The filter also takes pie and x from the middle pack, as both are recipes in the voxelmoor
  // namespace.
  EXPECT_EQ(*listed, (std::set<ResourceId>{{"voxelmoor", "cake"}}));
  l.layers.packs.pop_back();
  auto unfiltered = l.layers.list(l.archive, "recipe");
  ASSERT_TRUE(unfiltered);
  // Bread and cake come from vanilla and pie from an overlay, while x is listed once despite its
  // three copies.
  EXPECT_EQ(*unfiltered, (std::set<ResourceId>{
                             {"voxelmoor", "bread"}, {"voxelmoor", "cake"}, {"voxelmoor", "pie"}, {"voxelmoor", "x"}}));
}

TEST(DataPackLayersTest, PathErrorsAndEmptyLists) {
  Layers l;
  // data/x has the right root but nothing after the namespace, while dat/x/y already fails at the
  // root. Both are errors, unlike a well-formed path without a file.
  EXPECT_EQ(l.layers.read(l.archive, "data/x").error().to_string(), "invalid data resource");
  EXPECT_EQ(l.layers.read(l.archive, "dat/x/y").error().to_string(), "invalid data path");
  DataPackLayers none;
  // The archive does hold bread.json, but vanilla data takes part through its entry in packs, and
  // this list is empty.
  auto absent = none.read(l.archive, "data/voxelmoor/recipe/bread.json");
  ASSERT_TRUE(absent);
  EXPECT_FALSE(*absent);
  auto listed = none.list(l.archive, "recipe");
  ASSERT_TRUE(listed);
  EXPECT_TRUE(listed->empty());
}

TEST(DataPackLayersTest, UnionOverTheLimitFails) {
  TempDir dir;
  GameFolderBuilder game;
  // Names a0 to a50000 here and b0 to b49999 in the pack do not overlap, so the union has 50001 +
  // 50000 = 100001 ids. That total is what must be refused.
  for (int i = 0; i < 50001; ++i)
    game.client_entry(fmt::format("data/v/recipe/a{}.json", i), "", testing::ZipMethod::Stored);
  ClientArchive archive = open_archive(dir, game);
  PackBuilder pack;
  for (int i = 0; i < 50000; ++i) pack.file(fmt::format("data/v/recipe/b{}.json", i), "");
  pack.write_zip(dir / "p.zip", testing::ZipMethod::Stored);
  DataPackLayers layers;
  layers.packs.emplace_back("vanilla", DataPack{});
  layers.packs.emplace_back("file/p.zip", folder_pack(dir / "p.zip"));
  auto listed = layers.list(archive, "recipe");
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().to_string(), "too many data resources in recipe");
}

TEST(BuiltInDataPacksTest, FindsPackFoldersWithMetadata) {
  // A pack is one path segment directly below datapacks that holds pack.tdmeta: a/b is too deep
  // and x has no metadata. The empty segment between two slashes counts as a name. Results keep
  // the order of the input, as bundle stands before the empty name.
  EXPECT_EQ(
      find_built_in_data_packs({"data/voxelmoor/datapacks/bundle/pack.tdmeta",
                                "data/voxelmoor/datapacks/a/b/pack.tdmeta", "data/voxelmoor/datapacks//pack.tdmeta",
                                "data/voxelmoor/datapacks/x/data/y.json", "data/voxelmoor/datapacks/z/pack.tdmeta"}),
      (std::vector<std::string>{"bundle", "", "z"}));
}

// An installation with a trade-rebalance built-in pack and a world folder to fill.
struct World {
  // dir comes first because the archive and the world path are both made from it. The broken
  // pack's metadata is a lone brace, which accounts for one warning in the tests that count them.
  TempDir dir;
  ClientArchive archive =
      open_archive(dir, GameFolderBuilder()
                            .client_entry("data/voxelmoor/datapacks/trade_rebalance/pack.tdmeta",
                                          meta_with(R"("features":{"enabled":["voxelmoor:trade_rebalance"]})"))
                            .client_entry("data/voxelmoor/datapacks/trade_rebalance/data/voxelmoor/recipe/t.json", "t")
                            .client_entry("data/voxelmoor/datapacks/broken/pack.tdmeta", "{"));
  fs::path world = dir / "world";

  // No datapacks folder is made here; a world without one still loads.
  World() { fs::create_directories(world); }

  // settings lists the enabled packs, the disabled packs and the enabled features, in that order,
  // which is how the nested braces in the tests are to be read.
  Result<LoadedDataPacks> load(WorldDataPacks settings) { return load_world_data_packs(world, settings, archive); }
};

std::vector<std::string> names_of(const LoadedDataPacks& loaded) {
  std::vector<std::string> names;
  for (const auto& [name, pack] : loaded.layers.packs) names.push_back(name);
  return names;
}

TEST(WorldDataPacksTest, VanillaAloneWithBrokenBuiltInWarned) {
  World w;
  auto loaded = w.load({{"vanilla"}, {}, {"voxelmoor:vanilla"}});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(names_of(*loaded), (std::vector<std::string>{"vanilla"}));
  // trade_rebalance is left out without a warning because its feature is not enabled.
  ASSERT_EQ(loaded->warnings.size(), 1u);
  EXPECT_TRUE(loaded->warnings[0].starts_with("cannot read built-in data pack broken: invalid pack.tdmeta JSON: "));
}

TEST(WorldDataPacksTest, SelectsWorldPacksAndChecksFeatures) {
  World w;
  PackBuilder().metadata(kMeta).write_folder(w.world / "datapacks/extra");
  PackBuilder().metadata(kMeta).write_folder(w.world / "datapacks/off");
  PackBuilder().metadata(kMeta).write_zip(w.world / "datapacks/a.zip");
  PackBuilder()
      .metadata(meta_with(R"("features":{"enabled":["voxelmoor:trade_rebalance"]})"))
      .write_folder(w.world / "datapacks/needs_trade");
  // No metadata is given, so this ZIP opens but has no pack.tdmeta.
  PackBuilder().file("data/x.json", "{}").write_zip(w.world / "datapacks/bare.zip");
  // This file and PACK.ZIP, whose ending is in capitals, are passed over without a warning.
  // bad.zip has the expected ending, so its failure to open is reported.
  testing::write_file(w.world / "datapacks/notes.txt", "x");
  testing::write_file(w.world / "datapacks/PACK.ZIP", "x");
  testing::write_file(w.world / "datapacks/bad.zip", "not a zip");
  // The link is refused although its target is a valid pack in the same folder.
  testing::symlink(w.world / "datapacks/extra", w.world / "datapacks/link");

  // a.zip is listed twice and must appear once, at its first position. extra is in neither list
  // and is added after the listed packs.
  auto loaded = w.load({{"file/a.zip", "vanilla", "file/gone", "file/needs_trade", "file/a.zip", "file/off"},
                        {"file/off"},
                        {"voxelmoor:vanilla"}});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  // Listed order first (a.zip below vanilla), a name both enabled and disabled stays, unlisted extra after.
  EXPECT_EQ(names_of(*loaded), (std::vector<std::string>{"file/a.zip", "vanilla", "file/off", "file/extra"}));
  // A set makes the lookups independent of the order in which warnings arise.
  std::set<std::string> warnings(loaded->warnings.begin(), loaded->warnings.end());
  for (const std::string& expected : {
           std::string("enabled data pack file/gone is missing or invalid"),
           std::string("data pack file/needs_trade requires features that are not enabled"),
           std::string("data pack file/link is a symbolic link and was not loaded"),
           std::string("cannot read data pack file/bare.zip: missing pack.tdmeta"),
       }) {
    EXPECT_TRUE(warnings.contains(expected)) << expected;
  }
  EXPECT_TRUE(std::ranges::any_of(
      loaded->warnings, [](const std::string& w) { return w.starts_with("cannot open data pack file/bad.zip: "); }));
  // Four exact texts, bad.zip and the broken built-in pack make 4 + 1 + 1 = 6, so an unexpected
  // warning would fail here.
  EXPECT_EQ(loaded->warnings.size(), 6u);  // with the broken built-in pack
}

TEST(WorldDataPacksTest, BuiltInPackBringsAnEnabledFeature) {
  World w;
  PackBuilder().metadata(kMeta).write_folder(w.world / "datapacks/extra");
  // The pack is listed as disabled, yet the enabled feature brings it in, above the unlisted world
  // pack.
  auto loaded = w.load({{"vanilla"}, {"trade_rebalance"}, {"voxelmoor:vanilla", "voxelmoor:trade_rebalance"}});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(names_of(*loaded), (std::vector<std::string>{"vanilla", "file/extra", "trade_rebalance"}));
  // t.json lies under the built-in pack's own folder in the archive, but is found by its ordinary
  // data path.
  auto read = loaded->layers.read(w.archive, "data/voxelmoor/recipe/t.json");
  ASSERT_TRUE(read && *read);
}

// Unlisted world packs join in the game's UTF-16 order, where U+10000 (a surrogate pair) sorts before
// U+FFFD although its UTF-8 bytes sort after.
TEST(WorldDataPacksTest, UnlistedPacksJoinInUtf16Order) {
  World w;
  // The first text is U+FFFD and the second U+10000. By bytes EF sorts before F0, but in UTF-16
  // the second begins with D800, which is below FFFD.
  const std::string replacement = "\xEF\xBF\xBD", linear_b = "\xF0\x90\x80\x80";
  // path_from_utf8 keeps the name intact where a plain narrow string would be read in the system's
  // code page. The folders are created in the reverse of the expected order.
  PackBuilder().metadata(kMeta).write_folder(w.world / "datapacks" / os_text::path_from_utf8(replacement));
  PackBuilder().metadata(kMeta).write_folder(w.world / "datapacks" / os_text::path_from_utf8(linear_b));
  auto loaded = w.load({{"vanilla"}, {}, {"voxelmoor:vanilla"}});
  ASSERT_TRUE(loaded) << loaded.error().to_string();
  EXPECT_EQ(names_of(*loaded), (std::vector<std::string>{"vanilla", "file/" + linear_b, "file/" + replacement}));
}

TEST(WorldDataPacksTest, Errors) {
  World w;
  // An unsupported feature fails the whole load, whereas a bad pack gives a warning and is
  // skipped.
  auto feature = w.load({{"vanilla"}, {}, {"voxelmoor:vanilla", "voxelmoor:bundle"}});
  ASSERT_FALSE(feature);
  EXPECT_EQ(feature.error().to_string(), "unsupported enabled world feature voxelmoor:bundle");

  fs::create_directories(w.dir / "elsewhere");
  // The link's target lies beside the world folder and not in it.
  testing::symlink(w.dir / "elsewhere", w.world / "datapacks");
  auto outside = w.load({{"vanilla"}, {}, {"voxelmoor:vanilla"}});
  ASSERT_FALSE(outside);
  EXPECT_EQ(outside.error().to_string(), "data pack directory is outside the world");

  auto missing = load_world_data_packs(w.dir / "no_world", {}, w.archive);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), "cannot open world directory for data packs");
}

TEST(WorldDataPacksTest, GameResourcesReadDataThroughInstalledPacks) {
  World w;
  PackBuilder().metadata(kMeta).file("data/voxelmoor/recipe/w.json", "w").write_folder(w.world / "datapacks/p");
  // The archive moves out of w here, so from now on w serves for its paths alone.
  GameResources resources(std::move(w.archive));
  auto before = resources.read_data("data/voxelmoor/recipe/w.json");
  ASSERT_TRUE(before);
  EXPECT_FALSE(*before);
  auto warnings = resources.install_data_packs(w.world, {{"vanilla"}, {}, {"voxelmoor:vanilla"}});
  ASSERT_TRUE(warnings) << warnings.error().to_string();
  auto after = resources.read_data("data/voxelmoor/recipe/w.json");
  ASSERT_TRUE(after && *after);
  auto listed = resources.list_data("recipe");
  ASSERT_TRUE(listed);
  // trade_rebalance also has a recipe, t.json, but its feature is not enabled, so w is the one id
  // listed.
  EXPECT_EQ(*listed, (std::vector<ResourceId>{{"voxelmoor", "w"}}));
  // A failed install changes nothing.
  EXPECT_FALSE(resources.install_data_packs(w.world, {{}, {}, {"voxelmoor:bundle"}}));
  // value() gives the optional, which is true while the file from the first install can still be
  // read.
  EXPECT_TRUE(resources.read_data("data/voxelmoor/recipe/w.json").value());
}

}  // namespace
}  // namespace loam
