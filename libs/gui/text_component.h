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
#include "persistence/nbt_tag.h"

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

// Bounds of one resolution: saved worlds carry components from anywhere.
inline constexpr int kMaxComponentDepth = 64;
inline constexpr std::size_t kMaxSpans = 4096;
inline constexpr std::size_t kMaxTextBytes = 65536;
// A translated component resolves its arguments once per reference, so a small tree may expand
// exponentially; the count of components resolved bounds the work where the other limits cannot.
inline constexpr std::size_t kMaxComponents = 65536;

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

// Styled runs of a text component (a String or a tree of compounds), starting from `style`; none when
// the component is invalid or breaks a limit.
std::optional<std::vector<TextSpan>> to_spans(const NbtTag& component, const TextStyle& style, const GuiAssets& assets);
// As `to_spans`, translating through `container_title`, so that it works without assets.
std::optional<std::vector<TextSpan>> to_spans_for_title(const NbtTag& component, const TextStyle& style,
                                                        const GuiAssets* assets);
// `translate` with assets; without them the two chest titles and otherwise the fallback.
std::string container_title(const GuiAssets* assets, std::string_view key, std::string_view fallback);

// A compound whose one entry has the empty name stands for that entry's value.
const NbtTag& unwrap_list_element(const NbtTag& tag);
// The compound's style keys over `base`; none when one holds a bad value.
std::optional<TextStyle> parse_style(const NbtCompound& compound, const TextStyle& base);
// Appends a run, merged into the last span when the styles match; an empty run adds nothing.
void push_span(std::vector<TextSpan>& spans, std::string_view text, const TextStyle& style);
// Text with section-sign formatting codes, from `style`, into runs.
void decode_utf16(std::u16string_view units, const TextStyle& style, std::vector<TextSpan>& spans);
void push_text(std::string_view text, const TextStyle& style, std::vector<TextSpan>& spans);

// Colour codes 0 to 9 and a to f, as red, green, blue.
std::optional<std::array<std::uint8_t, 3>> named_colour(std::string_view name);
bool same_style(const TextStyle& a, const TextStyle& b);

}  // namespace text_component
}  // namespace loam
