/*
 * Paints 2D menu graphics into a canvas of 32-bit pixels: glyphs, text, scaled and tiled images,
 * sprites and buttons, and further down the title panorama and the box blur. Text is decoded from
 * UTF-8 one character at a time, each character is resolved to a glyph source and painted, and a
 * pen moves on by that glyph's advance. Translucent drawing ends in one blending rule, which has a
 * shorter form for opaque destinations. An optional glint mask runs beside the pixels, and
 * whatever covers a pixel must also weaken its strength there. The blur works on whole rows
 * through 16-bit lanes, with scalar loops that give the same results as the SSE2 ones.
 */
#include "gui/menu_draw.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "gui/panorama.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace loam {
namespace {

// Used for a space in every font, even when a loaded font has its own glyph for it; draw_text also
// skips painting spaces.
constexpr std::int32_t kSpaceAdvance = 4;
// Five columns of a built-in glyph plus one of gap. It is also the advance of an ASCII cell
// without ink, and of the forced Unicode font when neither the character nor a question mark is
// found.
constexpr std::int32_t kDefaultAdvance = 6;
constexpr char32_t kQuestionMark = U'?';
constexpr std::int32_t kCellSize = 8;
// Width of the edge strip that draw_widget_sprite copies unscaled. Its minimum size of 6 is twice
// this value, so the two have to change together.
constexpr std::int32_t kWidgetBorder = 3;
// Icon texels with less alpha than this receive no glint in mark_item_glint.
constexpr std::uint8_t kMinGlintIconAlpha = 26;

// One built-in letter: the character, then its rows from top to bottom.
struct BuiltInGlyph {
  char32_t ch;
  std::array<std::uint8_t, 7> rows;
};

// 5 columns by 7 rows, bit 4 the leftmost column; stands in until the GUI assets are loaded.
constexpr std::array<BuiltInGlyph, 41> kBuiltInFont{{
    {U'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}}, {U'.', {0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C}},
    {U'/', {0x01, 0x02, 0x02, 0x04, 0x08, 0x08, 0x10}}, {U'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}},
    {U'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {U'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}},
    {U'3', {0x1E, 0x01, 0x01, 0x0E, 0x01, 0x01, 0x1E}}, {U'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}},
    {U'5', {0x1F, 0x10, 0x10, 0x1E, 0x01, 0x01, 0x1E}}, {U'6', {0x0E, 0x10, 0x10, 0x1E, 0x11, 0x11, 0x0E}},
    {U'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}}, {U'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}},
    {U'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x01, 0x0E}}, {U':', {0x00, 0x0C, 0x0C, 0x00, 0x0C, 0x0C, 0x00}},
    {U'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {U'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {U'C', {0x0F, 0x10, 0x10, 0x10, 0x10, 0x10, 0x0F}}, {U'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {U'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {U'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {U'G', {0x0F, 0x10, 0x10, 0x13, 0x11, 0x11, 0x0F}}, {U'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {U'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {U'J', {0x07, 0x02, 0x02, 0x02, 0x12, 0x12, 0x0C}},
    {U'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {U'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {U'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {U'N', {0x11, 0x19, 0x15, 0x13, 0x11, 0x11, 0x11}},
    {U'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {U'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {U'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {U'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {U'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {U'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {U'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {U'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {U'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {U'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {U'Y', {0x11, 0x11, 0x0A, 0x04, 0x04, 0x04, 0x04}}, {U'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {U'?', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},
}};

// Folds lower case to upper case, then searches the table from the front. The fallback takes the
// last entry, so the question mark has to stay last, and the array size has to match the number of
// entries: a larger size would put a zeroed entry at the end and draw unknown characters as
// blanks.
const std::array<std::uint8_t, 7>& built_in_rows(char32_t ch) {
  if (ch >= U'a' && ch <= U'z') ch = ch - U'a' + U'A';
  for (const BuiltInGlyph& glyph : kBuiltInFont) {
    if (glyph.ch == ch) return glyph.rows;
  }
  return kBuiltInFont.back().rows;  // the question mark
}

// The alpha byte is cleared before the conversion so that the OR can put the new alpha into an
// empty top byte. The result is in stored order, ready for blend_stored.
std::uint32_t stored_with_alpha(std::uint32_t colour, std::uint32_t alpha) {
  return menu_draw::store_colour(colour & 0xFFFFFFu) | alpha << 24;
}

// A glyph cell of 8 by 8 pixels in an image whose alpha alone is drawn.
struct CellGlyph {
  // Borrowed from the assets, which must outlive the cell.
  const GuiImage* image;
  std::uint32_t x;
  std::uint32_t y;
};

// Cell means an 8 by 8 area of a sheet, Unihex a bit pattern drawn at half size. None is the
// default of an unresolved glyph, and paint_glyph draws nothing for it.
enum class GlyphSource : std::uint8_t { Cell, Unihex, None };

// Which member counts depends on the source: `cell` for Cell, `unihex` for Unihex. The latter
// points into the assets' own table, so a resolved glyph is meant to be painted at once and not
// kept.
struct ResolvedGlyph {
  GlyphSource source = GlyphSource::None;
  CellGlyph cell{};
  const UnifontGlyph* unihex = nullptr;
};

// The sheet holds 16 cells to a row in code order. 'A' is 65, which is column 1 of row 4, so its
// cell starts at x 8, y 32. Callers pass codes below 128.
CellGlyph ascii_cell(const GuiAssets& assets, char32_t ch) {
  const std::uint32_t code = static_cast<std::uint32_t>(ch);
  return {&assets.ascii_font_sheet, (code % 16) * kCellSize, (code / 16) * kCellSize};
}

// Picks the picture for a character. With the Unicode font forced, unifont comes first and the
// ASCII sheet covers what it lacks. Otherwise the order is bitmap font, ASCII sheet for codes
// below 128, unifont, and at last the question mark of the ASCII sheet. Some glyph is returned for
// any input.
ResolvedGlyph resolve_glyph(const GuiAssets& assets, char32_t ch) {
  const std::uint32_t code = static_cast<std::uint32_t>(ch);
  if (assets.force_unicode_font) {
    if (auto found = assets.unifont.find(code); found != assets.unifont.end()) {
      return {GlyphSource::Unihex, {}, &found->second};
    }
    // A code of 128 or more has no cell on the ASCII sheet, so it becomes the question mark here.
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

// Measures the glyph from its ink. Columns are searched from the right, and the first one with a
// visible pixel decides: its index plus one is the width, plus one more for the gap. Ink reaching
// column 4 gives an advance of 6.
std::int32_t ascii_advance(const GuiAssets& assets, std::uint32_t code) {
  const CellGlyph cell = ascii_cell(assets, static_cast<char32_t>(code));
  const GuiImage& sheet = *cell.image;
  // The scan below reads the whole cell, so a sheet that does not contain it ends the program
  // instead of being read out of range.
  if (cell.x + kCellSize > sheet.width || cell.y + kCellSize > sheet.height) {
    fatal("ASCII font sheet is smaller than its 128 cells");
  }
  for (std::int32_t column = kCellSize - 1; column >= 0; --column) {
    for (std::uint32_t row = 0; row < kCellSize; ++row) {
      if (sheet.alpha_at(cell.x + static_cast<std::uint32_t>(column), cell.y + row) != 0) return column + 2;
    }
  }
  return kDefaultAdvance;
}

// Unihex glyphs are drawn at half size, so half the inked width counts, plus one pixel of gap. Ink
// from column 0 to 7 is 8 wide and advances by 4 + 1 = 5.
std::int32_t unifont_advance(const UnifontGlyph& glyph) {
  return static_cast<std::int32_t>(((glyph.right - glyph.left + 1) >> 1) + 1);
}

// Draws a sheet cell in one colour, with the sheet supplying only the alpha. Each pixel is clipped
// on its own in 64-bit coordinates, so a glyph may hang over any edge of the canvas or start near
// the ends of the 32-bit range.
void paint_cell(Canvas& canvas, const CellGlyph& cell, std::int32_t x, std::int32_t y, std::uint32_t colour,
                std::uint8_t opacity) {
  const GuiImage& image = *cell.image;
  // A cell too wide for its sheet is fatal, since reading on would run past the row; a cell that
  // is cut off at the bottom merely ends early in the loop.
  if (cell.x + kCellSize > image.width) fatal("font glyph cell lies outside its sheet");
  for (std::uint32_t row = 0; row < kCellSize; ++row) {
    const std::uint32_t source_row = cell.y + row;
    if (source_row >= image.height) break;
    const std::int64_t cy = std::int64_t{y} + row;
    if (cy < 0 || cy >= canvas.height) continue;
    for (std::uint32_t column = 0; column < kCellSize; ++column) {
      // Opacity times alpha, still scaled by 255. Below 255 the division would give alpha 0, so
      // the pixel is skipped. Opacity 128 on a solid texel gives 32640, and 32640 / 255 is alpha
      // 128.
      const std::uint32_t a = std::uint32_t{opacity} * image.alpha_at(cell.x + column, source_row);
      if (a < 255) continue;
      const std::int64_t cx = std::int64_t{x} + column;
      if (cx < 0 || cx >= canvas.width) continue;
      canvas.blend_stored(
          static_cast<std::size_t>(cy) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(cx),
          stored_with_alpha(colour, a / 255));
    }
  }
}

// Tests one source pixel. The leftmost column is the highest bit of the row word: in a glyph 8
// wide, column 0 is bit 7 and column 7 is bit 0. Columns right of the ink or of the glyph count as
// empty, which paint_unihex relies on when it asks for column n + 1.
bool unihex_inked(const UnifontGlyph& glyph, std::uint32_t row, std::int64_t column) {
  if (column > glyph.right || column >= glyph.width) return false;
  // A glyph record wider than its 32-bit row words has no bit for its leftmost columns.
  const std::uint32_t bit = glyph.width - 1 - static_cast<std::uint32_t>(column);
  if (bit >= 32) return false;
  return (glyph.rows[row] >> bit & 1u) != 0;
}

// Shrinks a glyph of 16 rows to 8 by merging blocks of 2 by 2 source pixels: a canvas pixel is
// inked when any of its four is. Drawing starts at the `left` column, so blank space before the
// ink takes no room.
void paint_unihex(Canvas& canvas, const UnifontGlyph& glyph, std::int32_t x, std::int32_t y, std::uint32_t colour,
                  std::uint8_t opacity) {
  if (opacity == 0) return;
  const std::int64_t inked_width = std::int64_t{glyph.right} - glyph.left + 1;
  // Rounded up so that an odd last column is still drawn, and held to 16 canvas pixels. A glyph
  // whose right edge lies before its left has no columns at all.
  const std::int64_t columns = inked_width <= 0 ? 0 : std::min<std::int64_t>((inked_width + 1) / 2, 16);
  const std::uint32_t value = (colour & 0xFFFFFFu) | std::uint32_t{opacity} << 24;
  for (std::uint32_t j = 0; j < 8; ++j) {
    for (std::int64_t k = 0; k < columns; ++k) {
      const std::int64_t n = std::int64_t{glyph.left} + 2 * k;
      const bool inked = unihex_inked(glyph, 2 * j, n) || unihex_inked(glyph, 2 * j, n + 1) ||
                         unihex_inked(glyph, 2 * j + 1, n) || unihex_inked(glyph, 2 * j + 1, n + 1);
      if (!inked) continue;
      // The sums are made in 64 bits and clamped. A position past the 32-bit range thus ends up at
      // its limit, outside the canvas, where blend_pixel drops it.
      canvas.blend_pixel(static_cast<std::int32_t>(std::clamp<std::int64_t>(x + k, INT32_MIN, INT32_MAX)),
                         static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{y} + j, INT32_MIN, INT32_MAX)),
                         value);
    }
  }
}

// Paints a letter of the built-in font, one blended pixel per set bit. Clipping is left to
// blend_pixel.
void paint_built_in(Canvas& canvas, char32_t ch, std::int32_t x, std::int32_t y, std::uint32_t colour,
                    std::uint8_t opacity) {
  if (opacity == 0) return;
  const auto& rows = built_in_rows(ch);
  const std::uint32_t value = (colour & 0xFFFFFFu) | std::uint32_t{opacity} << 24;
  for (std::int32_t j = 0; j < 7; ++j) {
    for (std::int32_t i = 0; i < 5; ++i) {
      // Bit 4 is column 0, so the shift runs from 4 down to 0 as i goes from left to right.
      if ((rows[static_cast<std::size_t>(j)] >> (4 - i) & 1u) == 0) continue;
      canvas.blend_pixel(x + i, y + j, value);
    }
  }
}

// Null assets select the built-in font, which lets menus show text before anything is loaded.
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

// Adds in 64 bits and clamps to the 32-bit range, so that extreme positions end up off the canvas
// instead of wrapping round onto it. Called with 0 as the second value it serves to narrow a
// 64-bit pen.
std::int32_t saturating_add(std::int64_t a, std::int64_t b) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(a + b, INT32_MIN, INT32_MAX));
}

// Packs the style's colour with its first component in the lowest byte, and leaves the alpha byte
// 0. Callers that need a solid colour add the alpha themselves.
std::uint32_t span_colour(const TextSpan& span, std::uint32_t default_colour) {
  if (!span.style.has_colour) return default_colour;
  return std::uint32_t{span.style.colour[0]} | std::uint32_t{span.style.colour[1]} << 8 |
         std::uint32_t{span.style.colour[2]} << 16;
}

// Nearest sampling along one axis, stepped without a division per pixel: offset * source / extent.
struct NearestStep {
  // Invariant: quotient * extent + remainder equals the current offset times source, and remainder
  // stays below extent. The quotient is therefore the sample index at every step.
  std::uint64_t quotient;
  std::uint64_t remainder;
  std::uint64_t step_quotient;
  std::uint64_t step_remainder;
  std::uint64_t extent;

  // Does the divisions once per row or column. The offset must not be negative and the extent must
  // be above 0. A source of 3 over an extent of 8 steps by 0 with remainder 3 and yields 0, 0, 0,
  // 1, 1, 1, 2, 2.
  NearestStep(std::int64_t offset, std::uint32_t source, std::int32_t extent_)
      : extent(static_cast<std::uint64_t>(extent_)) {
    const std::uint64_t numerator = static_cast<std::uint64_t>(offset) * source;
    quotient = numerator / extent;
    remainder = numerator % extent;
    step_quotient = source / extent;
    step_remainder = source % extent;
  }
  // One carry is enough: both remainders are below extent, so their sum is below twice the extent.
  void advance() {
    quotient += step_quotient;
    remainder += step_remainder;
    if (remainder >= extent) {
      remainder -= extent;
      ++quotient;
    }
  }
};

// A translucent source (alpha 1 to 254) over an opaque pixel. With l = 255 * 255 the blend rule's
// (sc * sa * 255 + dc * (255 - sa) * 255) / l equals (sc * sa + dc * (255 - sa)) / 255, and
// (x + 1 + (x >> 8)) >> 8 is that division for every x up to 255 * 255. The source's share is
// computed once, so that a run of pixels under one image texel reuses it.
struct TranslucentSource {
  std::array<std::uint32_t, 3> scaled{};  // each stored channel times the alpha, blue first
  std::uint32_t keep = 0;                 // 255 - alpha

  TranslucentSource() = default;
  TranslucentSource(std::uint32_t source, std::uint32_t sa) : keep(255 - sa) {
    for (std::size_t i = 0; i < 3; ++i) scaled[i] = (source >> (8 * i) & 0xFFu) * sa;
  }

  // The destination's alpha is not read and the result is always opaque, so this is for opaque
  // destinations only. A channel of 200 with alpha 100 over 50 mixes to 20000 + 50 * 155 = 27750,
  // and (27750 + 1 + 108) >> 8 is 108, the same as 27750 / 255 rounded down.
  std::uint32_t over(std::uint32_t destination) const {
    std::uint32_t result = 0xFF000000u;
    for (std::size_t i = 0; i < 3; ++i) {
      const std::uint32_t mixed = scaled[i] + (destination >> (8 * i) & 0xFFu) * keep;
      result |= ((mixed + 1 + (mixed >> 8)) >> 8) << (8 * i);
    }
    return result;
  }
};

}  // namespace

// A frame is cancelled when its flag is set or when a newer generation has replaced it. Without a
// flag it cannot be cancelled and latest_generation is not looked at; with a flag,
// latest_generation must point to something as well.
bool FrameCancelCheck::is_cancelled() const {
  if (cancelled == nullptr) return false;
  return cancelled->load(std::memory_order_acquire) || latest_generation->load(std::memory_order_acquire) != generation;
}

// Starts with every pixel 0, which is fully transparent, and without a glint mask. The product is
// taken in 64 bits so that it cannot wrap before the check, and each side must fit the signed
// fields. A zero side is allowed and gives an empty canvas.
Canvas::Canvas(std::uint32_t width_, std::uint32_t height_) {
  const std::uint64_t count = std::uint64_t{width_} * height_;
  if (count > std::numeric_limits<std::uint32_t>::max() || width_ > INT32_MAX || height_ > INT32_MAX) {
    fatal("canvas pixel count exceeds 32 bits");
  }
  pixels.assign(static_cast<std::size_t>(count), 0);
  width = static_cast<std::int32_t>(width_);
  height = static_cast<std::int32_t>(height_);
}

// Takes over a finished pixel vector by move. Its length must equal width times height exactly,
// because the drawing methods index by row and column without checking the vector again.
Canvas Canvas::from_pixels(std::vector<std::uint32_t> pixels_, std::uint32_t width_, std::uint32_t height_) {
  if (pixels_.size() != std::uint64_t{width_} * height_ || width_ > INT32_MAX || height_ > INT32_MAX) {
    fatal("canvas pixel vector does not match its size");
  }
  Canvas canvas;
  canvas.pixels = std::move(pixels_);
  canvas.width = static_cast<std::int32_t>(width_);
  canvas.height = static_cast<std::int32_t>(height_);
  return canvas;
}

// Reads the fourth value of the pixel's mask entry, or 0 when no mask exists. The position is not
// checked, so x and y have to lie on the canvas.
std::uint16_t Canvas::glint_strength(std::int32_t x, std::int32_t y) const {
  if (!glint_mask) return 0;
  return (*glint_mask)[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) *
                           kGlintValuesPerPixel +
                       3];
}

// The mask is made on first need, zeroed and sized from the pixel count at that moment. Canvases
// that never show a glint pay nothing for it, and the other methods take a missing mask as
// strength 0 everywhere.
std::vector<std::uint16_t>& Canvas::ensure_glint_mask() {
  if (!glint_mask) glint_mask.emplace(pixels.size() * kGlintValuesPerPixel, 0);
  return *glint_mask;
}

// The blending rule, for a source already in stored order and an index already inside the canvas.
// A transparent source changes neither pixel nor mask, and returning early for it also keeps the
// divisor l above 0.
void Canvas::blend_stored(std::size_t index, std::uint32_t source) {
  const std::uint32_t sa = source >> 24;
  if (sa == 0) return;
  const std::uint32_t destination = pixels[index];
  const std::uint32_t da = destination >> 24;
  if (da == 255) {
    blend_over_opaque(index, source, sa, destination);
    return;
  }
  // The weights of source and destination, scaled by 255, and their total, which is 255 times the
  // resulting alpha. Alpha 128 over alpha 128 gives e = 32640, h = 16256 and l = 48896, so the new
  // alpha is (48896 + 127) / 255 = 192.
  const std::uint32_t e = sa * 255;
  const std::uint32_t h = (255 - sa) * da;
  const std::uint32_t l = e + h;
  // Strength fades by the destination's share of the result, rounded to nearest. This has to come
  // before the shortcut for opaque sources, whose h of 0 brings the strength to 0.
  if (glint_mask) {
    std::uint16_t& strength = (*glint_mask)[index * kGlintValuesPerPixel + 3];
    strength = static_cast<std::uint16_t>((std::uint32_t{strength} * h + l / 2) / l);
  }
  if (sa == 255) {
    pixels[index] = source;
    return;
  }
  std::uint32_t result = ((l + 127) / 255) << 24;
  for (std::uint32_t shift = 0; shift < 24; shift += 8) {
    const std::uint32_t sc = source >> shift & 0xFFu;
    const std::uint32_t dc = destination >> shift & 0xFFu;
    // Dividing by the total undoes the alpha weighting, so stored colours are not premultiplied.
    // Over an empty pixel h is 0 and the source colour comes through unchanged.
    result |= ((sc * e + dc * h) / l) << shift;
  }
  pixels[index] = result;
}

// The common case of blending over an opaque pixel, where l is the constant 255 * 255: the same
// arithmetic as the general rule, with divisions the compiler turns into multiplications.
void Canvas::blend_over_opaque(std::size_t index, std::uint32_t source, std::uint32_t sa, std::uint32_t destination) {
  constexpr std::uint32_t kOpaqueTotal = 255 * 255;
  if (glint_mask) {
    // Same fading as in the general rule. Strength 200 under a source of alpha 128 becomes (200 *
    // 32385 + 32512) / 65025 = 100.
    const std::uint32_t h = (255 - sa) * 255;
    std::uint16_t& strength = (*glint_mask)[index * kGlintValuesPerPixel + 3];
    strength = static_cast<std::uint16_t>((std::uint32_t{strength} * h + kOpaqueTotal / 2) / kOpaqueTotal);
  }
  if (sa == 255) {
    pixels[index] = source;
    return;
  }
  pixels[index] = TranslucentSource(source, sa).over(destination);
}

// Cuts a run down to the canvas as a half-open span, adding in 64 bits so that x + w cannot
// overflow. On a canvas 100 wide, x -5 with width 20 gives 0 to 15. A run wholly outside gives a
// begin at or past its end, which callers either test for or let their loops pass over.
Canvas::Span Canvas::clip_columns(std::int32_t x, std::int32_t w) const {
  const std::int64_t end = std::min<std::int64_t>(width, std::int64_t{x} + w);
  return {std::max(x, 0), static_cast<std::int32_t>(std::max<std::int64_t>(end, 0))};
}

Canvas::Span Canvas::clip_rows(std::int32_t y, std::int32_t h) const {
  const std::int64_t end = std::min<std::int64_t>(height, std::int64_t{y} + h);
  return {std::max(y, 0), static_cast<std::int32_t>(std::max<std::int64_t>(end, 0))};
}

// The checked entry point: takes any position and a colour in the callers' order, drops what is
// transparent or off the canvas and converts the rest for blend_stored.
void Canvas::blend_pixel(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  if ((colour >> 24) == 0 || x < 0 || y < 0 || x >= width || y >= height) return;
  blend_stored(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x),
               menu_draw::store_colour(colour));
}

// Solid colours are written straight into the row, translucent ones go through the blending rule
// pixel by pixel. A zero or negative size clips to an empty span and draws nothing.
void Canvas::fill_rect(PixelRect rect, std::uint32_t colour) {
  const std::uint32_t alpha = colour >> 24;
  if (alpha == 0) return;
  const Span columns = clip_columns(rect.x, rect.width);
  const Span rows = clip_rows(rect.y, rect.height);
  if (columns.begin >= columns.end || rows.begin >= rows.end) return;
  const std::uint32_t stored = menu_draw::store_colour(colour);
  const auto w = static_cast<std::size_t>(width);
  for (std::int32_t y = rows.begin; y < rows.end; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * w;
    if (alpha == 255) {
      std::fill(pixels.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(columns.begin)),
                pixels.begin() + static_cast<std::ptrdiff_t>(row + static_cast<std::size_t>(columns.end)), stored);
      // The direct fill bypasses blend_stored, so the glint it covers must be cleared here, as an
      // opaque blend would have done. Otherwise the old glint would shine through the new surface.
      if (glint_mask) {
        for (std::int32_t x = columns.begin; x < columns.end; ++x) {
          (*glint_mask)[(row + static_cast<std::size_t>(x)) * kGlintValuesPerPixel + 3] = 0;
        }
      }
    } else {
      for (std::int32_t x = columns.begin; x < columns.end; ++x)
        blend_stored(row + static_cast<std::size_t>(x), stored);
    }
  }
}

// Stretches the whole image over `rect` with nearest sampling, and multiplies its alpha by
// `opacity`. Only the visible part is walked, but sampling is still measured from the edge of the
// full rect, so a clipped image shows the same texels as an unclipped one.
void Canvas::draw_image(const GuiImage& image, PixelRect rect, std::uint8_t opacity) {
  if (rect.width <= 0 || rect.height <= 0 || image.empty()) return;
  const Span columns = clip_columns(rect.x, rect.width);
  const Span rows = clip_rows(rect.y, rect.height);
  if (columns.begin >= columns.end || rows.begin >= rows.end) return;
  const auto w = static_cast<std::size_t>(width);
  // Read once for the whole call, since nothing in the loops creates a mask.
  const bool has_mask = glint_mask.has_value();
  // Starts at the first visible row's distance from the top of the rect, which is above 0 when the
  // rect begins above the canvas.
  NearestStep source_row(std::int64_t{rows.begin} - rect.y, image.height, rect.height);
  for (std::int32_t y = rows.begin; y < rows.end; ++y, source_row.advance()) {
    const std::uint32_t sy = static_cast<std::uint32_t>(std::min<std::uint64_t>(image.height - 1, source_row.quotient));
    const std::uint8_t* source = &image.pixels[std::size_t{sy} * image.width * 4];
    const std::size_t row = static_cast<std::size_t>(y) * w;
    NearestStep source_column(std::int64_t{columns.begin} - rect.x, image.width, rect.width);
    // An enlarged image repeats each texel over a run of pixels: its colour is worked out once.
    std::size_t texel = std::numeric_limits<std::size_t>::max();
    // These values belong to the texel loaded last. The marker starts at a value that no column
    // index reaches, so the first pixel of each row loads its texel.
    std::uint32_t a = 0;
    std::uint32_t colour = 0;
    TranslucentSource translucent;
    for (std::int32_t x = columns.begin; x < columns.end; ++x, source_column.advance()) {
      const std::size_t sx = static_cast<std::size_t>(std::min<std::uint64_t>(image.width - 1, source_column.quotient));
      if (sx != texel) {
        texel = sx;
        const std::uint8_t* p = source + sx * 4;
        a = p[3];
        // Rounded to nearest: alpha 200 at opacity 128 is (25600 + 127) / 255 = 100. Full opacity
        // skips the step.
        if (opacity != 255) a = (a * opacity + 127) / 255;
        colour = a << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]};
        // Prepared only for alpha 1 to 254. The inline path below is entered for just those
        // values, so it does not see the share of an earlier texel.
        if (a != 0 && a != 255) translucent = TranslucentSource(colour, a);
      }
      if (a == 0) continue;
      const std::size_t index = row + static_cast<std::size_t>(x);
      // The common case of a translucent image over an opaque picture without glint, inline.
      if (!has_mask && a != 255 && (pixels[index] >> 24) == 255) {
        pixels[index] = translucent.over(pixels[index]);
      } else {
        // Handles the other cases: opaque texels, destinations that are not opaque, and canvases
        // with a mask, whose strengths blend_stored has to fade.
        blend_stored(index, colour);
      }
    }
  }
}

// Repeats the image at its own size from the canvas's top left corner; the remainder of each
// coordinate by the image size picks the texel.
void Canvas::tile_image(const GuiImage& image) {
  if (image.empty() || width == 0 || height == 0) return;
  const auto w = static_cast<std::size_t>(width);
  for (std::int32_t y = 0; y < height; ++y) {
    const std::uint8_t* source =
        &image.pixels[(static_cast<std::uint32_t>(y) % image.height) * std::size_t{image.width} * 4];
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t* p = source + (static_cast<std::uint32_t>(x) % image.width) * 4;
      if (p[3] == 0) continue;
      blend_stored(
          static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x),
          std::uint32_t{p[3]} << 24 | std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]});
    }
  }
}

// Blends another canvas at an offset, clipping pixel by pixel, and carries its glint along. Source
// pixels are in stored order already and need no conversion.
void Canvas::draw_canvas(const Canvas& source, std::int32_t x, std::int32_t y) {
  for (std::int32_t sy = 0; sy < source.height; ++sy) {
    const std::int64_t dy = std::int64_t{y} + sy;
    if (dy < 0 || dy >= height) continue;
    for (std::int32_t sx = 0; sx < source.width; ++sx) {
      const std::int64_t dx = std::int64_t{x} + sx;
      if (dx < 0 || dx >= width) continue;
      const std::size_t source_index =
          static_cast<std::size_t>(sy) * static_cast<std::size_t>(source.width) + static_cast<std::size_t>(sx);
      const std::size_t index =
          static_cast<std::size_t>(dy) * static_cast<std::size_t>(width) + static_cast<std::size_t>(dx);
      const std::uint32_t pixel = source.pixels[source_index];
      // The blend has to come first: it fades the glint that was there, and the strength below is
      // worked out from the alpha it leaves behind.
      blend_stored(index, pixel);
      if (!source.glint_mask) continue;
      const std::uint16_t* entry = &(*source.glint_mask)[source_index * kGlintValuesPerPixel];
      if (entry[3] == 0) continue;
      // The mask is created only when a glinting source pixel turns up, so copying a canvas
      // without glint leaves the target without a mask.
      std::uint16_t* target = &ensure_glint_mask()[index * kGlintValuesPerPixel];
      const std::uint32_t sa = pixel >> 24;
      const std::uint32_t da = pixels[index] >> 24;
      target[0] = entry[0];
      target[1] = entry[1];
      target[2] = entry[2];
      // Rescales the strength to the source's share of the blended pixel. A source of alpha 128
      // and strength 255 over alpha 128 leaves alpha 192, and (128 * 255 + 96) / 192 is 170.
      target[3] = da == 0 ? 0 : static_cast<std::uint16_t>(std::min<std::uint32_t>(255, (sa * entry[3] + da / 2) / da));
    }
  }
}

namespace menu_draw {

// Decodes one UTF-8 character and moves `offset` past it. The offset must be below the text's
// size. Every path moves on by at least one byte, which is what ends the callers' loops. A bad
// lead byte, a sequence cut short or a wrong continuation byte gives U+FFFD and uses up one byte,
// so decoding resumes at the next one.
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
    ++offset;
    return U'\uFFFD';
  }
  if (offset + length > text.size()) {
    ++offset;
    return U'\uFFFD';
  }
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(offset + i) & 0xC0) != 0x80) {
      ++offset;
      return U'\uFFFD';
    }
    // Each continuation byte adds six bits: E2 82 AC starts with 2, becomes 0x82 and then 0x20AC.
    value = value << 6 | (byte(offset + i) & 0x3F);
  }
  offset += length;
  return value;
}

// How far the pen moves after a character. Outside the forced Unicode font the sources are tried
// in the same order as in resolve_glyph, so a change to the order there has to be made here too,
// or letters will overlap or drift apart.
std::int32_t glyph_advance(const GuiAssets* assets, char32_t ch) {
  if (assets == nullptr) return ch == U' ' ? kSpaceAdvance : kDefaultAdvance;
  if (ch == U' ') return kSpaceAdvance;
  const std::uint32_t code = static_cast<std::uint32_t>(ch);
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
  // This recursion ends after one step: the question mark is below 128, so it is answered by the
  // bitmap font or by the ASCII sheet.
  return glyph_advance(assets, kQuestionMark);
}

// Sum of the advances, so the gap after the last character is included. Empty text is 0 wide.
std::int32_t text_width(const GuiAssets* assets, std::string_view text) {
  std::int32_t width = 0;
  for (std::size_t offset = 0; offset < text.size();) width += glyph_advance(assets, next_char(text, offset));
  return width;
}

// Returns how many bytes of the text fit, always at a character boundary, so the result can be
// used to cut the string. An exact fit still counts. Without assets "ABC" measures 6 a letter: a
// limit of 13 takes 12 but not 18, and the result is 2.
std::size_t fit_text(const GuiAssets* assets, std::string_view text, std::int32_t max_width) {
  std::int64_t sum = 0;
  for (std::size_t offset = 0; offset < text.size();) {
    const std::size_t start = offset;
    sum += glyph_advance(assets, next_char(text, offset));
    if (sum > max_width) return start;
  }
  return text.size();
}

// Maps a position d in the drawn extent to a position in the sprite. Without nine-slicing the
// sprite simply repeats. With it, both borders keep their size and the middle is stretched or
// repeated. For extent 100, sprite 20 and borders of 3, d 99 maps to 19, and d 50 to 3 + 47 * 14 /
// 94 = 10 stretched or 3 + 47 % 14 = 8 repeated.
std::int32_t sprite_source_offset(bool nine_slice, bool stretch_inner, std::int32_t d, std::int32_t extent,
                                  std::int32_t sprite_extent, std::int32_t start_border, std::int32_t end_border) {
  if (!nine_slice) return d % sprite_extent;
  // Borders shrink to half the extent when the target is too small for both, so that they do not
  // overlap.
  const std::int32_t c1 = std::min(start_border, extent / 2);
  const std::int32_t c2 = std::min(end_border, extent / 2);
  if (d < c1) return d;
  if (d >= extent - c2) return static_cast<std::int32_t>(std::int64_t{d} - extent + sprite_extent);
  // Must be above 0, because it is the divisor of the repeating case. draw_gui_sprite sees to that
  // by refusing borders that fill the sprite.
  const std::int64_t inner_source = std::int64_t{sprite_extent} - c1 - c2;
  const std::int64_t inner_extent = std::int64_t{extent} - c1 - c2;
  if (stretch_inner) return static_cast<std::int32_t>(c1 + (std::int64_t{d} - c1) * inner_source / inner_extent);
  return static_cast<std::int32_t>(c1 + (std::int64_t{d} - c1) % inner_source);
}

}  // namespace menu_draw

// Draws from left to right, with y as the top of the glyphs. The pen is 64 bits wide and moves on
// even where a glyph is skipped, so long text or a far-off start does not wrap back into view.
void Canvas::draw_text(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
                       std::uint32_t colour, std::uint8_t opacity) {
  std::int64_t pen = x;
  for (std::size_t offset = 0; offset < text.size();) {
    const char32_t ch = menu_draw::next_char(text, offset);
    if (ch != U' ' && pen >= INT32_MIN && pen <= INT32_MAX) {
      paint_glyph(*this, assets, ch, static_cast<std::int32_t>(pen), y, colour, opacity);
    }
    pen += menu_draw::glyph_advance(assets, ch);
  }
}

// The shadow goes first, one pixel right and down, so that the text covers it where they overlap.
void Canvas::draw_text_shadowed(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
                                std::uint32_t colour) {
  draw_text(assets, saturating_add(x, 1), saturating_add(y, 1), text, menu_draw::shadow_colour(colour), 255);
  draw_text(assets, x, y, text, colour, 255);
}

// Half the width is rounded down: text 13 wide starts 6 left of the centre.
void Canvas::draw_centered_text(const GuiAssets* assets, std::int32_t centre_x, std::int32_t y, std::string_view text,
                                std::uint32_t colour) {
  const std::int32_t w = menu_draw::text_width(assets, text);
  draw_text_shadowed(assets, saturating_add(centre_x, -(w / 2)), y, text, colour);
}

// Boldness comes from drawing each character twice, one pixel apart, and the pen takes one extra
// pixel to make room.
void Canvas::draw_bold_text_shadowed(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
                                     std::uint32_t colour, std::uint8_t opacity) {
  if (text.empty()) return;
  const std::uint32_t shadow = menu_draw::shadow_colour(colour);
  // All shadows are drawn before any letter. In a single pass, the shadow of one character could
  // fall on the finished letter before it.
  for (int pass = 0; pass < 2; ++pass) {
    std::int64_t pen = x;
    for (std::size_t offset = 0; offset < text.size();) {
      const std::size_t start = offset;
      const char32_t ch = menu_draw::next_char(text, offset);
      // The character's original bytes are passed on, so draw_text decodes them again to the same
      // result, malformed ones included.
      const std::string_view one = text.substr(start, offset - start);
      const std::int32_t px = saturating_add(pen, 0);
      if (pass == 0) {
        draw_text(assets, saturating_add(px, 1), saturating_add(y, 1), one, shadow, opacity);
        draw_text(assets, saturating_add(px, 2), saturating_add(y, 1), one, shadow, opacity);
      } else {
        draw_text(assets, px, y, one, colour, opacity);
        draw_text(assets, saturating_add(px, 1), y, one, colour, opacity);
      }
      pen += menu_draw::glyph_advance(assets, ch) + 1;
    }
  }
}

// Draws runs of differently styled text on one line and returns the x position after the last
// character, clamped to 32 bits, so that more can follow there.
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
        // Italic glyphs are first drawn upright on a small transparent canvas and then copied row
        // by row with a slant. Ink beyond its 12 by 8 pixels is cut off.
        Canvas glyph(kItalicWidth, kItalicHeight);
        glyph.draw_text(assets, 0, 0, one, colour, 255);
        if (bold != 0) glyph.draw_text(assets, 1, 0, one, colour, 255);
        for (std::int32_t r = 0; r < kItalicHeight; ++r) {
          // Integer division makes this 1 for rows 0 to 3 and 0 for rows 4 to 7, so the upper half
          // leans one pixel to the right.
          const std::int32_t shift = (7 - r) / 4;
          for (std::int32_t i = 0; i < kItalicWidth; ++i) {
            const std::uint32_t alpha = glyph.pixel(i, r) >> 24;
            if (alpha == 0) continue;
            // Only the scratch pixel's alpha is used. The colour comes from the span again, since
            // scratch pixels are in stored order while blend_pixel expects the callers' order.
            blend_pixel(saturating_add(std::int64_t{px} + shift, i), saturating_add(y, r),
                        (colour & 0xFFFFFFu) | alpha << 24);
          }
        }
      } else {
        draw_text(assets, px, y, one, colour, 255);
        if (bold != 0) draw_text(assets, saturating_add(px, 1), y, one, colour, 255);
      }
      // As wide as the step the pen takes below, so the lines of neighbouring characters meet
      // without a gap.
      const std::int32_t line_width = saturating_add(advance, bold);
      // Span colours may come with alpha 0, which fill_rect would ignore, hence the forced full
      // alpha.
      if (span.style.strikethrough) fill_rect({px, saturating_add(y, 4), line_width, 1}, colour | 0xFF000000u);
      if (span.style.underlined) fill_rect({px, saturating_add(y, 8), line_width, 1}, colour | 0xFF000000u);
      pen += advance + bold;
    }
  }
  return saturating_add(pen, 0);
}

// Draws a shadowed line at a given opacity. Shadow and text are first put together at full
// strength on a canvas of their own and faded as one picture; fading them separately would let the
// shadow show through the letters.
void Canvas::draw_styled_line(const GuiAssets* assets, std::int32_t x, std::int32_t y, std::span<const TextSpan> spans,
                              std::uint8_t opacity) {
  // Extra columns to the right of the measured width for what sticks out of it, such as the
  // shadow's offset and the italic slant. The 11 rows hold the underline at row 8 and its shadow
  // at row 9.
  constexpr std::int32_t kOverhang = 12;
  constexpr std::int32_t kLineRows = 11;
  // Measured with the same advances, bold pixel included, that draw_styled_spans uses to move its
  // pen.
  std::int64_t w = 0;
  for (const TextSpan& span : spans) {
    for (std::size_t offset = 0; offset < span.text.size();) {
      w += menu_draw::glyph_advance(assets, menu_draw::next_char(span.text, offset)) + (span.style.bold ? 1 : 0);
    }
  }
  if (opacity == 0 || w <= 0) return;
  // The scratch canvas covers only the visible columns, so a very long line costs no more than the
  // canvas width.
  const std::int32_t left = std::max(x, 0);
  const std::int32_t right = std::min<std::int32_t>(width, saturating_add(std::int64_t{x} + w, kOverhang));
  if (left >= right) return;
  Canvas line(static_cast<std::uint32_t>(right - left), kLineRows);
  // Copied because each shadow colour is derived from its span's own colour and has to be written
  // back into the style. Spans without a colour count as white.
  std::vector<TextSpan> shadows(spans.begin(), spans.end());
  for (TextSpan& shadow : shadows) {
    const std::uint32_t colour = menu_draw::shadow_colour(span_colour(shadow, 0xFFFFFFu));
    shadow.style.has_colour = true;
    shadow.style.colour = {static_cast<std::uint8_t>(colour), static_cast<std::uint8_t>(colour >> 8),
                           static_cast<std::uint8_t>(colour >> 16)};
  }
  // Where the line starts on the scratch canvas: 0 normally, negative when it begins left of the
  // canvas. For x -30, left is 0 and the origin -30, which cuts off the first 30 columns.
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
      // Products below 255 would divide to alpha 0 and are skipped. Scratch pixels are already in
      // stored order, so they go to blend_stored without conversion.
      const std::uint32_t p = (pixel >> 24) * opacity;
      if (p < 255) continue;
      blend_stored(static_cast<std::size_t>(ty) * static_cast<std::size_t>(width) + static_cast<std::size_t>(tx),
                   (pixel & 0xFFFFFFu) | (p / 255) << 24);
    }
  }
}

// Draws a sprite by its scaling rule: stretched as a whole, nine-sliced, or repeated for any other
// kind. Positions are first found in the rule's own units and then scaled to the image, so an
// image of a higher resolution works with the same rule.
void Canvas::draw_gui_sprite(const GuiImage& image, PixelRect rect, const GuiScaling& scaling) {
  if (image.empty() || rect.width <= 0 || rect.height <= 0) return;
  if (scaling.kind == GuiScalingKind::Stretch) {
    draw_image(image, rect, 255);
    return;
  }
  const bool nine = scaling.kind == GuiScalingKind::NineSlice;
  if (scaling.width <= 0 || scaling.height <= 0) return;
  // Bad borders draw nothing. The strict comparison leaves at least one unit between the borders,
  // so the middle section is never empty and sprite_source_offset does not divide by 0.
  if (nine && (scaling.left < 0 || scaling.top < 0 || scaling.right < 0 || scaling.bottom < 0 ||
               std::int64_t{scaling.left} + scaling.right >= scaling.width ||
               std::int64_t{scaling.top} + scaling.bottom >= scaling.height)) {
    return;
  }
  const Span columns = clip_columns(rect.x, rect.width);
  const Span rows = clip_rows(rect.y, rect.height);
  if (columns.begin >= columns.end || rows.begin >= rows.end) return;
  // The source column depends on x alone, so it is worked out once here and reused for every row.
  std::vector<std::uint32_t> source_columns(static_cast<std::size_t>(columns.end - columns.begin));
  for (std::int32_t x = columns.begin; x < columns.end; ++x) {
    const std::int32_t offset = menu_draw::sprite_source_offset(nine, scaling.stretch_inner, x - rect.x, rect.width,
                                                                scaling.width, scaling.left, scaling.right);
    // Scales from rule units to image pixels: offset 5 of a rule 16 wide reads column 10 of an
    // image 32 wide. The offset stays below the rule's width, which keeps the column inside the
    // image.
    source_columns[static_cast<std::size_t>(x - columns.begin)] = static_cast<std::uint32_t>(
        static_cast<std::uint64_t>(offset) * image.width / static_cast<std::uint64_t>(scaling.width));
  }
  const auto w = static_cast<std::size_t>(width);
  for (std::int32_t y = rows.begin; y < rows.end; ++y) {
    const std::int32_t offset = menu_draw::sprite_source_offset(nine, scaling.stretch_inner, y - rect.y, rect.height,
                                                                scaling.height, scaling.top, scaling.bottom);
    const auto sy = static_cast<std::uint32_t>(static_cast<std::uint64_t>(offset) * image.height /
                                               static_cast<std::uint64_t>(scaling.height));
    const std::size_t row = static_cast<std::size_t>(y) * w;
    for (std::int32_t x = columns.begin; x < columns.end; ++x) {
      const std::uint32_t colour = image.rgba_at(source_columns[static_cast<std::size_t>(x - columns.begin)], sy);
      if ((colour >> 24) == 0) continue;
      blend_stored(row + static_cast<std::size_t>(x), menu_draw::store_colour(colour));
    }
  }
}

// Nine-slices with a fixed border of 3 image pixels and a stretched middle. When the image or the
// target is under 6 pixels on either side, the borders do not fit and the image is stretched
// whole.
void Canvas::draw_widget_sprite(const GuiImage& image, PixelRect rect) {
  constexpr std::int32_t kMinNineSliceSize = 6;
  if (static_cast<std::int64_t>(image.width) < kMinNineSliceSize ||
      static_cast<std::int64_t>(image.height) < kMinNineSliceSize || rect.width < kMinNineSliceSize ||
      rect.height < kMinNineSliceSize) {
    draw_image(image, rect, 255);
    return;
  }
  // Maps a target offset to an image offset. For a target of 200 and an image of 20, 199 maps to
  // 19 and 100 to 97 * 14 / 194 + 3 = 10. At an extent of exactly 6 the two border cases cover
  // everything, so the division by extent - 6 is not reached.
  const auto map = [](std::int64_t o, std::int64_t extent, std::int64_t image_extent) {
    if (o < kWidgetBorder) return o;
    if (o >= extent - kWidgetBorder) return o + image_extent - extent;
    return (o - kWidgetBorder) * (image_extent - 2 * kWidgetBorder) / (extent - 2 * kWidgetBorder) + kWidgetBorder;
  };
  const Span columns = clip_columns(rect.x, rect.width);
  const Span rows = clip_rows(rect.y, rect.height);
  const auto w = static_cast<std::size_t>(width);
  for (std::int32_t y = rows.begin; y < rows.end; ++y) {
    const auto sy = static_cast<std::uint32_t>(map(std::int64_t{y} - rect.y, rect.height, image.height));
    for (std::int32_t x = columns.begin; x < columns.end; ++x) {
      const auto sx = static_cast<std::uint32_t>(map(std::int64_t{x} - rect.x, rect.width, image.width));
      const std::uint32_t colour = image.rgba_at(sx, sy);
      if ((colour >> 24) == 0) continue;
      blend_stored(static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x), menu_draw::store_colour(colour));
    }
  }
}

// Draws the button's box and then its label in the middle. An inactive button uses the disabled
// picture even when highlighted.
void Canvas::draw_button(const GuiAssets* assets, PixelRect rect, bool active, bool highlighted,
                         std::string_view label) {
  constexpr std::uint32_t kActiveLabel = 0xFFFFFF;
  constexpr std::uint32_t kInactiveLabel = 0xA0A0A0;
  if (assets != nullptr) {
    const GuiImage& image = !active       ? assets->button_disabled
                            : highlighted ? assets->button_highlighted
                                          : assets->button;
    draw_widget_sprite(image, rect);
  } else {
    // Without assets the frame is a full rectangle with a smaller one on top, leaving a border one
    // pixel wide. For a tiny button the inner size turns 0 or negative and fill_rect draws
    // nothing.
    fill_rect(rect, highlighted ? 0xFFE6E6E6u : 0xFF787878u);
    fill_rect({saturating_add(rect.x, 1), saturating_add(rect.y, 1), saturating_add(rect.width, -2),
               saturating_add(rect.height, -2)},
              0xFF373737u);
  }
  // Centres the 8-pixel text height: a button 20 high puts the label 6 pixels below its top.
  draw_centered_text(assets, saturating_add(rect.x, rect.width / 2),
                     saturating_add(rect.y, (std::int64_t{rect.height} - 8) / 2), label,
                     active ? kActiveLabel : kInactiveLabel);
}

// Records where an item's glint shows, and with which texture coordinates. Call it after the icon
// has been drawn into `rect`: canvas pixels that are still transparent get no mark, and drawing
// the icon afterwards would fade the marks.
void Canvas::mark_item_glint(const GuiImage& icon, PixelRect rect, const std::optional<GlintUvRect>& uv_rect,
                             const GlintUvMap* uv_map) {
  if (rect.width <= 0 || rect.height <= 0 || icon.empty()) return;
  std::vector<std::uint16_t>& mask = ensure_glint_mask();
  const Span columns = clip_columns(rect.x, rect.width);
  const Span rows = clip_rows(rect.y, rect.height);
  // The map has one entry per texel of a 16 by 16 icon, so icons of any other size do without it.
  const bool use_map = uv_map != nullptr && icon.width == 16 && icon.height == 16;
  // Turns 0 to 1 into the full 16-bit range, clamping what lies outside.
  const auto to_unit = [](float value) {
    if (!(value == value)) return std::uint16_t{0};  // not-a-number would make the cast undefined
    return static_cast<std::uint16_t>(std::round(std::clamp(value, 0.0f, 1.0f) * 65535.0f));
  };
  for (std::int32_t y = rows.begin; y < rows.end; ++y) {
    const std::int64_t dy = std::int64_t{y} - rect.y;
    // The icon texel under this canvas pixel, by nearest sampling measured from the unclipped rect
    // as in draw_image.
    const auto iy = static_cast<std::uint32_t>(std::min<std::int64_t>(icon.height - 1, dy * icon.height / rect.height));
    for (std::int32_t x = columns.begin; x < columns.end; ++x) {
      const std::int64_t dx = std::int64_t{x} - rect.x;
      const auto ix = static_cast<std::uint32_t>(std::min<std::int64_t>(icon.width - 1, dx * icon.width / rect.width));
      const std::uint32_t ia = icon.alpha_at(ix, iy);
      const std::size_t index =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x);
      const std::uint32_t ca = pixels[index] >> 24;
      if (ia < kMinGlintIconAlpha || ca == 0) continue;
      // The icon's alpha as a share of the pixel's alpha, capped at 255. Icon alpha 100 on a pixel
      // of alpha 200 gives (25500 + 100) / 200 = 128. Strength times pixel alpha thus stays near
      // the icon's own alpha.
      const auto strength = static_cast<std::uint16_t>(std::min<std::uint32_t>(255, (ia * 255 + ca / 2) / ca));
      std::uint16_t u = 0;
      std::uint16_t v = 0;
      std::uint16_t flag = 0;
      const GlintUvEntry* entry = use_map ? &(*uv_map)[iy * 16 + ix] : nullptr;
      // Coordinates come from the map entry if it is set, else from uv_rect, else from the
      // position inside the rect. The flag is 1 for the first two and 0 for the last, so a reader
      // of the mask can tell them apart.
      if (entry != nullptr && entry->flag != 0) {
        u = entry->u;
        v = entry->v;
        flag = 1;
      } else {
        // Half a pixel is added to sample at pixel centres. In a rect 16 wide the first column is
        // 0.03125, which is stored as 2048.
        const float tu = (static_cast<float>(dx) + 0.5f) / static_cast<float>(rect.width);
        const float tv = (static_cast<float>(dy) + 0.5f) / static_cast<float>(rect.height);
        if (uv_rect) {
          u = to_unit(uv_rect->u_min + tu * (uv_rect->u_max - uv_rect->u_min));
          v = to_unit(uv_rect->v_min + tv * (uv_rect->v_max - uv_rect->v_min));
          flag = 1;
        } else {
          u = to_unit(tu);
          v = to_unit(tv);
        }
      }
      std::uint16_t* target = &mask[index * kGlintValuesPerPixel];
      target[0] = u;
      target[1] = v;
      target[2] = flag;
      target[3] = strength;
    }
  }
}

}  // namespace loam

namespace loam::menu_draw {
namespace {

// The title panorama turns by 2 degrees per unit of angle.
constexpr float kRadiansPerAngleUnit = 0.034906585f;
// Bounds the window to 2 * 10 + 1 = 21 pixels. The lane limits and the exact division below are
// stated for that size, so a larger radius needs both worked out again.
constexpr std::uint8_t kMaxBlurRadius = 10;
// Repeating a box blur brings it close to a Gaussian one, while the cost per pixel does not depend
// on the radius.
constexpr int kBlurIterations = 3;

// The blue, green and red bytes of a stored pixel spread into 16-bit lanes of one word, so that a
// running window sum of all three is one addition; no lane can exceed 21 * 255.
constexpr std::uint64_t spread(std::uint32_t pixel) {
  return (pixel & 0xFFu) | std::uint64_t{pixel & 0xFF00u} << 8 | std::uint64_t{pixel & 0xFF0000u} << 16;
}

// Exact division of a window sum (at most 21 * 255) by the odd window size n of 3 to 21:
// (sum * m) >> 17 with m = ceil(2^17 / n) is exact for every such sum, and m fits 16 bits, so the
// row loops can run it on 16-bit vector lanes.
struct LaneDivider {
  std::uint16_t multiplier;
  // For n = 3 the multiplier is (131072 + 2) / 3 = 43691, and the largest sum, 765, gives 765 *
  // 43691 >> 17 = 255. An n below 3 would give a multiplier too large for 16 bits, which is why a
  // blur of radius 0 has to be turned away earlier.
  explicit LaneDivider(std::uint32_t n) : multiplier(static_cast<std::uint16_t>(((1u << 17) + n - 1) / n)) {}
  std::uint32_t operator()(std::uint16_t sum) const { return (std::uint32_t{sum} * multiplier) >> 17; }
};

// `spread` over a row. With SSE2, the bytes of two pixels widen into 16-bit lanes at once and the
// alpha lane is cleared.
void spread_pixels(const std::uint32_t* source, std::uint64_t* target, std::size_t width) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  // The arguments run from the highest lane down, so the zeros fall on lanes 7 and 3, the alpha
  // lanes of the two pixels.
  const __m128i colour_lanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
  for (; x + 4 <= width; x += 4) {
    const __m128i four = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x),
                     _mm_and_si128(_mm_unpacklo_epi8(four, zero), colour_lanes));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x + 2),
                     _mm_and_si128(_mm_unpackhi_epi8(four, zero), colour_lanes));
  }
#endif
  // Finishes the last columns that do not fill a group of four, or the whole row where SSE2 is not
  // available.
  for (; x < width; ++x) target[x] = spread(source[x]);
}

// One row of averages from the window sums of the horizontal pass, each a `spread` word: stored
// pixels with alpha 0xFF. With SSE2, four columns at a time: (sum * m) >> 17 is the high half of
// the 16-bit product shifted once more, and the empty fourth lane of each word becomes the alpha.
void write_row_averages(const std::uint64_t* windows, std::uint32_t* target, std::size_t width,
                        const LaneDivider& divide) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i multiplier = _mm_set1_epi16(static_cast<std::int16_t>(divide.multiplier));
  const __m128i alpha = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
  const auto quotients = [&](const std::uint64_t* sums) {
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
    // The high half of the product is a shift by 16, and one more makes the 17 that LaneDivider
    // uses, so both paths give equal pixels.
    return _mm_srli_epi16(_mm_mulhi_epu16(lanes, multiplier), 1);
  };
  for (; x + 4 <= width; x += 4) {
    // Packing saturates at 255, but an average of bytes does not exceed that, so nothing is lost.
    const __m128i bytes = _mm_packus_epi16(quotients(windows + x), quotients(windows + x + 2));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), _mm_or_si128(bytes, alpha));
  }
#endif
  for (; x < width; ++x) {
    const std::uint64_t sums = windows[x];
    target[x] = divide(static_cast<std::uint16_t>(sums)) | divide(static_cast<std::uint16_t>(sums >> 16)) << 8 |
                divide(static_cast<std::uint16_t>(sums >> 32)) << 16 | 0xFF000000u;
  }
}

// The vertical pass keeps each column's sums as the 16-bit halves of the pixel words hold them:
// blue and red alternate in `blue_red`, green and alpha in `green_alpha` (two entries per column).
// Adds row `entering` to the sums and, when given, takes row `leaving` out.
void move_column_windows(std::uint16_t* blue_red, std::uint16_t* green_alpha, const std::uint32_t* entering,
                         const std::uint32_t* leaving, std::size_t width) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i low_bytes = _mm_set1_epi16(0x00FF);
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= width; x += 4) {
    const __m128i in = _mm_loadu_si128(reinterpret_cast<const __m128i*>(entering + x));
    const __m128i out = leaving != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(leaving + x)) : zero;
    __m128i* br = reinterpret_cast<__m128i*>(blue_red + 2 * x);
    __m128i* ga = reinterpret_cast<__m128i*>(green_alpha + 2 * x);
    // Masking the low byte of each 16-bit half leaves blue and red; the shift by 8 in the next
    // line leaves green and alpha. Adding before subtracting keeps a lane at 22 * 255 = 5610 at
    // most, far below the 16-bit limit.
    const __m128i br_sums = _mm_add_epi16(_mm_loadu_si128(br), _mm_and_si128(in, low_bytes));
    const __m128i ga_sums = _mm_add_epi16(_mm_loadu_si128(ga), _mm_srli_epi16(in, 8));
    _mm_storeu_si128(br, _mm_sub_epi16(br_sums, _mm_and_si128(out, low_bytes)));
    _mm_storeu_si128(ga, _mm_sub_epi16(ga_sums, _mm_srli_epi16(out, 8)));
  }
#endif
  for (; x < width; ++x) {
    const std::uint32_t in = entering[x];
    // Without a leaving row zero is taken out, which is how blur_canvas fills the first window.
    const std::uint32_t out = leaving != nullptr ? leaving[x] : 0;
    const auto lane = [](std::uint16_t sum, std::uint32_t add, std::uint32_t take) {
      // Masks to one byte, so callers can pass the pixel shifted without clearing the higher
      // channels.
      return static_cast<std::uint16_t>(sum + (add & 0xFFu) - (take & 0xFFu));
    };
    blue_red[2 * x] = lane(blue_red[2 * x], in, out);
    blue_red[2 * x + 1] = lane(blue_red[2 * x + 1], in >> 16, out >> 16);
    green_alpha[2 * x] = lane(green_alpha[2 * x], in >> 8, out >> 8);
    green_alpha[2 * x + 1] = lane(green_alpha[2 * x + 1], in >> 24, out >> 24);
  }
}

// One row of averages from the interleaved column sums above; the alpha sums are ignored.
void write_column_averages(const std::uint16_t* blue_red, const std::uint16_t* green_alpha, std::uint32_t* target,
                           std::size_t width, const LaneDivider& divide) {
  std::size_t x = 0;
#if defined(__SSE2__)
  const __m128i multiplier = _mm_set1_epi16(static_cast<std::int16_t>(divide.multiplier));
  const __m128i alpha = _mm_set1_epi32(static_cast<std::int32_t>(0xFF000000u));
  const auto quotient = [&](const std::uint16_t* sums) {
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums));
    return _mm_srli_epi16(_mm_mulhi_epu16(lanes, multiplier), 1);
  };
  for (; x + 4 <= width; x += 4) {
    // Blue and red averages already sit in the low bytes of their halves, and green moves up into
    // the high byte beside blue. The final OR sets every alpha bit, whatever average was computed
    // there.
    const __m128i pixels =
        _mm_or_si128(_mm_or_si128(quotient(blue_red + 2 * x), _mm_slli_epi16(quotient(green_alpha + 2 * x), 8)), alpha);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(target + x), pixels);
  }
#endif
  for (; x < width; ++x) {
    target[x] =
        divide(blue_red[2 * x]) | divide(green_alpha[2 * x]) << 8 | divide(blue_red[2 * x + 1]) << 16 | 0xFF000000u;
  }
}

// Rows beyond the top or bottom repeat the edge row. The size must be at least 1, as the clamp
// needs an upper limit that is not below 0.
std::int32_t clamp_index(std::int64_t index, std::int32_t size) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(index, 0, size - 1));
}

}  // namespace

// Casts a ray for each pixel into the six-sided view, either in bands on several threads or row by
// row on this one, then lays the overlay on top. Faces that fail validation draw nothing, the
// overlay included, and the call still counts as finished unless cancelled.
Result<bool> draw_panorama(Canvas& canvas, std::span<const GuiImage> faces, const GuiImage& overlay, float angle,
                           const FrameCancelCheck& cancel) {
  if (!panorama::validate_faces(faces)) return !cancel.is_cancelled();
  const float yaw = angle * kRadiansPerAngleUnit;
  const std::int32_t w = canvas.width;
  const std::int32_t h = canvas.height;
  if (w != 0 && h != 0) {
    // Shared with the band threads through the view, along with the cancel check. Both are reached
    // by pointer, so they must stay alive until the bands are done.
    std::atomic<bool> abort{false};
    panorama::PanoramaView view;
    view.width = w;
    view.height = h;
    view.aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
    view.sin_yaw = std::sin(yaw);
    view.cos_yaw = std::cos(yaw);
    view.faces = faces;
    view.cancel = &cancel;
    view.abort = &abort;
    std::vector<float> px_cos;
    std::vector<float> px_sin;
    // These terms depend on the column only, so they are computed once for all rows. The view
    // takes them from the vectors afterwards, when they are filled.
    panorama::column_terms(view, px_cos, px_sin);
    view.px_cos = px_cos;
    view.px_sin = px_sin;
    const auto row_pixels = static_cast<std::size_t>(w);
    // Draws all rows on the calling thread. The cancel check runs at row 0 and then every
    // kCancelPollRows rows, since asking for each pixel or row would cost more than it brings.
    const auto draw_here = [&](bool clear_glint) {
      for (std::int32_t y = 0; y < h; ++y) {
        if (y % panorama::kCancelPollRows == 0 && cancel.is_cancelled()) return false;
        const std::size_t start = static_cast<std::size_t>(y) * row_pixels;
        panorama::draw_row(view, y, canvas.pixels.data() + start);
        if (clear_glint) {
          // Rows are written straight into the pixels, past the blending rule, so old glint under
          // them has to be cleared by hand.
          for (std::size_t i = start; i < start + row_pixels; ++i) {
            (*canvas.glint_mask)[i * Canvas::kGlintValuesPerPixel + 3] = 0;
          }
        }
      }
      return true;
    };
    // A canvas with a mask is drawn serially, because draw_here is what clears the strengths.
    // Without one, bands are used if band_rows offers a split for this size and thread count, and
    // the serial path takes the rest.
    if (canvas.glint_mask) {
      if (!draw_here(true)) return false;
    } else if (const auto rows = panorama::band_rows(w, h, panorama::band_thread_count())) {
      panorama::PanoramaView banded = view;
      banded.rows_per_band = *rows;
      // An error from running the bands is passed to the caller at once; a cancelled run shows up
      // in the abort flag instead.
      LOAM_TRY(panorama::draw_bands(canvas.pixels, banded));
      if (abort.load(std::memory_order_acquire)) return false;
    } else if (!draw_here(false)) {
      return false;
    }
    // Checked again so that a cancelled frame does not spend time on the overlay.
    if (cancel.is_cancelled()) return false;
  }
  canvas.draw_image(overlay, {0, 0, w, h}, 255);
  return !cancel.is_cancelled();
}

// Splits the box blur into a horizontal pass from the canvas into `temporary` and a vertical pass
// back, which together equal a square window up to rounding. Both keep running sums, so each pixel
// costs one addition and one subtraction per channel whatever the radius.
bool blur_canvas(Canvas& canvas, std::uint8_t amount, const FrameCancelCheck& cancel) {
  const std::int32_t w = canvas.width;
  const std::int32_t h = canvas.height;
  // Amount 0 leaves the pixels untouched, their alpha included. It must not go further, as a
  // window of 1 is outside what LaneDivider can handle.
  if (w == 0 || h == 0 || amount == 0) return !cancel.is_cancelled();
  const std::int32_t r = std::min(amount, kMaxBlurRadius);
  const auto width = static_cast<std::size_t>(w);
  std::vector<std::uint32_t> temporary(canvas.pixels.size());
  // A radius of r averages 2r + 1 pixels, which is always odd and here between 3 and 21.
  const LaneDivider divide_lane(static_cast<std::uint32_t>(2 * r + 1));
  // The horizontal pass's window sum at each column of a row, and the vertical pass's sums of
  // every column's window.
  std::vector<std::uint64_t> windows(width);
  std::vector<std::uint16_t> blue_red(2 * width);
  std::vector<std::uint16_t> green_alpha(2 * width);
  std::uint32_t* const pixels = canvas.pixels.data();
  // One row's pixels spread into lanes, with r clamped copies of the edge pixels on either side,
  // so that the running window needs no clamping: entry k holds column k - r.
  std::vector<std::uint64_t> spread_row(width + 2 * static_cast<std::size_t>(r) + 1);
  for (int iteration = 0; iteration < kBlurIterations; ++iteration) {
    for (std::int32_t y = 0; y < h; ++y) {
      if (y % panorama::kCancelPollRows == 0 && cancel.is_cancelled()) return false;
      const std::uint32_t* source = pixels + static_cast<std::size_t>(y) * width;
      std::uint32_t* target = temporary.data() + static_cast<std::size_t>(y) * width;
      const auto radius = static_cast<std::size_t>(r);
      std::uint64_t* padded = spread_row.data();
      // With radius 1 and blue values 10, 20, 30 the padded row starts 10, 10, 20, 30, 30. The
      // window sums are 40, 60 and 80, and the averages 13, 20 and 26.
      std::fill(padded, padded + radius, spread(source[0]));
      spread_pixels(source, padded + radius, width);
      // This side gets r + 1 copies, one more than the left, because the last step of the loop
      // below still reads entry width + 2r before it stops.
      std::fill(padded + radius + width, padded + spread_row.size(), spread(source[width - 1]));
      std::uint64_t sums = 0;
      for (std::size_t k = 0; k < 2 * radius + 1; ++k) sums += padded[k];
      // The serial running sum only records each window; the divisions then run on whole rows.
      for (std::size_t x = 0; x < width; ++x) {
        windows[x] = sums;
        sums += padded[x + 2 * radius + 1];
        // The entry taken out is part of the sum, so no lane drops below 0 and borrows from its
        // neighbour.
        sums -= padded[x];
      }
      write_row_averages(windows.data(), target, width, divide_lane);
    }
    // The sums still hold the last window of the previous iteration and have to start from 0
    // again.
    std::fill(blue_red.begin(), blue_red.end(), 0);
    std::fill(green_alpha.begin(), green_alpha.end(), 0);
    // Builds the window of row 0 from rows -r to r, with clamping. For r = 2 and 5 rows that adds
    // rows 0, 0, 0, 1, 2.
    for (std::int32_t i = -r; i <= r; ++i) {
      const std::uint32_t* row = temporary.data() + static_cast<std::size_t>(clamp_index(i, h)) * width;
      move_column_windows(blue_red.data(), green_alpha.data(), row, nullptr, width);
    }
    for (std::int32_t y = 0; y < h; ++y) {
      if (y % panorama::kCancelPollRows == 0 && cancel.is_cancelled()) return false;
      // The row is written before the window moves on. Overwriting the canvas here is harmless to
      // the sums, because they are fed from `temporary`.
      write_column_averages(blue_red.data(), green_alpha.data(), pixels + static_cast<std::size_t>(y) * width, width,
                            divide_lane);
      // Moves the window from row y to y + 1: row y + r + 1 enters and row y - r leaves, both
      // clamped like the rows that built it, so exactly what was added is taken out again. In the
      // example above, step 0 adds row 3 and removes one of the three copies of row 0.
      const std::uint32_t* entering =
          temporary.data() + static_cast<std::size_t>(clamp_index(std::int64_t{y} + r + 1, h)) * width;
      const std::uint32_t* leaving =
          temporary.data() + static_cast<std::size_t>(clamp_index(std::int64_t{y} - r, h)) * width;
      move_column_windows(blue_red.data(), green_alpha.data(), entering, leaving, width);
    }
  }
  return !cancel.is_cancelled();
}

}  // namespace loam::menu_draw
