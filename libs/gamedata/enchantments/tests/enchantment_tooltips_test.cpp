/*
 * Checks how enchantment documents and tags from a data pack are loaded into tooltip entries, a
 * flat tooltip order and a set of curses. `tooltip_data` writes a small valid pack, each test adds
 * or overwrites files in it, and `load` opens the result. The later tests turn to the tag
 * expansion underneath: its nesting and count limits, its reuse of finished tags, and its
 * treatment of cycles.
 */
#include "gamedata/enchantments/enchantment_tooltips.h"

#include <gtest/gtest.h>

#include "enchantment_test_data.h"
#include "gamedata/enchantments/enchantment_tags.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::enchantment_path;
using gamedata_test::id;
using gamedata_test::tag_path;
using testing::DataPackFixture;
using testing::error_of;

using Keys = std::vector<std::string>;

constexpr std::string_view kPlain = R"({"description": "Plain", "max_level": 3, "slots": ["feet"]})";

// The values are raw JSON items separated by commas; an empty text gives an empty list.
std::string order_tag(std::string_view values) { return fmt::format(R"({{"values": [{}]}})", values); }

// Enchantments a, b and c, the curse tag naming c, and the order tag given.
DataPackFixture tooltip_data(std::string_view order_values) {
  DataPackFixture data;
  for (std::string_view path : {"a", "b", "c"}) data.file(enchantment_path(path), kPlain);
  data.file(tag_path("enchantment", "curse"), order_tag(R"("voxelmoor:c")"));
  data.file(tag_path("enchantment", "tooltip_order"), order_tag(order_values));
  return data;
}

// Opens the pack on each call, so files have to be written before loading.
Result<EnchantmentTooltips> load(DataPackFixture& data) { return enchantment_json::load_tooltip_order(data.open()); }

TEST(EnchantmentTooltipsTest, EntriesOrderAndCurses) {
  // The order tag lists b, then a nested tag with a, b and c, then b again. Keeping the first
  // place of each id gives b, a, c. Ids with and without the namespace count as the same.
  DataPackFixture data = tooltip_data(R"("voxelmoor:b", "#voxelmoor:nested", "b")");
  data.file(tag_path("enchantment", "nested"), order_tag(R"("voxelmoor:a", "voxelmoor:b", "c")"));
  // Writing to the same path again replaces the document from `tooltip_data`.
  data.file(enchantment_path("a"), R"({"description": {"text": "Edge", "color": "red"}, "max_level": -1,
      "slots": ["mainhand"], "effects": {"attributes": [{"attribute": "voxelmoor:luck", "id": "x",
      "operation": "add_value", "amount": 1}]}})");
  // A number is no valid list of slots, which makes the attributes unreadable while description
  // and level remain usable.
  data.file(enchantment_path("b"), R"({"description": "B", "max_level": 0, "slots": 5})");
  const auto tooltips = load(data);
  ASSERT_TRUE(tooltips) << tooltips.error().to_string();

  EXPECT_EQ(tooltips->tooltip_order, (Keys{"voxelmoor:b", "voxelmoor:a", "voxelmoor:c"}));
  EXPECT_EQ(tooltips->curses, (std::set<std::string, std::less<>>{"voxelmoor:c"}));
  // Entries cover all enchantment documents, keyed by full id.
  ASSERT_EQ(tooltips->entries.size(), 3u);
  const EnchantmentTooltipEntry& a = tooltips->entries.at("voxelmoor:a");
  // The level is not limited to positive numbers: -1 and 0 are both kept as written.
  EXPECT_EQ(a.max_level, -1);
  // A description given as an object keeps its compound form, so styling such as the colour is not
  // reduced to plain text.
  EXPECT_NE(a.description.compound(), nullptr);
  ASSERT_TRUE(a.attributes);
  EXPECT_EQ(a.attributes->slot_groups, Keys{"mainhand"});
  EXPECT_EQ(a.attributes->attributes.size(), 1u);
  // Attributes that do not parse leave the entry without them, and the load goes on.
  EXPECT_FALSE(tooltips->entries.at("voxelmoor:b").attributes);
  EXPECT_EQ(tooltips->entries.at("voxelmoor:b").max_level, 0);
}

TEST(EnchantmentTooltipsTest, DocumentErrorsNameTheFile) {
  // The level must be a JSON integer that fits 32 bits: 3000000000 is above 2147483647, and 1.0 is
  // a floating-point number in JSON even though its value is whole.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"max_level": 1})", "invalid description in data/voxelmoor/enchantment/b.json"},
      {R"({"description": {"text": null}, "max_level": 1})",
       "invalid description in data/voxelmoor/enchantment/b.json"},
      {R"({"description": "B", "max_level": 3000000000})", "invalid max_level in data/voxelmoor/enchantment/b.json"},
      {R"({"description": "B", "max_level": 1.0})", "invalid max_level in data/voxelmoor/enchantment/b.json"},
      {R"({"description": "B"})", "invalid max_level in data/voxelmoor/enchantment/b.json"},
  };
  for (const auto& [document, expected] : cases) {
    // The order tag names only a, yet a bad b still fails the load, since documents are read
    // whether or not a tag mentions them.
    DataPackFixture data = tooltip_data(R"("voxelmoor:a")");
    data.file(enchantment_path("b"), document);
    EXPECT_EQ(error_of(load(data)), expected) << document;
  }
  DataPackFixture broken = tooltip_data(R"("voxelmoor:a")");
  // Unfinished JSON. Only the failure matters here; the wording is left open.
  broken.file(enchantment_path("b"), "{");
  EXPECT_FALSE(load(broken));
}

TEST(EnchantmentTooltipsTest, TagEntries) {
  // With "required": false, an unknown enchantment, an absent tag and a cycle are all skipped.
  // Anything other than the boolean false leaves the entry required, as "no" shows. A plain string
  // is always required.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {R"({"id": "voxelmoor:ghost", "required": false}, "voxelmoor:a")", testing::kSuccess},
      {R"({"id": "voxelmoor:ghost"})", "unknown enchantment voxelmoor:ghost in voxelmoor:tooltip_order"},
      {R"({"id": "voxelmoor:ghost", "required": "no"})",
       "unknown enchantment voxelmoor:ghost in voxelmoor:tooltip_order"},
      {R"({"id": "#voxelmoor:absent", "required": false}, "voxelmoor:a")", testing::kSuccess},
      {R"("#voxelmoor:absent")", "missing enchantment tag voxelmoor:absent"},
      {R"("#voxelmoor:tooltip_order")", "cyclic enchantment tag voxelmoor:tooltip_order"},
      {R"({"id": "#voxelmoor:tooltip_order", "required": false}, "voxelmoor:a")", testing::kSuccess},
      {R"({"id": "Not Valid", "required": false})", ""},
      {R"({"id": "#Not Valid", "required": false})", ""},
      {R"(5)", "missing enchantment tag id"},
      {R"({"id": 5})", "missing enchantment tag id"},
      {R"("voxelmoor:a", "a", "voxelmoor:a")", testing::kSuccess},
  };
  for (const auto& [values, expected] : cases) {
    DataPackFixture data = tooltip_data(values);
    const auto tooltips = load(data);
    enchantment_test::expect_outcome(tooltips, expected, values);
    if (tooltips) {
      // All successful cases come down to a alone: skipped entries leave no trace, and repeats
      // collapse even when spelled differently.
      EXPECT_EQ(tooltips->tooltip_order, Keys{"voxelmoor:a"}) << values;
    }
  }
}

TEST(EnchantmentTooltipsTest, TagFilesAcrossLayers) {
  DataPackFixture replaced = tooltip_data(R"("voxelmoor:a")");
  // The world pack lies above the base one. Its "replace" discards the values collected below, so
  // a is gone and the order is empty, which is a valid result.
  replaced.pack("world").file(tag_path("enchantment", "tooltip_order"), R"({"replace": true, "values": []})");
  const auto empty = load(replaced);
  ASSERT_TRUE(empty) << empty.error().to_string();
  EXPECT_TRUE(empty->tooltip_order.empty());

  DataPackFixture merged = tooltip_data(R"("voxelmoor:a")");
  // Without "replace" the lower pack's values come first and the upper ones are appended: a, then
  // b and a, which leaves a, b.
  merged.pack("world").file(tag_path("enchantment", "tooltip_order"), order_tag(R"("voxelmoor:b", "voxelmoor:a")"));
  EXPECT_EQ(load(merged).value().tooltip_order, (Keys{"voxelmoor:a", "voxelmoor:b"}));

  DataPackFixture no_values = tooltip_data(R"("voxelmoor:a")");
  // "replace" does not excuse a missing list; an empty order has to be written as an empty list.
  no_values.pack("world").file(tag_path("enchantment", "tooltip_order"), R"({"replace": true})");
  EXPECT_EQ(error_of(load(no_values)), "missing enchantment tag values");

  // The curse tag must exist even when the order is empty and the pack has no enchantments.
  DataPackFixture no_curses;
  no_curses.file(tag_path("enchantment", "tooltip_order"), order_tag(""));
  EXPECT_EQ(error_of(load(no_curses)), "missing enchantment tag voxelmoor:curse");
}

// t_0 names t_1 (twice when `twice`), and so on; the last names `last`.
void chain(DataPackFixture& data, int length, bool twice, std::string_view last) {
  for (int i = 0; i < length; ++i) {
    const std::string next = fmt::format(R"("#voxelmoor:t_{}")", i + 1);
    // Creates t_0 to t_(length - 1). The last one takes `last` in place of a link, so the chain
    // ends there.
    data.file(tag_path("enchantment", fmt::format("t_{}", i)),
              i + 1 == length ? order_tag(last) : order_tag(twice ? next + ", " + next : next));
  }
}

TEST(EnchantmentTagsTest, NestingIsBounded) {
  // The order tag itself is the first of the 128 open tags.
  for (const auto& [length, expected] :
       {std::pair{127, testing::kSuccess}, std::pair{128, "enchantment tag nesting is too deep"},
        std::pair{1000, "enchantment tag nesting is too deep"}}) {
    DataPackFixture data = tooltip_data(R"("#voxelmoor:t_0")");
    chain(data, length, false, R"("voxelmoor:a")");
    EXPECT_EQ(error_of(load(data)), expected) << length;
  }
}

TEST(EnchantmentTagsTest, RepeatedTagsAreExpandedOnceUnlessTheyDroppedAnError) {
  DataPackFixture lattice = tooltip_data(R"("#voxelmoor:t_0")");
  // Each tag names the next one twice, so without reuse the last of the 60 would be expanded 2^59
  // times. Finishing at all shows that results are remembered.
  chain(lattice, 60, true, R"("voxelmoor:a")");
  const auto memoised = load(lattice);
  ASSERT_TRUE(memoised) << memoised.error().to_string();
  EXPECT_EQ(memoised->tooltip_order, Keys{"voxelmoor:a"});

  // A skipped failure below every tag keeps them out of the memo, so the count bound ends the walk.
  DataPackFixture tainted = tooltip_data(R"("#voxelmoor:t_0")");
  // The absent tag is optional, so no single expansion fails, yet its loss marks all the tags
  // above it. They are walked again on each mention, and the doubling soon reaches the limit on
  // expansions.
  chain(tainted, 60, true, R"({"id": "#voxelmoor:absent", "required": false}, "voxelmoor:a")");
  EXPECT_EQ(error_of(load(tainted)), "too many enchantment tags");
}

TEST(EnchantmentTagsTest, ResultsThatDependOnTheOpenTagsAreNotReused) {
  DataPackFixture data = tooltip_data(R"("voxelmoor:a")");
  // x and y refer to each other through optional entries, so each cycle is cut silently and the
  // result depends on which tag was opened first.
  data.file(tag_path("enchantment", "x"), order_tag(R"({"id": "#voxelmoor:y", "required": false}, "voxelmoor:a")"));
  data.file(tag_path("enchantment", "y"), order_tag(R"("voxelmoor:b", {"id": "#voxelmoor:x", "required": false})"));
  const GameResources resources = data.open();
  const auto tooltips = enchantment_json::load_tooltip_order(resources);
  ASSERT_TRUE(tooltips) << tooltips.error().to_string();

  // Shared by both calls on purpose: a result wrongly kept from the first one would surface in the
  // second.
  enchantment_tags::ExpansionState state;
  // Below x, y cannot reach x again; on its own it does.
  EXPECT_EQ(enchantment_tags::expand(resources, id("x"), tooltips->entries, state).value(),
            (Keys{"voxelmoor:b", "voxelmoor:a"}));
  EXPECT_TRUE(state.open.empty());
  // Below x, y came out as b alone, because x was already open. Reusing that here would lose a.
  EXPECT_EQ(enchantment_tags::expand(resources, id("y"), tooltips->entries, state).value(),
            (Keys{"voxelmoor:b", "voxelmoor:a"}));
  // Two expansions for each call: x with y below it, then y with x below it. A smaller count would
  // mean that a cut result had been reused.
  EXPECT_EQ(state.expansions, 4u);
}

}  // namespace
}  // namespace loam
