// The smaller readers of the GUI asset set: HUD sprites, player skins, the trim registry and the
// chat options.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "gui/chat_options.h"
#include "gui/equipment_models.h"
#include "gui/hud_sprites.h"
#include "gui/player_skin.h"
#include "testing/gui_asset_fixture.h"
#include "testing/test_resources.h"
#include "testing/png.h"

namespace loam {
namespace {

using test_support::bytes_of;

// Each special picture has a size of its own, so a dimension is enough to tell which file landed
// in which field.
TEST(HudSpritesSet, ReadsEveryIconInOrderAndStopsAtTheFirstMissingFile) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  testing::GuiAssetFixture fixture;
  // Poison is the icon with height 3, which pins its place at index 12 of the effect icons.
  fixture.client("assets/voxelmoor/textures/mob_effect/poison.png", testing::solid_png(2, 3, {1, 2, 3, 255}))
      .client("assets/voxelmoor/textures/gui/sprites/hud/air.png.tdmeta",
              R"({"gui":{"scaling":{"type":"nine_slice","width":8,"height":8,"border":1}}})");
  fixture.add_to(game);
  const auto pack =
      testing::PackBuilder()
          .metadata(R"({"pack":{}})")
          .file("assets/voxelmoor/textures/gui/sprites/hud/heart/full.png", testing::solid_png(9, 9, {0, 0, 0, 255}))
          .write_folder(dir / "pack");
  const GameResources resources = test_support::open_resources(dir, game, {pack});
  const auto sprites = load_hud_sprites(resources);
  ASSERT_TRUE(sprites) << sprites.error().to_string();
  // Fatal, because the next line indexes into the vector.
  ASSERT_EQ(sprites->effect_icons.size(), 19u);
  EXPECT_EQ(sprites->effect_icons[12].image.height, 3u);
  EXPECT_EQ(sprites->heart_full.image.width, 9u);
  // A sprite the pack does not hold still comes from the game archive, at the fixture's size of 1.
  EXPECT_EQ(sprites->heart_half.image.width, 1u);
  EXPECT_EQ(sprites->air.scaling.kind, GuiScalingKind::NineSlice);

  // Several files missing: the error names the first in reading order.
  struct Case {
    std::vector<std::string> removed;
    std::string first;
  };
  const std::string hud = "assets/voxelmoor/textures/gui/sprites/hud/";
  const std::string inventory = "assets/voxelmoor/textures/gui/sprites/container/inventory/effect_background.png";
  const std::string luck = "assets/voxelmoor/textures/mob_effect/luck.png";
  // Each case lists the file that is read later first, so the error cannot simply follow this
  // list. Effect icons come before the HUD sprites, the inventory background before the hearts,
  // and armor before food.
  const std::vector<Case> cases = {
      {{hud + "air_empty.png", luck}, luck},
      {{hud + "heart/container.png", inventory}, inventory},
      {{hud + "food_full.png", hud + "armor_half.png"}, hud + "armor_half.png"},
  };
  for (const Case& c : cases) {
    testing::TempDir case_dir;
    // A fresh fixture for each case, so that files removed for one are present again in the next.
    testing::GuiAssetFixture broken;
    for (const auto& path : c.removed) broken.remove_client(path);
    testing::GameFolderBuilder broken_game;
    broken.add_to(broken_game);
    const auto failed = load_hud_sprites(test_support::open_resources(case_dir, broken_game));
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().to_string(), "Missing " + c.first);
  }
}

// The expected values fit the XOR of the UUID's four 32-bit words, taken as a signed number modulo
// 18 with a non-negative result r. Values 0 to 8 are slim, and 9 to 17 are wide with index r - 9.
// So a last digit of 9 gives wide 0, and ffffffff followed by zeros is -1, r = 17, wide 8.
TEST(PlayerSkins, UuidChoosesModelAndName) {
  using player_skin::choose_skin;
  struct Case {
    std::optional<std::string> uuid;
    bool slim;
    std::size_t index;
  };
  // Dashes are ignored wherever they stand, but exactly 32 hex digits must remain. With 31 or 33
  // digits, a stray g or braces, the choice is the same slim 6 as with no UUID.
  const std::vector<Case> cases = {
      {std::nullopt, true, 6},
      {"00000000-0000-0000-0000-000000000000", true, 0},
      {"00000000000000000000000000000009", false, 0},
      {"0000-0000-0000-0000-0000-0000-0000-0009", false, 0},
      {"ffffffff000000000000000000000000", false, 8},
      {"FFFFFFFF00000000000000000000000A", true, 7},  // -11 gives r = 7
      {"0000000000000000000000000000001", true, 6},
      {"000000000000000000000000000000001", true, 6},
      {"0000000000000000000000000000000g", true, 6},
      {"{00000000000000000000000000000009}", true, 6},
  };
  for (const Case& c : cases) {
    // The view points into the case's own string, which outlives the call.
    const auto choice = choose_skin(c.uuid ? std::optional<std::string_view>(*c.uuid) : std::nullopt);
    EXPECT_EQ(choice.slim, c.slim) << c.uuid.value_or("none");
    EXPECT_EQ(choice.index, c.index) << c.uuid.value_or("none");
  }
}

TEST(PlayerSkins, SideMustBeAMultipleOf64) {
  // Slim moss is the skin loaded when no UUID is given, so this is the one file these loads need.
  const std::string path = "assets/voxelmoor/textures/entity/player/slim/moss.png";
  struct Case {
    std::uint32_t width, height;
    bool ok;
  };
  // 64x32 fails for not being square, 96 for not being a multiple, and 32 for being too small.
  for (const Case& c :
       {Case{64, 64, true}, Case{128, 128, true}, Case{64, 32, false}, Case{96, 96, false}, Case{32, 32, false}}) {
    testing::TempDir dir;
    testing::GameFolderBuilder game;
    game.client_entry(path, testing::solid_png(c.width, c.height, {1, 1, 1, 255}));
    const auto skin = load_player_skins(test_support::open_resources(dir, game), std::nullopt);
    ASSERT_EQ(static_cast<bool>(skin), c.ok) << c.width << "x" << c.height;
    if (skin) {
      EXPECT_TRUE(skin->slim);
      EXPECT_EQ(skin->image.width, c.width);
    } else {
      EXPECT_EQ(skin.error().to_string(), "invalid player skin dimensions in " + path);
    }
  }
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  // Bytes that do not decode give a different message from a decoded picture of the wrong size.
  game.client_entry(path, "not a png");
  const GameResources resources = test_support::open_resources(dir, game);
  EXPECT_EQ(load_player_skins(resources, std::nullopt).error().message(), "invalid player skin " + path);
  // This UUID selects wide ash, which the folder lacks; the slim file that does exist is not tried
  // in its place.
  EXPECT_EQ(load_player_skins(resources, "00000000000000000000000000000009").error().to_string(),
            "missing player skin assets/voxelmoor/textures/entity/player/wide/ash.png");
}

// An unusable document is left out without failing the load. Keys come from the path, namespace
// first and subfolders included, so data/extra/trim_pattern/deep/coast.json becomes
// extra:deep/coast.
TEST(TrimDefinitions, UsableDocumentsOnly) {
  testing::TempDir dir;
  testing::GameFolderBuilder game;
  game.client_entry("data/voxelmoor/trim_material/gold.json", R"({"palette_id":"trims/color_palettes/gold"})")
      .client_entry("data/voxelmoor/trim_material/broken.json", "{")
      .client_entry("data/voxelmoor/trim_material/bad_id.json", R"({"palette_id":"Bad Id"})")
      .client_entry("data/extra/trim_pattern/deep/coast.json", R"({"asset_id":"extra:coast","decal":true})")
      .client_entry("data/voxelmoor/trim_pattern/flow.json", R"({"asset_id":"flow","decal":"true"})")
      .client_entry("data/voxelmoor/trim_pattern/none.json", R"({"decal":true})");
  const auto registry = load_trim_definitions(test_support::open_resources(dir, game));
  ASSERT_TRUE(registry) << registry.error().to_string();
  // Only gold remains: broken.json does not parse, and the id in bad_id.json has characters an id
  // may not contain.
  EXPECT_EQ(registry->materials.size(), 1u);
  EXPECT_EQ(registry->materials.at("voxelmoor:gold"), "voxelmoor:trims/color_palettes/gold");
  ASSERT_EQ(registry->patterns.size(), 2u);
  EXPECT_TRUE(registry->patterns.at("extra:deep/coast").decal);
  // An id without a namespace gets voxelmoor, in asset_id as well as in palette_id.
  EXPECT_EQ(registry->patterns.at("voxelmoor:flow").asset_id, "voxelmoor:flow");
  // A decal that is not a JSON boolean reads as false and does not discard the pattern, whereas a
  // missing asset_id does.
  EXPECT_FALSE(registry->patterns.at("voxelmoor:flow").decal);
}

TEST(ChatOptions, ValidValuesReplaceDefaults) {
  const ChatOptions defaults;
  // 0.3125 is 5/16 and exact in binary, so comparing with == is sound.
  EXPECT_EQ(defaults.height_unfocused, 0.3125);
  // One text mixes the accepted and refused forms: CRLF line ends, a leading plus sign and an
  // exponent are read, while nan and a value with a leading space are not. The line without a
  // colon is skipped and does not stop the reading.
  const ChatOptions read = chat_options_from_options_txt(
      "chatScale:0.5\r\nchatWidth:+0.25\nchatOpacity:2\ntextBackgroundOpacity:nan\nchatLineSpacing: 0.5\n"
      "chatHeightFocused:1e-1\nchatHeightUnfocused:0.1\nchatHeightUnfocused:0.2\nchatVisibility:+2\nbroken\n");
  EXPECT_EQ(read.scale, 0.5);
  EXPECT_EQ(read.width, 0.25);
  EXPECT_EQ(read.text_opacity, 1.0);
  EXPECT_EQ(read.background_opacity, 0.5);
  EXPECT_EQ(read.line_spacing, 0.0) << "values are not trimmed";
  EXPECT_EQ(read.height_focused, 0.1);
  // The last valid line for a key wins.
  EXPECT_EQ(read.height_unfocused, 0.2);
  EXPECT_FALSE(read.visible);
  // 3 is no valid visibility, so that line is ignored and the earlier 2 still hides the chat; in
  // the next check the valid 1 replaces it.
  EXPECT_FALSE(chat_options_from_options_txt("chatVisibility:2\nchatVisibility:3").visible);
  EXPECT_TRUE(chat_options_from_options_txt("chatVisibility:2\nchatVisibility:1").visible);
}

}  // namespace
}  // namespace loam
