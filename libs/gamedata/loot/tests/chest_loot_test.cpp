/*
 * Feeds small JSON documents to the chest loot reader and compares the error text, or success,
 * with what each one should give. Two helpers build the input: one parses a text into a table, the
 * other wraps pool or entry fields in an otherwise valid chest table, so that a case differs from
 * a good table in the field under test. The last test takes tables that parsed and checks the luck
 * flag and the lookup by id.
 */
#include "gamedata/loot/chest_loot.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gamedata/documents/data_document.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using testing::error_of;
using testing::kSuccess;

// The document result is dereferenced at once, so the text must be valid JSON; errors seen by the
// tests then come from the table reader.
Result<ChestLootTable> read(std::string_view text) { return ChestLootTable::parse(*data_document::parse(text)); }

// `pool_fields` lands directly after the closing bracket of the entries, so it is either empty or
// starts with a comma. `entry` replaces the whole default entry.
std::string with_pool(std::string_view pool_fields, std::string_view entry = R"({"type":"item","name":"apple"})") {
  return fmt::format(R"({{"type":"voxelmoor:chest","pools":[{{"rolls":1,"entries":[{}]{}}}]}})", entry, pool_fields);
}

TEST(ChestLootTable, StrictReader) {
  struct Case {
    std::string text;
    std::string_view expected;
  };
  // Some cases work as pairs. A type without a namespace is accepted, while "other:" is refused.
  // An integer uniform with min 5 and max 4 is an error, yet the float uniform from 0.9 to 0.1 is
  // accepted. 3000000000 is integral but above 2147483647, and 1e40 is above the largest float,
  // about 3.4e38.
  const Case cases[] = {
      {R"({"type":"chest","pools":[],"functions":[]})", "unsupported loot field functions"},
      {R"({"type":"chest","pools":[]})", kSuccess},
      {R"({"type":"voxelmoor:block","pools":[]})", "loot table is not a chest table"},
      {R"({"pools":[]})", "missing loot table type"},
      {R"({"type":"chest","pools":[],"random_sequence":null})", "invalid random sequence"},
      {R"({"type":"chest"})", "missing chest loot pools"},
      {R"({"type":"chest","pools":[{"entries":[]}]})", "missing pool rolls"},
      {R"({"type":"chest","pools":[{"rolls":4097,"entries":[]}]})", "loot count or rolls out of supported range"},
      {R"({"type":"chest","pools":[{"rolls":{"type":"voxelmoor:uniform","min":-1,"max":3},"entries":[]}]})",
       "loot count or rolls out of supported range"},
      {R"({"type":"chest","pools":[{"rolls":{"type":"voxelmoor:uniform","min":-2147483648,"max":0},"entries":[]}]})",
       "loot count or rolls out of supported range"},
      {R"({"type":"chest","pools":[{"rolls":{"type":"voxelmoor:uniform","min":5,"max":4},"entries":[]}]})",
       "invalid uniform range"},
      {R"({"type":"chest","pools":[{"rolls":{"type":"other:uniform","min":1,"max":4},"entries":[]}]})",
       "unsupported number provider namespace"},
      {R"({"type":"chest","pools":[{"rolls":1}]})", "missing pool entries"},
      {with_pool("", R"({"type":"item","name":"apple","weight":1.5})"), "loot integer must be integral"},
      {with_pool("", R"({"type":"item","name":"apple","weight":3000000000})"), "loot integer out of range"},
      {with_pool("", R"({"type":"empty","modifier":{"type":"set_count","count":1}})"),
       "modifiers on empty entries are unsupported"},
      {with_pool("", R"({"type":"empty","name":"apple"})"), "empty loot entry has a name"},
      {with_pool("", R"({"type":"tag","name":"apple"})"), "unsupported chest loot entry tag"},
      {with_pool("", R"({"type":"other:item","name":"apple"})"), "unsupported loot entry namespace"},
      {with_pool(R"(,"modifier":{"type":"set_count","count":2,"add":false})"), kSuccess},
      {with_pool(R"(,"modifier":{"type":"set_count","count":2,"add":true})"), "additive loot counts are unsupported"},
      {with_pool(R"(,"modifier":{"type":"set_count","count":1000001})"), "loot count or rolls out of supported range"},
      {with_pool(R"(,"modifier":{"type":"set_damage","damage":1e40})"), "invalid float provider constant"},
      {with_pool(R"(,"modifier":{"type":"set_damage","damage":{"type":"uniform","min":0.9,"max":0.1}})"), kSuccess},
      {with_pool(R"(,"modifier":{"type":"set_damage","damage":0.5,"add":1})"), "invalid damage add flag"},
      {with_pool(R"(,"modifier":{"type":"enchant_randomly","only_compatible":"yes"})"), "invalid compatibility flag"},
      {with_pool(R"(,"modifier":{"type":"furnace_smelt"})"), "unsupported chest loot modifier furnace_smelt"},
      {with_pool(R"(,"bonus_rolls":{"type":"voxelmoor:binomial","n":1})"), "unsupported loot field n"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(read(c.text)), c.expected) << c.text;

  // Each pass makes the previous text the min of a new uniform, so the constant 0.5 ends up inside
  // 33 providers, which is past the depth the reader accepts.
  std::string deep = "0.5";
  for (int i = 0; i < 33; ++i) deep = fmt::format(R"({{"type":"uniform","min":{},"max":1}})", deep);
  EXPECT_EQ(error_of(read(with_pool(fmt::format(R"(,"bonus_rolls":{})", deep)))), "float provider nesting is too deep");
  // The provider alone accepts the range that the rolls case above refuses, so that limit belongs
  // to the pool's rolls and not to the provider.
  EXPECT_EQ(error_of(IntProvider::parse(*data_document::parse(R"({"type":"uniform","min":-2147483648,"max":0})"))),
            kSuccess);
}

// Luck counts as used when bonus rolls can differ from zero or an entry has a quality. Negative
// zero still equals zero, and the constant 2 is found although it is nested as the max of a
// uniform.
TEST(ChestLootTable, LuckAndLookup) {
  auto luck = [](std::string_view text) { return read(text).value().uses_luck(); };
  EXPECT_FALSE(luck(with_pool("")));
  EXPECT_FALSE(luck(with_pool(R"(,"bonus_rolls":-0.0)")));
  EXPECT_TRUE(luck(with_pool(R"(,"bonus_rolls":{"type":"uniform","min":0,"max":{"type":"constant","value":2}})")));
  EXPECT_TRUE(luck(with_pool("", R"({"type":"item","name":"apple","quality":1})")));

  // Lookup gives a pointer into the map, or null for an id that is not there.
  ChestLootTables tables;
  tables.tables.emplace(id("chests/village"), read(with_pool("")).value());
  ASSERT_NE(tables.get(id("chests/village")), nullptr);
  EXPECT_EQ(tables.get(id("chests/village"))->pools[0].entries[0].name, id("apple"));
  EXPECT_EQ(tables.get(id("chests/other")), nullptr);
}

}  // namespace
}  // namespace loam
