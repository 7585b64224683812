#pragma once

// The records of the GUI asset set that every 2D screen draws with. The readers that fill them
// (PNG decoding, sidecars, font documents, the unifont archive) live beside them once written;
// here are the records themselves and the few helpers drawing code and tests need to build them.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace loam {

// An 8-bit RGBA image, rows from the top, four bytes R, G, B, A per pixel, straight alpha.
struct GuiImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels;

  // A transparent image of the given size.
  static GuiImage blank(std::uint32_t width, std::uint32_t height);
  // An image filled with one colour word (red in bits 0-7, alpha in bits 24-31).
  static GuiImage filled(std::uint32_t width, std::uint32_t height, std::uint32_t rgba);

  bool empty() const { return width == 0 || height == 0; }
  // The pixel at (x, y) read as a little-endian word: red in bits 0-7, alpha in bits 24-31.
  std::uint32_t rgba_at(std::uint32_t x, std::uint32_t y) const;
  std::uint8_t alpha_at(std::uint32_t x, std::uint32_t y) const { return pixels[(std::size_t{y} * width + x) * 4 + 3]; }
  void set_rgba(std::uint32_t x, std::uint32_t y, std::uint32_t rgba);
};

enum class GuiScalingKind : std::uint8_t { Stretch = 0, Tile = 1, NineSlice = 2 };

// How a GUI sprite fills a rectangle, in the sprite's own units as its sidecar declares them.
struct GuiScaling {
  GuiScalingKind kind = GuiScalingKind::Stretch;
  bool stretch_inner = false;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;

  static GuiScaling stretch() { return {}; }
  static GuiScaling tile(std::int32_t width, std::int32_t height) {
    return {GuiScalingKind::Tile, false, width, height, 0, 0, 0, 0};
  }
  static GuiScaling nine_slice(std::int32_t width, std::int32_t height, std::int32_t left, std::int32_t top,
                               std::int32_t right, std::int32_t bottom, bool stretch_inner) {
    return {GuiScalingKind::NineSlice, stretch_inner, width, height, left, top, right, bottom};
  }
};

struct GuiSprite {
  GuiImage image;
  GuiScaling scaling;
};

// One glyph of the non-Latin bitmap sheet: its 8 by 8 cell and its advance.
struct BitmapGlyph {
  std::uint32_t x = 0;
  std::uint32_t y = 0;
  std::int32_t advance = 0;
};

// The normalised non-Latin sheet (8-pixel cells) and its glyph map; empty: a 0 by 0 sheet, no glyphs.
struct BitmapFont {
  GuiImage sheet;
  std::unordered_map<std::uint32_t, BitmapGlyph> glyphs;
};

// A unihex glyph: 16 row masks in which bit (width - 1 - column) is an inked pixel.
struct UnifontGlyph {
  std::array<std::uint32_t, 16> rows{};
  std::uint32_t width = 0;
  std::uint32_t left = 0;
  std::uint32_t right = 0;

  // Fills `left` and `right` from the inked columns, as a glyph without a size override gets them.
  static UnifontGlyph from_rows(const std::array<std::uint32_t, 16>& rows, std::uint32_t width);
};

using UnifontGlyphs = std::unordered_map<std::uint32_t, UnifontGlyph>;

// Hashes keys and views alike, so that a lookup by `std::string_view` allocates nothing.
struct TextHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const noexcept { return std::hash<std::string_view>{}(text); }
};

// Translation key to display text, numeric placeholders already rewritten to '%s'.
using LanguageTable = std::unordered_map<std::string, std::string, TextHash, std::equal_to<>>;

struct LanguageDefinition {
  std::string name;
  std::string region;
  bool bidirectional = false;
};

struct RecipeBookSprites {
  GuiImage book;
  GuiImage compass;
  GuiImage tab, tab_selected, slot_craftable, slot_uncraftable, slot_many_craftable, slot_many_uncraftable;
  GuiSprite overlay_recipe, crafting_overlay, crafting_overlay_highlighted, crafting_overlay_disabled,
      crafting_overlay_disabled_highlighted;
  GuiImage filter_enabled, filter_enabled_highlighted, filter_disabled, filter_disabled_highlighted;
  GuiImage page_forward, page_forward_highlighted, page_backward, page_backward_highlighted;
};

inline constexpr std::size_t kPanoramaFaceCount = 6;

// The GUI asset set, built whole by the loader and shared read-only afterwards (through
// `Shared<GuiAssets>`, whose identity tells the menu renderers that the set changed).
struct GuiAssets {
  std::filesystem::path game_folder;
  std::vector<std::filesystem::path> resource_packs;
  GuiImage ascii_font_sheet;
  BitmapFont bitmap_font;
  GuiImage title_logo;
  GuiImage title_edition;
  GuiImage button, button_highlighted, button_disabled;
  GuiSprite slider, slider_highlighted, slider_handle, slider_handle_highlighted, scroller, scroller_background;
  GuiImage menu_background;
  GuiImage unknown_pack;
  GuiImage pack_select, pack_unselect;
  GuiImage hotbar, hotbar_selection, hotbar_offhand_left, hotbar_offhand_right;
  GuiSprite tooltip_background, tooltip_frame;
  GuiImage inventory;
  GuiImage crafting_table;
  GuiImage chest_small, chest_large;
  GuiImage recipe_book_button, recipe_book_button_highlighted;
  RecipeBookSprites recipe_book;
  GuiImage grass_block_top, grass_block_side, dirt, stone, stone_bricks, cobblestone;
  GuiImage experience_orb;
  GuiImage enchanted_glint;
  std::vector<GuiImage> wood_textures;
  std::vector<GuiImage> ground_textures;
  std::vector<GuiImage> destroy_stages;
  std::vector<GuiImage> panorama_faces;
  GuiImage panorama_overlay;
  std::string language_code = "en_us";
  UnifontGlyphs unifont;
  LanguageTable language_table;
  std::map<std::string, LanguageDefinition> languages;
  bool force_unicode_font = false;
  bool japanese_glyph_variants = false;
  bool left_handed = false;
  bool glint_blur = false;
  bool glint_clamp = false;
};

}  // namespace loam
