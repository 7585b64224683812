/*
 * Pins down how menu text is measured, shortened and painted, both with the built-in font, chosen
 * by a null asset set, and with a small made-up font whose advances can be worked out by hand.
 * Most tests draw into a Canvas and compare single pixels or rows turned into '#' and '.' strings.
 * Measuring and drawing are checked against the same glyphs, because fitting, centring, underlines
 * and bold text rely on the advance matching what is painted.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "gui/canvas.h"
#include "gui/tests/canvas_png.h"
#include "gui/text_drawing.h"

namespace loam {
namespace {

// The sheet has 16 cells of 8x8 pixels to a row. 'A' is 65, so its cell starts at x (65 % 16) * 8
// = 8 and y (65 / 16) * 8 = 32. The odd colour would show up in a test if it leaked into the text.
void ink_column(GuiImage& sheet, std::uint32_t code, std::uint32_t column, std::uint8_t alpha = 255) {
  const std::uint32_t x = (code % 16) * 8 + column;
  const std::uint32_t y = (code / 16) * 8;
  for (std::uint32_t row = 0; row < 8; ++row) sheet.set_rgba(x, y + row, std::uint32_t{alpha} << 24 | 0x123456);
}

// Left and right are the first and last used columns, both included. The advance is half their
// count, rounded down, plus 1: columns 0 to 15 give 16 / 2 + 1 = 9, and 3 to 7 give 5 / 2 + 1 = 3.
UnifontGlyph full_unihex(std::uint32_t left, std::uint32_t right) {
  std::array<std::uint32_t, 16> rows{};
  rows.fill(0xFFFF);
  UnifontGlyph glyph = UnifontGlyph::from_rows(rows, 16);
  glyph.left = left;
  glyph.right = right;
  return glyph;
}

// 'A' inked in columns 0-4 (advance 6), 'B' in columns 0 and 7 (advance 9), '?' in columns 0-3
// (advance 5), control character 1 empty; 'é' from the bitmap sheet; two unihex glyphs.
GuiAssets font_assets() {
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::blank(128, 64);
  for (std::uint32_t c = 0; c < 5; ++c) ink_column(assets.ascii_font_sheet, 'A', c);
  ink_column(assets.ascii_font_sheet, 'B', 0);
  ink_column(assets.ascii_font_sheet, 'B', 7);
  for (std::uint32_t c = 0; c < 4; ++c) ink_column(assets.ascii_font_sheet, '?', c);
  ink_column(assets.ascii_font_sheet, 'C', 0, 1);  // a single faint column
  assets.bitmap_font.sheet = GuiImage::blank(8, 8);
  assets.bitmap_font.sheet.set_rgba(0, 0, 0xFF000000);
  assets.bitmap_font.glyphs[0xE9] = BitmapGlyph{0, 0, 7};
  assets.unifont[0x4E00] = full_unihex(0, 15);
  assets.unifont[0x4E01] = full_unihex(3, 7);
  return assets;
}

// The columns of row `y` whose pixel is not transparent.
std::string inked_columns(const Canvas& canvas, std::int32_t y) {
  std::string out;
  for (std::int32_t x = 0; x < canvas.width; ++x) out += (canvas.pixel(x, y) >> 24) != 0 ? '#' : '.';
  return out;
}

TEST(MenuFont, BuiltInMetricsAndGlyphs) {
  // Seven letters of 6 and a space of 4 make 46.
  EXPECT_EQ(menu_draw::text_width(nullptr, "Hi there"), 46);
  EXPECT_EQ(menu_draw::text_width(nullptr, "AB"), 12);
  EXPECT_EQ(menu_draw::text_width(nullptr, "A B"), 16);
  EXPECT_EQ(menu_draw::text_width(nullptr, ""), 0);

  Canvas lower(6, 7);
  Canvas upper(6, 7);
  lower.draw_text(nullptr, 0, 0, "k", 0xFFFFFF, 255);
  upper.draw_text(nullptr, 0, 0, "K", 0xFFFFFF, 255);
  // Small letters share the capitals' shapes, which is why a later test skips a to z.
  EXPECT_EQ(lower.pixels, upper.pixels);
  EXPECT_EQ(inked_columns(upper, 0), "#...#.");

  Canvas question(6, 7);
  question.draw_text(nullptr, 0, 0, "?", 0xFFFFFF, 255);
  EXPECT_EQ(inked_columns(question, 5), "......");
  EXPECT_EQ(inked_columns(question, 6), "..#...");
  // An e acute as two UTF-8 bytes, a tab and the delete character: none has a built-in glyph, so
  // the question mark is drawn.
  for (const char* unknown : {"\xC3\xA9", "\t", "\x7F"}) {
    Canvas canvas(6, 7);
    canvas.draw_text(nullptr, 0, 0, unknown, 0xFFFFFF, 255);
    EXPECT_EQ(canvas.pixels, question.pixels) << unknown;
  }
}

// The inked pixels of one built-in glyph, row by row.
std::string built_in_glyph(std::string_view text) {
  Canvas canvas(5, 7);
  canvas.draw_text(nullptr, 0, 0, text, 0xFFFFFF, 255);
  std::string rows;
  for (std::int32_t y = 0; y < 7; ++y) rows += inked_columns(canvas, y) + "\n";
  return rows;
}

// Every printable ASCII character a path or an error can hold has a glyph of its own, not the
// question mark's.
TEST(MenuFont, BuiltInFontDrawsEveryPrintableAsciiCharacter) {
  std::map<std::string, char> seen;
  for (char c = '!'; c <= '~'; ++c) {
    if (c >= 'a' && c <= 'z') continue;
    const std::string glyph = built_in_glyph(std::string(1, c));
    // The drawn picture is the key, so emplace refuses a character that looks like an earlier one
    // and returns that entry for the message. The question mark is in the range too, so a
    // character falling back to it is caught as a duplicate.
    const auto [at, fresh] = seen.emplace(glyph, c);
    EXPECT_TRUE(fresh) << "'" << c << "' draws as '" << at->second << "'";
  }
  EXPECT_EQ(built_in_glyph("\\"), ("#....\n"
                                   ".#...\n"
                                   ".#...\n"
                                   "..#..\n"
                                   "...#.\n"
                                   "...#.\n"
                                   "....#\n"));
}

TEST(MenuFont, AWindowsPathInTheBuiltInFontHasNoQuestionMark) {
  const std::string path = R"(C:\Users\Root\AppData\Roaming\.voxelmoor\versions\26.3 (copy)\26.3.json)";
  const std::string question = built_in_glyph("?");
  Canvas canvas(menu_draw::text_width(nullptr, path), 7);
  canvas.draw_text(nullptr, 0, 0, path, 0xFFFFFF, 255);
  // Follows the advances through the line and cuts five columns out at each glyph, to compare with
  // the same character drawn alone. A space has no ink to compare but still moves the pen, by 4
  // instead of 6.
  std::int32_t pen = 0;
  for (const char c : path) {
    if (c != ' ') {
      std::string glyph;
      for (std::int32_t y = 0; y < 7; ++y) glyph += inked_columns(canvas, y).substr(pen, 5) + "\n";
      EXPECT_NE(glyph, question) << "'" << c << "' at " << pen;
      EXPECT_EQ(glyph, built_in_glyph(std::string(1, c))) << "'" << c << "' at " << pen;
    }
    pen += menu_draw::glyph_advance(nullptr, static_cast<char32_t>(c));
  }
}

// A glyph whose pixels run past the top of the coordinate range draws what lies on the canvas and
// nothing else.
TEST(MenuFont, BuiltInGlyphsNearTheEndsOfTheCoordinateRange) {
  Canvas canvas(6, 7);
  const std::vector<std::uint32_t> blank = canvas.pixels;
  // From INT32_MAX - 3 only four columns or rows are left before the range ends, while a glyph is
  // 5 wide and 7 high. Plain int32 addition would overflow there, and a wrapped sum could land on
  // the canvas.
  for (auto [x, y] : {std::pair{INT32_MAX - 3, 0}, std::pair{0, INT32_MAX - 3}, std::pair{INT32_MAX, INT32_MAX},
                      std::pair{INT32_MIN, INT32_MIN}}) {
    canvas.draw_text(nullptr, x, y, "KK", 0xFFFFFF, 255);
    EXPECT_EQ(canvas.pixels, blank) << x << "," << y;
  }
  // Four columns lie off the left edge, so the last column of 'K' lands in column 0.
  canvas.draw_text(nullptr, -4, 0, "K", 0xFFFFFF, 255);
  EXPECT_EQ(inked_columns(canvas, 0), "#.....");
}

TEST(MenuFont, AdvanceFollowsTheGlyphSources) {
  const GuiAssets assets = font_assets();
  struct Case {
    char32_t ch;
    std::int32_t advance;
  };
  // On the sheet the advance is the last inked column plus 2: 4 + 2 for 'A', 7 + 2 for 'B', 3 + 2
  // for the question mark. An empty cell counts 6, and the accented letter takes the 7 stored in
  // its record.
  const Case cases[] = {
      {U' ', 4}, {U'A', 6},   {U'B', 9},   {U'\x01', 6},
      {U'é', 7}, {0x4E00, 9}, {0x4E01, 3}, {0x1234, 5},  // unknown: measured as '?'
  };
  for (const Case& c : cases)
    EXPECT_EQ(menu_draw::glyph_advance(&assets, c.ch), c.advance) << std::hex << static_cast<std::uint32_t>(c.ch);

  GuiAssets forced = font_assets();
  // Forcing the unicode font leaves the sheet out, so 'A' is measured as that font's question
  // mark, or 6 if it has none. With columns 2 to 9 the question mark gives 8 / 2 + 1 = 5.
  forced.force_unicode_font = true;
  EXPECT_EQ(menu_draw::glyph_advance(&forced, U' '), 4);
  EXPECT_EQ(menu_draw::glyph_advance(&forced, 0x4E00), 9);
  EXPECT_EQ(menu_draw::glyph_advance(&forced, U'A'), 6);  // no unifont '?': 6
  forced.unifont[U'?'] = full_unihex(2, 9);
  EXPECT_EQ(menu_draw::glyph_advance(&forced, U'A'), 5);
  forced.unifont.clear();
  EXPECT_EQ(menu_draw::glyph_advance(&forced, 0x4E00), 6);
}

TEST(MenuFont, FitTextKeepsWholeCharacters) {
  const GuiAssets assets = font_assets();
  const std::string text = "AéA";  // advances 6, 7, 6; 'é' is two bytes
  EXPECT_EQ(menu_draw::fit_text(&assets, text, 5), 0u);
  EXPECT_EQ(menu_draw::fit_text(&assets, text, 6), 1u);
  EXPECT_EQ(menu_draw::fit_text(&assets, text, 12), 1u);
  // The result counts bytes, not characters: 6 + 7 = 13 takes in the two-byte letter and gives 3.
  // One pixel less drops that letter whole. A width that matches exactly still fits.
  EXPECT_EQ(menu_draw::fit_text(&assets, text, 13), 3u);
  EXPECT_EQ(menu_draw::fit_text(&assets, text, 19), text.size());
  EXPECT_EQ(menu_draw::fit_text(&assets, text, menu_draw::text_width(&assets, text)), text.size());
}

TEST(MenuFitLabel, KeepsFittingTextAndShortensTheRestWithAnEllipsis) {
  // Without an asset set every character but the space is 6 wide, so "..." takes 18.
  EXPECT_EQ(menu::fit_label(nullptr, "abcde", 30), "abcde");
  // Six letters need 36, so the text is cut to the 12 that 30 leaves beside the dots, which is two
  // letters. At 23 only 5 are left, too few for one. The dots are never dropped, so a width below
  // 18 is exceeded.
  EXPECT_EQ(menu::fit_label(nullptr, "abcdef", 30), "ab...");
  EXPECT_EQ(menu::fit_label(nullptr, "abcdef", 23), "...");
  EXPECT_EQ(menu::fit_label(nullptr, "a b c d", 28), "a ...");
  EXPECT_EQ(menu::fit_label(nullptr, "abc", -5), "...");
}

TEST(MenuFitMessage, PathsLoseTheirMiddleBeforeTheReasonIsCut) {
  struct Case {
    std::string_view what;
    std::string_view text;
    std::int32_t width;
    std::string_view shown;
  };
  // At 460 the shortened path gives 71 characters and 7 spaces, 71 * 6 + 7 * 4 = 454. Keeping the
  // saves folder as well would add 36 and be too wide. The case without a path comes to exactly
  // 200, so the limit itself is allowed.
  const Case cases[] = {
      {"fits", "cannot open level.dat", 1000, "cannot open level.dat"},
      {"line breaks", "could not initialize a graphics backend:\nDirectX 12: no Direct3D\nVulkan: no driver", 1000,
       "could not initialize a graphics backend: DirectX 12: no Direct3D Vulkan: no driver"},
      // The least shortening that fits: the first folder and the last ones stay.
      {"middle folders", "invalid /tmp/loam-1234/saves/Bad LevelDat/level.dat: cannot decode NBT: truncated compound",
       460, "invalid /tmp/.../Bad LevelDat/level.dat: cannot decode NBT: truncated compound"},
      // With the path at its shortest, the end goes; the reason's start is still there.
      {"then the end", "invalid /tmp/loam-1234/saves/Bad LevelDat/level.dat: cannot decode NBT: truncated compound",
       300, "invalid .../level.dat: cannot decode NBT: trunca..."},
      {"a Windows path",
       "C:\\Users\\Player\\AppData\\Roaming\\.voxelmoor\\saves\\World\\level.dat: cannot open: access denied", 300,
       "C:\\...\\World\\level.dat: cannot open: access denied"},
      {"no path", "world has no saved player position and cannot yet be opened", 200,
       "world has no saved player positi..."},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> shown = menu::fit_message(nullptr, c.text, c.width, 1);
    ASSERT_EQ(shown.size(), 1u) << c.what;
    EXPECT_EQ(shown[0], c.shown) << c.what;
    // Measured again, so that a wrong expectation in the table cannot pass for a fitting line.
    EXPECT_LE(menu_draw::text_width(nullptr, shown[0]), c.width) << c.what;
  }
}

// Without an asset set a character is 6 pixels wide and a space 4.
TEST(MenuFitMessage, AMessageWrapsIntoTheLinesItIsGivenAndIsShortenedOnlyPastThem) {
  constexpr std::string_view kMissing =
      "cannot read /tmp/loam-1/no game/versions/26.3/26.3.json; install Tarn Edition 26.3 or choose its game "
      "folder: No such file or directory";
  // One break is a bare line feed and the other has a carriage return before it; neither character
  // may end up in a shown line.
  constexpr std::string_view kBackends =
      "could not initialize a graphics backend:\nDirectX 12: no device\r\nVulkan: no driver";
  struct Case {
    std::string_view what;
    std::string_view text;
    std::int32_t width;
    std::size_t lines;
    std::string_view kept_folder;
    std::vector<std::string> shown;
  };
  // At width 60, "could not" takes 52 and adding " read" would make 80, so the line breaks there.
  // "/tmp/game/" is exactly 60 and stays in one piece. Given only two lines, the three reasons are
  // joined with spaces, since they no longer get a line apiece. With a limit of no lines the
  // result is empty.
  const Case cases[] = {
      {"between words", "could not read the world list", 60, 5, "", {"could not", "read the", "world list"}},
      {"a line a reason",
       kBackends,
       1000,
       5,
       "",
       {"could not initialize a graphics backend:", "DirectX 12: no device", "Vulkan: no driver"}},
      {"the reasons run on when short of lines",
       kBackends,
       1000,
       2,
       "",
       {"could not initialize a graphics backend: DirectX 12: no device Vulkan: no driver"}},
      {"a long path breaks after a separator",
       "/tmp/game/versions/26.3/26.3.json",
       60,
       4,
       "",
       {"/tmp/game/", "versions/", "26.3/", "26.3.json"}},
      {"whole when there is room",
       kMissing,
       500,
       2,
       "/tmp/loam-1/no game",
       {"cannot read /tmp/loam-1/no game/versions/26.3/26.3.json; install Tarn Edition 26.3 or",
        "choose its game folder: No such file or directory"}},
      // The game folder stays whole; the file's path inside it is what goes.
      {"the file's path inside the kept folder goes first",
       kMissing,
       380,
       2,
       "/tmp/loam-1/no game/",
       {"cannot read /tmp/loam-1/no game/.../26.3/26.3.json; install Tarn",
        "Edition 26.3 or choose its game folder: No such file or directory"}},
      // Short of room even so, the end is cut rather than the folder.
      {"either separator matches the kept folder, which stays whole",
       "cannot read Z:\\tmp\\no game\\versions\\26.3\\26.3.json; install Tarn Edition 26.3 or choose its game "
       "folder: No such file or directory",
       330,
       2,
       "Z:/tmp/no game",
       {"cannot read Z:\\tmp\\no game\\...\\26.3.json; install Tarn",
        "Edition 26.3 or choose its game folder: No such file or..."}},
      {"the end is cut on the last line only", "could not read the world list", 60, 2, "", {"could not", "read th..."}},
      {"no lines", "could not read the world list", 60, 0, "", {}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> shown = menu::fit_message(nullptr, c.text, c.width, c.lines, c.kept_folder);
    EXPECT_EQ(shown, c.shown) << c.what;
    for (const std::string& line : shown) EXPECT_LE(menu_draw::text_width(nullptr, line), c.width) << c.what;
  }
  // Narrower than one character, each gets a line and the wrapping ends.
  EXPECT_EQ(menu::fit_message(nullptr, "ab", 3, 5), (std::vector<std::string>{"a", "b"}));
}

TEST(MenuFont, GlyphPaintingUsesOnlyAlphaAndTheTextColour) {
  const GuiAssets assets = font_assets();
  Canvas canvas(10, 8);
  // A text colour has red in its low byte, while a canvas pixel has it in the third, so 0x0000FF
  // is painted as 0xFFFF0000.
  canvas.draw_text(&assets, 0, 0, "A", 0x0000FF, 255);
  EXPECT_EQ(canvas.pixel(0, 3), 0xFFFF0000u);  // red text, the sheet's own colour ignored
  EXPECT_EQ(inked_columns(canvas, 7), "#####.....");

  Canvas faint(8, 8);
  faint.fill_rect({0, 0, 8, 8}, 0xFF000000);
  faint.draw_text(&assets, 0, 0, "C", 0xFFFFFF, 255);
  EXPECT_EQ(faint.pixel(0, 0), 0xFF010101u);  // alpha 1 painted with alpha 1
  Canvas skipped(8, 8);
  // The glyph's alpha is scaled by the text's: 1 * 254 / 255 falls below 1 and becomes 0, so
  // nothing is painted.
  skipped.draw_text(&assets, 0, 0, "C", 0xFFFFFF, 254);
  EXPECT_EQ(inked_columns(skipped, 0), "........");

  Canvas unknown(8, 8);
  Canvas question(8, 8);
  unknown.draw_text(&assets, 0, 0, "\u1234", 0xFFFFFF, 255);
  question.draw_text(&assets, 0, 0, "?", 0xFFFFFF, 255);
  EXPECT_EQ(unknown.pixels, question.pixels);

  Canvas invisible(8, 8);
  invisible.draw_text(&assets, 0, 0, "A  B", 0xFFFFFF, 0);
  invisible.draw_text(&assets, 0, 0, "   ", 0xFFFFFF, 255);
  invisible.draw_text_shadowed(&assets, 0, 0, "  ", 0xFFFFFF);
  EXPECT_EQ(inked_columns(invisible, 0), "........");
}

TEST(MenuFont, UnihexGlyphsAreDrawnAtHalfSize) {
  const GuiAssets assets = font_assets();
  Canvas canvas(12, 9);
  canvas.draw_text(&assets, 0, 0, "\u4E00", 0xFFFFFF, 255);
  EXPECT_EQ(inked_columns(canvas, 0), "########....");
  EXPECT_EQ(inked_columns(canvas, 7), "########....");
  EXPECT_EQ(inked_columns(canvas, 8), "............");

  Canvas narrow(12, 8);
  // Five source columns at half size cover three pixels, the odd one getting a pixel of its own.
  // Drawing starts at the glyph's left column, so no gap comes before it.
  narrow.draw_text(&assets, 0, 0, "\u4E01", 0xFFFFFF, 128);
  EXPECT_EQ(inked_columns(narrow, 3), "###.........");
  EXPECT_EQ(narrow.pixel(0, 0) >> 24, 128u);

  // A record claiming more columns than a row word holds: the columns without a bit stay blank.
  GuiAssets wide = assets;
  std::array<std::uint32_t, 16> rows{};
  rows.fill(0xFFFFFFFF);
  // Forty columns would halve to 20 pixels, but a row word has 32 bits. Shifting it by 32 or more
  // is undefined in C++, so such columns have to be caught before the shift. Ink is expected in
  // pixels 4 to 15 only, which are source columns 8 to 31.
  wide.unifont[0x4E02] = UnifontGlyph{rows, 40, 0, 39};
  Canvas broad(24, 8);
  broad.draw_text(&wide, 0, 0, "\u4E02", 0xFFFFFF, 255);
  EXPECT_EQ(inked_columns(broad, 0), "....############........");
}

TEST(TextDrawing, ShadowSitsOneDownRightInAQuarterColour) {
  Canvas canvas(30, 30);
  canvas.draw_text_shadowed(nullptr, 10, 10, "L", 0xFFFFFF);
  // 'L': column 0 in every row, the whole bottom row.
  for (std::int32_t y = 0; y < 30; ++y) {
    for (std::int32_t x = 0; x < 30; ++x) {
      const std::uint32_t p = canvas.pixel(x, y);
      // The two shapes overlap, for instance at (11, 16), which is in the bottom row of the letter
      // and in the stem of the shadow. The glyph is tested first because it is painted on top.
      const bool glyph = (x == 10 && y >= 10 && y <= 16) || (y == 16 && x >= 10 && x <= 14);
      const bool shadow = (x == 11 && y >= 11 && y <= 17) || (y == 17 && x >= 11 && x <= 15);
      if (glyph) {
        EXPECT_EQ(p, 0xFFFFFFFFu) << x << "," << y;
      } else if (shadow) {
        EXPECT_EQ(p, 0xFF3F3F3Fu) << x << "," << y;
        EXPECT_GE(y, 11);
        EXPECT_LE(y, 18);
      } else {
        EXPECT_EQ(p, 0u) << x << "," << y << " " << testing::dump_canvas(canvas, "shadow");
      }
    }
  }
  // Each channel is divided by 4: 0xE0 is 224, and 224 / 4 = 56 is 0x38.
  EXPECT_EQ(menu_draw::shadow_colour(0xE0E0E0), 0x383838u);
}

TEST(TextDrawing, CenteredTextStartsAtHalfItsWidthLeft) {
  const GuiAssets assets = font_assets();
  Canvas canvas(120, 10);
  // Half of 9 rounds down to 4, so the glyph starts at 100 - 4 = 96 and its column 7 falls on 103.
  canvas.draw_centered_text(&assets, 100, 0, "B", 0xFFFFFF);  // 9 wide, inked in its columns 0 and 7
  EXPECT_EQ(canvas.pixel(95, 0), 0u);
  EXPECT_EQ(canvas.pixel(96, 0), 0xFFFFFFFFu);
  EXPECT_EQ(canvas.pixel(103, 0), 0xFFFFFFFFu);
}

TEST(TextDrawing, BoldAdvancesOneMorePerCharacter) {
  Canvas canvas(40, 10);
  const TextSpan plain{"ABC", {}};
  TextSpan bold = plain;
  bold.style.bold = true;
  // The return value is the pen position after the last glyph: the start at 2 plus 3 * 6, or 3 * 7
  // in bold.
  EXPECT_EQ(canvas.draw_styled_spans(nullptr, 2, 0, {&plain, 1}, 0xFFFFFF), 2 + 18);
  EXPECT_EQ(canvas.draw_styled_spans(nullptr, 2, 0, {&bold, 1}, 0xFFFFFF), 2 + 21);

  Canvas twice(20, 10);
  twice.draw_bold_text_shadowed(nullptr, 0, 0, "I", 0xFFFFFF, 255);
  // 'I' top row is columns 1-3; bold doubles it one to the right, the shadow lies under all of it.
  EXPECT_EQ(inked_columns(twice, 0), ".####...............");
  // In row 1 the doubled stem covers columns 2 and 3. The shadow of the top row, columns 1 to 4
  // moved by one, reaches 2 to 5, so only 4 and 5 show it.
  EXPECT_EQ(twice.pixel(2, 1), 0xFFFFFFFFu);
  EXPECT_EQ(twice.pixel(3, 1), 0xFFFFFFFFu);
  EXPECT_EQ(twice.pixel(4, 1), 0xFF3F3F3Fu);
  EXPECT_EQ(twice.pixel(5, 1), 0xFF3F3F3Fu);
}

TEST(TextDrawing, ItalicShiftsTheTopHalfAndLinesCoverTheAdvance) {
  Canvas canvas(20, 10);
  TextSpan span{"I", {}};
  span.style.italic = true;
  canvas.draw_styled_spans(nullptr, 0, 0, {&span, 1}, 0xFFFFFF);
  // 'I' is column 2 in rows 1-5: rows 1-3 move one right, rows 4-5 stay.
  EXPECT_EQ(inked_columns(canvas, 2), "...#................");
  EXPECT_EQ(inked_columns(canvas, 4), "..#.................");

  Canvas lines(20, 10);
  TextSpan marked{"A B", {}};
  marked.style.underlined = true;
  marked.style.strikethrough = true;
  marked.style.bold = true;
  marked.style.has_colour = true;
  marked.style.colour = {0x11, 0x22, 0x33};
  // The underline is in row 8 below the glyphs, the strikethrough in row 4 across them. Both must
  // run through the space without a gap, and the span's own colour replaces the white passed in.
  lines.draw_styled_spans(nullptr, 1, 0, {&marked, 1}, 0xFFFFFF);
  // 6 + 1, 4 + 1, 6 + 1 columns from x 1.
  EXPECT_EQ(inked_columns(lines, 8), ".###################");
  EXPECT_EQ(lines.pixel(19, 8), 0xFF112233u);
  EXPECT_EQ(inked_columns(lines, 4), ".###################");
}

TEST(TextDrawing, StyledSpanWithoutColourTakesTheDefault) {
  Canvas canvas(10, 8);
  TextSpan span{"L", {}};
  span.style.obfuscated = true;
  canvas.draw_styled_spans(nullptr, 0, 0, {&span, 1}, 0x00FF00);
  EXPECT_EQ(canvas.pixel(0, 0), 0xFF00FF00u);
}

TEST(TextDrawing, StyledLineFadesGlyphsAndShadowTogether) {
  const std::vector<TextSpan> spans{{"AB", {}}, {"", {}}};
  Canvas untouched(30, 12);
  // Neither an alpha of 0 nor a line of empty spans may touch the canvas.
  untouched.draw_styled_line(nullptr, 0, 0, spans, 0);
  const std::vector<TextSpan> empty{{"", {}}};
  untouched.draw_styled_line(nullptr, 0, 0, empty, 255);
  EXPECT_EQ(untouched.pixels, Canvas(30, 12).pixels);

  Canvas faded(30, 12);
  faded.draw_styled_line(nullptr, 0, 0, spans, 128);
  bool any = false;
  for (std::uint32_t p : faded.pixels) {
    // Painting a half-opaque glyph over an equally faded shadow would add up to an alpha near 192.
    // Staying at 128 or below shows that the fade is applied once to the finished line.
    EXPECT_LE(p >> 24, 128u);
    any = any || p != 0;
  }
  EXPECT_TRUE(any);
  // Under a glyph pixel the faded line shows the glyph colour only, not its shadow mixed in.
  // (4, 1) holds a glyph pixel over the shadow of the row above.
  EXPECT_EQ(faded.pixel(4, 1), 0x80FFFFFFu);
  EXPECT_EQ(faded.pixel(2, 1), 0x803F3F3Fu);

  Canvas wide(40, 12);
  wide.draw_styled_line(nullptr, 0, 0, spans, 255);
  Canvas clipped(30, 12);
  // Starting at -10 cuts through the second letter. The visible pixels must equal those of the
  // unclipped line ten columns further right, so a glyph partly off the canvas is neither dropped
  // nor moved.
  clipped.draw_styled_line(nullptr, -10, 0, spans, 255);
  for (std::int32_t y = 0; y < 12; ++y) {
    for (std::int32_t x = 0; x < 20; ++x) EXPECT_EQ(clipped.pixel(x, y), wide.pixel(x + 10, y)) << x << "," << y;
  }
}

}  // namespace
}  // namespace loam
