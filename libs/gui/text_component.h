#pragma once

// Translation lookup, the template language of translated texts, and the styled text runs that
// text components resolve into.

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/menu_assets.h"

namespace loam {

// How one run of text is drawn; the colour is red, green, blue when `has_colour` is set.
struct TextStyle {
  bool has_colour = false;
  std::array<std::uint8_t, 3> colour{};
  bool bold = false;
  bool italic = false;
  bool underlined = false;
  bool strikethrough = false;
  bool obfuscated = false;
};

struct TextSpan {
  std::string text;
  TextStyle style;
};

namespace text_component {

// One piece of a parsed template: literal text, or the zero-based index of an argument.
using TemplateSegment = std::variant<std::string, std::size_t>;

// The text to show for `key`: the language table's text, a built-in text, or `fallback` itself.
// Borrowed from the assets or from the caller's fallback.
std::string_view translate(const GuiAssets* assets, std::string_view key, std::string_view fallback);
std::string translate_owned(const GuiAssets* assets, std::string_view key, std::string_view fallback);

// Fills '%s', '%N$s' and '%%'; a broken template, or one naming a missing argument, comes back as written.
std::string format_args(std::string_view templ, std::span<const std::string_view> args);
std::string format_args(std::string_view templ, std::initializer_list<std::string_view> args);

// The template's pieces, or none when it breaks the grammar (an index past the arguments is not checked).
std::optional<std::vector<TemplateSegment>> parse_template(std::string_view templ);

// Appends a literal piece (an empty one adds nothing) or an argument index.
void push_segment(std::vector<TemplateSegment>& segments, TemplateSegment segment);

}  // namespace text_component
}  // namespace loam
