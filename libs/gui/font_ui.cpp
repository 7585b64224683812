/*
 * Builds the label of a font settings row by translating its name and its ON or OFF value and
 * passing both, with the width, to option_widgets::generic_value.
 */
#include "gui/font_ui.h"

#include "gui/text_component.h"

namespace loam::font_ui {

std::string row_label(const GuiAssets* assets, std::uint8_t row, bool value, std::int32_t width) {
  // Any row other than 0 gets the Japanese Glyph Variants label.
  const bool unicode = row == kForceUnicodeRow;
  const std::string_view key = unicode ? "options.forceUnicodeFont" : "options.japaneseGlyphVariants";
  const std::string_view name = unicode ? "Force Unicode Font" : "Japanese Glyph Variants";
  const std::string_view on_off = value ? "ON" : "OFF";
  return option_widgets::generic_value(assets, text_component::translate(assets, key, name),
                                       text_component::translate(assets, value ? "options.on" : "options.off", on_off),
                                       width);
}

}  // namespace loam::font_ui
