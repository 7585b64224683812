/*
 * Loads complete menu asset sets from game folders written to temporary directories and checks
 * what comes out. A fixture supplies the smallest folder that loads; each test changes a few
 * archive entries, index assets, packs or options and then calls load_menu_assets. Required pieces
 * must fail with a precise message, while optional ones must leave the set usable. The last test
 * runs the same load through the asset loader jobs, which deliver the result over a channel.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "core/channel.h"
#include "gui/menu_assets.h"
#include "testing/gui_asset_fixture.h"
#include "testing/png.h"
#include "testing/registry_archive.h"
#include "testing/temp_dir.h"
#include "testing/zip_builder.h"

namespace loam {
namespace {

using testing::GuiAssetFixture;

constexpr std::string_view kTextures = "assets/voxelmoor/textures/";

// Gives the full path inside the client archive or a pack. Entries of the asset index are named
// without the leading assets/, so they are spelled out instead.
std::string texture(std::string_view relative) { return fmt::format("{}{}", kTextures, relative); }

// Writes the fixture to the game folder below dir and loads it. The caller owns dir, which must
// outlive the checks on files, and two loads in one test use separate directories so that neither
// sees the other's files.
Result<GuiAssets> load(const GuiAssetFixture& fixture, const testing::TempDir& dir,
                       std::vector<std::filesystem::path> packs = {}, std::optional<std::string> language = {},
                       bool force_unicode = false, bool japanese = false) {
  const auto root = fixture.write(dir / "game");
  return load_menu_assets(root, packs, language, force_unicode, japanese);
}

TEST(LoadMenuAssets, BuildsTheWholeSetFromTheSmallestGameFolder) {
  testing::TempDir dir;
  const auto assets = load(GuiAssetFixture(), dir, {}, std::string("en_us"));
  ASSERT_TRUE(assets) << assets.error().to_string();
  EXPECT_EQ(assets->language_code, "en_us");
  EXPECT_EQ(assets->ascii_font_sheet.width, 128u);
  // These counts belong to the fixed lists of textures that a load asks for, so adding or removing
  // a texture means changing them here. The glyph and language counts further down follow from the
  // fixture's own content.
  EXPECT_EQ(assets->hud.effect_icons.size(), 19u);
  EXPECT_EQ(assets->wood_textures.size(), 52u);
  EXPECT_EQ(assets->ground_textures.size(), 32u);
  EXPECT_EQ(assets->destroy_stages.size(), 10u);
  EXPECT_EQ(assets->panorama_faces.size(), 6u);
  EXPECT_EQ(assets->bitmap_font.glyphs.size(), 2u);
  EXPECT_EQ(assets->unifont.size(), 2u);
  EXPECT_EQ(assets->languages.size(), 2u);
  EXPECT_EQ(assets->language_table.at("menu.quit"), "Quit Game");
  EXPECT_EQ(assets->language_table.at("options.count"), "%s items");
  ASSERT_TRUE(assets->player_skin);
  EXPECT_TRUE(assets->player_skin->slim);
  ASSERT_TRUE(assets->trims);
  // Materials are keyed by full id and hold the id of their palette texture, not a file path.
  EXPECT_EQ(assets->trims->materials.at("voxelmoor:gold"), "voxelmoor:trims/color_palettes/gold");
  EXPECT_FALSE(assets->left_handed);
  EXPECT_EQ(assets->game_folder, dir / "game");
  EXPECT_FALSE(assets->item_registry);  // the archive holds no registry classes: the set loads without it
}

TEST(LoadMenuAssets, CarriesTheItemRegistryOfTheClientArchive) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  // The fixture and the registry archive both add to one builder before it writes, so their
  // entries end up in the same client archive.
  GuiAssetFixture().add_to(game);
  testing::RegistryArchive(testing::RegistryTables::small()).add_to(game);
  game.write(dir / "game");
  const auto assets = load_menu_assets(dir / "game", {}, std::string("en_us"), false, false);
  ASSERT_TRUE(assets) << assets.error().to_string();
  ASSERT_TRUE(assets->item_registry);
  EXPECT_TRUE(assets->item_registry->id_of("voxelmoor:stick").has_value());
}

TEST(LoadMenuAssets, OffersTheWorldPresetsOfTheClientArchive) {
  testing::TempDir plain_dir, preset_dir;
  const auto without = load(GuiAssetFixture(), plain_dir);
  ASSERT_TRUE(without) << without.error().to_string();
  EXPECT_FALSE(without->world_presets);  // no preset registry: no lists, and no failure

  GuiAssetFixture fixture;
  // Two presets exist, but the tag lists only one, so flat must not appear among the normal ones.
  // There is no extended tag, and that list then equals the normal one.
  fixture.client("data/voxelmoor/worldgen/world_preset/flat.json", "{}")
      .client("data/voxelmoor/worldgen/world_preset/normal.json", "{}")
      .client("data/voxelmoor/tags/worldgen/world_preset/normal.json", R"({"values":["voxelmoor:normal"]})");
  const auto assets = load(fixture, preset_dir);
  ASSERT_TRUE(assets) << assets.error().to_string();
  ASSERT_TRUE(assets->world_presets);
  EXPECT_EQ(assets->world_presets->normal, std::vector<ResourceId>{*ResourceId::parse("voxelmoor:normal")});
  EXPECT_EQ(assets->world_presets->extended, assets->world_presets->normal);
}

TEST(LoadMenuAssets, ReadsTheEnchantmentTooltipData) {
  testing::TempDir plain_dir, data_dir;
  const auto without = load(GuiAssetFixture(), plain_dir);
  ASSERT_TRUE(without) << without.error().to_string();
  ASSERT_TRUE(without->enchantment_tooltips);  // the tags are missing: empty data, and no failure
  // An empty entry table is still a present value, so a caller can tell it from data that was not
  // loaded.
  EXPECT_TRUE(without->enchantment_tooltips->entries.empty());

  GuiAssetFixture fixture;
  // The enchantment needs its own definition for the level and the order tag for its place in the
  // tooltip. The curse tag is there but empty.
  fixture.client("data/voxelmoor/enchantment/sharp.json", R"({"description": "Sharp", "max_level": 5})")
      .client("data/voxelmoor/tags/enchantment/tooltip_order.json", R"({"values": ["voxelmoor:sharp"]})")
      .client("data/voxelmoor/tags/enchantment/curse.json", R"({"values": []})");
  const auto assets = load(fixture, data_dir);
  ASSERT_TRUE(assets) << assets.error().to_string();
  ASSERT_TRUE(assets->enchantment_tooltips);
  EXPECT_EQ(assets->enchantment_tooltips->tooltip_order, std::vector<std::string>{"voxelmoor:sharp"});
  EXPECT_EQ(assets->enchantment_tooltips->entries.at("voxelmoor:sharp").max_level, 5);
}

// An image whose pixel (x, y) has red x and green y (modulo 256), so that cut-outs show their origin.
std::vector<std::uint8_t> coordinate_png(std::uint32_t width, std::uint32_t height) {
  std::vector<std::uint8_t> pixels(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      std::uint8_t* p = &pixels[(std::size_t{y} * width + x) * 4];
      p[0] = static_cast<std::uint8_t>(x), p[1] = static_cast<std::uint8_t>(y), p[2] = 0, p[3] = 255;
    }
  }
  return testing::encode_png(width, height, pixels);
}

// Returns the error text, or the word "loaded" on success, so one string comparison covers both
// outcomes. The directory lives only for this call, and repeated calls start from a fresh folder.
std::string expect_failure(const GuiAssetFixture& fixture, bool force_unicode = false) {
  testing::TempDir dir;
  const auto assets = load(fixture, dir, {}, {}, force_unicode);
  if (assets) return "loaded";
  return assets.error().to_string();
}

TEST(LoadMenuAssets, EachFailingStepGivesItsMessage) {
  const std::string stage4 = texture("block/destroy_stage_4.png");
  // Panorama faces come from the asset index, hence the path without assets/ and the separate
  // calls for index entries below.
  const std::string panorama3 = "voxelmoor/textures/gui/title/background/panorama_3.png";
  const std::vector<std::uint8_t> garbage{'n', 'o', 't', ' ', 'p', 'n', 'g'};
  struct Case {
    std::string name;
    std::function<void(GuiAssetFixture&)> change;
    std::string message;
  };
  // Each case changes a single entry of a folder that otherwise loads, so the message can only
  // come from that step. Sizes miss the requirement closely where possible: 127 instead of 128, or
  // 255 instead of 256 on one side only. A chest sheet of 255 by 300 shows that extra height does
  // not make up for missing width.
  const std::vector<Case> cases = {
      {"ascii sheet 127 wide", [](auto& f) { f.client_png(texture("font/ascii.png"), 127, 128); },
       "Invalid Voxelmoor font texture"},
      {"ascii sheet 127 high", [](auto& f) { f.client_png(texture("font/ascii.png"), 128, 127); },
       "Invalid Voxelmoor font texture"},
      {"inventory", [](auto& f) { f.client_png(texture("gui/container/inventory.png"), 255, 256); },
       "Invalid inventory texture"},
      {"crafting table", [](auto& f) { f.client_png(texture("gui/container/crafting_table.png"), 256, 255); },
       "Invalid crafting table texture"},
      {"chest", [](auto& f) { f.client_png(texture("gui/container/generic_54.png"), 255, 300); },
       "Invalid chest texture"},
      {"recipe book", [](auto& f) { f.client_png(texture("gui/recipe_book.png"), 128, 128); },
       "Invalid recipe book texture"},
      {"breaking stage", [&](auto& f) { f.client_png(stage4, 16, 32); }, "Invalid breaking texture " + stage4},
      {"glint missing", [](auto& f) { f.remove_client(texture("misc/enchanted_glint_item.png")); },
       "Missing enchanted item glint texture"},
      {"glint undecodable", [&](auto& f) { f.client(texture("misc/enchanted_glint_item.png"), garbage); },
       "Invalid enchanted item glint texture: "},
      {"glint sidecar", [](auto& f) { f.client(texture("misc/enchanted_glint_item.png.tdmeta"), "{"); },
       "Invalid enchanted item glint metadata: "},
      {"sprite missing", [](auto& f) { f.remove_client(texture("gui/sprites/widget/slider.png")); },
       "Missing " + texture("gui/sprites/widget/slider.png")},
      {"image undecodable", [&](auto& f) { f.client(texture("gui/title/edition.png"), garbage); },
       "Invalid image " + texture("gui/title/edition.png") + ": "},
      {"image declaring 4097 pixels", [](auto& f) { f.client_png(texture("block/dirt.png"), 4097, 1); },
       "Invalid image " + texture("block/dirt.png") + ": "},
      {"non-Latin sheet missing", [](auto& f) { f.remove_client(texture("font/nonlatin_european.png")); },
       "Missing " + texture("font/nonlatin_european.png")},
      {"panorama face missing", [&](auto& f) { f.remove_asset(panorama3); },
       "Asset index does not contain " + panorama3},
      {"panorama face undecodable", [&](auto& f) { f.asset(panorama3, garbage); },
       "Invalid Voxelmoor asset: " + panorama3 + ": "},
      {"panorama face size",
       [&](auto& f) {
         // One face of 2 by 2 is a valid image by itself; it fails only in the comparison with the
         // other five faces.
         f.asset(panorama3, testing::solid_png(2, 2, {1, 2, 3, 255}));
       },
       "Voxelmoor panorama faces must have the same size"},
      {"player skin", [](auto& f) { f.client_png(texture("entity/player/slim/moss.png"), 64, 32); },
       "invalid player skin dimensions in " + texture("entity/player/slim/moss.png")},
  };
  for (const Case& c : cases) {
    GuiAssetFixture fixture;
    c.change(fixture);
    // Only the start is compared, because messages ending in a colon go on with details from the
    // decoder or parser. The second call sits in the streamed part, which GoogleTest evaluates
    // only after a failed check.
    EXPECT_TRUE(expect_failure(fixture).starts_with(c.message)) << c.name << ": " << expect_failure(fixture);
  }
}

TEST(LoadMenuAssets, CutsContainerPanelsFromTheirTextures) {
  GuiAssetFixture fixture;
  // The inventory sheet has twice the usual 256 pixels per side, while the crafting table keeps
  // the fixture's size. The chest and book sheets encode coordinates, so the checks below can name
  // the source row.
  fixture.client_png(texture("gui/container/inventory.png"), 512, 512)
      .client(texture("gui/container/generic_54.png"), coordinate_png(256, 256))
      .client(texture("gui/recipe_book.png"), coordinate_png(256, 256));
  testing::TempDir dir;
  const auto assets = load(fixture, dir);
  ASSERT_TRUE(assets) << assets.error().to_string();
  // The cut grows with the sheet: 176 by 166 units at 512 / 256 = 2 give 352 by 332 pixels.
  EXPECT_EQ(assets->inventory.width, 352u);
  EXPECT_EQ(assets->inventory.height, 332u);
  EXPECT_EQ(assets->crafting_table.width, 176u);

  const GuiImage& small = assets->chest_small;
  ASSERT_EQ(small.width, 176u);
  // The small chest joins two strips: rows 0 to 70 of the file and rows 126 to 221. That is 71 +
  // 96 = 167 rows, and the seam lies between panel rows 70 and 71. The green byte of each pixel is
  // the file row, so 0x46 is 70 and 0x7E is 126.
  ASSERT_EQ(small.height, 167u);
  EXPECT_EQ(small.rgba_at(5, 70), 0xFF004605u);   // row 70 of the file
  EXPECT_EQ(small.rgba_at(5, 71), 0xFF007E05u);   // then row 126
  EXPECT_EQ(small.rgba_at(5, 166), 0xFF00DD05u);  // ... up to row 221
  const GuiImage& large = assets->chest_large;
  // The large chest takes rows 0 to 124 and then the same 96 rows from 126 on, 221 in total. File
  // row 125 is skipped here as well.
  ASSERT_EQ(large.height, 221u);
  EXPECT_EQ(large.rgba_at(0, 124), 0xFF007C00u);
  EXPECT_EQ(large.rgba_at(0, 125), 0xFF007E00u);

  const GuiImage& book = assets->recipe_book.book;
  EXPECT_EQ(book.width, 147u);
  EXPECT_EQ(book.height, 166u);
  // Red 1 and green 1 show that the cut starts at (1, 1) of the sheet, not at its corner.
  EXPECT_EQ(book.rgba_at(0, 0), 0xFF000101u);
}

// Drawing code addresses the two block texture lists by position, so their order is part of the set.
TEST(LoadMenuAssets, BlockTextureListsKeepTheirOrderAndTheGlintKeepsItsFlags) {
  struct Marker {
    std::string file;
    std::size_t position;
    bool wood;
  };
  // The positions sit at the ends of the lists and where one group of textures passes into the
  // next, so an inserted or swapped entry shifts at least one marker. For example, gravel at 12,
  // hanging roots at 13 and coal ore at 14 are neighbours.
  const std::vector<Marker> markers = {
      {"block/oak_log_top.png", 1, true}, {"block/stripped_oak_log.png", 2, true},
      {"block/spruce_log.png", 4, true},  {"block/stripped_poplar_log_top.png", 51, true},
      {"block/gravel.png", 12, false},    {"block/hanging_roots.png", 13, false},
      {"block/coal_ore.png", 14, false},  {"block/nether_quartz_ore.png", 31, false},
  };
  GuiAssetFixture fixture;
  for (std::size_t i = 0; i < markers.size(); ++i) {
    // Each marker file gets its own side length, from 3 to 10, so the width found at a position
    // tells which file was loaded there.
    const auto side = static_cast<std::uint32_t>(3 + i);
    fixture.client_png(texture(markers[i].file), side, side);
  }
  // Here blur is a JSON boolean and clamp the string "true", which must not count as set.
  fixture.client(texture("misc/enchanted_glint_item.png.tdmeta"), R"({"texture":{"blur":true,"clamp":"true"}})");
  testing::TempDir dir;
  const auto assets = load(fixture, dir);
  ASSERT_TRUE(assets) << assets.error().to_string();
  for (std::size_t i = 0; i < markers.size(); ++i) {
    const auto& list = markers[i].wood ? assets->wood_textures : assets->ground_textures;
    // An assertion that ends the test is needed here, because the next line indexes the list.
    ASSERT_LT(markers[i].position, list.size());
    EXPECT_EQ(list[markers[i].position].width, 3 + i) << markers[i].file;
  }
  EXPECT_TRUE(assets->glint_blur);
  EXPECT_FALSE(assets->glint_clamp) << "only a boolean sets the flag";
}

TEST(LoadMenuAssets, PackOverridesOneSpriteAndItsScaling) {
  testing::TempDir dir;
  // The pack replaces the slider image together with its metadata. Borders of 3 on a width of 8
  // leave an inner part of 2, so the nine-slice scaling is usable.
  const auto pack = testing::PackBuilder()
                        .metadata(R"({"pack":{}})")
                        .file(texture("gui/sprites/widget/slider.png"), testing::solid_png(8, 8, {9, 9, 9, 255}))
                        .file(texture("gui/sprites/widget/slider.png.tdmeta"),
                              R"({"gui":{"scaling":{"type":"nine_slice","width":8,"height":8,"border":3}}})")
                        .write_folder(dir / "pack");
  const auto assets = load(GuiAssetFixture(), dir, {pack});
  ASSERT_TRUE(assets) << assets.error().to_string();
  EXPECT_EQ(assets->slider.image.width, 8u);
  EXPECT_EQ(assets->slider.scaling.kind, GuiScalingKind::NineSlice);
  // The highlighted slider is a separate sprite. The pack does not touch it, so it keeps the
  // fixture's image and, without scaling metadata, the stretch default.
  EXPECT_EQ(assets->slider_highlighted.image.width, 1u);
  EXPECT_EQ(assets->slider_highlighted.scaling.kind, GuiScalingKind::Stretch);
  EXPECT_EQ(assets->resource_packs, std::vector<std::filesystem::path>{pack});
}

TEST(LoadMenuAssets, OptionalPiecesFallBackWithoutFailing) {
  GuiAssetFixture fixture;
  // Removes the bitmap font definition and the unifont archive. Both leave empty font data behind
  // instead of an error, as the load does not force the unicode font.
  fixture.remove_client("assets/voxelmoor/font/include/default.json").remove_asset("voxelmoor/font/unifont.zip");
  testing::TempDir dir;
  const auto assets = load(fixture, dir);
  ASSERT_TRUE(assets) << assets.error().to_string();
  EXPECT_TRUE(assets->bitmap_font.glyphs.empty());
  EXPECT_TRUE(assets->bitmap_font.sheet.empty());
  EXPECT_TRUE(assets->unifont.empty());
  // The fixture has no chat settings here, so the default scale applies.
  EXPECT_EQ(assets->chat_options.scale, 1.0);
}

TEST(LoadMenuAssets, FontOptionsRequireUnihexGlyphs) {
  GuiAssetFixture empty_font;
  // The archive opens and holds a hex file, but none of its lines gives a glyph. That is an error
  // only when the unicode font is forced; otherwise the same folder loads.
  empty_font.asset("voxelmoor/font/unifont.zip", testing::unifont_zip({{"font/unifont.hex", "not a glyph\n"}}));
  EXPECT_EQ(expect_failure(empty_font, true), "The selected font has no glyphs");
  EXPECT_EQ(expect_failure(empty_font, false), "loaded");

  GuiAssetFixture no_archive;
  no_archive.remove_asset("voxelmoor/font/unifont.zip");
  // When the font is forced, the missing archive is reported by its own message and not as a font
  // without glyphs.
  EXPECT_EQ(expect_failure(no_archive, true), "Asset index does not contain voxelmoor/font/unifont.zip");
}

TEST(LoadMenuAssets, GameOptionsGiveLanguageHandAndChat) {
  struct Case {
    std::string options;
    std::optional<std::string> request;
    std::string code;
    bool left;
  };
  // An explicit request beats the lang line, and an unknown request falls back to en_us, not to
  // the language in the options: the second case asks for fr_fr beside lang:de_de and gets
  // English. The hand counts as left only with the value in quotes, so the bare word left in that
  // case gives false.
  const std::vector<Case> cases = {
      {"lang:de_de\r\nmainHand:\"left\"\r\nchatScale:0.5\r\n", {}, "de_de", true},
      {"mainHand:left\nlang:de_de", std::string("fr_fr"), "en_us", false},
      {"mainHand: \"right\" \n", std::string("de_de"), "de_de", false},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    const auto root = GuiAssetFixture().write(dir / "game");
    testing::write_file(root / "options.txt", c.options);
    const auto assets = load_menu_assets(root, {}, c.request, false, false);
    ASSERT_TRUE(assets) << assets.error().to_string();
    EXPECT_EQ(assets->language_code, c.code) << c.options;
    EXPECT_EQ(assets->left_handed, c.left) << c.options;
    const std::string quit = c.code == "de_de" ? "Spiel beenden" : "Quit Game";
    EXPECT_EQ(assets->language_table.at("menu.quit"), quit);
    // The German file lacks this key, so the value shows that English is loaded below the chosen
    // language.
    EXPECT_EQ(assets->language_table.at("options.count"), "%s items");  // English beneath German
  }
  testing::TempDir dir;
  const auto root = GuiAssetFixture().write(dir / "game");
  // Chat settings are read from the same options text. Visibility 2 hides the chat, and the scale
  // is kept regardless.
  testing::write_file(root / "options.txt", "chatScale:0.5\nchatVisibility:2\n");
  const auto assets = load_menu_assets(root, {}, {}, false, false);
  ASSERT_TRUE(assets);
  EXPECT_EQ(assets->chat_options.scale, 0.5);
  EXPECT_FALSE(assets->chat_options.visible);
}

TEST(LoadMenuAssets, UnreadableTrimDefinitionsOnlyCostTheRegistry) {
  // A stored trim document whose bytes no longer match its checksum: reading it fails.
  GuiAssetFixture fixture;
  testing::ZipBuilder jar;
  // Entries are stored uncompressed so that the marker text appears literally in the archive bytes
  // and can be searched for below. The builder receives a finished archive here, so the version
  // entry has to be added by hand as well.
  for (const auto& [path, contents] : fixture.client_entries()) jar.add(path, contents, testing::ZipMethod::Stored);
  jar.add("version.json", testing::GameFolderBuilder::default_version_json());
  const std::string marker = R"({"palette_id":"voxelmoor:broken_broken_broken"})";
  jar.add("data/voxelmoor/trim_material/broken.json", marker, testing::ZipMethod::Stored);
  std::vector<std::uint8_t> bytes = jar.bytes();
  const auto found = std::search(bytes.begin(), bytes.end(), marker.begin(), marker.end());
  // A missing marker must stop the test before the iterator is written through.
  ASSERT_NE(found, bytes.end());
  // Flips one bit inside the key palette_id, turning its e into E. The length and the archive
  // structure stay intact, so the archive still opens and only this entry fails its checksum.
  found[5] ^= 0x20;
  testing::GameFolderBuilder game;
  game.jar_bytes(std::move(bytes));
  // Index assets do not live in the client archive, so they are copied to the builder separately.
  for (const auto& [name, contents] : fixture.assets()) game.asset(name, contents);
  testing::TempDir dir;
  const auto root = game.write(dir / "game");

  ::testing::internal::CaptureStderr();
  const auto assets = load_menu_assets(root, {}, {}, false, false);
  // The captured text is fetched before the first assertion; an early exit would otherwise leave
  // stderr redirected for later tests.
  const std::string printed = ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(assets) << assets.error().to_string();
  ASSERT_TRUE(assets->trims);
  // The registry is present but empty, so the failure costs the trims and not the menu.
  EXPECT_TRUE(assets->trims->materials.empty());
  EXPECT_TRUE(printed.starts_with("cannot load trim registry: ")) << printed;
  // One newline means that the problem is reported once, as a single line.
  EXPECT_EQ(std::count(printed.begin(), printed.end(), '\n'), 1);
}

TEST(AssetLoader, MenuLoadStopsAtTheFirstInvalidPack) {
  testing::TempDir dir;
  const auto root = GuiAssetFixture().write(dir / "game");
  const auto good = testing::PackBuilder().metadata(R"({"pack":{}})").write_folder(dir / "good");
  const auto bad = testing::PackBuilder().metadata(R"({"pack":"no"})").write_folder(dir / "bad");
  // This pack has no metadata at all. It stands behind the bad one, so its own error must not
  // reach the receiver.
  const auto also_bad = testing::PackBuilder().write_folder(dir / "empty");

  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  // The job gets the sender by move and runs on the test's thread. The channel is unbounded, so
  // the result can wait in it until recv is called.
  asset_loader::run_menu_load({std::move(sender), {good, bad, also_bad}, root, std::nullopt, false, false});
  auto result = receiver.recv();
  ASSERT_TRUE(result);
  // There are two levels to check: the outer value says whether a message arrived, the inner one
  // whether the load succeeded.
  ASSERT_FALSE(*result);
  EXPECT_EQ(result->error().to_string(), "Resource pack metadata has no pack section");
  EXPECT_FALSE(receiver.recv()) << "exactly one message";

  auto [reload_sender, reload_receiver] = unbounded_channel<Result<GuiAssets>>();
  // A reload delivers its result in the same form, and the requested language reaches the load
  // through the job.
  asset_loader::run_reload({std::move(reload_sender), {good}, root, std::string("de_de"), false, false});
  auto reloaded = reload_receiver.recv();
  ASSERT_TRUE(reloaded && *reloaded) << (reloaded && !*reloaded ? reloaded->error().to_string() : "");
  EXPECT_EQ((*reloaded)->language_code, "de_de");
}

}  // namespace
}  // namespace loam
