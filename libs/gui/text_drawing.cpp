/*
 * Measures, shortens, wraps and paints UTF-8 text on a Canvas. Text is decoded one character at a
 * time by next_char; glyph_advance tells how far the pen moves, and resolve_glyph finds what
 * paint_glyph puts there. Null assets select the small built-in font for both measuring and
 * painting. The layout functions build on the same advances: fit_message tries ever shorter texts
 * through wrap_spans, which relies on text_width and fit_text. Pens run in 64 bits and are
 * narrowed by saturating_add, so text far off the canvas does not wrap round onto it.
 */
#include "gui/text_drawing.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <vector>

namespace loam {

using menu_draw::saturating_add;

namespace {

// A space moves the pen by this much with or without assets; draw_text paints nothing for it.
constexpr std::int32_t kSpaceAdvance = 4;
// Five columns of a built-in glyph and one of gap. It also serves as the advance of a blank cell
// in the ASCII sheet and as the last resort of the forced Unicode font.
constexpr std::int32_t kDefaultAdvance = 6;
constexpr char32_t kQuestionMark = U'?';
// The ASCII sheet has 16 cells to a row, so its 128 characters take 128 by 64 pixels.
constexpr std::int32_t kCellSize = 8;

struct BuiltInGlyph {
  char32_t ch;
  std::array<std::uint8_t, 7> rows;
};

// 5 columns by 7 rows, bit 4 the leftmost column; stands in until the GUI assets are loaded. Every
// printable ASCII character has a glyph (lower case is drawn as upper case): a path or an error shown
// before the assets load may hold any of them, and a Windows path is mostly backslashes.
constexpr std::array<BuiltInGlyph, 68> kBuiltInFont{{
    {U'!', {0x04, 0x04, 0x04, 0x04, 0x04, 0x00, 0x04}},  {U'"', {0x0A, 0x0A, 0x00, 0x00, 0x00, 0x00, 0x00}},
    {U'#', {0x0A, 0x0A, 0x1F, 0x0A, 0x1F, 0x0A, 0x0A}},  {U'$', {0x04, 0x0F, 0x14, 0x0E, 0x05, 0x1E, 0x04}},
    {U'%', {0x18, 0x19, 0x02, 0x04, 0x08, 0x13, 0x03}},  {U'&', {0x0C, 0x12, 0x14, 0x08, 0x15, 0x12, 0x0D}},
    {U'\'', {0x04, 0x04, 0x08, 0x00, 0x00, 0x00, 0x00}}, {U'(', {0x02, 0x04, 0x08, 0x08, 0x08, 0x04, 0x02}},
    {U')', {0x08, 0x04, 0x02, 0x02, 0x02, 0x04, 0x08}},  {U'*', {0x00, 0x04, 0x15, 0x0E, 0x15, 0x04, 0x00}},
    {U'+', {0x00, 0x04, 0x04, 0x1F, 0x04, 0x04, 0x00}},  {U',', {0x00, 0x00, 0x00, 0x00, 0x0C, 0x04, 0x08}},
    {U'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},  {U'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {U'/', {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}},  {U'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {U'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},  {U'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {U'3', {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E}},  {U'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {U'5', {0x1F, 0x10, 0x10, 0x1E, 0x01, 0x01, 0x1E}},  {U'6', {0x0E, 0x10, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {U'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},  {U'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {U'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x01, 0x0E}},  {U':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {U';', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x04, 0x08}},  {U'<', {0x02, 0x04, 0x08, 0x10, 0x08, 0x04, 0x02}},
    {U'=', {0x00, 0x00, 0x1F, 0x00, 0x1F, 0x00, 0x00}},  {U'>', {0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},
    {U'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},  {U'@', {0x0E, 0x11, 0x01, 0x0D, 0x15, 0x15, 0x0E}},
    {U'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},  {U'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {U'C', {0x0F, 0x10, 0x10, 0x10, 0x10, 0x10, 0x0F}},  {U'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {U'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}},  {U'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {U'G', {0x0F, 0x10, 0x10, 0x13, 0x11, 0x11, 0x0F}},  {U'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {U'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}},  {U'J', {0x07, 0x02, 0x02, 0x02, 0x12, 0x12, 0x0C}},
    {U'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},  {U'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {U'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}},  {U'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {U'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},  {U'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {U'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}},  {U'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {U'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}},  {U'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {U'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}},  {U'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {U'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}},  {U'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {U'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}},  {U'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {U'[', {0x0E, 0x08, 0x08, 0x08, 0x08, 0x08, 0x0E}},  {U'\\', {0x10, 0x08, 0x08, 0x04, 0x02, 0x02, 0x01}},
    {U']', {0x0E, 0x02, 0x02, 0x02, 0x02, 0x02, 0x0E}},  {U'^', {0x04, 0x0A, 0x11, 0x00, 0x00, 0x00, 0x00}},
    {U'_', {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1F}},  {U'`', {0x08, 0x04, 0x02, 0x00, 0x00, 0x00, 0x00}},
    {U'{', {0x02, 0x04, 0x04, 0x08, 0x04, 0x04, 0x02}},  {U'|', {0x04, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {U'}', {0x08, 0x04, 0x04, 0x02, 0x04, 0x04, 0x08}},  {U'~', {0x00, 0x00, 0x08, 0x15, 0x02, 0x00, 0x00}},
}};

// The two bounds span 94 characters: the 68 glyphs of the table and the 26 lower-case letters that
// have none. Both the size of the index and the range check in built_in_rows depend on them.
constexpr char32_t kFirstBuiltIn = U'!';
constexpr char32_t kLastBuiltIn = U'~';

// The table's entry of each character from '!' to '~' (the question mark's for lower case, which is
// folded to upper case before the look-up): found once per drawn character.
constexpr std::array<std::uint8_t, kLastBuiltIn - kFirstBuiltIn + 1> kBuiltInIndex = [] {
  std::array<std::uint8_t, kLastBuiltIn - kFirstBuiltIn + 1> index{};
  for (std::size_t i = 0; i < kBuiltInFont.size(); ++i) {
    // The fill overwrites the whole array, so it has to come before the loop that enters each
    // glyph's own position.
    if (kBuiltInFont[i].ch == kQuestionMark) index.fill(static_cast<std::uint8_t>(i));
  }
  // This runs at compile time, so a glyph added to the table outside '!' to '~' stops the build
  // instead of writing past the index.
  for (std::size_t i = 0; i < kBuiltInFont.size(); ++i)
    index[kBuiltInFont[i].ch - kFirstBuiltIn] = static_cast<std::uint8_t>(i);
  return index;
}();

// Folds lower case and maps whatever lies outside the table, a space included, to the question
// mark, so the look-up is in range for any input. For example 'a' becomes 'A', which is entry 65 -
// 33 = 32 of the index. The reference is to a constant and stays valid.
const std::array<std::uint8_t, 7>& built_in_rows(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') ch = ch - U'a' + U'A';
  if (ch < kFirstBuiltIn || ch > kLastBuiltIn) ch = kQuestionMark;
  return kBuiltInFont[kBuiltInIndex[ch - kFirstBuiltIn]].rows;
}

// alpha has to be at most 255, or the shift drops its upper bits. The colour's own top byte is
// masked off first, so it cannot mix with the alpha.
std::uint32_t stored_with_alpha(std::uint32_t colour, std::uint32_t alpha) {
  return menu_draw::store_colour(colour & 0xFFFFFFu) | alpha << 24;
}

// A glyph cell of 8 by 8 pixels in an image whose alpha alone is drawn.
struct CellGlyph {
  // Points at a sheet held by the GuiAssets; the glyph does not own it and must not outlive the
  // assets.
  const GuiImage* image;
  std::uint32_t x;
  std::uint32_t y;
};

// None is only the initial value of a ResolvedGlyph: resolve_glyph returns one of the other two on
// each of its paths, and paint_glyph paints nothing for None.
enum class GlyphSource : std::uint8_t { Cell, Unihex, None };

// source tells which of the other two fields counts: cell for Cell, unihex for Unihex. The unihex
// pointer refers to an entry of the assets' unifont and is not owned.
struct ResolvedGlyph {
  GlyphSource source = GlyphSource::None;
  CellGlyph cell{};
  const UnifontGlyph* unihex = nullptr;
};

// Cells lie in code order, 16 to a row: 'A' is 65, thus column 1 and row 4, at pixel (8, 32).
// Callers pass codes below 128 only, since larger ones would lie below the 128 cells.
CellGlyph ascii_cell(const GuiAssets& assets, char32_t ch) {
  const std::uint32_t code = static_cast<std::uint32_t>(ch);
  return {&assets.ascii_font_sheet, (code % 16) * kCellSize, (code / 16) * kCellSize};
}

// Ends with something to draw for every character. Normally the order is bitmap font, ASCII sheet
// below 128, unifont, then the sheet's question mark. With force_unicode_font the unifont comes
// first and the bitmap font is not consulted. glyph_advance searches the fonts separately, so a
// change of order here needs a matching one there.
ResolvedGlyph resolve_glyph(const GuiAssets& assets, char32_t ch) {
  const std::uint32_t code = static_cast<std::uint32_t>(ch);
  if (assets.force_unicode_font) {
    if (auto found = assets.unifont.find(code); found != assets.unifont.end()) {
      return {GlyphSource::Unihex, {}, &found->second};
    }
    return {GlyphSource::Cell, ascii_cell(assets, code < 128 ? ch : kQuestionMark), nullptr};
  }
  if (auto found = assets.bitmap_font.glyphs.find(code); found != assets.bitmap_font.glyphs.end()) {
    return {GlyphSource::Cell, {&assets.bitmap_font.sheet, found->second.x, found->second.y}, nullptr};
  }
  if (code < 128) return {GlyphSource::Cell, ascii_cell(assets, ch), nullptr};
  if (auto found = assets.unifont.find(code); found != assets.unifont.end()) {
    return {GlyphSource::Unihex, {}, &found->second};
  }
  return {GlyphSource::Cell, ascii_cell(assets, kQuestionMark), nullptr};
}

// Derives the advance from the pixels: the rightmost column with any ink, plus one to make it a
// width and one for the gap. Ink up to column 4 gives 6. The sheet is scanned anew on every call.
std::int32_t ascii_advance(const GuiAssets& assets, std::uint32_t code) {
  const CellGlyph cell = ascii_cell(assets, static_cast<char32_t>(code));
  const GuiImage& sheet = *cell.image;
  // Checked before any pixel is read, as the cell's position follows from the code alone and not
  // from the size of the sheet.
  if (cell.x + kCellSize > sheet.width || cell.y + kCellSize > sheet.height) {
    fatal("ASCII font sheet is smaller than its 128 cells");
  }
  // Going from right to left lets the first inked pixel decide. The column is signed so that the
  // loop can end below zero.
  for (std::int32_t column = kCellSize - 1; column >= 0; --column) {
    for (std::uint32_t row = 0; row < kCellSize; ++row) {
      if (sheet.alpha_at(cell.x + static_cast<std::uint32_t>(column), cell.y + row) != 0) return column + 2;
    }
  }
  return kDefaultAdvance;
}

// These glyphs are drawn at half size, so the inked width is halved, rounding down, and one is
// added. Ink from column 0 to 15 gives 16 / 2 + 1 = 9.
std::int32_t unifont_advance(const UnifontGlyph& glyph) {
  return static_cast<std::int32_t>(((glyph.right - glyph.left + 1) >> 1) + 1);
}

// Takes only the alpha from the sheet, scales it by the opacity and paints it in the given colour.
// Pixels off the canvas are skipped here, because the index handed to blend_stored carries no
// column and row to check.
void paint_cell(Canvas& canvas, const CellGlyph& cell, std::int32_t x, std::int32_t y, std::uint32_t colour,
                std::uint8_t opacity) {
  const GuiImage& image = *cell.image;
  // A cell past the right edge is fatal, whereas one that runs past the bottom only loses its
  // missing rows.
  if (cell.x + kCellSize > image.width) fatal("font glyph cell lies outside its sheet");
  for (std::uint32_t row = 0; row < kCellSize; ++row) {
    const std::uint32_t source_row = cell.y + row;
    if (source_row >= image.height) break;
    // Widened before adding, as y may be near the end of the 32-bit range.
    const std::int64_t cy = std::int64_t{y} + row;
    if (cy < 0 || cy >= canvas.height) continue;
    for (std::uint32_t column = 0; column < kCellSize; ++column) {
      const std::uint32_t a = std::uint32_t{opacity} * image.alpha_at(cell.x + column, source_row);
      // The product is divided by 255 below, so anything less would come out as alpha 0. An
      // opacity of 128 over a solid pixel gives 32640 / 255 = 128.
      if (a < 255) continue;
      const std::int64_t cx = std::int64_t{x} + column;
      if (cx < 0 || cx >= canvas.width) continue;
      canvas.blend_stored(
          static_cast<std::size_t>(cy) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(cx),
          stored_with_alpha(colour, a / 255));
    }
  }
}

// A row word holds its leftmost column in bit width - 1: in a glyph 16 wide, column 0 is bit 15
// and column 15 is bit 0.
bool unihex_inked(const UnifontGlyph& glyph, std::uint32_t row, std::int64_t column) {
  // The second column of a pair may lie past the ink or the glyph, and counts as empty. Testing
  // against the width also keeps the subtraction below from wrapping.
  if (column > glyph.right || column >= glyph.width) return false;
  // A glyph record wider than its 32-bit row words has no bit for its leftmost columns.
  const std::uint32_t bit = glyph.width - 1 - static_cast<std::uint32_t>(column);
  if (bit >= 32) return false;
  return (glyph.rows[row] >> bit & 1u) != 0;
}

// Draws 16 rows as 8 by merging each block of 2 by 2 source pixels into one, inked if any of the
// four is, so that thin strokes survive the halving. Columns start at the glyph's left ink edge,
// so blank columns before it take no room.
void paint_unihex(Canvas& canvas, const UnifontGlyph& glyph, std::int32_t x, std::int32_t y, std::uint32_t colour,
                  std::uint8_t opacity) {
  if (opacity == 0) return;
  const std::int64_t inked_width = std::int64_t{glyph.right} - glyph.left + 1;
  // Rounds up, so an odd last column still gets a pixel: ink from 2 to 8 is 7 columns wide and
  // gives 4. Ink whose right edge lies before its left gives none.
  const std::int64_t columns = inked_width <= 0 ? 0 : std::min<std::int64_t>((inked_width + 1) / 2, 16);
  const std::uint32_t value = (colour & 0xFFFFFFu) | std::uint32_t{opacity} << 24;
  for (std::uint32_t j = 0; j < 8; ++j) {
    for (std::int64_t k = 0; k < columns; ++k) {
      const std::int64_t n = std::int64_t{glyph.left} + 2 * k;
      const bool inked = unihex_inked(glyph, 2 * j, n) || unihex_inked(glyph, 2 * j, n + 1) ||
                         unihex_inked(glyph, 2 * j + 1, n) || unihex_inked(glyph, 2 * j + 1, n + 1);
      if (!inked) continue;
      // The sums are made in 64 bits and pinned to the 32-bit range, so a pixel past the end
      // cannot wrap round to the opposite side.
      canvas.blend_pixel(static_cast<std::int32_t>(std::clamp<std::int64_t>(x + k, INT32_MIN, INT32_MAX)),
                         static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{y} + j, INT32_MIN, INT32_MAX)),
                         value);
    }
  }
}

// Here the opacity is used directly as the alpha of each inked pixel, since the built-in glyphs
// have no partial coverage.
void paint_built_in(Canvas& canvas, char32_t ch, std::int32_t x, std::int32_t y, std::uint32_t colour,
                    std::uint8_t opacity) {
  if (opacity == 0) return;
  const auto& rows = built_in_rows(ch);
  const std::uint32_t value = (colour & 0xFFFFFFu) | std::uint32_t{opacity} << 24;
  // A pen at the top of the coordinate range has pixels past it, which lie on no canvas.
  for (std::int32_t j = 0; j < 7; ++j) {
    const std::int64_t py = std::int64_t{y} + j;
    if (py > INT32_MAX) break;
    for (std::int32_t i = 0; i < 5; ++i) {
      const std::int64_t px = std::int64_t{x} + i;
      if (px > INT32_MAX) break;
      if ((rows[static_cast<std::size_t>(j)] >> (4 - i) & 1u) == 0) continue;
      canvas.blend_pixel(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py), value);
    }
  }
}

// Paints one glyph with its cell's top left corner at (x, y). It does not move the pen; callers
// get the step from glyph_advance.
void paint_glyph(Canvas& canvas, const GuiAssets* assets, char32_t ch, std::int32_t x, std::int32_t y,
                 std::uint32_t colour, std::uint8_t opacity) {
  if (assets == nullptr) {
    paint_built_in(canvas, ch, x, y, colour, opacity);
    return;
  }
  const ResolvedGlyph glyph = resolve_glyph(*assets, ch);
  if (glyph.source == GlyphSource::Cell) {
    paint_cell(canvas, glyph.cell, x, y, colour, opacity);
  } else if (glyph.source == GlyphSource::Unihex) {
    paint_unihex(canvas, *glyph.unihex, x, y, colour, opacity);
  }
}

// Packs the first component into the lowest byte: {255, 128, 0} becomes 0x0080FF. draw_styled_line
// unpacks its shadow colours in the same order.
std::uint32_t span_colour(const TextSpan& span, std::uint32_t default_colour) {
  if (!span.style.has_colour) return default_colour;
  return std::uint32_t{span.style.colour[0]} | std::uint32_t{span.style.colour[1]} << 8 |
         std::uint32_t{span.style.colour[2]} << 16;
}

}  // namespace

namespace menu_draw {

// Decodes one UTF-8 sequence; offset must be below text.size(). It moves offset on by at least one
// byte, which is what ends the loops built on it. Malformed input yields U+FFFD. The bytes E2 82
// AC give 2, then 2 << 6 | 0x02, then 0x20AC.
char32_t next_char(std::string_view text, std::size_t& offset) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(offset);
  std::size_t length = 0;
  char32_t value = 0;
  if (lead < 0x80) {
    ++offset;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2;
    value = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3;
    value = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4;
    value = lead & 0x07;
  } else {
    // A stray continuation byte or a lead of no known length: one byte is used up.
    ++offset;
    return U'\uFFFD';
  }
  // A sequence cut off by the end of the text is not read past it. A final E2 82 comes out as two
  // U+FFFD, one for each byte.
  if (offset + length > text.size()) {
    ++offset;
    return U'\uFFFD';
  }
  for (std::size_t i = 1; i < length; ++i) {
    // Only the lead byte is skipped, so that a valid character following a broken sequence is
    // still decoded.
    if ((byte(offset + i) & 0xC0) != 0x80) {
      ++offset;
      return U'\uFFFD';
    }
    value = value << 6 | (byte(offset + i) & 0x3F);
  }
  offset += length;
  return value;
}

// The pen step for one character, for measuring and drawing alike; a change here moves both line
// breaks and glyphs.
std::int32_t glyph_advance(const GuiAssets* assets, char32_t ch) {
  if (assets == nullptr) return ch == U' ' ? kSpaceAdvance : kDefaultAdvance;
  if (ch == U' ') return kSpaceAdvance;
  const std::uint32_t code = static_cast<std::uint32_t>(ch);
  // In this mode only the unifont is measured: a missing character takes the step of its question
  // mark, or the default step if that is missing too.
  if (assets->force_unicode_font) {
    if (assets->unifont.empty()) return kDefaultAdvance;
    if (auto found = assets->unifont.find(code); found != assets->unifont.end()) return unifont_advance(found->second);
    if (auto mark = assets->unifont.find(kQuestionMark); mark != assets->unifont.end()) {
      return unifont_advance(mark->second);
    }
    return kDefaultAdvance;
  }
  if (auto found = assets->bitmap_font.glyphs.find(code); found != assets->bitmap_font.glyphs.end()) {
    return found->second.advance;
  }
  if (code < 128) return ascii_advance(*assets, code);
  if (auto found = assets->unifont.find(code); found != assets->unifont.end()) return unifont_advance(found->second);
  // The recursion is one level deep, as the question mark is below 128 and is answered by the
  // ASCII sheet at the latest.
  return glyph_advance(assets, kQuestionMark);
}

// Counts the gap after the last glyph as well: in the built-in font "a b" is 6 + 4 + 6 = 16.
std::int32_t text_width(const GuiAssets* assets, std::string_view text) {
  std::int32_t width = 0;
  for (std::size_t offset = 0; offset < text.size();) width += glyph_advance(assets, next_char(text, offset));
  return width;
}

// Returns the number of bytes, not characters, in the longest start of the text that fits, so the
// cut never splits a sequence. With the built-in font and a width of 20, "abcd" reaches 18 after
// three characters and 24 after four, which gives 3.
std::size_t fit_text(const GuiAssets* assets, std::string_view text, std::int32_t max_width) {
  std::int64_t sum = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    sum += glyph_advance(assets, next_char(text, offset));
    if (sum > max_width) return start;
  }
  return text.size();
}

// Leaves 2 pixels free at each side, so a control 100 wide has 96 for its text. Without the lower
// bound of 0, an empty label in a control 3 wide would be compared with -1 and turn into "...".
std::string widget_label(const GuiAssets* assets, std::string_view text, std::int32_t width) {
  constexpr std::int32_t kInset = 2;
  // A control narrower than its insets still shows an empty label as empty.
  return menu::fit_label(assets, text, std::max(0, saturating_add(width, -2 * kInset)));
}

}  // namespace menu_draw

namespace menu {

namespace {

constexpr std::string_view kEllipsis = "...";

bool is_separator(char c) { return c == '/' || c == '\\'; }

// Where a path lies in a message: from the start of the word holding its first separator to the
// next ": " (the joint of an error's context chain), "; " (a remedy after the path) or the end, since
// folder names may hold spaces.
struct PathSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

std::vector<PathSpan> path_spans(std::string_view text) {
  std::vector<PathSpan> spans;
  std::size_t segment = 0;
  while (segment < text.size()) {
    // npos is the largest value of its type, so the minimum picks whichever joint was found and is
    // npos only when neither was.
    std::size_t segment_end = std::min(text.find(": ", segment), text.find("; ", segment));
    if (segment_end == std::string_view::npos) segment_end = text.size();
    const std::string_view part = text.substr(segment, segment_end - segment);
    const std::size_t separator = part.find_first_of("/\\");
    if (separator != std::string_view::npos) {
      // In "Cannot open C:/My Games/a.txt: denied" the first separator is the one after "C:", and
      // the last space before it ends at 12. The span is 12 to 29, with the space inside the
      // folder name kept.
      const std::size_t word = part.rfind(' ', separator);
      spans.push_back({segment + (word == std::string_view::npos ? 0 : word + 1), segment_end});
    }
    // Steps over the two characters of the joint. After the last segment this lands past the end
    // and stops the loop.
    segment = segment_end + 2;
  }
  return spans;
}

// The length of `folder` as the start of `path` through the separator after it, either separator
// matching either; none when the path does not lie inside the folder.
std::optional<std::size_t> inside_folder(std::string_view path, std::string_view folder) {
  while (!folder.empty() && is_separator(folder.back())) folder.remove_suffix(1);
  // Trailing separators are gone by now, so "/a/b/" and "/a/b" act alike, and an empty folder
  // contains nothing. Asking for a separator right after the folder keeps "/a/bc" from counting as
  // inside "/a/b".
  if (folder.empty() || path.size() <= folder.size() || !is_separator(path[folder.size()])) return std::nullopt;
  for (std::size_t i = 0; i < folder.size(); ++i) {
    if (path[i] != folder[i] && !(is_separator(path[i]) && is_separator(folder[i]))) return std::nullopt;
  }
  return folder.size() + 1;
}

// The shorter forms of a path, least shortened first: its first folder, "...", and ever fewer of its
// last parts; then "..." and its last part alone. A path inside `kept_folder` keeps that folder whole
// in every form and loses only the folders between it and the file's name. None when it has no
// middle to drop.
std::vector<std::string> shortened_paths(std::string_view path, std::string_view kept_folder) {
  std::vector<std::size_t> separators;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (is_separator(path[i])) separators.push_back(i);
  }
  std::vector<std::string> forms;
  if (const std::optional<std::size_t> kept = inside_folder(path, kept_folder)) {
    for (const std::size_t separator : separators) {
      // Separators up to the one that closes the folder are passed over. For "/g/saves/a/b.txt"
      // kept in "/g/saves" the length is 9, so only the separator at 10 is used, giving
      // "/g/saves/.../b.txt". A file directly in the folder has no shorter form.
      if (separator >= *kept)
        forms.push_back(fmt::format("{}{}{}", path.substr(0, *kept), kEllipsis, path.substr(separator)));
    }
    return forms;
  }
  // The head runs to the separator after its first named part: "/home/", "saves/", a drive.
  std::size_t head = 0;
  while (head < separators.size() && separators[head] == (head == 0 ? 0 : separators[head - 1] + 1)) ++head;
  // head has stepped over the separators at the very start. In "/home/u/x.txt" they lie at 0, 5
  // and 7, so head is 1 and "/home/" is kept. "/x.txt" has no separator left and yields no form.
  if (head >= separators.size()) return forms;
  const std::string_view kept_head = path.substr(0, separators[head] + 1);
  // Each round drops one more folder after the head; the example above gives "/home/.../x.txt"
  // here.
  for (std::size_t tail = head + 1; tail < separators.size(); ++tail) {
    forms.push_back(fmt::format("{}{}{}", kept_head, kEllipsis, path.substr(separators[tail])));
  }
  // The last form gives up the head too, as ".../x.txt". fit_message counts on the final entry
  // being the shortest.
  forms.push_back(fmt::format("{}{}", kEllipsis, path.substr(separators.back())));
  return forms;
}

// Where each line of `text` wrapped to `max_width` lies in it. A line feed ends a line; lines break
// between words, and a word too wide for a line of its own (a long path) after its last separator
// that fits, else after its last character that fits.
std::vector<PathSpan> wrap_spans(const GuiAssets* assets, std::string_view text, std::int32_t max_width) {
  const auto width = [&](std::size_t begin, std::size_t end) {
    return menu_draw::text_width(assets, text.substr(begin, end - begin));
  };
  std::vector<PathSpan> lines;
  // The end of the text is a valid start, for an empty last paragraph; the step past paragraph_end
  // then ends the loop. Paragraphs without words add no line, so blank lines vanish and an empty
  // text gives no lines.
  for (std::size_t paragraph = 0; paragraph <= text.size();) {
    std::size_t paragraph_end = text.find('\n', paragraph);
    if (paragraph_end == std::string_view::npos) paragraph_end = text.size();
    std::optional<PathSpan> line;
    for (std::size_t at = paragraph; at < paragraph_end;) {
      // Spaces are skipped only in search of the next word. Those between two words of one line
      // stay in it, as the span runs from its first word to the end of its last.
      if (text[at] == ' ') {
        ++at;
        continue;
      }
      const std::size_t word_end = std::min(text.find(' ', at), paragraph_end);
      // Measured from the start of the line, so the spaces before the word count too.
      if (line && width(line->begin, word_end) <= max_width) {
        line->end = word_end;
        at = word_end;
        continue;
      }
      if (line) lines.push_back(*line);
      std::size_t start = at;
      // Cuts lines off the front of the word until the rest fits. With the built-in font and a
      // width of 36, "saves/world" fits 6 characters, which gives the line "saves/" and leaves
      // "world" at 30.
      while (width(start, word_end) > max_width) {
        const std::string_view rest = text.substr(start, word_end - start);
        std::size_t taken = menu_draw::fit_text(assets, rest, max_width);
        if (taken == 0) {
          // Not even one character fits: each gets a line, so that the wrapping ends.
          menu_draw::next_char(rest, taken);
        } else if (const std::size_t separator = rest.substr(0, taken).find_last_of("/\\");
                   separator != std::string_view::npos && separator > 0) {
          // The separator stays at the end of the upper line. One at the very start is no place to
          // break, since it would stand on a line alone.
          taken = separator + 1;
        }
        lines.push_back({start, start + taken});
        start += taken;
      }
      line.reset();
      // What is left of a split word stays open, so that the following words can join it. When
      // single characters used the word up, there is nothing to open.
      if (start < word_end) line = PathSpan{start, word_end};
      at = word_end;
    }
    if (line) lines.push_back(*line);
    paragraph = paragraph_end + 1;
  }
  return lines;
}

// Copies the pieces, as the text is often a candidate string that dies before the lines are used.
// The spans must come from that same text.
std::vector<std::string> line_texts(std::string_view text, const std::vector<PathSpan>& spans) {
  std::vector<std::string> lines;
  for (const PathSpan& span : spans) lines.emplace_back(text.substr(span.begin, span.end - span.begin));
  return lines;
}

}  // namespace

// Returns a text that fits unchanged. Otherwise it makes room for the dots first: with the
// built-in font, 12 characters in a width of 60 leave 60 - 18 = 42, thus 7 characters and "...".
// With no room for a character, the dots are returned alone, even if they are wider than the
// limit.
std::string fit_label(const GuiAssets* assets, std::string_view text, std::int32_t max_width) {
  if (menu_draw::text_width(assets, text) <= max_width) return std::string(text);
  const std::int32_t room = saturating_add(max_width, -std::int64_t{menu_draw::text_width(assets, kEllipsis)});
  std::string fitted(text.substr(0, menu_draw::fit_text(assets, text, room)));
  fitted += kEllipsis;
  return fitted;
}

// Gives up as little as it can, in steps: the message as it is, then without line breaks, then
// with its paths shortened, and at last with its end cut. Each step starts from the text the one
// before left behind, and the first that fits in max_lines is returned.
std::vector<std::string> fit_message(const GuiAssets* assets, std::string_view text, std::int32_t max_width,
                                     std::size_t max_lines, std::string_view kept_folder) {
  // Needed for the cut at the end too, where max_lines - 1 would wrap for zero.
  if (max_lines == 0) return {};
  std::string message(text);
  for (std::size_t i = 0; i < message.size(); ++i) {
    // Erasing the carriage return moves the line feed to this position, so the pair becomes one
    // break. A carriage return on its own is turned into a line feed by the next test.
    if (message[i] == '\r' && i + 1 < message.size() && message[i + 1] == '\n') message.erase(i, 1);
    if (message[i] == '\r') message[i] = '\n';
    if (message[i] == '\t') message[i] = ' ';
  }
  const auto fits = [&](std::string_view candidate) -> std::optional<std::vector<std::string>> {
    const std::vector<PathSpan> spans = wrap_spans(assets, candidate, max_width);
    // An empty message wraps to no lines at all, which fits, so the result may be an empty list.
    if (spans.size() > max_lines) return std::nullopt;
    return line_texts(candidate, spans);
  };
  if (auto lines = fits(message)) return std::move(*lines);
  // Short of room, the line breaks go first: a list of reasons runs on in one line.
  std::string line = message;
  std::replace(line.begin(), line.end(), '\n', ' ');
  if (auto lines = fits(line)) return std::move(*lines);
  std::vector<PathSpan> spans = path_spans(line);
  // The longest path is shortened first, as it has the most to give; equal lengths keep their
  // order in the message.
  std::stable_sort(spans.begin(), spans.end(),
                   [](const PathSpan& a, const PathSpan& b) { return a.end - a.begin > b.end - b.begin; });
  // Shortening one path moves the ones after it: each is found again in the text as it now stands.
  std::vector<std::string> paths;
  // Copied out of the line, since the line is replaced while the paths are worked through.
  for (const PathSpan& span : spans) paths.push_back(line.substr(span.begin, span.end - span.begin));
  for (const std::string& path : paths) {
    // Finds the first copy still unshortened, so a path named twice is dealt with once for each
    // mention.
    const std::size_t at = line.find(path);
    if (at == std::string::npos) continue;
    std::string shortest;
    for (const std::string& form : shortened_paths(path, kept_folder)) {
      std::string candidate = line;
      candidate.replace(at, path.size(), form);
      if (auto lines = fits(candidate)) return std::move(*lines);
      // Overwritten by each form that fails, so it ends up holding the shortest one.
      shortest = std::move(candidate);
    }
    // Not enough by itself, but kept, so the next path is shortened on top of it. It is empty when
    // the path had no shorter form.
    if (!shortest.empty()) line = std::move(shortest);
  }
  // Only then is the end cut: the last line holds the rest, shortened with "...".
  const std::vector<PathSpan> wrapped = wrap_spans(assets, line, max_width);
  std::vector<std::string> lines = line_texts(line, std::vector(wrapped.begin(), wrapped.begin() + (max_lines - 1)));
  // Starts where the last allowed line starts but runs to the end of the text, so fit_label sees
  // it as too long and marks the cut.
  lines.push_back(fit_label(assets, std::string_view(line).substr(wrapped[max_lines - 1].begin), max_width));
  return lines;
}

}  // namespace menu

void Canvas::draw_text(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
                       std::uint32_t colour, std::uint8_t opacity) {
  std::int64_t pen = x;
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t ch = menu_draw::next_char(text, offset);
    // The built-in font would draw a space as a question mark, so spaces must not reach
    // paint_glyph. A character outside the 32-bit range is not painted, but its advance still
    // counts, so text that starts far to the left comes out in the right place.
    if (ch != U' ' && pen >= INT32_MIN && pen <= INT32_MAX) {
      paint_glyph(*this, assets, ch, static_cast<std::int32_t>(pen), y, colour, opacity);
    }
    pen += menu_draw::glyph_advance(assets, ch);
  }
}

void Canvas::draw_text_shadowed(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
                                std::uint32_t colour) {
  // The shadow goes first, one pixel right and down, so that the text lies over it.
  draw_text(assets, saturating_add(x, 1), saturating_add(y, 1), text, menu_draw::shadow_colour(colour), 255);
  draw_text(assets, x, y, text, colour, 255);
}

void Canvas::draw_centered_text(const GuiAssets* assets, std::int32_t centre_x, std::int32_t y, std::string_view text,
                                std::uint32_t colour) {
  // The width is halved toward zero: 25 puts the start 12 pixels left of the centre.
  const std::int32_t w = menu_draw::text_width(assets, text);
  draw_text_shadowed(assets, saturating_add(centre_x, -(w / 2)), y, text, colour);
}

// Makes bold by drawing each character twice, one pixel apart, and widening its step by one to
// match.
void Canvas::draw_bold_text_shadowed(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
                                     std::uint32_t colour, std::uint8_t opacity) {
  if (text.empty()) return;
  const std::uint32_t shadow = menu_draw::shadow_colour(colour);
  // All shadows are drawn before any of the text; in a single pass the shadow of a letter could
  // fall on the one before it.
  for (int pass = 0; pass < 2; ++pass) {
    std::int64_t pen = x;
    for (std::size_t offset = 0; offset < text.size();) {
      const std::size_t start = offset;
      const char32_t ch = menu_draw::next_char(text, offset);
      const std::string_view one = text.substr(start, offset - start);
      // Adding 0 only narrows the 64-bit pen, pinning it to the 32-bit range.
      const std::int32_t px = saturating_add(pen, 0);
      if (pass == 0) {
        draw_text(assets, saturating_add(px, 1), saturating_add(y, 1), one, shadow, opacity);
        // The second shadow belongs to the second stroke: one pixel for the stroke and one for the
        // shadow.
        draw_text(assets, saturating_add(px, 2), saturating_add(y, 1), one, shadow, opacity);
      } else {
        draw_text(assets, px, y, one, colour, opacity);
        draw_text(assets, saturating_add(px, 1), y, one, colour, opacity);
      }
      pen += menu_draw::glyph_advance(assets, ch) + 1;
    }
  }
}

// Draws the spans one after another, a character at a time, and returns where the pen ends, pinned
// to the 32-bit range.
std::int32_t Canvas::draw_styled_spans(const GuiAssets* assets, std::int32_t x, std::int32_t y,
                                       std::span<const TextSpan> spans, std::uint32_t default_colour) {
  constexpr std::int32_t kItalicWidth = 12;
  constexpr std::int32_t kItalicHeight = 8;
  std::int64_t pen = x;
  for (const TextSpan& span : spans) {
    const std::uint32_t colour = span_colour(span, default_colour);
    const std::int32_t bold = span.style.bold ? 1 : 0;
    for (std::size_t offset = 0; offset < span.text.size();) {
      const std::size_t start = offset;
      const char32_t ch = menu_draw::next_char(span.text, offset);
      const std::string_view one = std::string_view(span.text).substr(start, offset - start);
      const std::int32_t advance = menu_draw::glyph_advance(assets, ch);
      const std::int32_t px = saturating_add(pen, 0);
      if (span.style.italic) {
        // An italic character is drawn upright on a small canvas of its own and then copied over
        // row by row. Ink beyond 12 by 8 pixels is lost.
        Canvas glyph(kItalicWidth, kItalicHeight);
        glyph.draw_text(assets, 0, 0, one, colour, 255);
        if (bold != 0) glyph.draw_text(assets, 1, 0, one, colour, 255);
        for (std::int32_t r = 0; r < kItalicHeight; ++r) {
          // The slant in whole pixels: rows 0 to 3 move one to the right, rows 4 to 7 stay.
          const std::int32_t shift = (7 - r) / 4;
          for (std::int32_t i = 0; i < kItalicWidth; ++i) {
            // Only the alpha is taken from the small canvas; the colour comes from the span again.
            const std::uint32_t alpha = glyph.pixel(i, r) >> 24;
            if (alpha == 0) continue;
            blend_pixel(saturating_add(std::int64_t{px} + shift, i), saturating_add(y, r),
                        (colour & 0xFFFFFFu) | alpha << 24);
          }
        }
      } else {
        draw_text(assets, px, y, one, colour, 255);
        if (bold != 0) draw_text(assets, saturating_add(px, 1), y, one, colour, 255);
      }
      const std::int32_t line_width = saturating_add(advance, bold);
      // Lines are drawn per character, as wide as its step, so the pieces join without gaps. They
      // are drawn for spaces too, which draw_text itself leaves blank.
      if (span.style.strikethrough) fill_rect({px, saturating_add(y, 4), line_width, 1}, colour | 0xFF000000u);
      if (span.style.underlined) fill_rect({px, saturating_add(y, 8), line_width, 1}, colour | 0xFF000000u);
      pen += advance + bold;
    }
  }
  return saturating_add(pen, 0);
}

// Draws shadow and text at full strength on a canvas of their own and applies the opacity once
// while copying. Applied to each stroke instead, the shadow would show through the letters and
// doubled bold strokes would look denser.
void Canvas::draw_styled_line(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::span<const TextSpan> spans,
                              std::uint8_t opacity) {
  // Extra columns for what reaches past the last step, such as the shadow or the slant of an
  // italic.
  constexpr std::int32_t kOverhang = 12;
  // Text takes rows 0 to 7 and the underline row 8; the shadow's underline, one lower, is on row
  // 9.
  constexpr std::int32_t kLineRows = 11;
  std::int64_t w = 0;
  for (const TextSpan& span : spans) {
    for (std::size_t offset = 0; offset < span.text.size();) {
      // Adds up the same steps as draw_styled_spans, so the two must change together.
      w += menu_draw::glyph_advance(assets, menu_draw::next_char(span.text, offset)) + (span.style.bold ? 1 : 0);
    }
  }
  if (opacity == 0 || w <= 0) return;
  // Only the part over this canvas is set up, so the size of the temporary one is bounded by the
  // canvas width however long the text is.
  const std::int32_t left = std::max(x, 0);
  const std::int32_t right = std::min<std::int32_t>(width, saturating_add(std::int64_t{x} + w, kOverhang));
  if (left >= right) return;
  Canvas line(static_cast<std::uint32_t>(right - left), kLineRows);
  std::vector<TextSpan> shadows(spans.begin(), spans.end());
  for (TextSpan& shadow : shadows) {
    const std::uint32_t colour = menu_draw::shadow_colour(span_colour(shadow, 0xFFFFFFu));
    // Set on each copy, so that shadow_colour's result is used even for spans that had no colour
    // of their own. The caller's spans stay untouched.
    shadow.style.has_colour = true;
    shadow.style.colour = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                           static_cast<std::uint8_t>(colour >> 16)};
  }
  // Zero when the text starts on the canvas, negative when it starts left of it: x = -5 gives left
  // 0 and origin -5, so the first 5 columns fall away.
  const std::int32_t origin = saturating_add(x, -std::int64_t{left});
  line.draw_styled_spans(assets, saturating_add(origin, 1), 1, shadows, 0x3F3F3Fu);
  line.draw_styled_spans(assets, origin, 0, spans, 0xFFFFFFu);
  for (std::int32_t r = 0; r < kLineRows; ++r) {
    const std::int64_t ty = std::int64_t{y} + r;
    if (ty < 0 || ty >= height) continue;
    for (std::int32_t c = 0; c < line.width; ++c) {
      const std::int64_t tx = std::int64_t{left} + c;
      if (tx >= width) break;
      const std::uint32_t pixel = line.pixel(c, r);
      // As in paint_cell, products below 255 would round to alpha 0 and are skipped.
      const std::uint32_t p = (pixel >> 24) * opacity;
      if (p < 255) continue;
      // The colour bits go across just as the temporary canvas holds them, without store_colour;
      // only the alpha is scaled.
      blend_stored(static_cast<std::size_t>(ty) * static_cast<std::size_t>(width) + static_cast<std::size_t>(tx),
                   (pixel & 0xFFFFFFu) | (p / 255) << 24);
    }
  }
}

}  // namespace loam
