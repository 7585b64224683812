#pragma once

// Reading what the whole program shows: a font fixture whose glyphs spell their own character codes,
// so that the texts of a presented frame can be read back from its pixels, and a game folder in which
// nothing but those texts is bright.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "testing/fake_window.h"
#include "testing/gui_asset_fixture.h"

namespace loam::testing {

// The GUI scale of a 1280 x 720 window.
inline constexpr std::uint32_t kProgramGuiScale = 3;

// An ASCII sheet in which every glyph is two pixels wide: a full-height left column marks the glyph,
// the right column holds the character code's seven bits, top row first. The space stays empty.
std::vector<std::uint8_t> coded_ascii_sheet();

// The menu fixture with the coded font, a dark panorama and every GUI sprite dark, apart from the
// button (red) and the highlighted button (blue).
GuiAssetFixture program_fixture();

// One line of text found in a frame, in GUI pixels.
struct FrameText {
  std::string text;
  std::int32_t left = 0;
  std::int32_t right = 0;  // one past the last glyph column
  std::int32_t top = 0;
  std::int32_t centre_x() const { return (left + right) / 2; }
  std::int32_t centre_y() const { return top + 4; }
};

// Every text drawn with the coded font, top to bottom and left to right; glyphs closer than a space
// apart belong to one text.
std::vector<FrameText> read_texts(const PresentedFrame& frame);
// The first text that equals `text`, or that starts with it when `prefix`.
std::optional<FrameText> find_text(const PresentedFrame& frame, std::string_view text, bool prefix = false);
// All texts joined by " | ", for failure messages.
std::string describe_texts(const PresentedFrame& frame);

std::uint32_t gui_pixel(const PresentedFrame& frame, std::int32_t gx, std::int32_t gy);

}  // namespace loam::testing
