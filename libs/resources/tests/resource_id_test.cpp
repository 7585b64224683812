/*
 * Pins down how identifier text is split, checked, ordered and written back. The accepted texts go
 * through both parse and view, which must agree on the two halves, and the refused ones go through
 * both parse and is_valid. The exact messages matter, because they show which check fails first
 * when a text breaks several rules.
 */
#include "resources/resource_id.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

TEST(ResourceIdTest, ParsesNamespaceAndPath) {
  struct Case {
    std::string_view text, ns, path;
  };
  // A missing namespace and an empty one both become voxelmoor. Dots are allowed inside a path
  // component, as in a/.b, and a namespace may even be two dots; only a path component that is
  // exactly one or two dots is refused, as the next test shows.
  for (const Case& c : {Case{"stone", "voxelmoor", "stone"}, Case{":stone", "voxelmoor", "stone"},
                        Case{"voxelmoor:block/stone", "voxelmoor", "block/stone"}, Case{"x:a/.b", "x", "a/.b"},
                        Case{"x:a.b/c", "x", "a.b/c"}, Case{"..:a", "..", "a"}}) {
    auto id = ResourceId::parse(c.text);
    ASSERT_TRUE(id) << c.text << ": " << id.error().to_string();
    EXPECT_EQ(id->ns, c.ns) << c.text;
    EXPECT_EQ(id->path, c.path) << c.text;
    // The non-building check reads the same halves.
    const auto view = ResourceId::view(c.text);
    ASSERT_TRUE(view) << c.text;
    EXPECT_EQ(view->ns, c.ns) << c.text;
    EXPECT_EQ(view->path, c.path) << c.text;
  }
}

TEST(ResourceIdTest, RefusesWithTheFirstFailingCheck) {
  struct Case {
    std::string_view text, message;
  };
  // The text splits at its first colon, so a:b:c has the path b:c, whose colon is not allowed. A:B
  // is wrong in both halves and reports the namespace, which is checked first. An empty path gets
  // the invalid path message, while empty components around a slash get the component message.
  for (const Case& c :
       {Case{"a:b:c", "invalid resource path: b:c"}, Case{"Stone", "invalid resource path: Stone"},
        Case{"My:stone", "invalid resource namespace: My"}, Case{"A:B", "invalid resource namespace: A"},
        Case{"voxelmoor:", "invalid resource path: "}, Case{"x:a b", "invalid resource path: a b"},
        Case{"x:caf\xc3\xa9", "invalid resource path: caf\xc3\xa9"},
        Case{"x:/a", "resource path contains an invalid component"},
        Case{"x:a/", "resource path contains an invalid component"},
        Case{"x:a//b", "resource path contains an invalid component"},
        Case{"x:./a", "resource path contains an invalid component"},
        Case{"x:a/../b", "resource path contains an invalid component"}}) {
    auto id = ResourceId::parse(c.text);
    ASSERT_FALSE(id) << c.text;
    EXPECT_EQ(id.error().to_string(), c.message) << c.text;
    EXPECT_FALSE(ResourceId::is_valid(c.text)) << c.text;
  }
}

TEST(ResourceIdTest, OrdersByNamespaceThenPathAsBytes) {
  ResourceId a{"a", "z"}, b{"ab", "a"}, c{"ab", "ab"};
  // The namespace decides before the path: a comes before ab although its path z is the greater
  // one.
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_EQ(c.to_string(), "ab:ab");
}

TEST(ResourceIdTest, AssetPathJoinsItsParts) {
  EXPECT_EQ((ResourceId{"voxelmoor", "item/apple"}.asset_path("models", "json")),
            "assets/voxelmoor/models/item/apple.json");
}

TEST(ResourceIdCanonicalString, WritesTheNamespaceOrRefuses) {
  EXPECT_EQ(resource_id_canonical_string("stone"), "voxelmoor:stone");
  EXPECT_EQ(resource_id_canonical_string(":stone"), "voxelmoor:stone");
  EXPECT_EQ(resource_id_canonical_string("voxelmoor:stone"), "voxelmoor:stone");
  EXPECT_EQ(resource_id_canonical_string("custom:a/b"), "custom:a/b");
  // This form drops the reason for a refusal; a caller that needs the message has to use parse.
  EXPECT_EQ(resource_id_canonical_string("Stone"), std::nullopt);
  EXPECT_EQ(resource_id_canonical_string("a:b:c"), std::nullopt);
}

}  // namespace
}  // namespace loam
