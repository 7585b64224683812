/*
 * Checks how stacks leave an inventory and how the resulting item entities are placed and
 * selected. Throws start from a seeded generator and are compared with exact golden values, so a
 * change in draw order or in float rounding shows up. Draining for death is tested as one step
 * that either completes or, on an error, leaves the inventory as it was. The last cases cover the
 * chunk traces of moving entities, the choice of merge partners and chunk members, and block
 * slipperiness.
 */
#include "session/entities/item_drops.h"

#include <gtest/gtest.h>

#include "gamedata/enchantments/enchantment_json.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "session/items/tests/inventory_test_support.h"

namespace loam {
namespace {

using testing::plain;
using testing::snbt;

using Cell = std::optional<ItemStack>;

ItemStore store_seeded(std::uint64_t seed) {
  ItemStore store;
  // Throws draw from this generator, so the seed settles their motion.
  store.drop_random = Lcg48Random(seed);
  store.system_random = {};  // identities from the fallback generator
  return store;
}

// A stack carrying the enchantments compound given as SNBT, unchecked.
ItemStack item_drops_enchanted(std::string_view enchantments) {
  // The text is spliced in as it stands, which lets a test pass a wrong type such as a bare 5.
  return *ItemStack::make("voxelmoor:diamond_sword", 1, 1,
                          snbt(std::string(R"({"voxelmoor:enchantments": )") + std::string(enchantments) + "}"));
}

Shared<ActiveRegistries> registries() {
  EnchantmentRegistry registry;
  EnchantmentDefinition vanishing;
  vanishing.prevents_equipment_drop = true;
  registry.definitions.emplace(ResourceId{"voxelmoor", "vanishing_curse"}, vanishing);
  registry.definitions.emplace(ResourceId{"voxelmoor", "sharpness"}, EnchantmentDefinition{});
  // An entry can hold an error instead of a definition. It does no harm until a stack carries that
  // enchantment: the drain test below succeeds with it present.
  registry.definitions.emplace(ResourceId{"voxelmoor", "odd"}, std::unexpected(std::string("strange effect")));
  return Shared<ActiveRegistries>::make(Shared<EnchantmentRegistry>::make(std::move(registry)));
}

TEST(ThrowItem, GoldenThrowFromAFixedRandomState) {
  ItemStore store = store_seeded(42);
  store.player_uuid = SavedUuid{1, 2, 3, 4};
  inventory::throw_item_from_player(store, plain("voxelmoor:stone", 5), {100, 64, -200}, {0.5, 1.0, 0.25},
                                    ThrowLook{0.5f, -0.25f, Pose::Standing}, false);
  ASSERT_EQ(store.items.size(), 1u);
  const ItemEntity& item = store.items[0];
  // Block position plus offset, with the throw height added to y: 64 + 1 + about 1.32. The height
  // is worked out in single precision, hence the long tail.
  EXPECT_EQ(item.position, (DVec3{100.5, 66.31999999284744, -199.75}));
  EXPECT_EQ(item.previous_position, item.position);
  EXPECT_EQ(item.motion, (DVec3{0.13922466454172266, 0.08932378888130188, -0.25616554259990854}));
  EXPECT_EQ(store.drop_random.state(), 13493716152507u);  // four draws
  EXPECT_EQ(item.pickup_delay, 40);
  EXPECT_EQ(item.age, 0);
  EXPECT_EQ(item.health, 5);
  EXPECT_EQ(item.thrower, Thrower::Player);
  EXPECT_EQ(item.thrower_uuid, (SavedUuid{1, 2, 3, 4}));
  // Rounding down gives 100 / 16 = 6 and -200 / 16 = -13.
  EXPECT_EQ(item.trace_chunks, (std::set<ChunkPos>{{6, -13}}));
  EXPECT_TRUE(item.trace_intact);
  EXPECT_EQ(store.next_entity_id, 1u);
  EXPECT_EQ(store.next_section_stamp, 1u);

  // Without a known player the thrower is the unknown player; the flag records none.
  store.player_uuid.reset();
  inventory::throw_item_from_player(store, plain("voxelmoor:stone", 1), {}, {}, {}, false);
  inventory::throw_item_from_player(store, plain("voxelmoor:stone", 1), {}, {}, {}, true);
  EXPECT_EQ(store.items[1].thrower, Thrower::Unknown);
  EXPECT_EQ(store.items[2].thrower, Thrower::None);
}

TEST(ThrowItem, HeightByPoseAndOutOfWorldStarts) {
  // Indexed by the numeric value of Pose, so reordering that enum breaks the test. The comparison
  // is exact, and a rounded 1.32 would not match.
  const double heights[] = {1.3199999928474426, 0.9699999690055847, 0.09999999403953552, 0.09999999403953552};
  for (std::uint8_t pose = 0; pose < 4; ++pose) {
    ItemStore store = store_seeded(1);
    inventory::throw_item_from_player(store, plain("voxelmoor:stone", 1), {0, 10, 0}, {0, 0.5, 0},
                                      ThrowLook{0, 0, static_cast<Pose>(pose)}, true);
    EXPECT_EQ(store.items[0].position[1], 10.5 + heights[pose]) << int(pose);
  }
  // Level pitch and a yaw of half a turn (yaw angle 0): hx is 0 and hz 0.3, so only the spread of at
  // most 0.02 moves the throw off (0, 0.3).
  ItemStore level = store_seeded(7);
  inventory::throw_item_from_player(level, plain("voxelmoor:stone", 1), {}, {},
                                    ThrowLook{3.1415927f, 0, Pose::Standing}, true);
  const DVec3& m = level.items[0].motion;
  // The spread is limited as a distance in the horizontal plane, not per axis, hence hypot. The
  // extra 1e-7 allows for float rounding.
  EXPECT_LE(std::hypot(m[0], m[2] - 0.3), 0.02 + 1e-7);

  ItemStore far = store_seeded(1);
  // Block position and offset add up to x 30001000. As with far loot drops, the item is kept but
  // has no trace chunks.
  inventory::throw_item_from_player(far, plain("voxelmoor:stone", 1), {30000000, 0, 0}, {1000, 0, 0}, {}, true);
  ASSERT_EQ(far.items.size(), 1u);
  EXPECT_TRUE(far.items[0].trace_chunks.empty());
  EXPECT_FALSE(far.items[0].trace_intact);
}

TEST(DropItemScattered, GoldenScatterFromAFixedRandomState) {
  ItemStore store = store_seeded(42);
  store.player_uuid = SavedUuid{1, 2, 3, 4};
  inventory::drop_item_scattered(store, plain("voxelmoor:stone", 5), {0, 0, 0}, {0.5, 70, 0.5},
                                 ThrowLook{2.0f, 1.0f, Pose::Crouching});
  ASSERT_EQ(store.items.size(), 1u);
  const ItemEntity& item = store.items[0];
  EXPECT_EQ(item.position, (DVec3{0.5, 70 + 0.9699999690055847, 0.5}));
  // The upward motion is the float 0.2 widened to double, so writing 0.2 here would fail.
  EXPECT_EQ(item.motion, (DVec3{-0.12248873710632324, 0.20000000298023224, 0.3425401449203491}));
  EXPECT_EQ(item.pickup_delay, 40);
  // The store knows the player, yet a scattered drop names no thrower.
  EXPECT_EQ(item.thrower, Thrower::None);
}

TEST(DrainForDeath, DrainsInSlotOrderAndDiscardsVanishingStacks) {
  PlayerInventory inv = PlayerInventory::make();
  inv.registries = registries();
  // One enchantment that prevents the drop is enough, even next to a harmless one.
  inv.main[0] = item_drops_enchanted(R"({"voxelmoor:vanishing_curse": 1, "voxelmoor:sharpness": 2})");
  inv.main[4] = plain("voxelmoor:stone", 3);
  inv.offhand = plain("voxelmoor:dirt", 1);
  inv.armor[0] = plain("voxelmoor:iron_helmet", 1);
  inv.armor[3] = plain("voxelmoor:iron_boots", 1);
  const auto result = inv.drain_for_death(false);
  ASSERT_TRUE(result) << result.error().to_string();
  // Main slots come first, then the offhand, then armor from the last slot to the first, so boots
  // precede the helmet. The sword is missing from the list although its slot is emptied below.
  EXPECT_EQ(result->drained,
            (std::vector<ItemStack>{plain("voxelmoor:stone", 3), plain("voxelmoor:dirt", 1),
                                    plain("voxelmoor:iron_boots", 1), plain("voxelmoor:iron_helmet", 1)}));
  EXPECT_TRUE(result->closed.empty());
  EXPECT_FALSE(result->remains);
  EXPECT_FALSE(inv.main[0]);
  EXPECT_FALSE(inv.armor[0]);
  // The whole drain counts as one revision, however many slots it empties.
  EXPECT_EQ(inv.revision, 1u);
}

TEST(DrainForDeath, KeepingClosesTheScreenAndCountsOnce) {
  PlayerInventory inv = PlayerInventory::make();
  inv.main[0] = plain("voxelmoor:stone", 3);
  inv.screen = InventoryOwnScreen{};
  // Closing the screen puts the carried stack back, where it merges with the stone in slot 0: 3 +
  // 2 = 5.
  inv.carried = plain("voxelmoor:stone", 2);
  const auto result = inv.drain_for_death(true);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->drained.empty());
  EXPECT_TRUE(result->closed.empty());
  EXPECT_FALSE(result->remains);
  EXPECT_EQ(inv.main[0], plain("voxelmoor:stone", 5));
  EXPECT_FALSE(has_screen(inv.screen));
  EXPECT_EQ(inv.revision, 1u);
}

TEST(DrainForDeath, AnyErrorLeavesTheInventoryAsItWas) {
  struct Case {
    const char* name;
    Cell stack;
    bool with_registries;
    std::string message;
  };
  const Case cases[] = {
      {"no registries", item_drops_enchanted(R"({"voxelmoor:sharpness": 1})"), false,
       "active enchantment registry is unavailable"},
      {"not a compound", item_drops_enchanted("5"), true, "item enchantments are not a compound"},
      {"level 0", item_drops_enchanted(R"({"voxelmoor:sharpness": 0})"), true, "invalid enchantment level"},
      {"level 256", item_drops_enchanted(R"({"voxelmoor:sharpness": 256})"), true, "invalid enchantment level"},
      {"text level", item_drops_enchanted(R"({"voxelmoor:sharpness": "1"})"), true, "invalid enchantment level"},
      {"absent", item_drops_enchanted(R"({"voxelmoor:mystery": 1})"), true,
       "enchantment is absent from the active registry"},
      {"unsupported", item_drops_enchanted(R"({"voxelmoor:odd": 1})"), true, "unsupported enchantment: strange effect"},
  };
  for (const Case& c : cases) {
    PlayerInventory inv = PlayerInventory::make();
    if (c.with_registries) inv.registries = registries();
    // A valid stack sits ahead of the faulty armor in drain order. Code that emptied slots before
    // checking every stack would lose it on the error.
    inv.main[0] = plain("voxelmoor:stone", 3);
    inv.armor[2] = c.stack;
    const PlayerInventory before = inv;
    const auto result = inv.drain_for_death(false);
    ASSERT_FALSE(result) << c.name;
    EXPECT_EQ(result.error().to_string(), c.message) << c.name;
    EXPECT_EQ(inv.main, before.main) << c.name;
    EXPECT_EQ(inv.armor, before.armor) << c.name;
    EXPECT_EQ(inv.revision, 0u) << c.name;
  }

  PlayerInventory leftover = PlayerInventory::make();
  // A stack is left in the grid although the test opened no screen, so the error comes from
  // closing, not from enchantments.
  leftover.crafting_grid[0] = plain("voxelmoor:stone", 1);
  const auto result = leftover.drain_for_death(true);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "closed container has unhandled items");
  EXPECT_EQ(leftover.crafting_grid[0], plain("voxelmoor:stone", 1));
}

TEST(DrainForDeath, ScreenItemsThatDoNotFitComeBackInTheCloseList) {
  PlayerInventory inv = PlayerInventory::make();
  inv.screen = InventoryOwnScreen{};
  inv.crafting_grid[1] = plain("voxelmoor:stone", 2);
  // Full stacks of another item leave no slot for the stone. The first call below works on a clone
  // so that the second starts from the same full inventory.
  for (auto& cell : inv.main) cell = plain("voxelmoor:dirt", 64);
  // Kept: the grid stack cannot go back, so it is thrown, and the full inventory remains.
  auto kept = inv.clone().drain_for_death(true);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->closed, std::vector<ItemStack>{plain("voxelmoor:stone", 2)});
  EXPECT_FALSE(kept->remains);
  // Drained first, the emptied inventory takes the grid stack back, which then remains.
  auto drained = inv.drain_for_death(false);
  ASSERT_TRUE(drained);
  // Just the dirt is counted: the grid stack is handled by the close that follows the drain, finds
  // slot 0 empty and goes there.
  EXPECT_EQ(drained->drained.size(), kMainSlots);
  EXPECT_TRUE(drained->closed.empty());
  EXPECT_TRUE(drained->remains);
  EXPECT_EQ(inv.main[0], plain("voxelmoor:stone", 2));
}

TEST(EmptiedArmorSlots, FromTheEndOfTheRangeDown) {
  PlayerInventory before = PlayerInventory::make();
  before.armor[0] = plain("voxelmoor:iron_helmet", 1);
  before.armor[1] = plain("voxelmoor:iron_chestplate", 1);
  before.armor[2] = plain("voxelmoor:iron_leggings", 1);
  PlayerInventory now = before;
  now.armor[0].reset();
  now.armor[2].reset();
  // Slot 2 is reported before slot 0, and the stacks come from the earlier inventory. Slot 1 is
  // unchanged and so left out.
  EXPECT_EQ(inventory::emptied_armor_slots(now, before, 0, 4),
            (std::vector<ItemStack>{plain("voxelmoor:iron_leggings", 1), plain("voxelmoor:iron_helmet", 1)}));
  // The end of the range is exclusive. Were slot 2 included, the leggings would appear.
  EXPECT_EQ(inventory::emptied_armor_slots(now, before, 1, 2), std::vector<ItemStack>{});
}

TEST(MoveItemEntity, ChunkRectanglesOfAtMostSixtyFourChunks) {
  ItemStore store = store_seeded(1);
  items::drop_item_at(store, {8, 64, 8}, plain("voxelmoor:stone", 1));
  ItemEntity& item = store.items[0];
  // Coordinate 120 is in chunk 7, so the rectangle covers chunks 0 to 7 both ways, exactly the 64
  // allowed.
  items::move_item_entity(item, {8 + 16 * 7, 64, 8 + 16 * 7}, {8, 64, 8}, true);  // 8 by 8
  EXPECT_TRUE(item.trace_intact);
  EXPECT_EQ(item.trace_chunks.size(), 64u);

  ItemStore far = store_seeded(1);
  items::drop_item_at(far, {8, 64, 8}, plain("voxelmoor:stone", 1));
  ItemEntity& jumper = far.items[0];
  // This one would need 11 * 11 = 121 chunks. The trace is then marked as broken and keeps the
  // chunk it had from the spawn.
  items::move_item_entity(jumper, {8 + 160, 64, 8 + 160}, {8, 64, 8}, true);  // (0, 0) to (10, 10)
  EXPECT_FALSE(jumper.trace_intact);
  EXPECT_EQ(jumper.trace_chunks, (std::set<ChunkPos>{{0, 0}}));

  ItemStore lost = store_seeded(1);
  items::drop_item_at(lost, {8, 64, 8}, plain("voxelmoor:stone", 1));
  items::move_item_entity(lost.items[0], {8, 64, std::nan("")}, {8, 64, 8}, true);
  EXPECT_FALSE(lost.items[0].trace_intact);
}

TEST(ItemSelections, MergeCandidatesAndItemsInGivenChunks) {
  ItemStore store = store_seeded(1);
  // Seen from item 0, item 1 is 0.5 and 0.4 away sideways and 0.1 higher, which is close enough.
  // Item 2 is 0.8 away in x and item 3 is 0.3 higher, both too far. Item 4 lies in chunk 1.
  const DVec3 positions[] = {{0.5, 64, 0.5}, {1.0, 64.1, 0.9}, {1.3, 64, 0.5}, {0.6, 64.3, 0.5}, {20, 64, 0.5}};
  for (const DVec3& p : positions) items::drop_item_at(store, p, plain("voxelmoor:stone", 1));
  std::vector<bool> removed(store.items.size(), false);
  // Item 0 is the one looking for partners and is not its own candidate.
  EXPECT_EQ(items::collect_merge_candidates(store, removed, 0, 0, 5), (std::vector<std::size_t>{1}));
  removed[1] = true;
  EXPECT_TRUE(items::collect_merge_candidates(store, removed, 0, 0, 5).empty());

  store.resident_chunks = std::set<ChunkPos>{{0, 0}};
  const std::set<ChunkPos> given{{0, 0}, {1, 0}};
  // Chunk (0, 0) is given but also resident, so its items are passed over. Item 4 is in a given
  // chunk outside the resident set, and is returned with its section stamp.
  EXPECT_EQ(items::collect_in_given_chunks(store, given),
            (std::vector<std::pair<std::size_t, std::uint64_t>>{{4, store.items[4].section_stamp}}));
  removed[1] = false;
  store.resident_chunks = std::set<ChunkPos>{{1, 0}};  // the candidate at chunk (0, 0) is filtered out
  EXPECT_TRUE(items::collect_merge_candidates(store, removed, 0, 0, 5).empty());
  // With no resident set at all, nothing is selected.
  store.resident_chunks.reset();
  EXPECT_TRUE(items::collect_in_given_chunks(store, given).empty());

  OrbStore orbs;
  spawn_experience_orbs(orbs, {20, 64, 0.5}, 3);
  orbs.resident_chunks = std::set<ChunkPos>{{0, 0}};
  // Compared with the store's own size, so the test does not depend on how many orbs a value of 3
  // is split into.
  EXPECT_EQ(orbs::collect_in_given_chunks(orbs, given).size(), orbs.orbs.size());
  EXPECT_TRUE(orbs::collect_in_given_chunks(orbs, {{0, 0}}).empty());
}

TEST(BlockSlipperiness, OnlyTheNamespacedIdsHaveTheirOwnFactor) {
  const std::pair<const char*, float> cases[] = {
      {"voxelmoor:ice", 0.98f},       {"voxelmoor:packed_ice", 0.98f}, {"voxelmoor:frosted_ice", 0.98f},
      {"voxelmoor:blue_ice", 0.989f}, {"voxelmoor:slime_block", 0.8f}, {"blue_ice", 0.6f},
      {"slime_block", 0.6f},          {"voxelmoor:stone", 0.6f},
  };
  for (const auto& [id, factor] : cases) EXPECT_EQ(items::block_slipperiness(block_traits::classify(id)), factor) << id;
  // Both factors are floats and the product is compared as a float; computing it in double would
  // not give this exact value.
  EXPECT_EQ(items::block_slipperiness(block_traits::classify("voxelmoor:blue_ice")) * 0.98f, 0.96922004f);
}

}  // namespace
}  // namespace loam
