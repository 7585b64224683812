/*
 * Builds a small set of GUI files in two maps, one for entries of the client archive and one for
 * asset index objects. The constructor loads both with defaults: white images from the path list,
 * a drawn font sheet and short JSON documents. Later calls overwrite or erase by path, so a test
 * changes single files before add_to passes the maps to a GameFolderBuilder, which does the
 * writing. The unihex helpers at the end supply the constructor's font text and can also produce
 * large amounts of it.
 */
#include "testing/gui_asset_fixture.h"

#include <fmt/format.h>

#include <array>

#include "gui/menu_assets.h"
#include "testing/png.h"
#include "testing/zip_builder.h"

namespace loam::testing {

namespace {

constexpr std::string_view kTextures = "assets/voxelmoor/textures/";

std::vector<std::uint8_t> white_png(std::uint32_t width, std::uint32_t height) {
  return solid_png(width, height, {255, 255, 255, 255});
}

// The non-Latin sheet of "default.json" below: two cells, "é" three pixels wide, "ñ" five.
std::vector<std::uint8_t> nonlatin_sheet() {
  std::vector<std::uint8_t> pixels(16 * 8 * 4, 0);
  auto ink = [&](std::uint32_t x, std::uint32_t y) {
    // Rows are 16 pixels of four bytes: pixel (8, 4) starts at byte (4 * 16 + 8) * 4 = 288.
    // Setting all four channels makes it opaque white; the rest stays transparent.
    for (int channel = 0; channel < 4; ++channel) pixels[(y * 16 + x) * 4 + channel] = 255;
  };
  // One inked row is enough to give each cell its width: columns 0 to 2 for the first, 8 to 12 for
  // the second, whose cell begins at x = 8.
  for (std::uint32_t x = 0; x < 3; ++x) ink(x, 4);
  for (std::uint32_t x = 8; x < 13; ++x) ink(x, 4);
  return encode_png(16, 8, pixels);
}

constexpr std::string_view kDefaultFont =
    R"({"providers":[{"type":"bitmap","file":"voxelmoor:font/nonlatin_european.png","ascent":7,"height":8,)"
    R"("chars":["\u00e9\u00f1"]}]})";
constexpr std::string_view kUnifontDefinition =
    R"({"providers":[{"type":"unihex","hex_file":"voxelmoor:font/unifont.zip","size_overrides":[]}]})";
constexpr std::string_view kPackMetadata =
    R"({"pack":{"description":"Voxelmoor"},"language":{"en_us":{"name":"English","region":"United States"},)"
    R"("de_de":{"name":"Deutsch","region":"Deutschland"}}})";

}  // namespace

// The constructor turns each record into a white PNG under its path, so an image added here
// appears in the fixture without further changes.
std::vector<FixtureImage> gui_fixture_images() {
  std::vector<FixtureImage> images;
  auto add = [&](std::string relative, std::uint32_t width = 1, std::uint32_t height = 1) {
    images.push_back({fmt::format("{}{}", kTextures, relative), width, height});
  };
  for (auto name : {"overlay_recipe",
                    "crafting_overlay",
                    "crafting_overlay_highlighted",
                    "crafting_overlay_disabled",
                    "crafting_overlay_disabled_highlighted",
                    "button",
                    "button_highlighted",
                    "tab",
                    "tab_selected",
                    "slot_craftable",
                    "slot_uncraftable",
                    "slot_many_craftable",
                    "slot_many_uncraftable",
                    "filter_enabled",
                    "filter_enabled_highlighted",
                    "filter_disabled",
                    "filter_disabled_highlighted",
                    "page_forward",
                    "page_forward_highlighted",
                    "page_backward",
                    "page_backward_highlighted"}) {
    add(fmt::format("gui/sprites/recipe_book/{}.png", name));
  }
  for (auto name : {"slider", "slider_highlighted", "slider_handle", "slider_handle_highlighted", "scroller",
                    "scroller_background", "button", "button_highlighted", "button_disabled"}) {
    add(fmt::format("gui/sprites/widget/{}.png", name));
  }
  for (auto name : {"night_vision", "fire_resistance", "jump_boost", "resistance", "slow_falling", "levitation",
                    "speed", "slowness", "dolphins_grace", "haste", "mining_fatigue", "hunger", "poison",
                    "regeneration", "luck", "unluck", "water_breathing", "conduit_power", "breath_of_the_nautilus"}) {
    add(fmt::format("mob_effect/{}.png", name));
  }
  add("gui/sprites/container/inventory/effect_background.png");
  add("gui/sprites/container/inventory/effect_background_ambient.png");
  for (auto name : {"crosshair_attack_indicator_full",
                    "crosshair_attack_indicator_background",
                    "crosshair_attack_indicator_progress",
                    "hotbar_attack_indicator_background",
                    "hotbar_attack_indicator_progress",
                    "effect_background",
                    "effect_background_ambient",
                    "experience_bar_background",
                    "experience_bar_progress",
                    "armor_empty",
                    "armor_half",
                    "armor_full",
                    "heart/container",
                    "heart/container_hardcore",
                    "heart/full",
                    "heart/half",
                    "heart/hardcore_full",
                    "heart/hardcore_half",
                    "heart/poisoned_full",
                    "heart/poisoned_half",
                    "heart/poisoned_hardcore_full",
                    "heart/poisoned_hardcore_half",
                    "heart/absorbing_full",
                    "heart/absorbing_half",
                    "heart/absorbing_hardcore_full",
                    "heart/absorbing_hardcore_half",
                    "food_empty",
                    "food_full",
                    "food_half",
                    "food_empty_hunger",
                    "food_full_hunger",
                    "food_half_hunger",
                    "air",
                    "air_bursting",
                    "air_empty",
                    "hotbar",
                    "hotbar_selection",
                    "hotbar_offhand_left",
                    "hotbar_offhand_right"}) {
    add(fmt::format("gui/sprites/hud/{}.png", name));
  }
  add("gui/sprites/tooltip/background.png");
  add("gui/sprites/tooltip/frame.png");
  add("misc/enchanted_glint_item.png");
  add("font/ascii.png", 128, 128);
  add("gui/title/voxelmoor.png");
  add("gui/title/edition.png");
  add("gui/menu_background.png");
  add("misc/unknown_pack.png");
  add("gui/sprites/transferable_list/select.png");
  add("gui/sprites/transferable_list/unselect.png");
  add("gui/container/inventory.png", 256, 256);
  add("gui/container/crafting_table.png", 256, 256);
  add("gui/container/generic_54.png", 256, 256);
  add("gui/recipe_book.png", 256, 256);
  add("item/compass_00.png");
  for (auto name : {"grass_block_top", "grass_block_side", "dirt", "stone", "stone_bricks", "cobblestone"}) {
    add(fmt::format("block/{}.png", name));
  }
  add("entity/experience/experience_orb.png");
  // Each wood name gives four files: for "x" they are x.png, x_top.png, stripped_x.png and
  // stripped_x_top.png. The names come from the menu's own list, so a name added there gets its
  // images here.
  for (std::string_view name : menu_assets::kWoodNames) {
    for (const std::string& log : {std::string(name), fmt::format("stripped_{}", name)}) {
      add(fmt::format("block/{}.png", log));
      add(fmt::format("block/{}_top.png", log));
    }
  }
  // These names must carry their extension, as none is appended.
  for (std::string_view file : menu_assets::kGroundFiles) add(fmt::format("block/{}", file));
  for (int stage = 0; stage < 10; ++stage) add(fmt::format("block/destroy_stage_{}.png", stage));
  for (auto model : {"wide", "slim"}) {
    for (auto name : {"ash", "birch", "cedar", "elm", "fern", "hazel", "moss", "reed", "sorrel"}) {
      add(fmt::format("entity/player/{}/{}.png", model, name), 64, 64);
    }
  }
  return images;
}

GuiAssetFixture::GuiAssetFixture() {
  for (const FixtureImage& image : gui_fixture_images()) client(image.path, white_png(image.width, image.height));
  client("assets/voxelmoor/textures/font/nonlatin_european.png", nonlatin_sheet());
  client("assets/voxelmoor/font/include/default.json", kDefaultFont);
  client("assets/voxelmoor/lang/en_us.json", R"({"menu.quit":"Quit Game","options.count":"%d items"})");
  client("data/voxelmoor/trim_material/gold.json", R"({"palette_id":"trims/color_palettes/gold"})");
  client("data/voxelmoor/trim_pattern/coast.json", R"({"asset_id":"voxelmoor:coast"})");

  for (int face = 0; face < 6; ++face) {
    asset(fmt::format("voxelmoor/textures/gui/title/background/panorama_{}.png", face), white_png(1, 1));
  }
  asset("voxelmoor/textures/gui/title/background/panorama_overlay.png", white_png(1, 1));
  asset("voxelmoor/font/include/unifont.json", kUnifontDefinition);
  // One number per row from the top, 8 pixels wide with the highest bit at the left. 0x18 is
  // 00011000, two pixels in the middle, and 0x7E is 01111110, the crossbar of the letter.
  const std::array<std::uint32_t, 16> letter{0, 0, 0, 0x18, 0x24, 0x42, 0x42, 0x7E, 0x42, 0x42, 0x42, 0x42, 0, 0, 0, 0};
  // The code points 0x41 ("A") and 0x3F ("?") share the same glyph rows and are two lines of one
  // .hex entry.
  asset("voxelmoor/font/unifont.zip",
        unifont_zip({{"font/unifont.hex", unihex_line(0x41, letter, 8) + unihex_line(0x3F, letter, 8)}}));
  asset("pack.tdmeta", kPackMetadata);
  asset("voxelmoor/lang/de_de.json", R"({"menu.quit":"Spiel beenden"})");
}

GuiAssetFixture& GuiAssetFixture::client(std::string path, std::string_view contents) {
  return client(std::move(path), std::span(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size()));
}

GuiAssetFixture& GuiAssetFixture::client(std::string path, std::span<const std::uint8_t> contents) {
  client_[std::move(path)] = {contents.begin(), contents.end()};
  return *this;
}

GuiAssetFixture& GuiAssetFixture::client_png(std::string path, std::uint32_t width, std::uint32_t height) {
  return client(std::move(path), white_png(width, height));
}

GuiAssetFixture& GuiAssetFixture::remove_client(std::string_view path) {
  // Erasing a path that is not there does nothing, so a misspelt path goes unnoticed.
  client_.erase(std::string(path));
  return *this;
}

GuiAssetFixture& GuiAssetFixture::asset(std::string name, std::string_view contents) {
  assets_[std::move(name)] = std::string(contents);
  return *this;
}

// Contents are kept as a string with an explicit length, so zero bytes in a PNG or ZIP survive.
GuiAssetFixture& GuiAssetFixture::asset(std::string name, std::span<const std::uint8_t> contents) {
  return asset(std::move(name), std::string_view(reinterpret_cast<const char*>(contents.data()), contents.size()));
}

GuiAssetFixture& GuiAssetFixture::remove_asset(std::string_view name) {
  assets_.erase(std::string(name));
  return *this;
}

// Asset objects overwrite those already in the game under the same name, so a test that wants its
// own version sets it after this call.
void GuiAssetFixture::add_to(GameFolderBuilder& game) const {
  // PNG files are compressed already; storing them keeps writing and reading the archive cheap.
  for (const auto& [path, contents] : client_) {
    game.client_entry(path, contents, path.ends_with(".png") ? ZipMethod::Stored : ZipMethod::Deflated);
  }
  for (const auto& [name, contents] : assets_) game.asset(name, contents);
}

std::filesystem::path GuiAssetFixture::write(const std::filesystem::path& root) const {
  GameFolderBuilder game;
  add_to(game);
  return game.write(root);
}

// The width is in pixels and four pixels make one digit, so it should be a multiple of 4. Row 0x18
// becomes "18" at width 8 and "0018" at width 16. The digit count is a minimum: a row with bits
// beyond the width lengthens the line instead of being cut.
std::string unihex_line(std::uint32_t code, std::span<const std::uint32_t> rows, std::uint32_t width) {
  std::string line = fmt::format("{:04X}:", code);
  for (std::uint32_t row : rows) line += fmt::format("{:0{}X}", row, width / 4);
  line += '\n';
  return line;
}

// Stops at the first line that reaches the target, so the text runs over by less than one line.
// For 100 bytes it writes two lines of 70 (4 code digits, a colon, 64 row digits, a newline), 140
// in all.
std::string unihex_text(std::size_t bytes) {
  std::string text;
  // The spare 128 bytes hold the overrun of the last line, so the string does not reallocate while
  // filling.
  text.reserve(bytes + 128);
  std::array<std::uint32_t, 16> rows{};
  for (std::uint32_t code = 0x100; text.size() < bytes; ++code) {
    // Surrogates are not characters, so the text goes from U+D7FF straight to U+E000.
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    // The product wraps at 32 bits, and row i takes its 16 bits from bit i up, which gives varied
    // glyphs that are the same in every run.
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = (code * 2654435761u >> i) & 0xFFFF;
    // Sets the outermost pixel on both sides of the top row, so no glyph is blank and each spans
    // the full 16 pixels.
    rows[0] |= 0x8001;
    text += unihex_line(code, rows, 16);
  }
  return text;
}

std::vector<std::uint8_t> unifont_zip(const std::map<std::string, std::string>& entries) {
  ZipBuilder zip;
  for (const auto& [name, text] : entries) zip.add(name, text);
  return zip.bytes();
}

}  // namespace loam::testing
