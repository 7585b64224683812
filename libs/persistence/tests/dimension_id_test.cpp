/*
 * Checks how DimensionId::parse splits text into namespace and path, puts in voxelmoor when there
 * is no colon, and tells which of the two parts is wrong.
 */
#include "persistence/dimension_id.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

TEST(DimensionId, ParsesAndChecksNamespaceAndPath) {
  const auto overworld = DimensionId::parse("overworld").value();
  EXPECT_EQ(overworld.namespace_, "voxelmoor");
  EXPECT_EQ(overworld.path, "overworld");
  EXPECT_EQ(DimensionId::parse("a-b.c_d:x/y.z-1").value().to_string(), "a-b.c_d:x/y.z-1");
  struct Case {
    std::string text;
    std::string error;
  };
  // The split is at the first colon: "a:b:c" leaves "b:c" as the path, where a colon is not
  // allowed. Text without a colon is all path, so ".." fails as a path component and not as a
  // namespace.
  const Case cases[] = {
      {"voxelmoor:", "invalid dimension path"},      {"", "invalid dimension path"},
      {":x", "invalid dimension namespace"},         {"A:x", "invalid dimension namespace"},
      {"a b:x", "invalid dimension namespace"},      {".:x", "invalid dimension namespace"},
      {"..:x", "invalid dimension namespace"},       {"...:x", "invalid dimension namespace"},
      {"a:b:c", "invalid dimension path"},           {"a:B", "invalid dimension path"},
      {"a:b\\c", "invalid dimension path"},          {"a:b/../c", "invalid dimension path component"},
      {"a:./c", "invalid dimension path component"}, {"a:b//c", "invalid dimension path component"},
      {"a:/b", "invalid dimension path component"},  {"a:b/", "invalid dimension path component"},
      {"..", "invalid dimension path component"},
  };
  for (const auto& c : cases) {
    const auto r = DimensionId::parse(c.text);
    EXPECT_EQ(r ? "ok" : r.error().to_string(), c.error) << c.text;
  }
  // Dots are fine in a namespace that does not consist of dots alone.
  EXPECT_TRUE(DimensionId::parse("a.b:c"));
}

}  // namespace
}  // namespace loam
