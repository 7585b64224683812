/*
 * Converts parsed JSON into NBT tags and compares each optional result with a tag built by hand.
 * One helper does the parse and the conversion, while the nesting test builds its own runs of
 * brackets. A refusal shows as an empty optional, with no error text to check.
 */
#include "resources/json_nbt.h"

#include <gtest/gtest.h>

#include <string>

namespace loam {
namespace {

std::optional<NbtTag> convert(std::string_view text) { return json_to_nbt(nlohmann::json::parse(text)); }

// An integer within the signed 32-bit range becomes an Int tag and one outside it a double:
// 2147483647 stays an integer, 2147483648 does not. 1.0 stays a double although its value is
// whole.
TEST(JsonToNbtTest, NumbersKeepTheirKind) {
  const std::pair<std::string_view, NbtTag> cases[] = {
      {"2147483647", NbtTag(std::int32_t{2147483647})},
      {"2147483648", NbtTag(2147483648.0)},
      {"-2147483648", NbtTag(std::int32_t{-2147483647 - 1})},
      {"-2147483649", NbtTag(-2147483649.0)},
      {"1.0", NbtTag(1.0)},
      {"1", NbtTag(std::int32_t{1})},
      {"true", NbtTag(std::int8_t{1})},
      {"false", NbtTag(std::int8_t{0})},
      {"18446744073709551615", NbtTag(18446744073709551615.0)},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(convert(text), expected) << text;
}

TEST(JsonToNbtTest, ListsAreDeclaredOfCompoundsAndObjectsKeepNameOrder) {
  // The list is declared of compounds although its elements are strings.
  const NbtList strings{TagId::Compound, {NbtTag(tarn::from_str("a")), NbtTag(tarn::from_str("é"))}};
  EXPECT_EQ(convert(R"(["a", "é"])"), NbtTag(strings));
  EXPECT_EQ(convert("[]"), NbtTag(NbtList{TagId::Compound, {}}));
  EXPECT_EQ(convert("{}"), NbtTag(NbtCompound{}));
  NbtCompound ordered;
  // Entries are compared in name order, so a comes first here though the text gives b first.
  ordered.entries.push_back({tarn::from_str("a"), NbtTag(std::int32_t{2})});
  ordered.entries.push_back({tarn::from_str("b"), NbtTag(std::int32_t{1})});
  EXPECT_EQ(convert(R"({"b": 1, "a": 2})"), NbtTag(ordered));
}

TEST(JsonToNbtTest, NullAnywhereGivesNoValue) {
  for (const std::string_view text : {"null", R"({"text": null})", "[1, null]", R"([{"a": [null]}])"}) {
    EXPECT_EQ(convert(text), std::nullopt) << text;
  }
}

TEST(JsonToNbtTest, NestingIsBounded) {
  const auto nested = [](int levels) {
    return nlohmann::json::parse(std::string(levels, '[') + std::string(levels, ']'));
  };
  EXPECT_TRUE(json_to_nbt(nested(513)).has_value());  // the top and 512 levels below it
  EXPECT_FALSE(json_to_nbt(nested(514)).has_value());
  EXPECT_FALSE(json_to_nbt(nested(100000)).has_value());
}

}  // namespace
}  // namespace loam
