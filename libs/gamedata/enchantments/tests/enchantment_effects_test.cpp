/*
 * Checks the queries that apply a loaded enchantment to a level, slot and damage type: protection
 * totals, immunity, repair values, flags and attribute modifiers. The fixture tests share one
 * registry, loaded from an in-code data pack before the first of them and freed after the last. A
 * separate test loads its own pack and runs the hurt queries on an indexed registry and on an
 * unindexed copy, expecting equal answers. Broken enchantments are part of both packs, because a
 * query has to report their stored errors.
 */
#include "gamedata/enchantments/enchantment_effects.h"

#include <gtest/gtest.h>

#include "enchantment_test_data.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::enchantment_path;
using gamedata_test::id;
using testing::DataPackFixture;
using testing::error_of;

// Holds one registry for the whole suite, so the tests may read it but must not depend on changing
// it; registry() hands it out as const for that reason.
class EnchantmentEffectsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    DataPackFixture data;
    data.file("data/voxelmoor/tags/damage_type/is_fire.json", R"({"values": ["voxelmoor:lava"]})");
    // The protection list has to be applied in the order written: add 2, halve, then set 100 when
    // the damage type is in is_fire. The gravity attribute is there to be filtered out when a test
    // asks for armor.
    data.file(enchantment_path("fire_protection"), R"({"slots": ["armor"], "effects": {
        "voxelmoor:damage_protection": [
          {"effect": {"type": "add", "value": 2}},
          {"effect": {"type": "multiply", "factor": 0.5}},
          {"effect": {"type": "set", "value": 100}, "requirements": {"type": "damage_source_properties",
           "predicate": {"tags": [{"id": "#is_fire", "expected": true}]}}}],
        "damage_immunity": [{"effect": {}, "requirements": {"type": "damage_source_properties",
           "predicate": {"tags": [{"id": "#is_fire", "expected": true}]}}}],
        "voxelmoor:prevent_armor_change": {},
        "voxelmoor:attributes": [
          {"attribute": "armor", "id": "voxelmoor:bonus", "operation": "add_value",
           "amount": {"type": "linear", "base": 1, "per_level_above_first": 2}},
          {"attribute": "gravity", "id": "voxelmoor:other", "operation": "add_value", "amount": 1}]}})");
    // The order of these two steps shows in the result: 3 doubled plus 1 is 7, whereas adding
    // first would give 8.
    data.file(enchantment_path("mending"), R"({"slots": ["mainhand"], "effects": {"repair_with_xp": [
        {"effect": {"type": "multiply", "factor": 2}}, {"effect": {"type": "add", "value": 1}}]}})");
    data.file(enchantment_path("empty_mending"), R"({"slots": ["any"], "effects": {"repair_with_xp": []}})");
    // Both values have odd types on purpose of the tests below: 5 is not a list, so a protection
    // query fails, while 0 still counts as a present flag.
    data.file(enchantment_path("bad_protection"), R"({"slots": ["any"], "effects": {
        "voxelmoor:damage_protection": 5, "voxelmoor:prevent_equipment_drop": 0}})");
    data.file(enchantment_path("broken"), R"({"slots": 1})");
    GameResources resources = data.open();
    // The registry is moved out of the temporary result, so it keeps the index that a copy would
    // lose.
    registry_ = new EnchantmentRegistry(*enchantment_json::load_all(resources));
  }
  static void TearDownTestSuite() {
    delete registry_;
    registry_ = nullptr;
  }
  static const EnchantmentRegistry& registry() { return *registry_; }

 private:
  // Set by SetUpTestSuite and cleared by TearDownTestSuite, so registry() may be called only
  // between the two; outside that span it would dereference null.
  static inline EnchantmentRegistry* registry_ = nullptr;
};

TEST_F(EnchantmentEffectsTest, LevelIsCheckedFirst) {
  // 0 and 256 lie just outside the accepted range of 1 to 255. The enchantment is absent as well,
  // so getting the level message proves that the level is tested before the lookup.
  for (const std::uint32_t level : {0u, 256u}) {
    EXPECT_EQ(error_of(enchantment_effects::protection(registry(), id("absent"), level, EquipmentSlot::Feet,
                                                       "voxelmoor:fall", 0)),
              "invalid enchantment level");
    EXPECT_EQ(error_of(enchantment_effects::immunity(registry(), id("absent"), level, EquipmentSlot::Feet, "a:b")),
              "invalid enchantment level");
    EXPECT_EQ(error_of(enchantment_effects::repair_value(registry(), id("absent"), level, 1)),
              "invalid enchantment level");
    EXPECT_EQ(error_of(enchantment_effects::attribute_modifiers(registry(), id("absent"), level, EquipmentSlot::Feet,
                                                                "armor")),
              "invalid enchantment level");
  }
  // 255 is the highest valid level, so the query gets past the level check and now fails on the
  // missing enchantment.
  EXPECT_EQ(error_of(enchantment_effects::protection(registry(), id("absent"), 255, EquipmentSlot::Feet, "a:b", 0)),
            "enchantment is absent from the active registry");
}

TEST_F(EnchantmentEffectsTest, Protection) {
  const auto fall =
      enchantment_effects::protection(registry(), id("fire_protection"), 1, EquipmentSlot::Feet, "voxelmoor:fall", 4);
  // Fall damage is not in is_fire, so the set step is skipped: 4 + 2 = 6, then 6 * 0.5 = 3. For
  // lava the last step applies too and replaces that 3 with 100.
  EXPECT_EQ(fall, 3.0f);
  EXPECT_EQ(
      enchantment_effects::protection(registry(), id("fire_protection"), 1, EquipmentSlot::Chest, "voxelmoor:lava", 4),
      100.0f);
  // Outside the slots the total passes unchanged, and the broken protection entry is not looked at.
  EXPECT_EQ(enchantment_effects::protection(registry(), id("fire_protection"), 1, EquipmentSlot::Mainhand,
                                            "voxelmoor:lava", 4),
            4.0f);
  // The "any" group covers the feet, so the malformed list is reached and its error comes back
  // with the protection prefix. The next check has a different prefix because there the whole
  // definition failed to parse.
  EXPECT_EQ(error_of(enchantment_effects::protection(registry(), id("bad_protection"), 1, EquipmentSlot::Feet,
                                                     "voxelmoor:lava", 4)),
            "unsupported enchantment protection: damage protection is not a list");
  EXPECT_EQ(error_of(enchantment_effects::protection(registry(), id("broken"), 1, EquipmentSlot::Feet, "a:b", 4)),
            "unsupported enchantment: enchantment has no slot list");
}

TEST_F(EnchantmentEffectsTest, ImmunityRepairAndFlags) {
  EXPECT_EQ(enchantment_effects::immunity(registry(), id("fire_protection"), 3, EquipmentSlot::Head, "voxelmoor:lava"),
            true);
  EXPECT_EQ(enchantment_effects::immunity(registry(), id("fire_protection"), 3, EquipmentSlot::Head, "voxelmoor:fall"),
            false);
  // The dereference strips the outer result, which leaves the optional: a number, or nothing when
  // no repair effect applies.
  const auto repair = [](std::string_view enchantment) {
    return *enchantment_effects::repair_value(registry(), id(enchantment), 1, 3);
  };
  EXPECT_EQ(repair("mending"), std::optional(7.0f));
  // An empty repair list gives no value, just like an enchantment without that component; it does
  // not return the input 3.
  EXPECT_EQ(repair("empty_mending"), std::nullopt);
  EXPECT_EQ(repair("fire_protection"), std::nullopt);
  EXPECT_EQ(enchantment_effects::repairs_with_xp_in_slot(registry(), id("mending"), EquipmentSlot::Mainhand), true);
  EXPECT_EQ(enchantment_effects::repairs_with_xp_in_slot(registry(), id("mending"), EquipmentSlot::Offhand), false);
  // The flag queries take no slot or level. They go by the presence of the key, so {} and 0 both
  // count as set, and the malformed protection entry of bad_protection does not get in the way.
  EXPECT_EQ(enchantment_effects::prevents_armor_change(registry(), id("fire_protection")), true);
  EXPECT_EQ(enchantment_effects::prevents_equipment_drop(registry(), id("fire_protection")), false);
  EXPECT_EQ(enchantment_effects::prevents_equipment_drop(registry(), id("bad_protection")), true);
  EXPECT_EQ(registry().find("mending"), true);
  EXPECT_EQ(registry().find("voxelmoor:unknown"), false);
  // Malformed text is an error, not a "no": the result holds no value here, while the unknown but
  // well-formed id above holds false.
  EXPECT_FALSE(registry().find("Bad Id"));
}

TEST_F(EnchantmentEffectsTest, AttributeModifiers) {
  const auto legs =
      enchantment_effects::attribute_modifiers(registry(), id("fire_protection"), 3, EquipmentSlot::Legs, "armor");
  ASSERT_TRUE(legs);
  // The linear amount at level 3 is 1 + 2 * (3 - 1) = 5. The slot name is appended to the modifier
  // id, which keeps the ids of different armor slots apart.
  EXPECT_EQ(
      *legs,
      (std::vector<AttributeModifier>{{ResourceId{"voxelmoor", "bonus/legs"}, 5.0, AttributeOperation::AddValue}}));
  const auto hand =
      enchantment_effects::attribute_modifiers(registry(), id("fire_protection"), 3, EquipmentSlot::Mainhand, "armor");
  ASSERT_TRUE(hand);
  // A slot outside the enchantment's groups is a success with an empty list, not an error.
  EXPECT_TRUE(hand->empty());
}

// The hurt queries read a loaded registry through its index; a copy has none and reads the ordered maps.
// Both must give the same totals and the same messages, errors included.
TEST(EnchantmentIndexTest, IndexedAndPlainQueriesAgree) {
  DataPackFixture data;
  data.file("data/voxelmoor/tags/damage_type/is_fire.json", R"({"values": ["voxelmoor:lava", "voxelmoor:fire"]})");
  data.file("data/voxelmoor/tags/damage_type/broken.json", R"({"values": 3})");
  // This fragment is pasted in as {0} below. The surrounding format string needs doubled braces
  // for literal JSON braces, but the pasted text is not formatted again and keeps single ones.
  const std::string fire_test = R"({"type": "damage_source_properties", "predicate": {"tags": [
      {"id": "#is_fire", "expected": true}]}})";
  // The first requirement is "fire or not fire", so it holds for either kind of damage and
  // exercises nested terms. An empty all_of also holds, so the final set makes 7 the total in a
  // covered slot at a valid level. Immunity is inverted, so it is granted for damage that is not
  // fire.
  data.file(enchantment_path("nested"), fmt::format(R"({{"slots": ["feet", "hand"], "effects": {{
      "voxelmoor:damage_protection": [
        {{"effect": {{"type": "add", "value": {{"type": "linear", "base": 1, "per_level_above_first": 2}}}},
          "requirements": {{"type": "any_of", "terms": [{0}, {{"type": "inverted", "term": {0}}}]}}}},
        {{"effect": {{"type": "multiply", "factor": 3}}, "requirements": {0}}},
        {{"effect": {{"type": "set", "value": 7}}, "requirements": {{"type": "all_of", "terms": []}}}}],
      "damage_immunity": [{{"effect": {{}}, "requirements": {{"type": "inverted", "term": {0}}}}}]}}}})",
                                                    fire_test));
  // Two different tag failures: nowhere has no file at all, while the file of broken exists but
  // its values are not a list. The protection query meets the first and the immunity query the
  // second.
  data.file(enchantment_path("missing_tag"), R"({"slots": ["any"], "effects": {
      "voxelmoor:damage_protection": [{"effect": {"type": "add", "value": 1}, "requirements": {
        "type": "damage_source_properties", "predicate": {"tags": [{"id": "#nowhere", "expected": false}]}}}],
      "damage_immunity": [{"effect": {}, "requirements": {"type": "damage_source_properties",
        "predicate": {"tags": [{"id": "#broken", "expected": true}]}}}]}})");
  data.file(enchantment_path("no_protection"), R"({"slots": ["armor"], "effects": {"damage_immunity": 4}})");
  data.file(enchantment_path("broken"), R"({"slots": 1})");
  data.file(enchantment_path("unreadable"), "{");
  GameResources resources = data.open();
  const EnchantmentRegistry indexed = *enchantment_json::load_all(resources);
  // This has to be a real copy. A reference would name the indexed registry again, and the
  // comparison would prove nothing; the two assertions below check that the registries do differ.
  const EnchantmentRegistry plain = indexed;  // NOLINT(performance-unnecessary-copy-initialization)
  ASSERT_TRUE(indexed.index.built());
  ASSERT_FALSE(plain.index.built());

  // Counts the protection queries that succeed, so the test cannot pass on matching errors alone.
  std::size_t answered = 0;
  for (const std::string_view enchantment :
       {"nested", "missing_tag", "no_protection", "broken", "unreadable", "absent"}) {
    // The levels are both ends of the valid range, the values just outside them, and 3 as an
    // ordinary level.
    for (const std::uint32_t level : {0u, 1u, 3u, 255u, 256u}) {
      for (std::uint8_t code = 0; code < kEquipmentSlotNames.size(); ++code) {
        for (const std::string_view type : {"voxelmoor:lava", "voxelmoor:fall", "lava"}) {
          const auto slot = static_cast<EquipmentSlot>(code);
          SCOPED_TRACE(fmt::format("{} {} {} {}", enchantment, level, slot_name(slot), type));
          const auto protection = [&](const EnchantmentRegistry& registry) {
            return enchantment_effects::protection(registry, id(enchantment), level, slot, type, 2);
          };
          const auto immunity = [&](const EnchantmentRegistry& registry) {
            return enchantment_effects::immunity(registry, id(enchantment), level, slot, type);
          };
          EXPECT_EQ(error_of(protection(indexed)), error_of(protection(plain)));
          EXPECT_EQ(error_of(immunity(indexed)), error_of(immunity(plain)));
          // The values are read only when the plain query succeeded. The error comparison above
          // expects the indexed query to have succeeded as well.
          if (protection(plain)) {
            EXPECT_EQ(*protection(indexed), *protection(plain));
            ++answered;
          }
          if (immunity(plain)) {
            EXPECT_EQ(*immunity(indexed), *immunity(plain));
          }
        }
      }
    }
  }
  EXPECT_GT(answered, 0u);
  // A few of the table's answers by hand: fire at level 3 on the feet adds 5, triples, then sets 7.
  EXPECT_EQ(enchantment_effects::protection(indexed, id("nested"), 3, EquipmentSlot::Feet, "voxelmoor:lava", 2), 7.0f);
  // Fall is not fire, so the inverted requirement holds, and the "hand" group includes the
  // offhand.
  EXPECT_EQ(enchantment_effects::immunity(indexed, id("nested"), 3, EquipmentSlot::Offhand, "voxelmoor:fall"), true);
  // The condition expects the tag not to match, yet a missing tag is still an error and does not
  // count as "no match".
  EXPECT_EQ(error_of(enchantment_effects::protection(indexed, id("missing_tag"), 1, EquipmentSlot::Head, "a:b", 0)),
            "damage type tag is missing");
  EXPECT_EQ(error_of(enchantment_effects::immunity(indexed, id("missing_tag"), 1, EquipmentSlot::Head, "a:b"))
                .starts_with("invalid damage type tag: "),
            true);
  // A moved registry keeps its index, pointing into the maps that moved with it.
  EnchantmentRegistry moved = *enchantment_json::load_all(resources);
  const EnchantmentRegistry kept = std::move(moved);
  ASSERT_TRUE(kept.index.built());
  // At level 1 the steps are 2 + 1 = 3, no tripling because fall is not fire, then set to 7. The
  // plain copy serves as the reference, since it owns its maps and is untouched by the move.
  EXPECT_EQ(enchantment_effects::protection(kept, id("nested"), 1, EquipmentSlot::Mainhand, "voxelmoor:fall", 2),
            enchantment_effects::protection(plain, id("nested"), 1, EquipmentSlot::Mainhand, "voxelmoor:fall", 2));
}

}  // namespace
}  // namespace loam
