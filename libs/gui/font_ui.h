#pragma once

// The labels of the two font settings rows.

#include <cstdint>
#include <string>

#include "gui/menu_assets.h"

namespace loam::font_ui {

inline constexpr std::uint8_t kForceUnicodeRow = 0;
inline constexpr std::uint8_t kJapaneseGlyphsRow = 1;

std::string row_label(const GuiAssets* assets, std::uint8_t row, bool value);

}  // namespace loam::font_ui
