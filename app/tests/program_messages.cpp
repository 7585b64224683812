/*
 * Checks that a failure the program reports on its standard error is also told whole on its
 * screen. The two scripts build on the shell helpers and variables of the run and leave a window
 * capture in `status.png`, beside the program's `stderr`. After such a run the two `expect_`
 * functions cut the report out of `stderr`, read the status lines back from the capture's pixels
 * and compare the two. Pixels are first told apart by the status colour, then matched to glyphs by
 * the reader for the font in use.
 */
#include "app/tests/program_messages.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <span>

#include "gui/canvas.h"
#include "testing/play_installation.h"
#include "testing/result_text.h"

namespace loam::testing {

// 1280 by 720 at GUI scale 3: "Choose Voxelmoor Folder..." under (345, 390) and Quit Game under
// (345, 462) on the game-folder screen; Options under (345, 585) and Quit Game under (792, 600) on the
// title.
const std::string_view kMissingFolderScript = R"SH(
RUN=1
start --voxelmoor-dir "$MISSING"
# Without a game folder there are no button sprites: the plain button's face is dark grey.
wait_button 345 390 "game-folder screen" 'srgb(55,55,55)' 'gray(55)'
sleep 1
W=$(window)
timeout 30 import -window "$W" "$DIR/status.png" 2>/dev/null || report "no capture of the game-folder screen"
quit_at 345 462
)SH";

// The capture has a file of its own, since `probe` overwrites `shot.png`, and is taken before
// `quit_at` ends the program and its window.
const std::string_view kCommandLinePackScript = R"SH(
RUN=1
start --voxelmoor-dir "$GAME" --resource-pack "$PACK"
wait_button 345 585 "title screen"
sleep 1
W=$(window)
timeout 30 import -window "$W" "$DIR/status.png" 2>/dev/null || report "no capture of the title screen"
quit_at 792 600
)SH";

namespace {

constexpr std::int32_t kScale = 3;
// 426 by 240: the division drops the window's last two columns, which do not fill a GUI pixel.
constexpr std::int32_t kGuiWidth = 1280 / kScale, kGuiHeight = 720 / kScale;
constexpr std::int32_t kLineHeight = 12;

using Inked = std::function<bool(std::int32_t, std::int32_t)>;

// The status text's colour, 0x8282FF as the canvas takes its colour words (red in the low byte), within
// what the GPU's composition may move it; the band, the shadows and the backgrounds lie far from it.
bool status_ink(const GuiImage& capture, std::int32_t gx, std::int32_t gy) {
  // The readers ask for pixels left of the first glyph and right of the last, so a place off the
  // screen counts as empty; a negative one would wrap in the casts below.
  if (gx < 0 || gy < 0 || gx >= kGuiWidth || gy >= kGuiHeight) return false;
  // Samples the middle of the 3 by 3 window pixels of a GUI pixel: gx 10 covers columns 30 to 32
  // and reads 31.
  const std::uint32_t rgba =
      capture.rgba_at(static_cast<std::uint32_t>(gx * kScale + 1), static_cast<std::uint32_t>(gy * kScale + 1));
  // Signed, since an unsigned difference would wrap below zero. A wanted 0x82 (130) takes 106 to
  // 154.
  const auto near = [](std::uint32_t channel, std::uint32_t want) {
    return std::abs(static_cast<int>(channel) - static_cast<int>(want)) <= 24;
  };
  return near(rgba & 0xFF, 0xFF) && near(rgba >> 8 & 0xFF, 0x82) && near(rgba >> 16 & 0xFF, 0x82);
}

// The menu's built-in glyphs, 5 by 7 in a 6-pixel advance, as the canvas draws them; a glyph two
// characters share reads as the first of them, capitals before small letters.
using BuiltInGlyph = std::uint64_t;
constexpr std::int32_t kBuiltInWidth = 5, kBuiltInHeight = 7, kBuiltInAdvance = 6, kSpaceAdvance = 4;

// Packs the cell at (x, y) row by row into 35 bits, the top left pixel highest, so that equal
// shapes give equal map keys. The advance's sixth column is not looked at.
BuiltInGlyph built_in_glyph_of(const Inked& inked, std::int32_t x, std::int32_t y) {
  BuiltInGlyph bits = 0;
  for (std::int32_t j = 0; j < kBuiltInHeight; ++j)
    for (std::int32_t i = 0; i < kBuiltInWidth; ++i) bits = bits << 1 | (inked(x + i, y + j) ? 1u : 0u);
  return bits;
}

// Draws the character with the canvas itself, so the table follows the canvas's glyphs without a
// copy of them here.
BuiltInGlyph built_in_glyph(char c) {
  Canvas canvas(kBuiltInAdvance, kBuiltInHeight);
  canvas.draw_text(nullptr, 0, 0, std::string(1, c), 0xFFFFFF, 255);
  return built_in_glyph_of([&](std::int32_t x, std::int32_t y) { return canvas.pixel(x, y) != 0; }, 0, 0);
}

const std::map<BuiltInGlyph, char>& built_in_glyphs() {
  static const std::map<BuiltInGlyph, char> glyphs = [] {
    std::map<BuiltInGlyph, char> out;
    // `emplace` keeps the entry already there, so the capitals must go in first; the second pass
    // adds just the shapes still missing. It starts after the space, which the readers handle by
    // its width.
    for (char c = 'A'; c <= 'Z'; ++c) out.emplace(built_in_glyph(c), c);
    for (int c = 33; c < 127; ++c) out.emplace(built_in_glyph(static_cast<char>(c)), static_cast<char>(c));
    return out;
  }();
  return glyphs;
}

// Walks the line cell by cell from `left`, which must be a cell's first column, or every later
// glyph is cut wrongly. Four empty columns are a space; an unknown shape becomes '?' and still
// advances six, so one bad glyph does not shift the rest.
std::string read_built_in(const Inked& inked, std::int32_t left, std::int32_t top, std::int32_t right) {
  std::string text;
  for (std::int32_t x = left; x < right;) {
    bool blank = true;
    for (std::int32_t j = 0; j < kBuiltInHeight; ++j)
      for (std::int32_t i = 0; i < kSpaceAdvance; ++i) blank = blank && !inked(x + i, top + j);
    if (blank) {
      text += ' ';
      x += kSpaceAdvance;
      continue;
    }
    const auto found = built_in_glyphs().find(built_in_glyph_of(inked, x, top));
    text += found != built_in_glyphs().end() ? found->second : '?';
    x += kBuiltInAdvance;
  }
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The coded font: a full-height marker column, the character's seven bits in the column after it,
// glyphs three pixels apart and a space four more.
std::string read_coded(const Inked& inked, std::int32_t left, std::int32_t top, std::int32_t right) {
  std::string text;
  std::int32_t previous = -1;
  for (std::int32_t x = left; x < right; ++x) {
    bool marker = true;
    for (std::int32_t j = 0; j < 8; ++j) marker = marker && inked(x, top + j);
    if (!marker) continue;
    // Markers 3 apart are neighbours, 7 apart have one space between them, 11 apart two. Before
    // the first glyph there is nothing to measure from.
    if (previous >= 0)
      for (std::int32_t spaces = (x - previous - 3) / 4; spaces > 0; --spaces) text += ' ';
    // The top row is bit 0: 'A' (65) inks rows 0 and 6.
    int code = 0;
    for (int bit = 0; bit < 7; ++bit) code |= inked(x + 1, top + bit) ? 1 << bit : 0;
    text += static_cast<char>(code);
    previous = x;
    ++x;
  }
  return text;
}

}  // namespace

// Gives the status lines from top to bottom, or none for a capture that is not 1280 by 720, where
// the sampling would miss.
std::vector<std::string> status_band_lines(const GuiImage& capture, StatusFont font) {
  if (capture.width != 1280 || capture.height != 720) return {};
  const Inked inked = [&](std::int32_t x, std::int32_t y) { return status_ink(capture, x, y); };
  std::vector<std::string> lines;
  for (std::int32_t y = 0; y < kGuiHeight; ++y) {
    // A line starts at the first row its glyphs ink.
    bool starts = false;
    for (std::int32_t x = 0; x < kGuiWidth && !starts; ++x) starts = inked(x, y);
    if (!starts) continue;
    std::int32_t left = kGuiWidth, right = 0;
    for (std::int32_t row = y; row < std::min(y + kLineHeight - 2, kGuiHeight); ++row) {
      for (std::int32_t x = 0; x < kGuiWidth; ++x) {
        if (inked(x, row)) {
          left = std::min(left, x);
          right = std::max(right, x + 1);
        }
      }
    }
    // The first glyph may leave its first columns empty: the reading that knows the most glyphs holds.
    std::string best;
    std::size_t best_unknown = SIZE_MAX;
    // Tries the cell's start at the leftmost ink and one and two columns before it. A tie keeps
    // the smaller shift, since only fewer '?' replace the best reading.
    for (std::int32_t shift = 0; shift < 3; ++shift) {
      const std::int32_t from = left - shift;
      std::string read = font == StatusFont::BuiltIn ? read_built_in(inked, from, y, right)
                         : font == StatusFont::Coded ? read_coded(inked, from, y, right)
                                                     : read_play_text(inked, from, y, right - from + 2);
      while (!read.empty() && read.front() == ' ') read.erase(read.begin());
      const auto unknown = static_cast<std::size_t>(std::count(read.begin(), read.end(), '?'));
      if (unknown < best_unknown) {
        best = std::move(read);
        best_unknown = unknown;
      }
    }
    lines.push_back(std::move(best));
    // With the loop's own step the scan resumes 11 rows down: a line found at row 20 is measured
    // over rows 20 to 29, and the next is looked for from row 31.
    y += kLineHeight - 2;
  }
  return lines;
}

// Puts one space where the screen broke the line, so a text wrapped at its spaces compares equal
// to the unbroken report.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += ' ';
    text += line;
  }
  return text;
}

// A capture that does not decode gives a default image instead of an error, so the failure shows
// in the caller's comparison of lines.
GuiImage status_capture(const TempDir& dir) {
  const std::string bytes = read_text(dir / "status.png");
  Result<GuiImage> image =
      decode_png_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return image ? std::move(*image) : GuiImage{};
}

// Takes the first line that contains `text`, without what stands before it, and up to `lines` - 1
// lines after it, fewer where the output ends. Empty when nothing matches, which callers must
// check.
std::string reported_from(std::string_view standard_error, std::string_view text, std::size_t lines) {
  const std::vector<std::string> all = lines_of(std::string(standard_error));
  for (std::size_t i = 0; i < all.size(); ++i) {
    const std::size_t at = all[i].find(text);
    if (at == std::string::npos) continue;
    std::string report = all[i].substr(at);
    for (std::size_t more = 1; more < lines && i + more < all.size(); ++more) report += "\n" + all[i + more];
    return report;
  }
  return {};
}

// Puts the expected text through the same table as the screen's, so characters that share a glyph
// come out alike on both sides.
std::string as_built_in_font_reads(std::string_view text) {
  std::string read;
  for (const char c : text) {
    const auto found = c == ' ' ? built_in_glyphs().end() : built_in_glyphs().find(built_in_glyph(c));
    read += c == ' ' ? ' ' : found != built_in_glyphs().end() ? found->second : '?';
  }
  return read;
}

// Small letters become capitals and whatever is not listed becomes '0': "a_b-c" gives "A0B-C".
std::string as_play_font_reads(std::string_view text) {
  constexpr std::string_view kDrawn = " .:-/()";
  std::string read;
  for (const char c : text) {
    if (c >= 'a' && c <= 'z') {
      read += static_cast<char>(c - 'a' + 'A');
    } else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kDrawn.find(c) != std::string_view::npos) {
      read += c;
    } else {
      read += '0';
    }
  }
  return read;
}

// The name alone has 68 characters, at least 204 of the 426 GUI pixels in the coded font; with the
// words around it the report cannot fit on one line.
std::filesystem::path write_bad_pack(const TempDir& dir) {
  return dir.write("Noise-Pack-Of-Pebbles-And-Moss-For-The-Long-Evenings-By-The-Fire.zip", "not a zip archive at all");
}

void expect_the_missing_folder_told_whole(const TempDir& dir, std::string_view folder) {
  const std::string err = read_text(dir / "stderr");
  const std::string reason = reported_from(err, "cannot read ");
  ASSERT_FALSE(reason.empty()) << err;
  // The folder whole, then the file looked for in it, the remedy and the system's own reason.
  EXPECT_TRUE(reason.starts_with(fmt::format("cannot read {}", folder))) << reason;
  const std::string_view remedy = "; install Tarn Edition 26.3 or choose its game folder: ";
  const std::size_t at = reason.find(remedy);
  ASSERT_NE(at, std::string::npos) << reason;
  // Something must follow the remedy: the system's reason, whose wording is left open.
  EXPECT_GT(reason.size(), at + remedy.size()) << reason;
  const std::vector<std::string> lines = status_band_lines(status_capture(dir), StatusFont::BuiltIn);
  // At least two lines, so that the comparison covers a wrapped text.
  EXPECT_GE(lines.size(), 2u);
  EXPECT_EQ(joined_lines(lines), as_built_in_font_reads(reason)) << fmt::format("{}", fmt::join(lines, " | "));
}

void expect_the_bad_pack_told_whole(const TempDir& dir, const std::filesystem::path& pack) {
  const std::string err = read_text(dir / "stderr");
  const std::string reason = reported_from(err, "Could not load the resource packs given with --resource-pack: ");
  ASSERT_FALSE(reason.empty()) << err;
  EXPECT_NE(reason.find(pack.filename().string() + ": Resource pack is not a valid ZIP"), std::string::npos) << reason;
  const std::vector<std::string> lines = status_band_lines(status_capture(dir), StatusFont::Coded);
  EXPECT_GE(lines.size(), 2u);
  // The coded font keeps every character's code, case included, so the report is compared as it
  // stands.
  EXPECT_EQ(joined_lines(lines), reason) << fmt::format("{}", fmt::join(lines, " | "));
}

}  // namespace loam::testing
