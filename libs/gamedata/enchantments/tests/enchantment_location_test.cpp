/*
 * Checks location effects in two stages: parsing JSON into `LocationEffect` values, then
 * evaluating those into a list of actions. The fixture tests parse against a small pack whose
 * block tags are expanded during parsing, so a bad tag is a parse error. The evaluation tests
 * mostly build effects by hand and pass the previous and the current active state, which together
 * decide whether an action is appended. The final part turns a disk action into a bounded block
 * region.
 */
#include "gamedata/enchantments/enchantment_location.h"

#include <gtest/gtest.h>

#include <limits>

#include "enchantment_test_data.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::enchantment;
using enchantment_test::enchantment_path;
using enchantment_test::json;
using enchantment_test::nested;
using gamedata_test::id;
using gamedata_test::joined;
using gamedata_test::tag_path;
using gamedata_test::values_of;
using testing::DataPackFixture;
using testing::error_of;

// Shared by several cases so that two entries can be made exactly equal, or different in a single
// member, when the duplicate check is tested.
constexpr std::string_view kAttribute =
    R"({"type": "attribute", "attribute": "movement_speed", "id": "frost", "operation": "add_value", "amount": 1})";
constexpr std::string_view kDisk =
    R"({"type": "replace_disk", "block_state": "frosted_ice", "radius": 2, "height": 1})";

// `entries` is pasted between the list brackets as it is, so it may hold one entry, several
// separated by commas, or deliberately wrong JSON values such as `1`. `spelling` is the component
// key. Doubled braces are literal braces to fmt.
std::string document(std::string_view entries, std::string_view spelling = "voxelmoor:location_changed") {
  return fmt::format(R"({{"slots": ["feet"], "effects": {{"{}": [{}]}}}})", spelling, entries);
}

// Each entry gets its own index as the amount, 0 to `count - 1`. Equal amounts would make the
// effects identical and trigger the duplicate error before the size limit could be tested.
std::string entries(std::size_t count) {
  std::string list;
  for (std::size_t i = 0; i < count; ++i) {
    list += fmt::format(R"({}{{"effect": {{"type": "change_item_damage", "amount": {}}}}})", i == 0 ? "" : ",", i);
  }
  return list;
}

class LocationEffectsTest : public ::testing::Test {
 protected:
  // The `DataPackFixture` is destroyed on return, and the tests go on with the opened resources
  // alone. The `broken` tag refers to a tag that does not exist, so anything that names it must
  // fail to expand.
  static GameResources open_pack() {
    DataPackFixture data;
    data.file(tag_path("block", "ice"), values_of({"ice", "packed_ice"}));
    data.file(tag_path("block", "broken"), values_of({"#absent"}));
    data.file(enchantment_path("frost_walker"),
              document(fmt::format(R"({{"effect": {}, "requirements": {{"type": "entity_properties",
                  "entity": "this", "predicate": {{"voxelmoor:movement_affected_by": {{"block": {{"blocks": "#ice"}}}}}}}}}})",
                                   kDisk)));
    return data.open();
  }

  // The text must be well-formed JSON, as `json` aborts the run otherwise. Only faults in the
  // content reach the parser under test.
  Result<LocationEffects> component(std::string_view text) {
    return enchantment_json::parse_location_effects(resources_, json(text));
  }
  // Reads one bare effect without the surrounding document. A `depth` of 0 means that the full
  // nesting allowance is available.
  Result<LocationEffect> effect(std::string_view text, std::uint32_t depth = 0) {
    return location_effects::parse(resources_, json(text), depth);
  }

  // Initialised for each test object, so every test opens its own copy of the pack.
  GameResources resources_ = open_pack();
};

TEST_F(LocationEffectsTest, ComponentChecks) {
  // The inputs are `std::string` because many are built by `document` or fmt at run time, and a
  // view would dangle. An empty expected text accepts any error, used in the last case, where the
  // message comes from tag expansion. The duplicate component cases use empty lists: two spellings
  // of one key are refused even with nothing in them. The duplicate identity cases show that
  // differing requirements do not tell effects apart and that the equal entries need not be
  // neighbours.
  const std::pair<std::string, std::string_view> cases[] = {
      {R"({"slots": [], "effects": {"voxelmoor:location_changed": [], "location_changed": []}})",
       "duplicate location effect component"},
      {R"({"slots": [], "effects": {":location_changed": [], "location_changed": []}})",
       "duplicate location effect component"},
      {R"({"slots": [], "effects": {"location_changed": {}}})", "location effects are not a list"},
      {document(entries(256)), testing::kSuccess},
      // Counted before any entry is read, so the broken last entry is not reached.
      {document(entries(256) + ", 1"), "too many location effects"},
      {document("1"), "conditional location effect is not an object"},
      {document(fmt::format(R"({{"effect": {}, "requirements": {{"type": "all_of", "terms": []}}, "note": 1}})",
                            kAttribute)),
       "unsupported location predicate field"},
      {document(R"({"requirements": {"type": "all_of", "terms": []}})"), "location effect is missing"},
      {document(fmt::format(R"({{"effect": {}, "requirements": 1}})", kAttribute)),
       "location predicate is not an object"},
      {document(fmt::format(R"({{"effect": {}}}, {{"effect": {}, "requirements": {{"type": "all_of", "terms": []}}}})",
                            kAttribute, kAttribute)),
       "duplicate location effect identity is unsupported"},
      {document(fmt::format(R"({{"effect": {}}}, {{"effect": {{"type": "all_of", "effects": []}}}}, {{"effect": {}}})",
                            kDisk, kDisk)),
       "duplicate location effect identity is unsupported"},
      {document(R"({"effect": {"type": "all_of", "effects": []},
          "requirements": {"type": "entity_properties", "entity": "this", "predicate":
          {"voxelmoor:movement_affected_by": {"block": {"blocks": "#broken"}}}}})"),
       ""},
  };
  for (const auto& [text, expected] : cases) {
    enchantment_test::expect_outcome(component(text), expected, text);
  }
}

TEST_F(LocationEffectsTest, ThreeSpellingsAndTagsFromTheDataPack) {
  // An omitted namespace and an empty one before the colon both stand for `voxelmoor`, so all
  // three keys must find the same component.
  for (std::string_view spelling : {"voxelmoor:location_changed", "location_changed", ":location_changed"}) {
    const auto parsed = component(document(fmt::format(R"({{"effect": {}}})", kAttribute), spelling));
    ASSERT_TRUE(parsed) << spelling << ": " << error_of(parsed);
    EXPECT_EQ(parsed->effects.size(), 1u);
  }
  const auto frost = enchantment_json::parse_location_effects(resources_, enchantment(resources_, "frost_walker"));
  ASSERT_TRUE(frost) << error_of(frost);
  // The tag is named only in the entry's requirements, so its presence here shows that parsing
  // gathers and expands tags from predicates as well.
  ASSERT_EQ(frost->block_tags.size(), 1u);
  EXPECT_EQ(joined(frost->block_tags.at(id("ice"))), "voxelmoor:ice voxelmoor:packed_ice");
  const LocationEffect& disk = frost->effects[0].effect;
  EXPECT_EQ(disk.kind, LocationEffect::Kind::ReplaceDisk);
  // The block state is kept as the JSON that was written: no namespace is added and no lookup has
  // happened yet.
  EXPECT_EQ(disk.block_state, json("\"frosted_ice\""));
  // The document gives neither an offset nor a predicate. The offset defaults to zero, while the
  // predicate stays unset.
  EXPECT_EQ(disk.offset, IVec3{});
  EXPECT_FALSE(disk.predicate.has_value());
}

// The counterpart of the duplicate cases above: a change in one member of the effect itself, here
// the amount or an added predicate, is enough for two entries to coexist.
TEST_F(LocationEffectsTest, IdentityIgnoresRequirementsButNotMembers) {
  const std::string other_amount =
      R"({"type": "attribute", "attribute": "movement_speed", "id": "frost", "operation": "add_value", "amount": 2})";
  EXPECT_EQ(
      error_of(component(document(fmt::format(R"({{"effect": {}}}, {{"effect": {}}})", kAttribute, other_amount)))),
      testing::kSuccess);
  const std::string with_predicate = R"({"type": "replace_disk", "block_state": "frosted_ice", "radius": 2,
      "height": 1, "predicate": {"type": "unobstructed"}})";
  EXPECT_EQ(error_of(component(document(fmt::format(R"({{"effect": {}}}, {{"effect": {}}})", kDisk, with_predicate)))),
            testing::kSuccess);
}

TEST_F(LocationEffectsTest, EffectReadingErrors) {
  // Many inputs have more than one fault, so the expected text also pins the order of the checks.
  // For a disk, offset and predicate are read before the block state, and the block state before
  // radius and height. Offsets have two limits: 18446744073709551615 does not fit a signed 64-bit
  // integer and is an invalid offset, while 3000000000 does fit but exceeds the 32-bit maximum of
  // 2147483647 and gets the range message.
  const std::pair<std::string, std::string_view> cases[] = {
      {"[]", "location effect is not an object"},
      {R"({"amount": 1})", "location effect type is missing"},
      {R"({"type": 1})", "effect type is not an identifier"},
      {R"({"type": "other:attribute"})", "unsupported location effect namespace"},
      {R"({"type": "spawn_particles", "particle": 1})", "unsupported location effect spawn_particles"},
      {R"({"type": "all_of"})", "location effects are missing"},
      {R"({"type": "all_of", "effects": [], "extra": 1})", "unsupported location predicate field"},
      {R"({"type": "attribute", "id": "a", "operation": "add_value", "amount": 1})", "attribute is missing"},
      {R"({"type": "attribute", "attribute": 1})", "attribute is not an identifier"},
      {R"({"type": "attribute", "attribute": "luck", "operation": "add_value", "amount": 1})",
       "modifier id is missing"},
      {R"({"type": "attribute", "attribute": "luck", "id": "a", "operation": 1, "amount": 1})", "operation is missing"},
      {R"({"type": "attribute", "attribute": "luck", "id": "a", "operation": "add_value"})", "amount is missing"},
      {R"({"type": "change_item_damage"})", "amount is missing"},
      {R"({"type": "replace_disk", "radius": 1, "height": 1})", "disk block state is missing"},
      {R"({"type": "replace_disk", "height": 1})", "disk block state is missing"},
      {R"({"type": "replace_disk", "block_state": 5, "radius": 1, "height": 1})",
       "disk block state provider is not an object"},
      {R"({"type": "replace_disk", "block_state": "Not An Id", "radius": 1, "height": 1})", ""},
      {R"({"type": "replace_disk", "block_state": "stone", "height": 1})", "disk radius is missing"},
      {R"({"type": "replace_disk", "block_state": "stone", "radius": 1})", "disk height is missing"},
      {R"({"type": "replace_disk", "offset": {}, "block_state": "stone"})", "disk offset is not an array"},
      {R"({"type": "replace_disk", "offset": [0, 1]})", "disk offset must have three coordinates"},
      {R"({"type": "replace_disk", "offset": [0, 1.5, 0]})", "invalid disk offset"},
      {R"({"type": "replace_disk", "offset": [0, 18446744073709551615, 0]})", "invalid disk offset"},
      {R"({"type": "replace_disk", "offset": [0, 3000000000, 0]})", "number too large to fit in target type"},
      {R"({"type": "replace_disk", "offset": [0, -3000000000, 0]})", "number too small to fit in target type"},
      {R"({"type": "replace_disk", "predicate": [], "block_state": "stone"})", "disk predicate is not an object"},
      {R"({"type": "replace_disk", "predicate": {"type": "solid"}})", "unsupported disk block predicate solid"},
      {R"({"type": "replace_disk", "block_state": "stone", "radius": 1, "height": 1, "trigger_game_event": 2})",
       "disk game event is not an identifier"},
  };
  for (const auto& [text, expected] : cases) {
    enchantment_test::expect_outcome(effect(text), expected, text);
  }
  const std::string_view open = R"({"type": "all_of", "effects": [)";
  // Parsing starts at depth 0, so 32 wrappers put the attribute at depth 32, the deepest level
  // accepted. One more wrapper must be refused, which bounds the recursion.
  EXPECT_EQ(error_of(effect(nested(open, kAttribute, "]}", 32))), testing::kSuccess);
  EXPECT_EQ(error_of(effect(nested(open, kAttribute, "]}", 33))), "location effect nesting is too deep");
}

TEST_F(LocationEffectsTest, ReplaceDiskMembers) {
  // Sets all the optional disk members at once, with a provider object as the block state and a
  // radius that grows with the level.
  const auto parsed = effect(R"({"type": "replace_disk", "offset": [1, -1, 2], "block_state": {"type": "simple"},
      "radius": {"type": "linear", "base": 2, "per_level_above_first": 1}, "height": 1,
      "predicate": {"type": "matching_block_tag", "tag": "ice"}, "trigger_game_event": "block_place"})");
  ASSERT_TRUE(parsed) << error_of(parsed);
  EXPECT_EQ(parsed->offset, (IVec3{1, -1, 2}));
  EXPECT_EQ(parsed->block_state, json(R"({"type": "simple"})"));
  // The predicate is kept in two forms: parsed, with its tag already expanded to block ids, and as
  // the original JSON.
  ASSERT_TRUE(parsed->predicate && parsed->predicate_json);
  EXPECT_EQ(joined(*parsed->predicate->ids), "voxelmoor:ice voxelmoor:packed_ice");
  EXPECT_EQ(*parsed->predicate_json, json(R"({"type": "matching_block_tag", "tag": "ice"})"));
  EXPECT_EQ(parsed->game_event, id("block_place"));

  std::vector<LocationEffectAction> actions;
  // The two flags are the previous and the current state. An inactive disk is a success that
  // appends nothing.
  ASSERT_TRUE(location_effects::evaluate(*parsed, 3, EquipmentSlot::Feet, false, false, actions));
  EXPECT_TRUE(actions.empty());
  // The state has not changed, yet an action appears: a disk acts on every evaluation while
  // active, unlike an attribute.
  ASSERT_TRUE(location_effects::evaluate(*parsed, 3, EquipmentSlot::Feet, true, true, actions));
  ASSERT_EQ(actions.size(), 1u);
  const auto& action = std::get<ReplaceDiskAction>(actions[0]);
  // The linear value at level 3 is 2 + 1 * (3 - 1) = 4.
  EXPECT_EQ(action.radius, 4);
  EXPECT_EQ(action.height, 1);
  // Compares pointers, not contents: the action shares the id set of the parsed effect and must
  // not copy it on each evaluation.
  EXPECT_EQ(action.predicate->ids.get(), parsed->predicate->ids.get());
  EXPECT_EQ(action.game_event, id("block_place"));
}

// Builds the effect without the parser. The id has a namespace other than the default, so the
// evaluation test can see that it survives when the slot is appended.
LocationEffect attribute(float amount) {
  LocationEffect effect;
  effect.kind = LocationEffect::Kind::Attribute;
  effect.attribute = id("movement_speed");
  effect.id = id("other:frost");
  effect.operation = AttributeOperation::AddMultipliedTotal;
  effect.amount = LevelBasedValue::constant(amount);
  return effect;
}

// Modifiers are added on the step from inactive to active and removed on the way back. Appending
// on an unchanged state would add the same modifier again and again.
TEST(LocationEffectEvaluationTest, AttributesChangeOnlyWithTheState) {
  const LocationEffect effect = attribute(0.5f);
  std::vector<LocationEffectAction> actions;
  for (const auto& [was, now] : {std::pair{true, true}, {false, false}, {false, true}, {true, false}}) {
    ASSERT_TRUE(location_effects::evaluate(effect, 1, EquipmentSlot::Chest, was, now, actions));
  }
  // Of the four state pairs, only `{false, true}` and `{true, false}` produce an action, in that
  // order.
  ASSERT_EQ(actions.size(), 2u);
  const auto& add = std::get<AttributeModifierAction>(actions[0]);
  const auto& remove = std::get<AttributeModifierAction>(actions[1]);
  EXPECT_TRUE(add.add);
  EXPECT_FALSE(remove.add);
  // The slot name is appended to the id, so the same effect on two pieces of equipment gives two
  // distinct modifiers.
  EXPECT_EQ(add.modifier_id, id("other:frost/chest"));
  EXPECT_EQ(add.attribute, id("movement_speed"));
  EXPECT_EQ(add.amount, 0.5f);
  EXPECT_EQ(add.operation, AttributeOperation::AddMultipliedTotal);

  // The amount is checked even when nothing would change.
  LocationEffect nan = attribute(0);
  // -1 raised to the power 0.5 has no real result and yields NaN. Parsing accepts it because the
  // value is only computed when a level is known.
  nan.amount = *LevelBasedValue::parse(json(R"({"type": "exponent", "base": -1, "power": 0.5})"), 0);
  EXPECT_EQ(error_of(location_effects::evaluate(nan, 1, EquipmentSlot::Feet, true, true, actions)),
            "non-finite location attribute");
}

// Damage is emitted whenever the current state is active, whatever the previous one was. Within a
// list, evaluation goes in order and ends at the first failure.
TEST(LocationEffectEvaluationTest, ItemDamageWhileHoldingAndListsStopAtTheFirstError) {
  LocationEffect damage;
  damage.kind = LocationEffect::Kind::ChangeItemDamage;
  damage.amount = LevelBasedValue::constant(2);
  LocationEffect infinite = damage;
  // 10 to the power 50 is beyond the largest `float`, about 3.4e38, so the amount becomes
  // infinite.
  infinite.amount = *LevelBasedValue::parse(json(R"({"type": "exponent", "base": 10, "power": 50})"), 0);
  LocationEffect list;
  list.kind = LocationEffect::Kind::AllOf;
  list.effects = {damage, infinite, damage};

  std::vector<LocationEffectAction> actions;
  ASSERT_TRUE(location_effects::evaluate(damage, 1, EquipmentSlot::Mainhand, true, true, actions));
  ASSERT_TRUE(location_effects::evaluate(damage, 1, EquipmentSlot::Mainhand, false, true, actions));
  ASSERT_TRUE(location_effects::evaluate(damage, 1, EquipmentSlot::Mainhand, true, false, actions));
  // The first two calls, with the current state true, add one action each. The third, on leaving
  // the state, adds none.
  EXPECT_EQ(actions.size(), 2u);
  EXPECT_EQ(std::get<ItemDamageAction>(actions[0]).amount, 2.0f);
  actions.clear();
  EXPECT_EQ(error_of(location_effects::evaluate(list, 1, EquipmentSlot::Mainhand, false, true, actions)),
            "non-finite location item damage");
  // The action of the first list element remains after the error and the third element is never
  // reached. A caller must not treat `actions` as untouched when evaluation fails.
  EXPECT_EQ(actions.size(), 1u);
}

// Unlike attribute and damage amounts, odd disk sizes are no error: they are converted to 32-bit
// integers by clamping, with NaN becoming 0. The size limit is applied later, when the region is
// computed.
TEST(LocationEffectEvaluationTest, DiskSizesSaturateAndTheRegionIsBounded) {
  LocationEffect disk;
  disk.kind = LocationEffect::Kind::ReplaceDisk;
  disk.radius = LevelBasedValue::constant(3e9f);
  disk.height = *LevelBasedValue::parse(json(R"({"type": "exponent", "base": -1, "power": 0.5})"), 0);
  std::vector<LocationEffectAction> actions;
  ASSERT_TRUE(location_effects::evaluate(disk, 1, EquipmentSlot::Feet, false, true, actions));
  disk.radius = LevelBasedValue::constant(-3e9f);
  ASSERT_TRUE(location_effects::evaluate(disk, 1, EquipmentSlot::Feet, false, true, actions));
  // This reference is taken after both evaluations, since appending to the vector could move its
  // elements.
  const auto& huge = std::get<ReplaceDiskAction>(actions[0]);
  EXPECT_EQ(huge.radius, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(huge.height, 0);  // NaN
  EXPECT_EQ(std::get<ReplaceDiskAction>(actions[1]).radius, std::numeric_limits<std::int32_t>::min());
  EXPECT_FALSE(replace_disk::region_at(huge, {0.5, 64, 0.5}));

  // A negative radius counts by its magnitude, so -2 covers two blocks to each side and
  // `radius_sq` is 4.
  ReplaceDiskAction small;
  small.radius = -2;
  small.height = 0;
  small.offset = {0, -1, 0};
  // Coordinates are floored, not truncated: x 10.5 gives 10 and a minimum of 10 - 2 = 8, while z
  // -3.5 gives -4 and a minimum of -4 - 2 = -6. Truncation would give -5 for z.
  const auto region = replace_disk::region_at(small, {10.5, 64.2, -3.5});
  ASSERT_TRUE(region);
  EXPECT_EQ(region->min_x, 8);
  EXPECT_EQ(region->min_z, -6);
  EXPECT_EQ(region->min_y, 62);  // a height of 0 gives two layers below the centre row 63
  EXPECT_EQ(region->height, 2u);
  EXPECT_EQ(region->radius_sq, 4);
  small.radius = 1000;  // 2001² cells in a layer is over the bound
  EXPECT_FALSE(replace_disk::region_at(small, {0, 0, 0}));
}

}  // namespace
}  // namespace loam
