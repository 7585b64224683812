#pragma once

// The non-Latin bitmap font: its sheet normalised to 8-pixel cells and its glyph map.

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/error.h"
#include "gui/gui_image.h"

namespace loam {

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

inline constexpr std::size_t kMaxFontGridCells = 1024;
inline constexpr std::string_view kNonLatinFontFile = "voxelmoor:font/nonlatin_european.png";

// The non-Latin sheet, normalised to 8-pixel cells, and its glyph map from the provider document.
Result<BitmapFont> load_bitmap_fonts(GuiImage sheet, std::vector<std::uint8_t> document);

}  // namespace loam
