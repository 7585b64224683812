/*
 * Reads option text line by line into a set of defaults. The key selects one of two strict
 * parsers, and a parser that refuses a value returns nothing, so the field keeps what it holds.
 * When a key is repeated, its last usable line wins.
 */
#include "gui/chat_options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <utility>

namespace loam {

namespace {

// A decimal number as the options file writes it: an optional "+", then the whole value.
std::optional<double> parse_fraction(std::string_view value) {
  if (value.starts_with('+')) {
    value.remove_prefix(1);
    // from_chars takes a "-" but no "+", so with the plus removed "+-0" would otherwise pass as a
    // zero.
    if (value.starts_with('-')) return std::nullopt;
  }
  double number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  if (error != std::errc() || end != value.data() + value.size() || value.empty()) return std::nullopt;
  // from_chars also reads "nan", which both range comparisons would let through.
  if (!std::isfinite(number) || number < 0.0 || number > 1.0) return std::nullopt;
  return number;
}

std::optional<std::uint8_t> parse_u8(std::string_view value) {
  if (value.starts_with('+')) value.remove_prefix(1);
  if (value.empty() || value.front() == '-' || value.front() == '+') return std::nullopt;
  std::uint8_t number = 0;
  const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
  // "256" does not fit the type and "2x" leaves a rest; both are refused, not wrapped or cut
  // short.
  if (error != std::errc() || end != value.data() + value.size()) return std::nullopt;
  return number;
}

}  // namespace

ChatOptions chat_options_from_options_txt(std::string_view text) {
  ChatOptions options;
  const std::pair<std::string_view, double ChatOptions::*> fractions[] = {
      {"chatOpacity", &ChatOptions::text_opacity},
      {"textBackgroundOpacity", &ChatOptions::background_opacity},
      {"chatScale", &ChatOptions::scale},
      {"chatWidth", &ChatOptions::width},
      {"chatLineSpacing", &ChatOptions::line_spacing},
      {"chatHeightUnfocused", &ChatOptions::height_unfocused},
      {"chatHeightFocused", &ChatOptions::height_focused},
  };
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    if (end != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    const std::string_view key = line.substr(0, colon);
    // Neither side is trimmed, so "chatScale: 0.5" is refused for its space.
    const std::string_view value = line.substr(colon + 1);
    if (key == "chatVisibility") {
      // 0 and 1 show the chat, 2 hides it, and 3 or more changes nothing.
      if (const auto mode = parse_u8(value); mode && *mode <= 2) options.visible = *mode != 2;
      continue;
    }
    for (const auto& [name, field] : fractions) {
      if (key != name) continue;
      if (const auto number = parse_fraction(value)) options.*field = *number;
    }
  }
  return options;
}

}  // namespace loam
