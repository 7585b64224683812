/*
 * Checks how enchantment JSON is read into definitions, and how definitions or their errors are
 * stored in a registry. Most tests feed a literal document to parse_definition and compare a
 * message or the parsed fields. One opens a data pack and confirms that the location and tick
 * readers, which start from the same definition, pass its errors on unchanged. The slot group
 * names used in those documents are tested against the equipment slots they cover.
 */
#include "gamedata/enchantments/enchantment_json.h"

#include <gtest/gtest.h>

#include "enchantment_test_data.h"
#include "gamedata/enchantments/enchantment_location.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "gamedata/enchantments/enchantment_tick.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::enchantment;
using enchantment_test::enchantment_path;
using enchantment_test::json;
using gamedata_test::id;
using testing::DataPackFixture;
using testing::error_of;

// Gives the parser's message, or kSuccess for an accepted document, so that both outcomes fit in
// one table.
std::string definition_error(std::string_view document) {
  return error_of(enchantment_json::parse_definition(json(document)));
}

TEST(EnchantmentDefinitionTest, ReadingErrors) {
  // The attribute rows follow the reading order: attribute, id, operation, amount. Each adds one
  // valid field and so moves the failure to the next. With luck or other:armor the bad id 5 is
  // accepted, because an entry for an attribute that is not supported is skipped before its id is
  // read. The duplicate row uses two spellings of one key, which a JSON object would otherwise
  // keep as two separate members.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"{}", "enchantment has no slot list"},
      {"[]", "enchantment has no slot list"},
      {R"({"slots": "feet"})", "enchantment has no slot list"},
      {R"({"slots": ["feet", 3]})", "enchantment slot is not a string"},
      {R"({"slots": ["boots"]})", "unknown equipment slot group boots"},
      {R"({"slots": ["Feet"]})", "unknown equipment slot group Feet"},
      {R"({"slots": [], "effects": []})", "enchantment effects are not an object"},
      {R"({"slots": [], "effects": {"repair_with_xp": [], ":repair_with_xp": []}})", "duplicate repair-with-XP effect"},
      {R"({"slots": [], "effects": {"voxelmoor:attributes": {}}})", "enchantment attributes are not a list"},
      {R"({"slots": [], "effects": {"voxelmoor:attributes": [{"attribute": 1}]}})", "enchantment attribute is missing"},
      {R"({"slots": [], "effects": {"voxelmoor:attributes": [{"attribute": "voxelmoor:luck", "id": 5}]}})",
       testing::kSuccess},
      {R"({"slots": [], "effects": {"voxelmoor:attributes": [{"attribute": "other:armor", "id": 5}]}})",
       testing::kSuccess},
      {R"({"slots": [], "effects": {"voxelmoor:attributes": [{"attribute": "voxelmoor:armor", "id": 5}]}})",
       "attribute effect id is missing"},
      {R"({"slots": [], "effects": {"voxelmoor:attributes": [{"attribute": "armor", "id": "a"}]}})",
       "attribute operation is missing"},
      {R"({"slots": [], "effects": {"voxelmoor:attributes": [{"attribute": "armor", "id": "a",
          "operation": "add"}]}})",
       "unsupported attribute operation add"},
      {R"({"slots": [], "effects": {"voxelmoor:attributes": [{"attribute": "armor", "id": "a",
          "operation": "add_value"}]}})",
       "attribute amount is missing"},
  };
  for (const auto& [document, expected] : cases) EXPECT_EQ(definition_error(document), expected) << document;
}

TEST(EnchantmentDefinitionTest, SlotsFlagsAndAttributes) {
  // The values false and 1 are deliberate: the flags depend on a key being present, not on what it
  // holds, so armor change is prevented even with false.
  const auto definition = enchantment_json::parse_definition(json(R"({"slots": ["feet", "any", "feet"],
      "effects": {"voxelmoor:prevent_armor_change": false, "prevent_equipment_drop": {}, ":repair_with_xp": 1,
      "voxelmoor:attributes": [
        {"attribute": "voxelmoor:luck", "id": 5},
        {"attribute": "armor", "id": "a", "operation": "voxelmoor:add_multiplied_base",
         "amount": {"type": "linear", "base": 1, "per_level_above_first": 2}},
        {"attribute": "movement_speed", "id": "other:b", "operation": "add_value", "amount": 0.5}]}})"));
  ASSERT_TRUE(definition) << error_of(definition);
  // Slot groups are kept as written, with order and repeats, although "any" already covers the
  // feet.
  EXPECT_EQ(definition->slot_groups, (std::vector<std::string>{"feet", "any", "feet"}));
  // Only the full id counts for the two prevent flags; all three spellings count for repair.
  EXPECT_TRUE(definition->prevents_armor_change);
  EXPECT_FALSE(definition->prevents_equipment_drop);
  EXPECT_TRUE(definition->has_repair_with_xp);
  // Three entries are written but the luck entry is dropped, so armor moves to index 0 and
  // movement_speed to index 1.
  ASSERT_EQ(definition->attribute_effects.size(), 2u);
  const AttributeEffect& armor = definition->attribute_effects[0];
  EXPECT_EQ(armor.attribute, id("armor"));
  EXPECT_EQ(armor.id, id("a"));
  EXPECT_EQ(armor.operation, AttributeOperation::AddMultipliedBase);
  // 1 for the first level plus 2 for each of the two levels above it makes 5.
  EXPECT_EQ(armor.amount.evaluate(3), 5.0f);
  EXPECT_EQ(definition->attribute_effects[1].id, id("other:b"));

  const auto plain = enchantment_json::parse_definition(json(R"({"slots": ["feet"]})"));
  ASSERT_TRUE(plain);
  EXPECT_TRUE(plain->attribute_effects.empty());
  EXPECT_FALSE(plain->prevents_armor_change || plain->prevents_equipment_drop || plain->has_repair_with_xp);
  // Each spelling gets a document of its own, since two of them together would be refused as a
  // duplicate.
  for (std::string_view spelling : {"voxelmoor:repair_with_xp", "repair_with_xp", ":repair_with_xp"}) {
    const auto one =
        enchantment_json::parse_definition(json(fmt::format(R"({{"slots": [], "effects": {{"{}": []}}}})", spelling)));
    ASSERT_TRUE(one) << spelling;
    EXPECT_TRUE(one->has_repair_with_xp) << spelling;
  }
}

TEST(EquipmentSlotGroupTest, GroupsCoverTheirSlots) {
  // The slots are listed in the order of their numeric codes, because the loop below builds its
  // text in that order. The body and saddle groups are valid names that cover none of the six
  // slots, so parsing accepts them while matching finds nothing.
  const std::pair<std::string_view, std::string_view> groups[] = {
      {"any", "mainhand offhand feet legs chest head"},
      {"hand", "mainhand offhand"},
      {"armor", "feet legs chest head"},
      {"mainhand", "mainhand"},
      {"offhand", "offhand"},
      {"feet", "feet"},
      {"legs", "legs"},
      {"chest", "chest"},
      {"head", "head"},
      {"body", ""},
      {"saddle", ""},
  };
  for (const auto& [group, slots] : groups) {
    EXPECT_TRUE(EquipmentSlotGroup::parse(group));
    std::string covered;
    // The same number serves as enum value and as index into the name table, so the two must stay
    // in the same order.
    for (std::uint8_t slot = 0; slot < 6; ++slot) {
      if (!EquipmentSlotGroup::matches(static_cast<EquipmentSlot>(slot), group)) continue;
      covered += fmt::format("{}{}", covered.empty() ? "" : " ", kEquipmentSlotNames[slot]);
    }
    EXPECT_EQ(covered, slots) << group;
  }
  // Group names are case-sensitive, and an unknown name is refused, unlike body, which is known
  // but covers nothing here.
  EXPECT_FALSE(EquipmentSlotGroup::parse("Any"));
  EXPECT_FALSE(EquipmentSlotGroup::parse("boots"));
}

// The three readers that start from the definition, on documents of a data pack.
TEST(EnchantmentDocumentTest, DefinitionErrorsFailTheLocationAndTickComponents) {
  DataPackFixture data;
  data.file(enchantment_path("plain"), R"({"slots": ["feet"]})");
  // The tick list is present here, but the missing slot list has to be reported first, even by the
  // tick reader.
  data.file(enchantment_path("no_slots"), R"({"effects": {"voxelmoor:tick": []}})");
  data.file(enchantment_path("array_effects"), R"({"slots": ["feet"], "effects": []})");
  const GameResources resources = data.open();

  const nlohmann::json plain = enchantment(resources, "plain");
  const auto location = enchantment_json::parse_location_effects(resources, plain);
  const auto tick = enchantment_json::parse_tick_effects(resources, plain);
  ASSERT_TRUE(location && tick);
  // A document without effects is valid: both readers succeed with empty lists, and the location
  // result still carries the parsed definition.
  EXPECT_TRUE(location->effects.empty() && tick->effects.empty());
  EXPECT_EQ(location->definition.slot_groups, std::vector<std::string>{"feet"});

  for (const auto& [path, message] : {std::pair{"no_slots", "enchantment has no slot list"},
                                      std::pair{"array_effects", "enchantment effects are not an object"}}) {
    const nlohmann::json document = enchantment(resources, path);
    // The three readers must give the very same text, so neither the location nor the tick reader
    // may add a prefix of its own.
    EXPECT_EQ(error_of(enchantment_json::parse_definition(document)), message);
    EXPECT_EQ(error_of(enchantment_json::parse_location_effects(resources, document)), message);
    EXPECT_EQ(error_of(enchantment_json::parse_tick_effects(resources, document)), message);
  }
}

TEST(EnchantmentRegistryTest, StoresTheValueOrTheWholeErrorText) {
  EnchantmentRegistry registry;
  registry.definitions.emplace(id("plain"),
                               store_component(enchantment_json::parse_definition(json(R"({"slots": []})"))));
  // Context goes in front of the earlier message, so "bad token" becomes "invalid enchantment
  // JSON: bad token". The registry entry has to hold that full text, not just the outer or inner
  // part.
  Result<EnchantmentDefinition> failed = std::unexpected(Error::msg("bad token").context("invalid enchantment JSON"));
  registry.definitions.emplace(id("broken"), store_component(std::move(failed)));
  EXPECT_TRUE(registry.definitions.at(id("plain")).has_value());
  EXPECT_EQ(registry.definitions.at(id("broken")).error(), "invalid enchantment JSON: bad token");
  // The registry is moved into the shared holder, so the local variable must not be read after
  // this line. Copying the holder then gives a second handle to the same registry, which the equal
  // pointers confirm.
  const Shared<EnchantmentRegistry> shared = Shared<EnchantmentRegistry>::make(std::move(registry));
  const Shared<EnchantmentRegistry> copy = shared;
  EXPECT_EQ(copy.get(), shared.get());
}

}  // namespace
}  // namespace loam
