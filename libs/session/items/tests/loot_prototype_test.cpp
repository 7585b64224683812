/*
 * Checks how a loot item, optionally with a potion, is resolved to its durability and stack size
 * through a cache. A small helper keeps the registry and cache alive between calls, so a test can
 * resolve repeatedly and then inspect which entries were stored. Failures are matched by their
 * exact text.
 */
#include "session/items/loot_prototype.h"

#include <gtest/gtest.h>

#include "loot_test_support.h"

namespace loam {
namespace {

using namespace loot_test;

struct Resolver {
  ItemRegistry items = registry();
  LootPrototypeCache cache;

  Result<LootItemInfo> resolve(std::string_view item, std::optional<std::string_view> potion = std::nullopt) {
    // The context is rebuilt per call but works on the members, which is why entries from earlier
    // calls are still there.
    LootPrototypeContext context{items, cache};
    std::optional<ResourceId> potion_id;
    if (potion) potion_id = id(*potion);
    return loot_prototype::resolve(context, {id(item), potion_id});
  }
};

TEST(LootPrototype, CachesOnePrototypePerItemAndPotion) {
  Resolver r;
  const auto first = r.resolve("shears");
  ASSERT_TRUE(first);
  EXPECT_EQ(*first, (LootItemInfo{LootDurability::damageable, 238, 1}));
  EXPECT_EQ(*r.resolve("shears"), *first);
  EXPECT_EQ(*r.resolve("stick"), (LootItemInfo{LootDurability::none, 0, 64}));
  // Shears were resolved twice and stick once, giving two entries. Potion with and without
  // swiftness then adds two more, since the potion is part of the key.
  ASSERT_EQ(r.cache.entries.size(), 2u);

  ASSERT_TRUE(r.resolve("potion"));
  ASSERT_TRUE(r.resolve("potion", "swiftness"));
  ASSERT_EQ(r.cache.entries.size(), 4u);
  const LootItemPrototype* potion = r.cache.find(id("potion"), id("swiftness"));
  ASSERT_TRUE(potion);
  const NbtTag* contents = potion->components.compound_get("voxelmoor:potion_contents");
  ASSERT_TRUE(contents);
  EXPECT_EQ(nbt_string_tag_to_string(*contents->compound_get("potion")), "voxelmoor:swiftness");
  EXPECT_EQ(r.cache.find(id("potion"), std::nullopt)->components, NbtTag(NbtCompound{}));
}

TEST(LootPrototype, RefusesUnknownItemsAndForeignPotions) {
  const struct {
    std::string_view item;
    std::optional<std::string_view> potion;
    std::string message;
  } kCases[] = {
      {"no_such_item", std::nullopt, "unknown loot item"},
      {"air", std::nullopt, "unknown loot item"},
      {"stick", "swiftness", "unsupported potion loot prototype"},
  };
  for (const auto& c : kCases) {
    // A new resolver per case keeps the empty-cache check meaningful: a refused item must store
    // nothing.
    Resolver r;
    const auto result = r.resolve(c.item, c.potion);
    ASSERT_FALSE(result) << c.item;
    EXPECT_EQ(result.error().to_string(), c.message);
    EXPECT_TRUE(r.cache.entries.empty());
  }
  Resolver r;
  // The helper puts ids into the voxelmoor namespace, so a potion from another one has to be
  // passed to the resolver directly.
  LootPrototypeContext context{r.items, r.cache};
  const auto foreign = loot_prototype::resolve(context, {id("tipped_arrow"), ResourceId{"other", "swiftness"}});
  EXPECT_EQ(foreign.error().to_string(), "unsupported potion loot prototype");
  EXPECT_TRUE(loot_prototype::resolve(context, {id("tipped_arrow"), id("swiftness")}));
}

TEST(LootPrototype, ASecondResolutionMustAgreeWithTheCachedOne) {
  Resolver r;
  // This planted entry disagrees with a real stick, which has no durability and stacks to 64. A
  // cached entry is compared with the new resolution, and a mismatch is an error that leaves the
  // entry in place.
  LootItemPrototype other{"voxelmoor:stick", NbtTag(NbtCompound{}), 16u, 1};
  r.cache.entries.push_back(LootPrototypeEntry{id("stick"), std::nullopt, other});
  EXPECT_EQ(r.resolve("stick").error().to_string(), "inconsistent loot item prototype");
  EXPECT_EQ(r.cache.entries.size(), 1u);
}

}  // namespace
}  // namespace loam
