/*
 * Checks how registry references in data packs become lists or sets of ids: holder sets with their
 * nested tags, the ids collected from a registry's files, and the sets used by predicates. Each
 * test writes files into a fixture, opens it as resources and compares the outcome as one string.
 * Holder sets also take the active ids and a memo of expanded tags; the memo outlives a single
 * call, so results can carry over between checks that share it.
 */
#include <gtest/gtest.h>

#include "gamedata/documents/registry_ids.h"
#include "gamedata/enchantments/predicate_registry_set.h"
#include "gamedata/tags/holder_set.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using gamedata_test::ids_text;
using gamedata_test::tag_path;
using gamedata_test::values_of;
using testing::DataPackFixture;
using testing::error_of;

// Puts success and failure into one string, so a single comparison covers both. An empty string
// means a successful but empty list.
std::string holder_text(const Result<std::vector<ResourceId>>& result) {
  return result ? ids_text(*result) : result.error().to_string();
}

TEST(HolderSetTest, FormsAndTheirErrors) {
  DataPackFixture data;
  data.file(tag_path("item", "t"), values_of({"b", "#u", "a"}));
  data.file(tag_path("item", "u"), values_of({"a", "b"}));
  data.file(tag_path("item", "lacks_x"), values_of({"x"}));
  // An entry marked as not required may name something absent from the active ids; it is dropped
  // instead of failing the tag.
  data.file(tag_path("item", "optional_x"), R"({"values":[{"id":"x","required":false},"a"]})");
  data.file(tag_path("item", "nested_missing"), values_of({"#foo"}));
  data.file(tag_path("item", "nested_optional"), R"({"values":[{"id":"#foo","required":false}]})");
  // These two tags include each other, so expanding either leads back to itself.
  data.file(tag_path("item", "self"), values_of({"#loop"}));
  data.file(tag_path("item", "loop"), values_of({"#self"}));
  data.file(tag_path("item", "broken"), "[");
  data.pack("top").file(tag_path("item", "replaced"), R"({"values":["c"]})");
  const GameResources resources = data.open();
  // x is left out on purpose, so that tags and direct references naming it can be tested as
  // missing.
  const std::set<ResourceId> active = {id("a"), id("b"), id("c"), id("sharpness")};
  // Shared by all calls of parse below; its contents are examined at the end.
  HolderTagMemo memo;
  auto parse = [&](const nlohmann::json& value) {
    return holder_text(holder_set::parse(resources, "item", active, memo, value));
  };
  EXPECT_EQ(parse("voxelmoor:sharpness"), "voxelmoor:sharpness");
  // An explicit list keeps its duplicates, unlike a tag.
  EXPECT_EQ(parse(nlohmann::json::array({"a", "a"})), "voxelmoor:a voxelmoor:a");
  EXPECT_EQ(parse(nlohmann::json::array()), "");
  // Expansion visits b, then a and b through the nested tag, then a again. Only the first
  // appearance of each id is kept, which gives b before a.
  EXPECT_EQ(parse("#t"), "voxelmoor:b voxelmoor:a");
  EXPECT_EQ(parse("#optional_x"), "voxelmoor:a");
  EXPECT_EQ(parse("#nested_optional"), "");
  // No file defines this tag. Named directly it is an error, while the optional nested reference
  // to it above simply adds nothing.
  EXPECT_EQ(parse("#foo"), "required holder tag is missing");
  EXPECT_EQ(parse("#lacks_x"), "required tag entry voxelmoor:x is missing");
  EXPECT_EQ(parse("#nested_missing"), "required nested tag is missing");
  EXPECT_EQ(parse("#self"), "cyclic tag dependency");
  EXPECT_TRUE(parse("#broken").starts_with("invalid tag data/voxelmoor/tags/item/broken.json: "));
  EXPECT_EQ(parse(nlohmann::json::array({"a", "#t"})), "tags are unsupported inside holder lists");
  EXPECT_EQ(parse(nlohmann::json::array({5})), "invalid holder");
  EXPECT_EQ(parse(5), "invalid holder set");
  EXPECT_EQ(parse(nlohmann::json::object()), "invalid holder set");
  EXPECT_EQ(parse("c"), "voxelmoor:c");
  EXPECT_EQ(parse("x"), "holder is missing from the active registry");
  // The memo keeps what expanded, "missing" included, and leaves out the failures.
  EXPECT_TRUE(memo.contains(id("u")) && memo.contains(id("foo")) && !memo.at(id("foo")));
  // An expansion that failed must not be remembered as though it were a result.
  EXPECT_FALSE(memo.contains(id("self")));
}

TEST(HolderSetTest, ChainLimitAndSharedChildrenReadOnce) {
  // A chain of 128 tags is the longest accepted; one more reaches the limit.
  for (int length : {128, 129}) {
    DataPackFixture data;
    // Links each tag to the next and stops before the last, which is written separately with a
    // real id.
    for (int i = 0; i + 1 < length; ++i)
      data.file(tag_path("item", fmt::format("t{}", i)), values_of({fmt::format("#t{}", i + 1)}));
    data.file(tag_path("item", fmt::format("t{}", length - 1)), values_of({"a"}));
    // A fresh memo for each length, so tags expanded for the shorter chain cannot shorten the walk
    // of the longer one.
    HolderTagMemo memo;
    EXPECT_EQ(holder_text(holder_set::parse(data.open(), "item", {id("a")}, memo, "#t0")),
              length == 128 ? "voxelmoor:a" : "tag dependency limit exceeded")
        << length;
  }
}

TEST(RegistryIdsTest, OrderByFileNameThenNamespace) {
  DataPackFixture data;
  for (std::string_view path : {"a", "a-b", "a_b"})
    data.file(fmt::format("data/voxelmoor/enchantment/{}.json", path), "{}");
  data.file("data/extra/enchantment/a.json", "{}");
  auto ids = registry_ids::collect(data.open(), "enchantment");
  ASSERT_TRUE(ids) << ids.error().to_string();
  // The order follows from comparing names with their extension: in a-b.json, a.json and a_b.json
  // the deciding characters are '-', '.' and '_', which ascend in ASCII. Sorting bare paths would
  // put a first. Equal file names are then ordered by namespace, so extra comes before voxelmoor.
  EXPECT_EQ(ids_text(*ids), "voxelmoor:a-b extra:a voxelmoor:a voxelmoor:a_b");
  DataPackFixture empty;
  // A registry without files is an empty list, not an error.
  EXPECT_EQ(holder_text(registry_ids::collect(empty.open(), "enchantment")), "");
}

TEST(PredicateRegistrySetTest, FormsAndBounds) {
  DataPackFixture data;
  // The first entry names no real block, and the set still accepts it: entries are not checked
  // against known ids here, unlike holder sets.
  data.file(tag_path("block", "t"), values_of({"nothing_like_a_block", "stone"}));
  const GameResources resources = data.open();
  auto text = [&](const nlohmann::json& value) {
    auto set = predicate_registry_set::parse(resources, "block", value);
    // The first dereference opens the result, the second follows the pointer it holds to the set.
    return set ? gamedata_test::joined(**set) : set.error().to_string();
  };
  EXPECT_EQ(text("stone"), "voxelmoor:stone");
  EXPECT_EQ(text("#t"), "voxelmoor:nothing_like_a_block voxelmoor:stone");
  EXPECT_EQ(text(nlohmann::json::array()), "");
  // The result is a sorted set, so dirt comes first and the two spellings of stone merge into one.
  EXPECT_EQ(text(nlohmann::json::array({"stone", "voxelmoor:stone", "dirt"})), "voxelmoor:dirt voxelmoor:stone");
  EXPECT_FALSE(predicate_registry_set::parse(resources, "block", nlohmann::json::array({"#t"})));
  EXPECT_EQ(text(nlohmann::json::array({1})), "predicate registry entry is not an identifier");
  EXPECT_EQ(text(true), "predicate registry set is not a list");
  nlohmann::json many = nlohmann::json::array();
  // The limit of 4096 counts the entries as written, before duplicates merge; these all reduce to
  // one id, yet a single further copy is refused.
  for (int i = 0; i < 4096; ++i) many.push_back("stone");
  EXPECT_EQ(text(many), "voxelmoor:stone");
  many.push_back("stone");
  EXPECT_EQ(text(many), "predicate registry set is too large");
  many.back() = 5;  // refused by size before any element is read
  EXPECT_EQ(text(many), "predicate registry set is too large");
}

}  // namespace
}  // namespace loam
