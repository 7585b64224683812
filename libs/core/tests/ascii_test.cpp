/*
 * Checks which strings count as plain relative paths, using one table of accepted and refused
 * examples.
 */
#include "core/ascii.h"

#include <gtest/gtest.h>

#include <string_view>

namespace loam {
namespace {

TEST(Ascii, APlainRelativePathHasOnlyNamedPartsOfPlainCharacters) {
  struct Case {
    std::string_view path;
    bool plain;
  };
  // Dots are refused only as a whole part, so "..a/b." passes. The last case gives its length
  // explicitly, since the literal would otherwise end at the NUL.
  const Case cases[] = {
      {"common/light.wgsl", true}, {"a", true},       {"..a/b.", true},       {"", false},
      {"/abs", false},             {"a//b", false},   {"a/", false},          {"./a", false},
      {"a/../b", false},           {"..", false},     {"a\\b", false},        {"C:a", false},
      {"a b", false},              {"\xc3\xa9", false}, {std::string_view("a\0b", 3), false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_plain_relative_path(c.path), c.plain) << c.path;
}

}  // namespace
}  // namespace loam
