#include "models/sprites.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace loam {
namespace {

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(FrameSpec, BareIndicesAndTimedObjects) {
  struct Case {
    std::string text;
    std::optional<FrameSpec> expected;
  };
  const std::vector<Case> cases = {
      {"0", FrameIndex{0}},
      {"4294967295", FrameIndex{4294967295u}},
      {"-1", std::nullopt},
      {"4294967296", std::nullopt},
      {"2.0", std::nullopt},
      {"\"2\"", std::nullopt},
      {"null", std::nullopt},
      {"[]", std::nullopt},
      {R"({"index":3})", TimedFrame{3, std::nullopt}},
      {R"({"index":3,"time":null})", TimedFrame{3, std::nullopt}},
      {R"({"index":3,"time":5,"other":[1]})", TimedFrame{3, 5u}},
      {R"({"index":3,"time":-5})", std::nullopt},
      {R"({"index":3.0})", std::nullopt},
      {R"({"time":5})", std::nullopt},
      {R"({"index":3,"index":4})", std::nullopt},
      {R"({"index":3,"time":1,"time":2})", std::nullopt},
  };
  for (const Case& c : cases) {
    const auto spec = parse_frame_spec(bytes_of(c.text));
    if (c.expected) {
      ASSERT_TRUE(spec) << c.text;
      EXPECT_EQ(*spec, *c.expected) << c.text;
    } else {
      ASSERT_FALSE(spec) << c.text;
      EXPECT_EQ(spec.error().to_string(), kFrameSpecError) << c.text;
    }
  }
  EXPECT_EQ(*read_frame_spec(nlohmann::json::parse("7")), FrameSpec(FrameIndex{7}));
}

}  // namespace
}  // namespace loam
