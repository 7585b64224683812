#pragma once

// Helpers of the enchantment tests: JSON written inline, enchantment documents read from a data fixture.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "core/error.h"
#include "gamedata/documents/data_document.h"
#include "resources/game_resources.h"
#include "testing/result_text.h"

namespace loam::enchantment_test {

inline nlohmann::json json(std::string_view text) {
  auto parsed = data_document::parse(text);
  if (!parsed) fatal(fmt::format("bad test JSON {}: {}", text, parsed.error().to_string()));
  return std::move(*parsed);
}

inline std::string enchantment_path(std::string_view path) {
  return fmt::format("data/voxelmoor/enchantment/{}.json", path);
}

// The document of enchantment `path` as the registry builder reads it.
inline nlohmann::json enchantment(const GameResources& resources, std::string_view path) {
  auto bytes = resources.read_data(enchantment_path(path));
  if (!bytes || !*bytes) fatal(fmt::format("test enchantment {} is missing", path));
  auto parsed = data_document::parse(std::span<const std::uint8_t>(**bytes));
  if (!parsed) fatal(parsed.error().to_string());
  return std::move(*parsed);
}

// `expected` is the whole error text or `testing::kSuccess`; empty accepts any error, for the messages
// that another module owns (the id parser, tag expansion).
template <typename Parsed>
void expect_outcome(const Parsed& parsed, std::string_view expected, std::string_view input) {
  if (expected.empty()) {
    EXPECT_FALSE(parsed) << input;
  } else {
    EXPECT_EQ(testing::error_of(parsed), expected) << input.substr(0, 200);
  }
}

// `text` nested `levels` times inside `before` ... `after`.
inline std::string nested(std::string_view before, std::string_view text, std::string_view after, int levels) {
  std::string result;
  for (int i = 0; i < levels; ++i) result += before;
  result += text;
  for (int i = 0; i < levels; ++i) result += after;
  return result;
}

}  // namespace loam::enchantment_test
