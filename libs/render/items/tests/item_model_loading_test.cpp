/*
 * Runs item models from resource files to finished icons, first by calling the loader directly and
 * then through its thread. The fixtures write a small game folder of definitions, models and
 * textures whose pixels are known. In the threaded tests a resolve queues a key, the loader thread
 * answers, and a poll on the test's side moves the answer into the cache, so a resolved key must
 * be settled before its entry is read. Failures travel the same way and must end as Failed
 * entries, not as endless waits.
 */
#include "render/items/item_model_loading.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <set>
#include <thread>

#include "platform/thread.h"
#include "render/items/item_gui.h"
#include "testing/game_folder.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/test_resources.h"
#include "testing/wait.h"

namespace loam {
namespace {

// A needle of 20 angles, each leaf the sword model.
std::string item_model_loading_compass_definition() {
  std::string entries;
  for (int i = 0; i < 20; ++i) {
    // The text passes through fmt, so doubled braces give literal ones. Thresholds run from 0 to
    // 0.95 in steps of 0.05, and each entry after the first brings its own leading comma.
    entries += fmt::format(R"({}{{"threshold":{},"model":{{"type":"model","model":"item/sword"}}}})", i == 0 ? "" : ",",
                           i / 20.0);
  }
  return fmt::format(R"({{"model":{{"type":"condition","property":"has_component",
    "component":"lodestone_tracker","on_true":{{"type":"model","model":"item/sword"}},
    "on_false":{{"type":"range_dispatch","property":"compass","target":"spawn","entries":[{}],
      "fallback":{{"type":"model","model":"item/sword"}}}}}}}})",
                     entries);
}

// An opaque diagonal from the top right, (15, 0), to the bottom left, (0, 15), on a transparent
// ground. Red grows by 10 per row up to 150, so a flipped or shifted icon cannot match.
std::vector<std::uint8_t> sword_texels() {
  std::vector<std::uint8_t> rgba(16 * 16 * 4, 0);
  for (std::uint32_t i = 0; i < 16; ++i) {
    const std::size_t at = (static_cast<std::size_t>(i) * 16 + (15 - i)) * 4;
    rgba[at] = static_cast<std::uint8_t>(10 * i);
    rgba[at + 1] = 200;
    rgba[at + 2] = 50;
    rgba[at + 3] = 255;
  }
  return rgba;
}

// Builds a 16 x 16 image from `rest` and then overwrites single pixels. Each position is row * 16
// + column, so 3 * 16 + 4 is column 4 of row 3.
std::vector<std::uint8_t> image_with(std::initializer_list<std::pair<int, std::array<std::uint8_t, 4>>> pixels,
                                     std::array<std::uint8_t, 4> rest = {0, 0, 0, 0}) {
  std::vector<std::uint8_t> rgba;
  for (int i = 0; i < 256; ++i) rgba.insert(rgba.end(), rest.begin(), rest.end());
  for (const auto& [at, colour] : pixels) std::ranges::copy(colour, rgba.begin() + at * 4);
  return rgba;
}

testing::GameFolderBuilder fixture() {
  testing::GameFolderBuilder game;
  // Besides the good items this holds deliberate failures: "empty" names a model with neither
  // layers nor elements, and "bad_banner" writes its colour with a capital letter. The sword lists
  // a layer2 without a layer1 and points it at a texture that is not in the folder, so reading it
  // would show.
  game.client_entry("assets/voxelmoor/items/sword.json", R"({"model":{"type":"model","model":"item/sword"}})")
      .client_entry("assets/voxelmoor/models/item/sword.json",
                    R"({"parent":"builtin/generated","textures":{"layer0":"item/sword","layer2":"item/none"}})")
      .client_entry("assets/voxelmoor/textures/item/sword.png", testing::encode_png(16, 16, sword_texels()))
      .client_entry("assets/voxelmoor/items/stone.json", R"({"model":{"type":"model","model":"block/stone"}})")
      .client_entry("assets/voxelmoor/models/block/stone.json",
                    R"({"textures":{"all":"block/stone","particle":"block/stone"},"elements":[{"from":[0,0,0],
                        "to":[16,16,16],"faces":{"down":{"texture":"#all"},"up":{"texture":"#all"},
                        "north":{"texture":"#all"},"south":{"texture":"#all"},"west":{"texture":"#all"},
                        "east":{"texture":"#all"}}}],
                        "display":{"gui":{"rotation":[30,225,0],"scale":[0.625,0.625,0.625]}}})")
      .client_entry("assets/voxelmoor/textures/block/stone.png", testing::solid_png(16, 16, {100, 100, 100, 255}))
      .client_entry("assets/voxelmoor/items/empty.json", R"({"model":{"type":"model","model":"block/empty"}})")
      .client_entry("assets/voxelmoor/models/block/empty.json", R"({"textures":{}})")
      .client_entry("assets/voxelmoor/items/compass.json", item_model_loading_compass_definition())
      .client_entry("assets/voxelmoor/items/bad_banner.json",
                    R"({"model":{"type":"special","base":"item/sword","model":{"type":"banner","color":"Red"}}})");
  return game;
}

// The fixture with an item atlas and the items the loader thread is run over end to end: an armour piece
// whose trimmed case names a paletted permutation, a banner, a front-lit stone and a two-layer sword.
testing::GameFolderBuilder full_fixture() {
  testing::GameFolderBuilder game = fixture();
  // The atlas makes the trim sprite instead of reading it from a file: the texture
  // trims/chestplate_trim with the permutation quartz becomes trims/chestplate_trim_quartz, the
  // name that the trimmed model uses as layer1. Each trim pixel is looked up in the key palette
  // and replaced by the quartz colour at the same place, so grey 10 becomes (230, 220, 210) and
  // grey 20 becomes (200, 190, 180).
  game.client_entry("assets/voxelmoor/atlases/items.json", R"({"sources":[
          {"type":"directory","source":"item","prefix":"item/"},
          {"type":"paletted_permutations","textures":["voxelmoor:trims/chestplate_trim"],
           "palette_key":"voxelmoor:trim_key","permutations":{"quartz":"voxelmoor:quartz"}}]})")
      .client_entry("assets/voxelmoor/items/iron_chestplate.json", R"({"model":{"type":"select",
          "property":"trim_material","cases":[{"when":"quartz",
            "model":{"type":"model","model":"item/iron_chestplate_quartz_trim"}}],
          "fallback":{"type":"model","model":"item/iron_chestplate"}}})")
      .client_entry("assets/voxelmoor/models/item/iron_chestplate.json",
                    R"({"parent":"builtin/generated","textures":{"layer0":"item/iron_chestplate"}})")
      .client_entry("assets/voxelmoor/models/item/iron_chestplate_quartz_trim.json",
                    R"({"parent":"builtin/generated","textures":{"layer0":"item/iron_chestplate",
                        "layer1":"trims/chestplate_trim_quartz"}})")
      .client_entry("assets/voxelmoor/textures/item/iron_chestplate.png", testing::solid_png(16, 16, {50, 60, 70, 255}))
      .client_entry(
          "assets/voxelmoor/textures/trims/chestplate_trim.png",
          testing::encode_png(16, 16, image_with({{3 * 16 + 3, {10, 10, 10, 255}}, {3 * 16 + 4, {20, 20, 20, 255}}})))
      .client_entry("assets/voxelmoor/textures/palettes/trim_key.png",
                    testing::encode_png(2, 1, {10, 10, 10, 255, 20, 20, 20, 255}))
      .client_entry("assets/voxelmoor/textures/palettes/quartz.png",
                    testing::encode_png(2, 1, {230, 220, 210, 255, 200, 190, 180, 255}))
      .client_entry("assets/voxelmoor/items/banner.json",
                    R"({"model":{"type":"special","base":"item/banner","model":{"type":"banner","color":"red"}}})")
      .client_entry("assets/voxelmoor/models/item/banner.json", R"({"textures":{"particle":"block/stone"}})")
      .client_entry("assets/voxelmoor/textures/entity/banner/banner_base.png",
                    testing::solid_png(64, 64, {120, 80, 40, 255}))
      .client_entry("assets/voxelmoor/textures/entity/banner/base.png",
                    testing::solid_png(64, 64, {255, 255, 255, 255}))
      .client_entry("assets/voxelmoor/items/lit_stone.json", R"({"model":{"type":"model","model":"block/lit_stone"}})")
      .client_entry("assets/voxelmoor/models/block/lit_stone.json", R"({"parent":"block/stone","gui_light":"front"})")
      .client_entry("assets/voxelmoor/items/runed_sword.json",
                    R"({"model":{"type":"model","model":"item/runed_sword"}})")
      .client_entry("assets/voxelmoor/models/item/runed_sword.json",
                    R"({"parent":"builtin/generated","textures":{"layer0":"item/sword","layer1":"item/runes"}})")
      // Over the blade's top texel (15, 0) a half-transparent rune; an opaque one at (0, 0).
      .client_entry("assets/voxelmoor/textures/item/runes.png",
                    testing::encode_png(16, 16, image_with({{15, {255, 0, 0, 128}}, {0, {0, 0, 255, 255}}})));
  return game;
}

ItemModelKey item_model_loading_key_of(std::string item) {
  ItemModelKey key;
  key.item = std::move(item);
  return key;
}

TEST(LoadItemModels, GeneratedAndElementModelsAndTheirErrors) {
  testing::TempDir dir;
  auto loader = ItemModelLoader::create(test_support::open_resources(dir, fixture()));
  const auto sword = load_item_models(loader, item_model_loading_key_of("voxelmoor:sword"));
  ASSERT_TRUE(sword) << sword.error().to_string();
  EXPECT_EQ(sword->layers.size(), 1u);  // layer2 without layer1 is not read
  EXPECT_FALSE(sword->quads.empty());
  EXPECT_FALSE(sword->item_known);
  ASSERT_TRUE(sword->particle);
  // With no particle texture named, the first layer's sprite stands in, and it is the same shared
  // object, not a second load.
  EXPECT_TRUE(Shared<Sprite>::same(*sword->particle, sword->layers[0].sprite));

  const auto stone = load_item_models(loader, item_model_loading_key_of("voxelmoor:stone"));
  ASSERT_TRUE(stone) << stone.error().to_string();
  // One quad for each of the six faces listed in the element.
  EXPECT_EQ(stone->quads.size(), 6u);
  EXPECT_TRUE(stone->layers.empty());
  // The stone model does not set gui_light, so side lighting is the default for a model with
  // elements.
  EXPECT_TRUE(stone->gui_light_side);

  ItemModelKey glinting = item_model_loading_key_of("voxelmoor:sword");
  glinting.glint = true;
  const auto flat = load_item_models(loader, glinting);
  ASSERT_TRUE(flat);
  EXPECT_FALSE(flat->quad_placements);
  EXPECT_TRUE(flat->glint);
  EXPECT_EQ(flat->glint_sprites.size(), 1u);

  struct Case {
    const char* item;
    std::string message;
  };
  // The messages are compared whole, including the full path of the missing definition, since that
  // text is what tells a pack's maker which file to add.
  for (const Case& c : {Case{"voxelmoor:stick", "missing assets/voxelmoor/items/stick.json"},
                        Case{"voxelmoor:empty", "item uses an unsupported or empty model"},
                        Case{"voxelmoor:bad_banner", "invalid banner color"}}) {
    const auto failed = load_item_models(loader, item_model_loading_key_of(c.item));
    ASSERT_FALSE(failed) << c.item;
    EXPECT_EQ(failed.error().to_string(), c.message);
  }
}

// Runs a loader thread against a cache owned by the test. Members are destroyed in reverse order:
// first the cache, which ends the thread's body, then the thread, which joins, and last the lock
// that the body uses. Reordering them could leave the join waiting or the body using a destroyed
// lock. The thread also captures `this`, so the object has to stay where it was built.
struct LoaderThread {
  BreakableLock<ItemModelLoader> state;
  // Joined after the cache below is dropped, which closes the request channel and ends the body.
  std::jthread thread;
  std::pair<ItemModels, ItemModelLoaderEnds> made = ItemModels::create();
  ItemModels& models = made.first;

  explicit LoaderThread(ItemModelLoader loader) : state(std::move(loader)) {}
  // Starting is separate from construction so that a test can change the state first. Call it
  // once, because it gives away the loader's ends of the channels.
  void start() {
    // The move happens inside the lambda, on the new thread, so the test must not touch
    // made.second after this call. The body ignores its stop token; closing the channel is what
    // ends it.
    thread = platform::spawn_named("item models",
                                   [this](std::stop_token) { item_model_loader_main(state, std::move(made.second)); });
  }
  // Polls until `key` has a settled entry.
  const ItemModels::Entry& settle(const ItemModelKey& key) {
    // The key must have been resolved before, or no entry will appear and the wait runs out. On a
    // timeout the failure is recorded and the code goes on to look the entry up, so the caller's
    // own state check fails as well.
    const bool settled = testing::wait_until([&] {
      models.poll_loaded();
      const auto it = models.cache().find(key);
      return it != models.cache().end() && it->second.state != ItemModels::EntryState::Pending;
    });
    if (!settled) ADD_FAILURE() << "no answer for " << key.item;
    return models.cache().at(key);
  }
};

TEST(ItemModelLoaderThread, AnswersRequestsWithIconsAndCompassDefinitions) {
  testing::TempDir dir;
  LoaderThread loader(ItemModelLoader::create(test_support::open_resources(dir, fixture())));
  loader.start();
  const auto sword = item_model_loading_key_of("voxelmoor:sword");
  // The first resolve returns nothing; it leaves a request for the thread to answer.
  EXPECT_FALSE(loader.models.resolve(sword));
  const auto& entry = loader.settle(sword);
  ASSERT_EQ(entry.state, ItemModels::EntryState::Loaded);
  ASSERT_TRUE(entry.model && (**entry.model).icon);
  // A 16 x 16 texture fills a 16 x 16 icon texel for texel, so the icon must equal the source
  // bytes exactly.
  EXPECT_EQ((**(**entry.model).icon).pixels, sword_texels());
  // The sword's definition is a plain leaf and is not kept. The compass's is, as its needle
  // depends on a property that has to be evaluated again for new keys.
  EXPECT_EQ(loader.models.definition("voxelmoor:sword"), nullptr);

  const auto stone = item_model_loading_key_of("voxelmoor:stone");
  loader.models.resolve(stone);
  const auto& stone_entry = loader.settle(stone);
  ASSERT_EQ(stone_entry.state, ItemModels::EntryState::Loaded);
  ASSERT_TRUE((**stone_entry.model).icon);
  EXPECT_EQ((**(**stone_entry.model).icon).alpha_at(8, 8), 255);

  const auto compass = item_model_loading_key_of("voxelmoor:compass");
  loader.models.resolve(compass);
  EXPECT_EQ(loader.settle(compass).state, ItemModels::EntryState::Loaded);
  EXPECT_NE(loader.models.definition("voxelmoor:compass"), nullptr);

  const auto missing = item_model_loading_key_of("voxelmoor:stick");
  loader.models.resolve(missing);
  EXPECT_EQ(loader.settle(missing).state, ItemModels::EntryState::Failed);
}

TEST(ItemModelLoaderThread, FixturePackEndToEnd) {
  testing::TempDir dir;
  LoaderThread loader(ItemModelLoader::create(test_support::open_resources(dir, full_fixture())));
  loader.start();
  auto icon_of = [&](const ItemModelKey& key) -> const GuiImage& {
    const auto& entry = loader.settle(key);
    EXPECT_EQ(entry.state, ItemModels::EntryState::Loaded) << key.item;
    static const GuiImage kNone;
    return entry.model && (**entry.model).icon ? **(**entry.model).icon : kNone;
  };
  auto rgba = [](const GuiImage& icon, std::uint32_t col, std::uint32_t row) {
    const std::size_t at = (std::size_t{row} * icon.width + col) * 4;
    return std::array<std::uint8_t, 4>{icon.pixels[at], icon.pixels[at + 1], icon.pixels[at + 2], icon.pixels[at + 3]};
  };

  // Nothing is served until a poll has taken the answer, however long the loader has had.
  const auto sword = item_model_loading_key_of("voxelmoor:sword");
  EXPECT_FALSE(loader.models.resolve(sword));
  // The outcome does not depend on this delay. A slow loader leaves the next resolve empty as
  // well; the wait merely gives an early answer the chance to show up wrongly.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(loader.models.resolve(sword));
  EXPECT_EQ(icon_of(sword).pixels, sword_texels());
  EXPECT_TRUE(loader.models.resolve(sword));

  // The trimmed case's second layer is the trim recoloured from the key palette to the quartz one.
  ItemModelKey trimmed = item_model_loading_key_of("voxelmoor:iron_chestplate");
  // The trim material is part of the key, so the trimmed and the plain chestplate are separate
  // entries with their own models and icons.
  trimmed.trim_material = "voxelmoor:quartz";
  loader.models.resolve(trimmed);
  const GuiImage& armour = icon_of(trimmed);
  ASSERT_EQ(armour.width, 16u);
  EXPECT_EQ(rgba(armour, 3, 3), (std::array<std::uint8_t, 4>{230, 220, 210, 255}));
  EXPECT_EQ(rgba(armour, 4, 3), (std::array<std::uint8_t, 4>{200, 190, 180, 255}));
  // The trim is transparent at (9, 9), so the iron layer beneath shows through unchanged.
  EXPECT_EQ(rgba(armour, 9, 9), (std::array<std::uint8_t, 4>{50, 60, 70, 255}));
  const auto plain_armour = item_model_loading_key_of("voxelmoor:iron_chestplate");
  loader.models.resolve(plain_armour);
  const GuiImage& untrimmed = icon_of(plain_armour);
  ASSERT_EQ(untrimmed.width, 16u);
  // The same pixel that the trim recoloured above shows bare iron here, so the select took its
  // fallback.
  EXPECT_EQ(rgba(untrimmed, 3, 3), (std::array<std::uint8_t, 4>{50, 60, 70, 255}));

  // A banner leaf loads into quads and gets an icon.
  const auto banner = item_model_loading_key_of("voxelmoor:banner");
  loader.models.resolve(banner);
  const auto& banner_entry = loader.settle(banner);
  ASSERT_EQ(banner_entry.state, ItemModels::EntryState::Loaded);
  EXPECT_FALSE((**banner_entry.model).quads.empty());
  EXPECT_TRUE((**banner_entry.model).icon);

  // Front-lit, posed at (30, 225, 0): the top face faces the lights (1, clamped), the east face shades
  // 0.4 + 0.6 * 0.684 and the north face 0.4 + 0.6 * 0.370 of the grey 100.
  const auto lit = item_model_loading_key_of("voxelmoor:lit_stone");
  loader.models.resolve(lit);
  const GuiImage& stone = icon_of(lit);
  // Collecting the visible colours in a set reduces the icon to its distinct shades. The posed
  // cube shows three faces, and 100 * 0.8104 and 100 * 0.622 are cut to 81 and 62. A blended edge
  // or a fourth visible face would add a member and fail the comparison.
  std::set<std::array<std::uint8_t, 4>> shades;
  for (std::uint32_t row = 0; row < stone.height; ++row) {
    for (std::uint32_t col = 0; col < stone.width; ++col) {
      if (stone.alpha_at(col, row) != 0) shades.insert(rgba(stone, col, row));
    }
  }
  EXPECT_EQ(shades,
            (std::set<std::array<std::uint8_t, 4>>{{100, 100, 100, 255}, {81, 81, 81, 255}, {62, 62, 62, 255}}));

  // Two layers leave the flat icon without a single placement, so its glint map is made texel by texel.
  ItemModelKey runed = item_model_loading_key_of("voxelmoor:runed_sword");
  runed.glint = true;
  loader.models.resolve(runed);
  const auto& runed_entry = loader.settle(runed);
  ASSERT_EQ(runed_entry.state, ItemModels::EntryState::Loaded);
  const ItemModel& glinting = **runed_entry.model;
  ASSERT_TRUE(glinting.glint_map);
  ASSERT_EQ(glinting.layers.size(), 2u);
  // Both layers need a place in the atlas, or the coordinates expected below would have no
  // meaning.
  ASSERT_TRUE(glinting.layers[0].placement.found && glinting.layers[1].placement.found);
  EXPECT_FALSE(glinting.flat_placement.found);
  EXPECT_FALSE(glinting.quad_placements);
  // Takes the centre of an icon pixel and maps it into a placement. Column 14 gives (14 + 0.5) /
  // 16 = 0.90625 of the way from left to right.
  auto expected = [](const AtlasPlacement& p, int col, int row) {
    return std::pair{item_gui::glint_coordinate(p.left + (col + 0.5f) / 16 * (p.right - p.left)),
                     item_gui::glint_coordinate(p.top + (row + 0.5f) / 16 * (p.bottom - p.top))};
  };
  const GlintUvMap& map = **glinting.glint_map;
  // Row 1 of the sword has its texel in column 15 - 1 = 14, and the runes are empty there, so the
  // entry must point into the first layer's placement.
  const GlintUvEntry blade = map[1 * 16 + 14];
  EXPECT_EQ(blade.flag, 1);
  EXPECT_EQ(std::pair(blade.u, blade.v), expected(glinting.layers[0].placement, 14, 1));
  // The opaque rune at (0, 0) lies where the blade has nothing, so this entry must point into the
  // second layer's placement.
  const GlintUvEntry rune = map[0];
  EXPECT_EQ(rune.flag, 1);
  EXPECT_EQ(std::pair(rune.u, rune.v), expected(glinting.layers[1].placement, 0, 0));
  const GlintUvEntry covered = map[15];  // coloured by the blade, then half-transparent over it
  EXPECT_EQ(covered.flag, 0);
  EXPECT_EQ(covered.u, 0);
  EXPECT_EQ(map[5 * 16 + 5].flag, 0);  // never drawn

  // A compass answer comes with its definition; a missing stick only with the answer.
  const auto compass = item_model_loading_key_of("voxelmoor:compass");
  loader.models.resolve(compass);
  EXPECT_EQ(loader.settle(compass).state, ItemModels::EntryState::Loaded);
  ASSERT_NE(loader.models.definition("voxelmoor:compass"), nullptr);
  // All 20 needle entries survive the trip through the thread, so the definition arrives whole,
  // not cut down to the branch that was taken.
  EXPECT_EQ(loader.models.definition("voxelmoor:compass")->at("model").at("on_false").at("entries").size(), 20u);
  const auto stick = item_model_loading_key_of("voxelmoor:stick");
  loader.models.resolve(stick);
  EXPECT_EQ(loader.settle(stick).state, ItemModels::EntryState::Failed);
  EXPECT_EQ(loader.models.definition("voxelmoor:stick"), nullptr);
}

TEST(ItemModelLoaderThread, BrokenLockFailsEveryKey) {
  testing::TempDir dir;
  LoaderThread loader(ItemModelLoader::create(test_support::open_resources(dir, fixture())));
  // The lock has to be broken before the thread starts, so that the first request already meets
  // it.
  loader.state.mark_broken_for_testing();
  loader.start();
  const auto sword = item_model_loading_key_of("voxelmoor:sword");
  loader.models.resolve(sword);
  // The same sword loads in the tests above, so the failure comes from the lock alone. The thread
  // still has to answer; a request left without one would stay Pending until the wait runs out.
  EXPECT_EQ(loader.settle(sword).state, ItemModels::EntryState::Failed);
}

}  // namespace
}  // namespace loam
