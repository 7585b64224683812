/*
 * Builds game assets whose font can be read back by machine, and turns a presented frame into
 * strings. Each glyph of the font sheet carries its own character code as pixels, and the fixture
 * keeps its other images below the brightness of text. Reading samples one frame pixel per GUI
 * pixel, finds the glyphs by their shape, decodes them and joins neighbours on a row into texts.
 * The sheet and the reader share one glyph layout, so a change to either needs the same change in
 * the other.
 */
#include "app/tests/program_frames.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include "testing/png.h"

namespace loam::testing {

namespace {

constexpr std::string_view kTextures = "assets/voxelmoor/textures/";
constexpr std::array<std::uint8_t, 4> kDark{40, 40, 60, 255};

// Text is white, a light tint or the status line's pale blue (0x82, 0x82, 0xFF); nothing else in the
// fixture is this bright.
bool bright(std::uint32_t pixel) {
  // All three channels must reach 0x80, so the pure red and blue button images stay dark here
  // although one channel is at 255.
  return ((pixel >> 16) & 0xFF) >= 0x80 && ((pixel >> 8) & 0xFF) >= 0x80 && (pixel & 0xFF) >= 0x80;
}

}  // namespace

// A glyph is a full column of eight pixels, then a column holding the code with bit 0 at the top.
// 'A' is 65, bits 0 and 6, so its cell at (8, 32) has ink in column 9 at rows 32 and 38. The code
// column's eighth row stays empty, so that column can never pass for a marker.
std::vector<std::uint8_t> coded_ascii_sheet() {
  std::vector<std::uint8_t> pixels(128 * 128 * 4, 0);
  const auto ink = [&](std::uint32_t x, std::uint32_t y) {
    for (std::size_t channel = 0; channel < 4; ++channel) pixels[(y * 128 + x) * 4 + channel] = 255;
  };
  for (std::uint32_t code = 0; code < 128; ++code) {
    if (code == ' ') continue;
    const std::uint32_t x = (code % 16) * 8, y = (code / 16) * 8;
    for (std::uint32_t row = 0; row < 8; ++row) ink(x, y + row);
    for (std::uint32_t bit = 0; bit < 7; ++bit) {
      if ((code >> bit) & 1u) ink(x + 1, y + bit);
    }
  }
  return encode_png(128, 128, pixels);
}

GuiAssetFixture program_fixture() {
  GuiAssetFixture fixture;
  for (const FixtureImage& image : gui_fixture_images()) {
    if (image.path.find("/gui/") != std::string::npos)
      fixture.client(image.path, solid_png(image.width, image.height, kDark));
  }
  fixture.client(std::string(kTextures) + "font/ascii.png", coded_ascii_sheet());
  fixture.client(std::string(kTextures) + "gui/sprites/widget/button.png", solid_png(1, 1, {255, 0, 0, 255}));
  fixture.client(std::string(kTextures) + "gui/sprites/widget/button_highlighted.png",
                 solid_png(1, 1, {0, 0, 255, 255}));
  for (int face = 0; face < 6; ++face) {
    fixture.asset("voxelmoor/textures/gui/title/background/panorama_" + std::to_string(face) + ".png",
                  solid_png(1, 1, {20, 30, 40, 255}));
  }
  fixture.asset("voxelmoor/textures/gui/title/background/panorama_overlay.png", solid_png(1, 1, {0, 0, 0, 0}));
  return fixture;
}

// Coordinates must not be negative, since the cast would wrap them; read_texts checks its bounds
// before calling.
std::uint32_t gui_pixel(const PresentedFrame& frame, std::int32_t gx, std::int32_t gy) {
  return frame.at(static_cast<std::uint32_t>(gx) * kProgramGuiScale + 1,
                  static_cast<std::uint32_t>(gy) * kProgramGuiScale + 1);
}

std::vector<FrameText> read_texts(const PresentedFrame& frame) {
  const auto width = static_cast<std::int32_t>(frame.width / kProgramGuiScale);
  const auto height = static_cast<std::int32_t>(frame.height / kProgramGuiScale);
  // Outside the frame counts as dark, so a glyph touching an edge still passes the checks on its
  // neighbours.
  const auto lit = [&](std::int32_t x, std::int32_t y) {
    return x >= 0 && y >= 0 && x < width && y < height && bright(gui_pixel(frame, x, y));
  };
  // Glyphs by their top row, each a marker column of exactly eight bright pixels with dark columns
  // on both sides of the glyph.
  std::map<std::int32_t, std::vector<std::pair<std::int32_t, char>>> rows;
  for (std::int32_t x = 0; x < width; ++x) {
    for (std::int32_t y = 0; y + 8 <= height; ++y) {
      if (!lit(x, y) || lit(x, y - 1)) continue;
      std::int32_t run = 0;
      while (lit(x, y + run)) ++run;
      if (run != 8) {
        y += run;
        continue;
      }
      bool framed = true;
      for (std::int32_t r = 0; r < 8 && framed; ++r)
        framed = !lit(x - 1, y + r) && !lit(x + 2, y + r) && (r < 7 || !lit(x + 1, y + r));
      if (framed) {
        int code = 0;
        for (int bit = 0; bit < 7; ++bit) code |= lit(x + 1, y + bit) ? 1 << bit : 0;
        rows[y].emplace_back(x, static_cast<char>(code));
      }
      y += run;
    }
  }
  std::vector<FrameText> texts;
  // The map is ordered by top row, so texts come out from top to bottom and, within a row, from
  // left to right.
  for (auto& [top, glyphs] : rows) {
    std::sort(glyphs.begin(), glyphs.end());
    FrameText current;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
      const auto [x, ch] = glyphs[i];
      if (i > 0) {
        const std::int32_t gap = x - glyphs[i - 1].first;
        // A gap of 7 is one space and 15 is three; from 16 on, a new text begins.
        if (gap > 3 + 4 * 3) {
          texts.push_back(std::move(current));
          current = {};
        } else {
          // Glyphs are three apart, a space adds four.
          for (std::int32_t spaces = (gap - 3) / 4; spaces > 0; --spaces) current.text += ' ';
        }
      }
      if (current.text.empty()) {
        current.left = x;
        current.top = top;
      }
      current.text += ch;
      // The right edge is exclusive: a glyph covers columns x and x + 1.
      current.right = x + 2;
    }
    if (!current.text.empty()) texts.push_back(std::move(current));
  }
  return texts;
}

// Returns the first match in reading order, or nullopt; each call scans the whole frame again.
std::optional<FrameText> find_text(const PresentedFrame& frame, std::string_view text, bool prefix) {
  for (FrameText& found : read_texts(frame)) {
    if (found.text == text || (prefix && found.text.starts_with(text))) return std::move(found);
  }
  return std::nullopt;
}

std::string describe_texts(const PresentedFrame& frame) {
  std::string all;
  for (const FrameText& text : read_texts(frame)) {
    if (!all.empty()) all += " | ";
    all += text.text;
  }
  return all;
}

}  // namespace loam::testing
