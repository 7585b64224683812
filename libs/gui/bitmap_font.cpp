/*
 * Turns a font sheet and its JSON provider document into a glyph map over 8-pixel cells. The
 * document fixes the grid, the sheet's size must fit that grid at a whole scale, and each glyph's
 * advance is measured from the ink in the full-size sheet. Only then is the sheet reduced, so the
 * measuring must stay ahead of the step that moves or resamples it.
 */
#include "gui/bitmap_font.h"

#include <fmt/format.h>

#include <nlohmann/json.hpp>

#include "core/saturating.h"
#include "gui/asset_documents.h"
#include "resources/json_record.h"

namespace loam {

using asset_documents::code_points;
using asset_documents::member;
using nlohmann::json;

Result<BitmapFont> load_bitmap_fonts(GuiImage sheet, std::vector<std::uint8_t> document) {
  const json root = LOAM_TRY(json_record::parse_value(document));
  // member returns null for anything that is not an object, so a malformed root or entry simply
  // fails to match and ends in the missing provider error.
  const json* providers = member(root, "providers");
  const json* provider = nullptr;
  if (providers != nullptr && providers->is_array()) {
    for (const json& candidate : *providers) {
      const json* type = member(candidate, "type");
      const json* file = member(candidate, "file");
      if (type != nullptr && *type == "bitmap" && file != nullptr && *file == kNonLatinFontFile) {
        provider = &candidate;
        break;
      }
    }
  }
  if (provider == nullptr) return fail("Missing non-Latin font provider");
  const json* chars = member(*provider, "chars");
  if (chars == nullptr || !chars->is_array()) return fail("Missing font rows");
  if (chars->empty()) return fail("Empty font rows");
  if (!(*chars)[0].is_string()) return fail("Invalid font row");
  // The first row sets the column count that the later rows must match.
  const std::size_t columns = code_points((*chars)[0].get_ref<const std::string&>()).size();
  const std::size_t rows = chars->size();
  // Rules out a zero divisor in the size checks below and keeps each grid side at 8192 pixels or
  // less.
  if (columns == 0 || columns > kMaxFontGridCells || rows > kMaxFontGridCells) return fail("Invalid font grid");
  if (const json* height = member(*provider, "height"); height != nullptr) {
    if (const auto value = json_record::json_as_u64(*height); value && *value != 8) return fail("Unsupported font height");
  }
  // Unlike the height, which may be left out, the ascent must be present.
  const json* ascent = member(*provider, "ascent");
  if (ascent == nullptr || !ascent->is_number_integer() || ascent->get<std::int64_t>() != 7) {
    return fail("Unsupported font ascent");
  }
  const std::uint64_t grid_width = columns * 8, grid_height = rows * 8;
  const std::uint64_t width = sheet.width, height = sheet.height;
  // The sheet must be the same whole multiple of the grid in both directions. With 16 columns the
  // grid is 128 wide, so a sheet 256 wide gives scale 2 and 16-pixel cells, and its height must be
  // doubled too.
  if (width < grid_width || height < grid_height || width % grid_width != 0 || height % grid_height != 0 ||
      width / grid_width != height / grid_height) {
    return fail("Invalid font texture dimensions");
  }
  const auto scale = static_cast<std::uint32_t>(width / grid_width);
  const std::uint32_t cell = 8 * scale;

  BitmapFont font;
  for (std::size_t r = 0; r < rows; ++r) {
    const json& row_value = (*chars)[r];
    if (!row_value.is_string()) return fail("Invalid font row");
    const auto row = code_points(row_value.get_ref<const std::string&>());
    if (row.size() != columns) return fail("Inconsistent font row length");
    for (std::size_t c = 0; c < columns; ++c) {
      // Code point 0 marks an unused cell, which gets no glyph.
      if (row[c] == 0) continue;
      std::uint32_t inked = 0;
      // Scans columns from the right and stops at the first with a pixel that is not fully
      // transparent. The result counts columns from the cell's left edge, and stays 0 for a blank
      // cell.
      for (std::uint32_t n = cell; n >= 1 && inked == 0; --n) {
        const std::size_t x = c * cell + n - 1;
        for (std::size_t y = r * cell; y < r * cell + cell; ++y) {
          if (sheet.pixels[(y * sheet.width + x) * 4 + 3] != 0) {
            inked = n;
            break;
          }
        }
      }
      // Converts the inked width to 8-pixel cells, rounds it and adds one pixel of spacing. Ten
      // inked columns in a 16-pixel cell become 5, so the advance is 6; a blank cell advances by
      // 1.
      const float scaled = static_cast<float>(inked) * (8.0f / static_cast<float>(cell));
      const std::int32_t advance = saturating_cast<std::int32_t>(static_cast<double>(scaled) + 0.5) + 1;
      // The position refers to the reduced sheet, whatever the input scale. If a code point occurs
      // twice, the later cell replaces the earlier.
      font.glyphs[row[c]] = BitmapGlyph{static_cast<std::uint32_t>(c * 8), static_cast<std::uint32_t>(r * 8), advance};
    }
  }
  if (width == grid_width && height == grid_height) {
    font.sheet = std::move(sheet);
  } else {
    font.sheet = GuiImage::blank(static_cast<std::uint32_t>(grid_width), static_cast<std::uint32_t>(grid_height));
    for (std::uint32_t j = 0; j < font.sheet.height; ++j) {
      for (std::uint32_t i = 0; i < font.sheet.width; ++i) {
        // Takes the pixel at the middle of each block without averaging: at scale 2, target column
        // 3 reads source column 7.
        font.sheet.set_rgba(i, j, sheet.rgba_at(i * scale + scale / 2, j * scale + scale / 2));
      }
    }
  }
  return font;
}

}  // namespace loam
