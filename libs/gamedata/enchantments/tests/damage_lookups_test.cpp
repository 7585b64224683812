/*
 * Checks lookups over registries and tag sets that are filled by hand, for damage types, fall
 * immunity, block contact and heightmap classes. An entry can hold an error in place of a value,
 * so the tests tell a stored error from an absent entry. Messages are compared as exact text, and
 * rewording one breaks its test.
 */
#include <gtest/gtest.h>

#include "gamedata/blocks/contact_damage.h"
#include "gamedata/enchantments/damage_types.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "gamedata/tags/tests/test_data.h"
#include "testing/result_text.h"

namespace loam {
namespace {

using gamedata_test::id;
using testing::error_of;

TEST(DamageLookupTest, DefinitionsAndTags) {
  EnchantmentRegistry registry;
  registry.damage_types[id("fall")] = DamageTypeDefinition{0.1f, DamageEffects::Hurt};
  registry.damage_types[id("bad")] = std::unexpected(std::string("damage type exhaustion is not finite"));
  registry.damage_type_tags[id("is_fall")] = IdTextSet{"voxelmoor:fall"};
  registry.damage_type_tags[id("broken")] = std::unexpected(std::string("cycle"));

  EXPECT_EQ(damage_types::definition(registry, "fall"), (DamageTypeDefinition{0.1f, DamageEffects::Hurt}));
  // The lookup finds an entry by its short name as well as by its full one, and returns a stored
  // error without a prefix. The tag lookups below put their own prefix before it.
  EXPECT_EQ(error_of(damage_types::definition(registry, "voxelmoor:bad")), "damage type exhaustion is not finite");
  EXPECT_EQ(error_of(damage_types::definition(registry, "lava")), "damage type definition is unavailable");
  EXPECT_EQ(damage_types::has_tag(registry, "is_fall", "voxelmoor:fall"), true);
  // The damage type is compared as written: without its namespace it is not in the set.
  EXPECT_EQ(damage_types::has_tag(registry, "is_fall", "fall"), false);
  EXPECT_EQ(error_of(damage_types::has_tag(registry, "other", "voxelmoor:fall")), "damage type tag is missing");
  EXPECT_EQ(error_of(damage_types::has_tag(registry, "broken", "voxelmoor:fall")), "invalid damage type tag: cycle");

  // The immunity tag is passed by pointer, where null means that there is no tag; this gives a
  // different message from a tag that holds an error.
  const StoredComponent<IdTextSet> cats = IdTextSet{"voxelmoor:cat"};
  const StoredComponent<IdTextSet> invalid = std::unexpected(std::string("no such tag"));
  EXPECT_EQ(fall_immunity::tag_contains(&cats, "voxelmoor:cat"), true);
  EXPECT_EQ(fall_immunity::tag_contains(&cats, "voxelmoor:dog"), false);
  EXPECT_EQ(error_of(fall_immunity::tag_contains(&invalid, "voxelmoor:cat")),
            "invalid entity fall immunity tag: no such tag");
  EXPECT_EQ(error_of(fall_immunity::tag_contains(nullptr, "voxelmoor:cat")), "entity fall immunity tag is unavailable");
}

TEST(DamageLookupTest, BlockContact) {
  RespawnBlockTags tags;
  // These ids act as the block registry: a block outside this set, such as the cactus below, is an
  // error and not a block without effects.
  tags.block_ids = {"voxelmoor:campfire", "voxelmoor:soul_campfire", "voxelmoor:lava",
                    "voxelmoor:ladder",   "voxelmoor:magma_block",   "voxelmoor:stone"};
  tags.fire = {"voxelmoor:soul_campfire", "voxelmoor:magma_block"};
  tags.default_immune_to = {"voxelmoor:magma_block"};
  tags.climbable = {"voxelmoor:ladder"};
  tags.invalid_spawn_inside = {"voxelmoor:lava"};
  const PropertyMap none;
  const PropertyMap unlit{{"lit", "false"}};
  const PropertyMap lit{{"lit", "true"}};

  const auto contact = [&](std::string_view block, const PropertyMap& properties) {
    return contact_damage::classify_block(tags, block, properties);
  };
  EXPECT_EQ(contact("soul_campfire", none), (BlockContact{true, false, false}));  // fire decides before "lit"
  EXPECT_EQ(contact("campfire", unlit), (BlockContact{false, false, false}));
  EXPECT_EQ(contact("campfire", lit), (BlockContact{true, false, false}));
  // A campfire needs "lit" to be exactly "true" or "false"; any other text is reported like a
  // missing state. The soul campfire above needs no such state because the fire tag has already
  // decided.
  EXPECT_EQ(error_of(contact("campfire", none)), "campfire is missing its lit state");
  EXPECT_EQ(error_of(contact("campfire", PropertyMap{{"lit", "yes"}})), "campfire is missing its lit state");
  EXPECT_EQ(contact("magma_block", none), (BlockContact{false, false, false}));  // immunity beats fire
  // Lava is not in the fire tag set above, yet its first value is true. The third value follows
  // from the set of blocks that are invalid to spawn inside.
  EXPECT_EQ(contact("lava", none), (BlockContact{true, false, true}));
  EXPECT_EQ(contact("voxelmoor:ladder", none), (BlockContact{false, true, false}));
  EXPECT_EQ(error_of(contact("cactus", none)), "block voxelmoor:cactus is absent from the registry");

  const HeightmapBlockTags heights{
      {"voxelmoor:stone", "voxelmoor:oak_leaves"}, {"voxelmoor:stone", "voxelmoor:oak_leaves"}, {"voxelmoor:stone"}};
  // Oak leaves are in the first two sets but not in the third, which makes only the second value
  // false. Dirt is in none of them and gives an error, not two false values.
  EXPECT_EQ(heightmap_tags::classify(heights, "oak_leaves"), (HeightmapClass{true, false}));
  EXPECT_EQ(heightmap_tags::classify(heights, "stone"), (HeightmapClass{true, true}));
  EXPECT_EQ(error_of(heightmap_tags::classify(heights, "dirt")), "block voxelmoor:dirt is absent from the registry");
}

}  // namespace
}  // namespace loam
