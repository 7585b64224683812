#include "session/game/state/command.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace loam::command {

namespace {

bool is_number_char(char c) { return (c >= '0' && c <= '9') || c == '-' || c == '.'; }

}  // namespace

std::vector<std::string_view> split_words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  for (;;) {
    const std::size_t space = line.find(' ', start);
    if (space == std::string_view::npos) {
      words.push_back(line.substr(start));
      return words;
    }
    words.push_back(line.substr(start, space - start));
    start = space + 1;
  }
}

std::optional<ResourceId> parse_clock_id(std::string_view word) {
  std::string_view ns = kDefaultNamespace;
  std::string_view path = word;
  if (const std::size_t colon = word.find(':'); colon != std::string_view::npos) {
    if (colon > 0) ns = word.substr(0, colon);
    path = word.substr(colon + 1);
  }
  const auto ns_ok = std::ranges::all_of(ns, [](char c) { return resource_id::is_namespace_char(c); });
  // A second colon is no path character, so it rejects here.
  const auto path_ok = std::ranges::all_of(path, [](char c) { return resource_id::is_path_char(c); });
  if (!ns_ok || !path_ok) return std::nullopt;
  return ResourceId{std::string(ns), std::string(path)};
}

std::optional<float> parse_plain_float(std::string_view text) {
  if (text.empty() || !std::ranges::all_of(text, is_number_char)) return std::nullopt;
  float value = 0.0f;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (ptr != end) return std::nullopt;
  if (ec == std::errc::result_out_of_range) {
    // Without an exponent a number is too large exactly when it has a non-zero digit before its
    // point; anything else out of range is too small and rounds to zero.
    const bool negative = text.front() == '-';
    const std::string_view digits = text.substr(negative ? 1 : 0, text.find('.') - (negative ? 1 : 0));
    const bool huge = digits.find_first_not_of('0') != std::string_view::npos;
    const float magnitude = huge ? std::numeric_limits<float>::infinity() : 0.0f;
    return negative ? -magnitude : magnitude;
  }
  if (ec != std::errc{}) return std::nullopt;
  return value;
}

std::optional<float> parse_rate(std::string_view word) {
  const std::optional<float> value = parse_plain_float(word);
  // Compared as 32-bit floats, so "0.00001" reads as the smallest rate itself.
  if (!value || !(*value >= 1e-5f && *value <= 1000.0f)) return std::nullopt;
  return value;
}

}  // namespace loam::command
