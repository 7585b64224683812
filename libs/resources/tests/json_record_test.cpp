#include "resources/json_record.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace loam {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(JsonRecordTest, RepeatedKeysBelongToTheirOwnObject) {
  // A field given twice is refused; a repeated key elsewhere, even one whose text looks like the
  // field's path or that sits in a sibling array element, is not.
  const auto document = json_record::parse(bytes_of(R"({"downloads/client": {"sha1": 1, "sha1": 2}, "x": 1, "x": 2,
                                      "downloads": {"client": {"sha1": "s"}},
                                      "states": [{"default": true, "default": false}, {"default": true}]})"));
  ASSERT_TRUE(document) << document.error().to_string();
  const auto& value = document->value;

  EXPECT_TRUE(json_record::fields(*document, value, {"downloads"}));
  auto client = json_record::fields(*document, value["downloads"]["client"], {"sha1"});
  ASSERT_TRUE(client) << client.error().to_string();
  EXPECT_EQ(*(*client)[0], "s");

  EXPECT_TRUE(json_record::fields(*document, value["states"][1], {"default"}));
  auto repeated = json_record::fields(*document, value["states"][0], {"default"});
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().to_string(), "duplicate field `default`");
  auto top = json_record::fields(*document, value["downloads/client"], {"sha1"});
  ASSERT_FALSE(top);
  EXPECT_EQ(top.error().to_string(), "duplicate field `sha1`");
}

TEST(JsonRecordTest, DeepNestingIsParsedWithoutPerLevelCopies) {
  constexpr std::size_t kDepth = 100000;
  const std::string text = std::string(kDepth, '[') + std::string(kDepth, ']');
  EXPECT_TRUE(json_record::parse(bytes_of(text)));
  std::string objects;
  for (std::size_t i = 0; i < kDepth; ++i) objects += R"({"a":)";
  objects += "1" + std::string(kDepth, '}');
  EXPECT_TRUE(json_record::parse(bytes_of(objects)));
}

}  // namespace
}  // namespace loam
