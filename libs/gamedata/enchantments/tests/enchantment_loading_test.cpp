/*
 * Builds small data packs on disk-like fixtures, loads them through `enchantment_json::load_all`,
 * and checks how faults are stored in the resulting registry. The load itself succeeds even when
 * single documents are broken: each outcome is kept per enchantment, per component or per tag, so
 * one bad entry leaves its neighbours readable. Files written before a `pack` call form the layer
 * below it, and files written after it go into the named pack. The last test calls the damage
 * type, tag and ordering helpers directly.
 */
#include <gtest/gtest.h>

#include "enchantment_test_data.h"
#include "gamedata/documents/registry_ids.h"
#include "gamedata/enchantments/effect_tags.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/data_pack_fixture.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using enchantment_test::enchantment_path;
using gamedata_test::id;
using testing::DataPackFixture;

// Folds the three states of a map entry into one string: `<absent>` when there is no key,
// `kSuccess` when a value was read, otherwise the stored error text. A missing entry therefore
// cannot pass for a successful one.
template <typename T>
std::string stored_error(const PerEnchantment<T>& map, std::string_view enchantment) {
  const auto found = map.find(id(enchantment));
  if (found == map.end()) return "<absent>";
  return found->second ? std::string(testing::kSuccess) : found->second.error();
}

// The position in this list matters: the tests below index it, with 3 as damage protection, 6 as
// item damage and 7 as block experience. A new component belongs at the end, and the expected size
// of 8 in the archive test must grow with it.
std::vector<std::string> component_errors(const EnchantmentRegistry& registry, std::string_view enchantment) {
  return {stored_error(registry.definitions, enchantment),     stored_error(registry.location_effects, enchantment),
          stored_error(registry.tick_effects, enchantment),    stored_error(registry.damage_protection, enchantment),
          stored_error(registry.damage_immunity, enchantment), stored_error(registry.repair_with_xp, enchantment),
          stored_error(registry.item_damage, enchantment),     stored_error(registry.block_experience, enchantment)};
}

// The tag sits inside an `inverted` term, so `#voxelmoor:axes` is collected only if the search for
// item tags descends into nested predicates.
constexpr std::string_view kAxeDamage = R"({"slots": ["mainhand"], "effects": {"item_damage": [
    {"effect": {"type": "add", "value": 1},
     "requirements": {"type": "inverted", "term": {"type": "match_tool", "predicate": {"items": "#voxelmoor:axes"}}}}]}})";

TEST(EnchantmentLoadingTest, ComponentsKeepTheirOwnOutcome) {
  DataPackFixture data;
  data.file("data/voxelmoor/tags/item/axes.json", R"({"values": ["voxelmoor:iron_axe"]})");
  data.file("data/voxelmoor/tags/item/hoes.json", R"({"values": ["voxelmoor:iron_hoe"]})");
  data.pack("world");
  // Text that does not parse fails every component of the enchantment, and the loop below expects
  // the identical message in all eight places.
  data.file(enchantment_path("broken"), "{");
  // Valid JSON whose `effects` has the wrong type. Components differ here: damage protection reads
  // it as an empty list, the others report an error.
  data.file(enchantment_path("array_effects"), R"({"slots": ["feet"], "effects": []})");
  data.file(enchantment_path("axe_damage"), kAxeDamage);
  // The item_damage list fails, so its requirements name no tag.
  data.file(enchantment_path("bad_item_damage"), R"({"slots": [], "effects": {"item_damage": [
      {"effect": {"type": "add", "value": 1}, "requirements": {"type": "match_tool",
       "predicate": {"items": "#voxelmoor:hoes"}}}, 5]}})");
  const GameResources resources = data.open();
  const auto registry = enchantment_json::load_all(resources);
  ASSERT_TRUE(registry) << registry.error().to_string();

  const std::vector<std::string> broken = component_errors(*registry, "broken");
  for (const std::string& text : broken) {
    EXPECT_TRUE(text.starts_with("invalid enchantment JSON: ")) << text;
    EXPECT_EQ(text, broken.front());
  }
  const std::vector<std::string> array_effects = component_errors(*registry, "array_effects");
  for (std::size_t i = 0; i < array_effects.size(); ++i) {
    // Index 3 is `damage_protection`, the one component that accepts an array in place of the
    // effects object.
    EXPECT_EQ(array_effects[i], i == 3 ? testing::kSuccess : "enchantment effects are not an object") << i;
  }
  EXPECT_TRUE(registry->damage_protection.at(id("array_effects"))->empty());
  const std::vector<std::string> bad = component_errors(*registry, "bad_item_damage");
  // The second list element, 5, fails the whole item damage list although the first element is
  // valid. Block experience from the same document still succeeds, which shows that the fault
  // stays in its own component.
  EXPECT_EQ(bad[6], "item damage effect is not an object");
  EXPECT_EQ(bad[7], testing::kSuccess);

  // Both `axes` and `hoes` have tag files, but just the tag named by a successfully parsed item
  // damage list is expanded. A size of 1 proves that `hoes` was not picked up from the failed
  // list.
  ASSERT_EQ(registry->item_tags.size(), 1u);
  ASSERT_TRUE(registry->item_tags.contains(id("axes")));
  EXPECT_EQ(*registry->item_tags.at(id("axes")), IdTextSet{"voxelmoor:iron_axe"});
  // No entity type tag of this name is written in this test, so the set has no value.
  EXPECT_FALSE(registry->fall_damage_immune.has_value());
}

TEST(EnchantmentLoadingTest, DamageTypesAndTheirTags) {
  DataPackFixture data;
  data.file("data/voxelmoor/damage_type/fall.json", R"({"exhaustion": 0.0, "effects": "hurt"})");
  // A string in place of the number makes this definition fail, yet its id must still be listed
  // among the damage types.
  data.file("data/voxelmoor/damage_type/lava.json", R"({"exhaustion": "x"})");
  data.file("data/voxelmoor/tags/damage_type/is_fire.json", R"({"values": ["voxelmoor:lava", "voxelmoor:in_fire"]})");
  data.file("data/voxelmoor/tags/damage_type/bypasses.json", R"({"values": ["voxelmoor:fall"]})");
  data.file("data/voxelmoor/tags/damage_type/mixed.json", R"({"values": ["voxelmoor:fall"]})");
  data.file("data/voxelmoor/tags/entity_type/fall_damage_immune.json", R"({"values": ["voxelmoor:cat"]})");
  data.pack("upper");
  // With `replace` set, the lower layer's values are dropped: `in_fire` disappears and `lava`
  // alone remains.
  data.file("data/voxelmoor/tags/damage_type/is_fire.json", R"({"replace": true, "values": ["voxelmoor:lava"]})");
  // The lower layer has a valid file for this tag, but a broken file in the upper pack must fail
  // the tag and not fall back to the lower values.
  data.file("data/voxelmoor/tags/damage_type/mixed.json", "{");
  // A tag that contains itself can never be expanded, so it has to end in a stored error and not
  // in endless recursion.
  data.file("data/voxelmoor/tags/damage_type/self.json", R"({"values": ["#voxelmoor:self"]})");
  data.file("data/voxelmoor/tags/damage_type/uses.json",
            R"({"values": ["#voxelmoor:is_fire", "#voxelmoor:bypasses"]})");
  const GameResources resources = data.open();
  const auto registry = enchantment_json::load_all(resources);
  ASSERT_TRUE(registry) << registry.error().to_string();

  // The id set comes out complete even though `lava` has no usable definition. Code that walks the
  // ids must therefore expect an error in `damage_types`.
  EXPECT_EQ(registry->damage_type_ids, (std::set<ResourceId>{id("fall"), id("lava")}));
  EXPECT_EQ(registry->damage_types.at(id("fall")), (DamageTypeDefinition{0.0f, DamageEffects::Hurt}));
  EXPECT_EQ(registry->damage_types.at(id("lava")).error(), "damage type exhaustion is missing or invalid");

  const StoredTagSets& tags = registry->damage_type_tags;
  EXPECT_EQ(*tags.at(id("is_fire")), IdTextSet{"voxelmoor:lava"});
  // References are resolved against the merged tags: `is_fire` gives `lava` after the replacement
  // and `bypasses` gives `fall`, so `in_fire` must not come back through this route.
  EXPECT_EQ(*tags.at(id("uses")), (IdTextSet{"voxelmoor:fall", "voxelmoor:lava"}));
  EXPECT_FALSE(tags.at(id("mixed")).has_value());
  EXPECT_FALSE(tags.at(id("self")).has_value());
  EXPECT_EQ(*tags.at(id("bypasses")), IdTextSet{"voxelmoor:fall"});
  EXPECT_EQ(*registry->fall_damage_immune, IdTextSet{"voxelmoor:cat"});
}

// There is no `pack` call here, so the enchantment lies in the base layer and must still be found.
TEST(EnchantmentLoadingTest, WithoutDataPacksReadsTheClientArchive) {
  DataPackFixture data;
  data.file(enchantment_path("axe_damage"), kAxeDamage);
  const GameResources resources = data.open();
  const auto registry = enchantment_json::load_all(resources);
  ASSERT_TRUE(registry) << registry.error().to_string();
  EXPECT_EQ(component_errors(*registry, "axe_damage"), std::vector<std::string>(8, testing::kSuccess));
  EXPECT_TRUE(registry->damage_type_tags.empty());
  // The tag the requirements name has no file: its expansion error is kept.
  ASSERT_TRUE(registry->item_tags.contains(id("axes")));
  EXPECT_FALSE(registry->item_tags.at(id("axes")).has_value());
}

TEST(EnchantmentLoadingTest, SideTables) {
  DataPackFixture data;
  data.file("data/voxelmoor/tags/block/logs.json", R"({"values": ["voxelmoor:oak_log"]})");
  const GameResources resources = data.open();
  const auto entries = damage_types::load_entries(resources, {id("gone")});
  EXPECT_EQ(entries.at(id("gone")).error(), "missing damage type data/voxelmoor/damage_type/gone.json");
  // Block tags are all or nothing: one unknown tag fails the whole call. Item tags, checked next,
  // store an outcome for each requested id, so the result has two entries even with a failure
  // among them.
  EXPECT_TRUE(effect_tags::expand_block_tags(resources, {id("logs")}));
  EXPECT_FALSE(effect_tags::expand_block_tags(resources, {id("logs"), id("missing")}));
  const StoredTagSets items = effect_tags::expand_item_tags(resources, {id("missing"), id("logs")});
  EXPECT_FALSE(items.at(id("missing")).has_value());
  EXPECT_EQ(items.size(), 2u);

  std::vector<std::pair<registry_ids::RegistryOrderKey, std::string>> keys;
  for (const std::string_view text : {"voxelmoor:a", "voxelmoor:a/b", "voxelmoor:a-b", "another:a"}) {
    // `keys.size()` is evaluated before the insertion, so it numbers the ids 0 to 3 in input
    // order.
    keys.emplace_back(registry_ids::order_key(id(text), keys.size()), std::string(text));
  }
  std::ranges::sort(keys);
  std::vector<std::string> order;
  for (const auto& [key, text] : keys) order.push_back(text);
  // The result matches a comparison of file names: '-' sorts before '.', which sorts before '/',
  // giving `a-b.json`, `a.json`, `a/b.json`. The namespace decides only between equal paths, so
  // `another:a` comes before `voxelmoor:a` but after `voxelmoor:a-b`.
  EXPECT_EQ(order, (std::vector<std::string>{"voxelmoor:a-b", "another:a", "voxelmoor:a", "voxelmoor:a/b"}));
}

}  // namespace
}  // namespace loam
