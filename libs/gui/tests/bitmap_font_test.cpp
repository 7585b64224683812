/*
 * Tests `load_bitmap_fonts` on sheets and provider documents built in memory. `sheet` inks cells
 * to chosen widths and `document` wraps the given members and rows in a provider list, so a test
 * states only what it varies. The cases cover glyph measuring, double-size sheets, the error
 * message for each broken rule, and the grid limit.
 */
#include "gui/bitmap_font.h"

#include <gtest/gtest.h>

#include <string>

namespace loam {
namespace {

// A sheet of `columns` by `rows` cells at `scale`, with cell (c, r) inked in its first `widths` columns.
GuiImage sheet(std::uint32_t columns, std::uint32_t rows, std::uint32_t scale,
               const std::vector<std::uint32_t>& widths = {}) {
  // `widths` fills cells row by row, and cells beyond its end stay blank. A width must not exceed
  // the cell, or the ink runs into the next one. Only the bottom pixel row is inked, so measuring
  // has to look at the full height of a cell.
  const std::uint32_t cell = 8 * scale;
  GuiImage image = GuiImage::blank(columns * cell, rows * cell);
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const auto c = static_cast<std::uint32_t>(i % columns), r = static_cast<std::uint32_t>(i / columns);
    for (std::uint32_t x = 0; x < widths[i]; ++x) image.set_rgba(c * cell + x, r * cell + cell - 1, 0xFF000000u | x);
  }
  return image;
}

// Both arguments are pasted in unquoted, which lets a case pass a wrong type. The space provider
// comes first, so the loader has to look past it to find the bitmap one.
std::vector<std::uint8_t> document(std::string_view provider_members, std::string_view chars) {
  std::string text = std::string(R"({"providers":[{"type":"space"},{"type":"bitmap","file":")") +
                     std::string(kNonLatinFontFile) + "\"," + std::string(provider_members) + R"(,"chars":)" +
                     std::string(chars) + "}]}";
  return {text.begin(), text.end()};
}

TEST(BitmapFont, MeasuresGlyphsAndKeepsColumnsOfEmptyCells) {
  // "é" one column in: UTF-8 of several bytes still takes one column; U+0000 keeps its column.
  const auto font = load_bitmap_fonts(sheet(3, 2, 1, {5, 0, 1, 8, 2, 0}),
                                      document(R"("ascent":7,"height":8)", R"(["a\u0000\u00e9","bcb"])"));
  ASSERT_TRUE(font) << font.error().to_string();
  // Six cells give four glyphs: "b" appears twice and U+0000 gets none.
  EXPECT_EQ(font->glyphs.size(), 4u);
  EXPECT_FALSE(font->glyphs.contains(0));
  const BitmapGlyph a = font->glyphs.at('a');
  EXPECT_EQ(a.x, 0u);
  // The advance is the inked width plus one: 5 + 1.
  EXPECT_EQ(a.advance, 6);
  const BitmapGlyph e = font->glyphs.at(0xE9);
  EXPECT_EQ(e.x, 16u);
  EXPECT_EQ(e.advance, 2) << "a cell lit only in its leftmost column has width 1";
  const BitmapGlyph b = font->glyphs.at('b');
  // "b" is in cells (0, 1) and (2, 1). The second starts at x = 2 * 8 and is blank, so its advance
  // is 1 where the first, 8 wide, would give 9.
  EXPECT_EQ(b.x, 16u) << "the later occurrence wins";
  EXPECT_EQ(b.y, 8u);
  EXPECT_EQ(b.advance, 1) << "an empty cell";
  EXPECT_EQ(font->glyphs.at('c').advance, 3);
  EXPECT_EQ(font->sheet.width, 24u);
}

TEST(BitmapFont, DoubleSizeSheetIsMeasuredAtScaleTwoAndHalved) {
  GuiImage big = sheet(2, 1, 2, {5, 16});
  big.set_rgba(1, 1, 0xFF0000FFu);  // the pixel at offset 1 of the first 2 by 2 block is the one kept
  const auto font = load_bitmap_fonts(std::move(big), document(R"("ascent":7)", R"(["xy"])"));
  ASSERT_TRUE(font) << font.error().to_string();
  // Five pixels at scale two are 2.5, which counts as 3, plus one. The full 16 of "y" give 8 + 1.
  EXPECT_EQ(font->glyphs.at('x').advance, 4);
  EXPECT_EQ(font->glyphs.at('y').advance, 9);
  EXPECT_EQ(font->sheet.width, 16u);
  EXPECT_EQ(font->sheet.height, 8u);
  // The other three pixels of that block are blank, so this shows which one was sampled.
  EXPECT_EQ(font->sheet.rgba_at(0, 0), 0xFF0000FFu);
}

TEST(BitmapFont, RefusesDocumentsAndSheetsThatBreakARule) {
  const std::string ok_rows = R"(["ab"])";
  struct Case {
    std::string members;
    std::string chars;
    GuiImage image;
    std::string message;
  };
  // Each case breaks one rule, so the message tells which check fired. For the two columns of
  // "ab", 32 by 8 pairs a double-size width with a single-size height, and 24 by 8 fits neither
  // size.
  const std::vector<Case> cases = {
      {R"("ascent":7,"height":9)", ok_rows, sheet(2, 1, 1), "Unsupported font height"},
      {R"("ascent":7.0)", ok_rows, sheet(2, 1, 1), "Unsupported font ascent"},
      {R"("ascent":6)", ok_rows, sheet(2, 1, 1), "Unsupported font ascent"},
      {R"("ascent":"7")", ok_rows, sheet(2, 1, 1), "Unsupported font ascent"},
      {R"("height":8)", ok_rows, sheet(2, 1, 1), "Unsupported font ascent"},
      {R"("ascent":7)", R"([])", sheet(2, 1, 1), "Empty font rows"},
      {R"("ascent":7)", R"("ab")", sheet(2, 1, 1), "Missing font rows"},
      {R"("ascent":7)", R"([1])", sheet(2, 1, 1), "Invalid font row"},
      {R"("ascent":7)", R"(["ab",2])", sheet(2, 2, 1), "Invalid font row"},
      {R"("ascent":7)", R"(["ab","c"])", sheet(2, 2, 1), "Inconsistent font row length"},
      {R"("ascent":7)", R"([""])", sheet(2, 1, 1), "Invalid font grid"},
      {R"("ascent":7)", ok_rows, GuiImage::blank(32, 8), "Invalid font texture dimensions"},
      {R"("ascent":7)", ok_rows, GuiImage::blank(24, 8), "Invalid font texture dimensions"},
  };
  for (const Case& c : cases) {
    const auto font = load_bitmap_fonts(c.image, document(c.members, c.chars));
    ASSERT_FALSE(font) << c.members << " " << c.chars;
    EXPECT_EQ(font.error().to_string(), c.message) << c.members << " " << c.chars;
  }
  // The integer 9 is refused above, yet 8.5, -1 and the string "8" load. Tightening the height
  // check would fail here.
  for (std::string height : {"8", "8.5", "-1", "\"8\""}) {
    EXPECT_TRUE(load_bitmap_fonts(sheet(2, 1, 1), document(R"("ascent":7,"height":)" + height, ok_rows))) << height;
  }
  // This provider's other members are acceptable, so it is the file name that keeps it from being
  // found.
  const std::string unqualified = R"({"providers":[{"type":"bitmap","file":"font/nonlatin_european.png",)"
                                  R"("ascent":7,"chars":["ab"]}]})";
  const auto missing = load_bitmap_fonts(sheet(2, 1, 1), {unqualified.begin(), unqualified.end()});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().to_string(), "Missing non-Latin font provider");
}

TEST(BitmapFont, GridOf1024CellsIsTheLimit) {
  // Repeating a character is allowed, so one letter is enough to fill a row to the limit.
  const std::string row(1024, 'a');
  EXPECT_TRUE(load_bitmap_fonts(sheet(1024, 1, 1), document(R"("ascent":7)", "[\"" + row + "\"]")));
  const auto wide = load_bitmap_fonts(sheet(1025, 1, 1), document(R"("ascent":7)", "[\"" + row + "a\"]"));
  ASSERT_FALSE(wide);
  EXPECT_EQ(wide.error().to_string(), "Invalid font grid");
  std::string rows = "[";
  for (int r = 0; r < 1025; ++r) rows += r == 0 ? "\"a\"" : ",\"a\"";
  // The 8 by 8 sheet does not fit 1025 rows either, so the expected message also shows that the
  // grid is checked before the sheet's dimensions.
  const auto tall = load_bitmap_fonts(GuiImage::blank(8, 8), document(R"("ascent":7)", rows + "]"));
  ASSERT_FALSE(tall);
  EXPECT_EQ(tall.error().to_string(), "Invalid font grid");
}

}  // namespace
}  // namespace loam
