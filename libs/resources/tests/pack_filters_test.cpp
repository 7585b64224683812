/*
 * Reads filter blocks from JSON and checks which resources they hide. The helper turns each array
 * element into a PackFilter through read_filter_pattern, and the tests pass the list to hides for
 * one path or to remove_hidden for a whole id set.
 */
#include "resources/pack_filters.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace loam {
namespace {

// The block must hold only acceptable patterns, since both results are dereferenced right after
// the check. A missing key is no error: it gives a filter that leaves that half open.
std::vector<PackFilter> filters_of(std::string_view block) {
  std::vector<PackFilter> filters;
  for (const auto& element : nlohmann::json::parse(block)) {
    auto ns = read_filter_pattern(element, "namespace");
    auto path = read_filter_pattern(element, "path");
    EXPECT_TRUE(ns && path);
    filters.emplace_back(std::move(*ns), std::move(*path));
  }
  return filters;
}

TEST(PackFiltersTest, PatternsMatchWholeTexts) {
  struct Case {
    std::string_view block, ns, path;
    bool hidden;
  };
  // The namespace and the path may be met by different elements: for z and y.json the second
  // element leaves the namespace open and the first leaves the path open, so the file is hidden
  // though neither element matches it alone.
  for (const Case& c : {
           Case{R"([{"namespace":"voxelmoor","path":"recipe/.*"}])", "voxelmoor", "recipe/bread.json", true},
           Case{R"([{"namespace":"voxelmoor","path":"recipe/.*"}])", "other", "recipe/x.json", false},
           Case{R"([{"namespace":"voxelmoor","path":"recipe/.*"}])", "voxelmoor", "loot_table/recipe/x.json", false},
           Case{R"([{"path":"recipe"}])", "voxelmoor", "recipe/bread.json", false},
           Case{R"([{}])", "any", "thing.json", true},
           Case{R"([5])", "any", "thing.json", true},
           Case{R"([{"namespace":"a"},{"path":"b.json"}])", "z", "y.json", true},
           Case{R"([])", "any", "thing.json", false},
           // Alternation cannot reach past the whole-text anchoring.
           Case{R"([{"path":"a|b"}])", "v", "ab", false},
       }) {
    EXPECT_EQ(pack_filters::hides(filters_of(c.block), c.ns, c.path), c.hidden) << c.block << " " << c.path;
  }
}

TEST(PackFiltersTest, RefusesNonStringsAndBadPatterns) {
  auto number = read_filter_pattern(nlohmann::json{{"namespace", 5}}, "namespace");
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().to_string(), "filter namespace must be a string");
  // The second text would become well formed if it were put inside a group, as (a)|(b), so it has
  // to be refused as it stands.
  for (std::string_view text : {"(", "a)|(b"}) {
    auto bad = read_filter_pattern(nlohmann::json{{"path", text}}, "path");
    ASSERT_FALSE(bad) << text;
    EXPECT_EQ(bad.error().message(), fmt::format("unsupported filter path pattern {}", text));
    EXPECT_EQ(bad.error().causes().size(), 1u);
  }
}

TEST(PackFiltersTest, RemoveHiddenTestsTheListedFileName) {
  std::set<ResourceId> ids{{"voxelmoor", "bread"}, {"other", "bread"}};
  // The ids carry neither folder nor extension, so the pattern can only match once recipe/ and
  // .json are put around bread. After JSON unescaping the regex holds an escaped dot.
  pack_filters::remove_hidden(ids, filters_of(R"([{"namespace":"voxelmoor","path":"recipe/bread\\.json"}])"), "recipe");
  EXPECT_EQ(ids, (std::set<ResourceId>{{"other", "bread"}}));
}

}  // namespace
}  // namespace loam
