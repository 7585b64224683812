#include "resources/json_value_cache.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "resources/json_record.h"

namespace loam {
namespace {

std::span<const std::uint8_t> document_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(JsonValueCacheTest, SameBytesShareOneParseAndAnswersFollowTheBytes) {
  json_record::ValueCache cache;
  std::string text = R"({"a": 1})";
  const auto first = cache.parse(document_bytes(text));
  ASSERT_TRUE(first) << first.error().to_string();
  const auto again = cache.parse(document_bytes(std::string(text)));
  ASSERT_TRUE(again);
  EXPECT_EQ(first->get(), again->get());

  // The same buffer rewritten, at the same length: the answer is the new document's.
  text = R"({"b": 2})";
  const auto rewritten = cache.parse(document_bytes(text));
  ASSERT_TRUE(rewritten);
  EXPECT_TRUE((*rewritten)->contains("b"));
  EXPECT_TRUE((*first)->contains("a"));

  // A refusal is kept as the parser gave it.
  const std::string broken = R"({"a": )";
  const auto refused = json_record::parse_value(document_bytes(broken));
  ASSERT_FALSE(refused);
  for (int i = 0; i < 2; ++i) {
    const auto cached = cache.parse(document_bytes(broken));
    ASSERT_FALSE(cached);
    EXPECT_EQ(cached.error().to_string(), refused.error().to_string());
  }
}

}  // namespace
}  // namespace loam
