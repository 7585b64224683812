/*
 * Checks two readers: `load_options`, which turns a list, a tag, a single id or no value at all
 * into candidate enchantments, and `parse_attributes`, whose result `tooltip_modifiers` evaluates
 * for one slot group and level. Candidate ids are resolved first and their documents read
 * afterwards, and unlike the full registry load, one bad document fails the whole call. The shared
 * fixture contains a broken enchantment on purpose, so tests that read every enchantment without
 * expecting an error use a pack of their own.
 */
#include "gamedata/enchantments/enchantment_options.h"

#include <gtest/gtest.h>

#include "enchantment_test_data.h"
#include "gamedata/enchantments/enchantment_effects.h"
#include "gamedata/enchantments/enchantment_json.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::enchantment_path;
using enchantment_test::json;
using gamedata_test::id;
using testing::DataPackFixture;
using testing::error_of;

// Names are parsed as ids and gathered in a set, so order and repetition in the argument have no
// effect.
Shared<ItemIdSet> items(std::initializer_list<std::string_view> names) {
  ItemIdSet ids;
  for (std::string_view name : names) ids.insert(id(name));
  return Shared<ItemIdSet>::make(std::move(ids));
}

// Keeps order and repeats, because both are part of what the tests compare.
std::vector<std::string> option_ids(const EnchantmentOptions& read) {
  std::vector<std::string> ids;
  for (const EnchantmentOption& option : read.options) ids.push_back(option.id.to_string());
  return ids;
}

// `level` is inserted as raw JSON, so the caller decides its type. The document names a supported
// item tag, which `load` resolves only with the compatibility flag.
std::string level_document(std::string_view level) {
  return fmt::format(R"({{"max_level": {}, "supported_items": "#voxelmoor:swords"}})", level);
}

class EnchantmentOptionsTest : public ::testing::Test {
 protected:
  // Each file serves a contrast: `weapon` lists `sharp` before `a` so that tag order differs from
  // sorted order, `a` has no supported items, and `broken` does not parse, which matters only when
  // it is a candidate.
  void SetUp() override {
    data_.file("data/voxelmoor/tags/item/swords.json", R"({"values": ["voxelmoor:iron_sword", "voxelmoor:stick"]})");
    data_.file("data/voxelmoor/tags/enchantment/weapon.json", R"({"values": ["voxelmoor:sharp", "voxelmoor:a"]})");
    data_.file(enchantment_path("sharp"), level_document("5"));
    data_.file(enchantment_path("a"), R"({"max_level": 1})");
    data_.file(enchantment_path("a-b"), level_document("255"));
    data_.file(enchantment_path("broken"), "{");
  }

  // An absent argument is passed on as a null pointer, not as a JSON null, and selects all
  // enchantments. `value` is a named local because the callee receives its address.
  Result<EnchantmentOptions> load(std::optional<std::string_view> options, bool only_compatible) {
    const GameResources resources = data_.open();
    const nlohmann::json value = options ? json(*options) : nlohmann::json();
    return enchantment_json::load_options(resources, item_ids_, options ? &value : nullptr, only_compatible);
  }

  DataPackFixture data_;
  Shared<ItemIdSet> item_ids_ = items({"voxelmoor:iron_sword", "voxelmoor:stick", "voxelmoor:book"});
};

TEST_F(EnchantmentOptionsTest, CandidatesFollowTheOptionsOrElseTheRegistryOrder) {
  const auto listed = load(R"(["voxelmoor:sharp", "voxelmoor:a", "voxelmoor:sharp"])", false);
  ASSERT_TRUE(listed) << listed.error().to_string();
  // A repeated candidate is kept as a second, equal option, and the order is the one written in
  // the list.
  EXPECT_EQ(option_ids(*listed), (std::vector<std::string>{"voxelmoor:sharp", "voxelmoor:a", "voxelmoor:sharp"}));
  EXPECT_EQ(listed->options[0], listed->options[2]);
  EXPECT_EQ(listed->options[0].max_level, 5);
  // `sharp` does name supported items, but without the compatibility flag they are not read and
  // the set stays empty.
  EXPECT_TRUE(listed->options[0].supported_items.empty());
  EXPECT_FALSE(listed->only_compatible);
  // The very same shared set must be handed through, not an equal copy.
  EXPECT_TRUE(Shared<ItemIdSet>::same(listed->item_ids, item_ids_));

  const auto tagged = load(R"("#voxelmoor:weapon")", false);
  ASSERT_TRUE(tagged) << tagged.error().to_string();
  // The tag's own order is kept. Sorting would put `a` first.
  EXPECT_EQ(option_ids(*tagged), (std::vector<std::string>{"voxelmoor:sharp", "voxelmoor:a"}));

  // Without options every enchantment is read, so the broken one fails the call.
  EXPECT_TRUE(
      error_of(load(std::nullopt, false)).starts_with("invalid enchantment data/voxelmoor/enchantment/broken.json: "));
}

TEST_F(EnchantmentOptionsTest, WithoutOptionsTheRegistryOrderHolds) {
  // A separate pack, since the fixture's `broken` document would fail a load without options.
  DataPackFixture data;
  for (std::string_view path : {"b", "a", "a-b"}) data.file(enchantment_path(path), R"({"max_level": 2})");
  const auto read = enchantment_json::load_options(data.open(), item_ids_, nullptr, false);
  ASSERT_TRUE(read) << read.error().to_string();
  // `a-b` comes before `a`, as '-' sorts before the '.' of a file name such as `a.json`. A plain
  // comparison of the ids would put the shorter `a` first.
  EXPECT_EQ(option_ids(*read), (std::vector<std::string>{"voxelmoor:a-b", "voxelmoor:a", "voxelmoor:b"}));
}

TEST_F(EnchantmentOptionsTest, UnknownCandidateFailsBeforeAnyDocumentIsRead) {
  // `broken` comes first in the list, yet the error is about `absent`. Reading documents while
  // resolving ids would report the JSON fault instead.
  EXPECT_EQ(error_of(load(R"(["voxelmoor:broken", "voxelmoor:absent"])", false)),
            "holder is missing from the active registry");
}

TEST_F(EnchantmentOptionsTest, SupportedItemsOnlyWithTheFlag) {
  const auto compatible = load(R"(["voxelmoor:sharp"])", true);
  ASSERT_TRUE(compatible) << compatible.error().to_string();
  EXPECT_TRUE(compatible->only_compatible);
  // The item tag is expanded to its members, and `book`, which is in the known items but not in
  // the tag, does not appear.
  EXPECT_EQ(compatible->options[0].supported_items, (IdTextSet{"voxelmoor:iron_sword", "voxelmoor:stick"}));
  // Supported items are required only with the flag: the same enchantment fails here and loads on
  // the next line. Both calls pass a single id string in place of a list.
  EXPECT_EQ(error_of(load(R"("voxelmoor:a")", true)), "enchantment supported items missing");
  EXPECT_EQ(error_of(load(R"("voxelmoor:a")", false)), testing::kSuccess);
}

TEST(EnchantmentOptionsLevelTest, MaximumLevelIsAnIntegerFromOneTo255) {
  // The type is checked as well as the range: `5.0` is refused although its value is whole,
  // because JSON parses it as a floating-point number.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"1", testing::kSuccess},
      {"255", testing::kSuccess},
      {"5.0", "invalid enchantment maximum level"},
      {"0", "invalid enchantment maximum level"},
      {"256", "invalid enchantment maximum level"},
      {"-1", "invalid enchantment maximum level"},
      {R"("5")", "invalid enchantment maximum level"},
  };
  for (const auto& [level, expected] : cases) {
    // A new pack for each case, because a load without options reads every enchantment present and
    // an invalid level from an earlier case would fail the later ones.
    DataPackFixture data;
    data.file(enchantment_path("e"), fmt::format(R"({{"max_level": {}}})", level));
    EXPECT_EQ(error_of(enchantment_json::load_options(data.open(), {}, nullptr, false)), expected) << level;
  }
}

TEST(TooltipAttributesTest, ReadingErrors) {
  // This text is not passed through fmt, so `[{}]` really is a list with one empty object.
  constexpr std::string_view kAttribute = R"({"slots": [], "effects": {"attributes": [{}]}})";
  // The four attribute cases each add one more member, which pins the order of the checks:
  // attribute, id, operation, amount. The last two inputs succeed because an `effects` array
  // counts as having no attributes, and the spelling `:attributes` is not recognised here, so its
  // value 5 is never looked at.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{}", "enchantment has no slot list"},
      {R"({"slots": ["feet", 3]})", "invalid enchantment slot"},
      {R"({"slots": ["boots"]})", "unknown enchantment slot boots"},
      {R"({"slots": [], "effects": {"voxelmoor:attributes": {}}})", "invalid enchantment attribute list"},
      {kAttribute, "missing attribute"},
      {R"({"slots": [], "effects": {"attributes": [{"attribute": "voxelmoor:luck"}]}})", "missing modifier id"},
      {R"({"slots": [], "effects": {"attributes": [{"attribute": "luck", "id": "x"}]}})", "missing modifier operation"},
      {R"({"slots": [], "effects": {"attributes": [{"attribute": "luck", "id": "x", "operation": "add_value"}]}})",
       "missing modifier amount"},
      {R"({"slots": [], "effects": []})", testing::kSuccess},
      {R"({"slots": [], "effects": {":attributes": 5}})", testing::kSuccess},
  };
  for (const auto& [document, expected] : cases) {
    EXPECT_EQ(error_of(enchantment_json::parse_attributes(json(document))), expected) << document;
  }
  // The registry's reader words the same fault its own way.
  EXPECT_EQ(error_of(enchantment_json::parse_definition(json(R"({"slots": ["boots"]})"))),
            "unknown equipment slot group boots");
}

TEST(TooltipAttributesTest, FirstSpellingWinsAndEveryAttributeIsKept) {
  // The full spelling takes precedence, and the value 7 under the short one is ignored; reading it
  // would fail as an invalid list. The second attribute's amount, 10 to the power 100, parses
  // without complaint and fails only when evaluated.
  const auto read = enchantment_json::parse_attributes(json(R"({"slots": ["legs", "armor"], "effects": {
      "voxelmoor:attributes": [{"attribute": "voxelmoor:luck", "id": "voxelmoor:bonus", "operation": "add_value",
                                "amount": {"type": "linear", "base": 1, "per_level_above_first": 2}},
                               {"attribute": "other:thing", "id": "b", "operation": "add_multiplied_total",
                                "amount": {"type": "exponent", "base": 10, "power": 100}}],
      "attributes": 7}})"));
  ASSERT_TRUE(read) << read.error().to_string();
  EXPECT_EQ(read->slot_groups, (std::vector<std::string>{"legs", "armor"}));
  ASSERT_EQ(read->attributes.size(), 2u);

  // A copy without the second attribute, whose non-finite amount would fail the call for `legs`.
  TooltipAttributes first = *read;
  first.attributes.pop_back();
  const auto legs = enchantment_effects::tooltip_modifiers(first, "legs", 3);
  ASSERT_TRUE(legs) << legs.error().to_string();
  // At level 3 the amount is 1 + 2 * (3 - 1) = 5, and the group name is appended to the modifier
  // id.
  EXPECT_EQ(*legs, (std::vector<EnchantmentTooltipModifier>{
                       {id("voxelmoor:luck"), id("voxelmoor:bonus/legs"), 5.0, AttributeOperation::AddValue}}));
  // Group names are matched as written: "feet" is part of "armor" for slots, not for tooltips.
  EXPECT_EQ(enchantment_effects::tooltip_modifiers(*read, "feet", 1).value(),
            std::vector<EnchantmentTooltipModifier>{});
  // `armor` is a listed group, so the amounts are computed and the second one overflows. The
  // `feet` call above matched no group and returned before reaching it.
  EXPECT_EQ(error_of(enchantment_effects::tooltip_modifiers(*read, "armor", 1)), "nonfinite enchantment modifier");
  for (std::uint32_t level : {0u, 256u}) {
    // `feet` matches no group, yet levels 0 and 256 are still errors: the level is checked before
    // the group is looked up.
    EXPECT_EQ(error_of(enchantment_effects::tooltip_modifiers(*read, "feet", level)), "invalid enchantment level");
  }
}

}  // namespace
}  // namespace loam
