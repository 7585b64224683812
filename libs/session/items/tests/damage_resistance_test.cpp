/*
 * Checks how a stack's resistance to a damage type is worked out from its component patch, the
 * world's damage ids and tags, and a default from the caller for stacks without the component. One
 * helper builds the world's data, another wraps a text patch in a stack, and a third turns the
 * outcome into text, so successes and failures are compared the same way. The last test checks how
 * damage_on_hurt entries are gathered from a compound.
 */
#include "session/items/damage_resistance.h"

#include <gtest/gtest.h>

#include "session/items/tests/item_test_support.h"

namespace loam {
namespace {

using testing::snbt;

// A success becomes the enum's integer and a failure its message, so one expected column can hold
// both. In the cases below, 0 and 1 are a settled no and yes, and 2 is an undecided answer.
std::string damage_resistance_answer(const Result<Resistance>& result) {
  return result ? std::to_string(static_cast<int>(*result)) : result.error().to_string();
}

// fall is registered but sits in no tag, and magic is not registered at all, which is what the
// error cases rely on.
EnchantmentRegistry damage_data() {
  EnchantmentRegistry data;
  for (const char* id : {"lava", "in_fire", "fall", "explosion"})
    data.damage_type_ids.insert(ResourceId{"voxelmoor", id});
  data.damage_type_tags.emplace(ResourceId{"voxelmoor", "is_fire"}, IdTextSet{"voxelmoor:lava", "voxelmoor:in_fire"});
  data.damage_type_tags.emplace(ResourceId{"voxelmoor", "is_explosion"}, IdTextSet{"voxelmoor:explosion"});
  return data;
}

ItemStack stack_with(std::string_view id, std::string_view patch) {
  ItemStack stack;
  stack.id = std::string(id);
  // The parsed patch is stored without any check here, so malformed shapes such as types:1 reach
  // the function under test.
  stack.components = snbt(patch);
  stack.max_stack_size = 1;
  return stack;
}

TEST(DamageResistance, ComponentsAgainstTheWorldsData) {
  ItemRegistry registry;
  std::int32_t next = 0;
  // Only the stick is registered, which lets the end of the test ask about an item id the registry
  // does not know.
  ASSERT_TRUE(ItemRegistry::insert_id(registry, next, "stick", false, kRarityCommon));
  const EnchantmentRegistry data = damage_data();
  struct Case {
    const char* patch;
    const char* type;
    const char* expected;
  };
  // A bare 'lava' raises no unregistered error, so it is read as voxelmoor:lava. In a list, an
  // unregistered second entry is an error even when the first already matches, while an empty list
  // is valid and matches nothing. A leading '!' removes the component: its value must be an empty
  // compound, and it cannot stand beside the component itself.
  const Case cases[] = {
      {"{}", "voxelmoor:lava", "0"},
      {"{'voxelmoor:damage_resistant':{types:'voxelmoor:lava'}}", "voxelmoor:lava", "1"},
      {"{'voxelmoor:damage_resistant':{types:'lava'}}", "voxelmoor:fall", "0"},
      {"{'voxelmoor:damage_resistant':{types:'#voxelmoor:is_fire'}}", "voxelmoor:in_fire", "1"},
      {"{'voxelmoor:damage_resistant':{types:'#voxelmoor:is_explosion'}}", "voxelmoor:in_fire", "0"},
      {"{'voxelmoor:damage_resistant':{types:'voxelmoor:magic'}}", "voxelmoor:lava",
       "unregistered damage type voxelmoor:magic"},
      {"{'voxelmoor:damage_resistant':{types:['voxelmoor:lava','voxelmoor:magic']}}", "voxelmoor:lava",
       "unregistered damage type voxelmoor:magic"},
      {"{'voxelmoor:damage_resistant':{types:['voxelmoor:fall','voxelmoor:lava']}}", "voxelmoor:lava", "1"},
      {"{'voxelmoor:damage_resistant':{types:[]}}", "voxelmoor:lava", "0"},
      {"{'voxelmoor:damage_resistant':{types:[1]}}", "voxelmoor:lava", "invalid damage resistance component"},
      {"{'voxelmoor:damage_resistant':{types:1}}", "voxelmoor:lava", "invalid damage resistance component"},
      {"{'voxelmoor:damage_resistant':{}}", "voxelmoor:lava", "invalid damage resistance component"},
      {"{'!voxelmoor:damage_resistant':{}}", "voxelmoor:lava", "0"},
      {"{'!voxelmoor:damage_resistant':{a:1}}", "voxelmoor:lava", "invalid removed damage resistance component"},
      {"{'voxelmoor:damage_resistant':{types:'lava'},'!voxelmoor:damage_resistant':{}}", "voxelmoor:lava",
       "conflicting damage resistance component patch"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(damage_resistance_answer(items::read_damage_resistant(stack_with("voxelmoor:stick", c.patch), registry, data, c.type)),
              c.expected)
        << c.patch << " " << c.type;
  }
  // The text form of a patch cannot hold a name twice; a read one can.
  ItemStack twice = stack_with("voxelmoor:stick", "{'voxelmoor:damage_resistant':{types:'lava'}}");
  twice.components.get_if<NbtCompound>()->entries.push_back(twice.components.compound()->entries[0]);
  // Both copies hold the same value, yet the repeated name alone is refused.
  EXPECT_EQ(damage_resistance_answer(items::read_damage_resistant(twice, registry, data, "voxelmoor:lava")),
            "duplicate damage resistance component");
  // With an unregistered item and no component there is nothing to decide from, so the answer is
  // 2, where the bare stick gave 0.
  EXPECT_EQ(damage_resistance_answer(items::read_damage_resistant(stack_with("voxelmoor:unknown_thing", "{}"), registry, data,
                                                "voxelmoor:lava")),
            "2");
}

TEST(DamageResistance, CallerDefaultsAndTheDatalessFallback) {
  const EnchantmentRegistry data = damage_data();
  const ItemStack boots = stack_with("voxelmoor:netherite_boots", "{}");
  const NbtTag& fire = items::fire_resistance_default();
  // Comparing addresses shows that repeated calls return one shared object, not a fresh tag.
  EXPECT_EQ(&fire, &items::fire_resistance_default());
  EXPECT_EQ(damage_resistance_answer(items::resists_damage_with_default(boots, ResistanceDefault::GivenValue, fire,
                                                                        &data, "voxelmoor:lava")),
            "1");
  EXPECT_EQ(damage_resistance_answer(items::resists_damage_with_default(boots, ResistanceDefault::GivenValue, fire,
                                                                        &data, "voxelmoor:fall")),
            "0");
  // The fire value is passed here too but has no effect: only GivenValue makes the call read it.
  EXPECT_EQ(damage_resistance_answer(
                items::resists_damage_with_default(boots, ResistanceDefault::Undecided, fire, &data, "voxelmoor:lava")),
            "2");
  EXPECT_EQ(damage_resistance_answer(
                items::resists_damage_with_default(boots, ResistanceDefault::No, fire, &data, "voxelmoor:lava")),
            "0");

  // damage_data's is_fire does not list hot_floor, yet the answer without data is 1, so the
  // fallback has its own set of fire types.
  EXPECT_EQ(damage_resistance_answer(items::resists_damage_with_default(boots, ResistanceDefault::GivenValue, fire,
                                                                        nullptr, "voxelmoor:hot_floor")),
            "1");
  EXPECT_EQ(damage_resistance_answer(items::resists_damage_with_default(boots, ResistanceDefault::GivenValue, fire,
                                                                        nullptr, "voxelmoor:fall")),
            "0");
  // The fallback does not stretch to explosions; without tags the result is an error, not a
  // guessed no.
  EXPECT_EQ(
      damage_resistance_answer(items::resists_damage_with_default(
          boots, ResistanceDefault::GivenValue, items::explosion_resistance_default(), nullptr, "voxelmoor:explosion")),
      "damage type tags are unavailable");
  // The stack's own component takes precedence over the No default. Even though it names exactly
  // the type asked about, it cannot be validated without a registry, so the call fails.
  const ItemStack single = stack_with("voxelmoor:stick", "{'voxelmoor:damage_resistant':{types:'voxelmoor:lava'}}");
  EXPECT_EQ(damage_resistance_answer(
                items::resists_damage_with_default(single, ResistanceDefault::No, fire, nullptr, "voxelmoor:lava")),
            "damage type registry is unavailable");
}

TEST(DamageResistance, DamageOnHurtEntries) {
  NbtTag value = snbt("{damage_on_hurt:1b,slot:'feet'}");
  value.get_if<NbtCompound>()->entries.push_back(NbtEntry{tarn::from_str("damage_on_hurt"), NbtTag(std::int8_t{0})});
  const auto found = items::collect_damage_on_hurt(*value.compound());
  // Both entries come back in their stored order and slot is skipped, so the caller sees
  // duplicates.
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(*found[0], NbtTag(std::int8_t{1}));
  EXPECT_EQ(*found[1], NbtTag(std::int8_t{0}));
}

}  // namespace
}  // namespace loam
