/*
 * Checks how JSON disk predicates become a DiskPredicate tree, by message for refused input and by
 * value for accepted input. The fixture opens a small data pack of block and fluid tags, and its
 * parse method passes that pack and a JSON text to the parser. The tests then cover faulty
 * documents, the limits on nesting and list length, and the resolved id sets, offsets and copies.
 */
#include "gamedata/enchantments/disk_predicate.h"

#include <gtest/gtest.h>

#include "enchantment_test_data.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::json;
using enchantment_test::nested;
using gamedata_test::joined;
using gamedata_test::tag_path;
using gamedata_test::values_of;
using testing::DataPackFixture;
using testing::error_of;

class DiskPredicateTest : public ::testing::Test {
 protected:
  // The logs tag reaches crimson_stem through the stems tag, so its expansion has to follow a
  // nested reference. The broken tag names a tag that has no file in this pack, which gives the
  // error table a reference that cannot be resolved.
  static GameResources open_pack() {
    DataPackFixture data;
    data.file(tag_path("block", "logs"), values_of({"oak_log", "#stems"}));
    data.file(tag_path("block", "stems"), values_of({"crimson_stem"}));
    data.file(tag_path("block", "broken"), values_of({"#absent"}));
    data.file(tag_path("fluid", "water"), values_of({"water", "flowing_water"}));
    return data.open();
  }

  Result<DiskPredicate> parse(std::string_view text, std::uint32_t depth = 0) {
    return disk_predicate::parse(resources_, json(text), depth);
  }

  // GoogleTest builds a new fixture object for each test, so the pack is opened anew each time.
  // open_pack is static and uses no member, so it can run while the object is still being built.
  GameResources resources_ = open_pack();
};

TEST_F(DiskPredicateTest, ReadingErrors) {
  // The last offset rows separate wrong kinds from wrong sizes: 1.5 and "1" are not integers and
  // are called invalid, while 3000000000 is an integer above the 32-bit maximum of 2147483647 and
  // gets a range message. 18446744073709551615 does not fit a signed 64-bit integer either, yet
  // must give the same message.
  const std::pair<std::string, std::string_view> cases[] = {
      {"1", "disk block predicate is not an object"},
      {R"({"offset": [0, 0, 0]})", "disk predicate type is missing"},
      {R"({"type": 1})", "predicate type is not an identifier"},
      {R"({"type": "other:not", "predicate": {}})", "unsupported disk predicate namespace"},
      {R"({"type": "solid"})", "unsupported disk block predicate solid"},
      {R"({"type": "unobstructed", "blocks": []})", "unsupported location predicate field"},
      {R"({"type": "not"})", "negated predicate is missing"},
      {R"({"type": "not", "predicate": 1})", "disk block predicate is not an object"},
      {R"({"type": "all_of", "predicates": {}})", "disk predicates are missing"},
      {R"({"type": "any_of"})", "disk predicates are missing"},
      {R"({"type": "matching_blocks"})", "predicate registry set is missing"},
      {R"({"type": "matching_blocks", "blocks": 1})", "predicate registry set is not a list"},
      {R"({"type": "matching_fluids", "fluids": "#absent"})", ""},
      {R"({"type": "matching_block_tag"})", "block tag is missing"},
      {R"({"type": "matching_block_tag", "tag": 3})", "block tag is not an identifier"},
      {R"({"type": "matching_block_tag", "tag": "broken"})", ""},
      // The offset is read before the tag is expanded.
      {R"({"type": "matching_block_tag", "tag": "broken", "offset": 1})", "predicate offset is not an array"},
      {R"({"type": "unobstructed", "offset": [0, 1]})", "predicate offset must have three coordinates"},
      {R"({"type": "unobstructed", "offset": [0, 1.5, 0]})", "invalid predicate offset"},
      {R"({"type": "unobstructed", "offset": [0, "1", 0]})", "invalid predicate offset"},
      {R"({"type": "unobstructed", "offset": [0, 3000000000, 0]})", "number too large to fit in target type"},
      {R"({"type": "unobstructed", "offset": [0, 18446744073709551615, 0]})", "number too large to fit in target type"},
      {R"({"type": "unobstructed", "offset": [-3000000000, 0, 0]})", "number too small to fit in target type"},
  };
  for (const auto& [text, expected] : cases) {
    enchantment_test::expect_outcome(parse(text), expected, text);
  }
}

TEST_F(DiskPredicateTest, NestingAndListBounds) {
  const std::string_view open = R"({"type": "not", "predicate": )";
  const std::string_view leaf = R"({"type": "unobstructed"})";
  // The nesting limit is inclusive: a count of 32 parses and 33 is refused.
  EXPECT_EQ(error_of(parse(nested(open, leaf, "}", 32))), testing::kSuccess);
  EXPECT_EQ(error_of(parse(nested(open, leaf, "}", 33))), "disk predicate nesting is too deep");

  auto list_of = [&](std::size_t count) {
    std::string terms;
    // The comma goes before each term but the first, so a count of 2 gives "leaf,leaf" with no
    // trailing comma to spoil the JSON.
    for (std::size_t i = 0; i < count; ++i) terms += fmt::format("{}{}", i == 0 ? "" : ",", leaf);
    return fmt::format(R"({{"type": "all_of", "predicates": [{}]}})", terms);
  };
  // These lists are flat, so the term count alone decides: 256 terms pass and one more fails.
  EXPECT_EQ(error_of(parse(list_of(256))), testing::kSuccess);
  EXPECT_EQ(error_of(parse(list_of(257))), "too many disk predicates");
}

TEST_F(DiskPredicateTest, SetsAreResolvedAndSharedByCopies) {
  const auto tag = parse(R"({"type": "matching_block_tag", "tag": "logs", "offset": [1, -2, 3]})");
  ASSERT_TRUE(tag) << error_of(tag);
  EXPECT_EQ(tag->kind, DiskPredicate::Kind::MatchingBlocks);
  // The oak_log entry and the crimson_stem from the nested tag end up in one flat set, with the
  // default namespace filled in. A block tag therefore yields the same kind as an explicit block
  // list.
  EXPECT_EQ(joined(*tag->ids), "voxelmoor:crimson_stem voxelmoor:oak_log");
  EXPECT_EQ(tag->offset, (IVec3{1, -2, 3}));

  const auto fluids = parse(R"({"type": "matching_fluids", "fluids": "#water"})");
  ASSERT_TRUE(fluids) << error_of(fluids);
  EXPECT_EQ(joined(*fluids->ids), "voxelmoor:flowing_water voxelmoor:water");
  // A predicate without an offset field gets the default vector instead of an error.
  EXPECT_EQ(fluids->offset, IVec3{});

  const auto tree = parse(R"({"type": "any_of", "predicates": [{"type": "not", "predicate":
      {"type": "matching_blocks", "blocks": ["stone", "other:dirt"]}}, {"type": "unobstructed"}]})");
  ASSERT_TRUE(tree) << error_of(tree);
  const DiskPredicate copy = *tree;
  // The first index picks the "not" term of the any_of, the second the matching_blocks predicate
  // inside it.
  const DiskPredicate& original_set = tree->terms[0].terms[0];
  const DiskPredicate& copied_set = copy.terms[0].terms[0];
  EXPECT_EQ(joined(*copied_set.ids), "other:dirt voxelmoor:stone");
  // Copying a tree duplicates its nodes but not the id sets, so both copies point at one set. A
  // change made to the set through one copy would show in the other.
  EXPECT_EQ(original_set.ids.get(), copied_set.ids.get());
  EXPECT_NE(&tree->terms[0], &copy.terms[0]);
}

}  // namespace
}  // namespace loam
