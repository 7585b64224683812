#pragma once

// Text in the menu font: glyph advances and widths, UTF-8 decoding, and the shadow colour. The
// canvas's text operations draw with them.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gui/canvas.h"
#include "gui/menu_assets.h"

namespace loam::menu_draw {

std::int32_t glyph_advance(const GuiAssets* assets, char32_t ch);
std::int32_t text_width(const GuiAssets* assets, std::string_view text);
// The byte length of the longest prefix whose advances sum to at most `max_width`.
std::size_t fit_text(const GuiAssets* assets, std::string_view text, std::int32_t max_width);

// The label a widget `width` wide shows: fitted with two pixels to spare on either side.
std::string widget_label(const GuiAssets* assets, std::string_view text, std::int32_t width);

// Decodes the character at `offset`, moving it past the character; malformed bytes give U+FFFD.
char32_t next_char(std::string_view text, std::size_t& offset);

// (c >> 2) AND 0x3F3F3F: a quarter of each colour channel.
constexpr std::uint32_t shadow_colour(std::uint32_t colour) { return (colour >> 2) & 0x3F3F3Fu; }

}  // namespace loam::menu_draw

namespace loam::menu {

// `text` when it fits `max_width` GUI pixels, else its longest prefix that fits with "..." after it
// ("..." alone when not even one character does). Every label that a widget of fixed width shows
// goes through it, so a long translation never spills out of its button.
std::string fit_label(const GuiAssets* assets, std::string_view text, std::int32_t max_width);

// A message for a band of at most `max_lines` lines `max_width` pixels wide, such as the menu's
// status line, one text a line: wrapped between words, a line feed starting a line (the graphics
// back end lists one failure a line). When it does not fit, its line breaks become spaces, then the
// paths in it lose their middle folders, the longest path first, so that the file's name and the
// reason after it stay in view ("/home/.../saves/World/level.dat"); a path inside `kept_folder` keeps
// that folder whole and loses only the folders inside it. Only then is its end cut with "...".
std::vector<std::string> fit_message(const GuiAssets* assets, std::string_view text, std::int32_t max_width,
                                     std::size_t max_lines, std::string_view kept_folder = {});

}  // namespace loam::menu
