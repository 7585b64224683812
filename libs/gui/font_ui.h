#pragma once

// The labels of the two font settings rows.

#include <cstdint>
#include <string>

#include "gui/menu_assets.h"
#include "gui/option_widgets.h"

namespace loam::font_ui {

inline constexpr std::uint8_t kForceUnicodeRow = 0;
inline constexpr std::uint8_t kJapaneseGlyphsRow = 1;

std::string row_label(const GuiAssets* assets, std::uint8_t row, bool value,
                      std::int32_t width = option_widgets::kWholeText);

}  // namespace loam::font_ui
