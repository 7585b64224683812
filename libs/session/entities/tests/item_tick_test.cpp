/*
 * Runs ItemEntity::tick on small hand-built stores and checks what it leaves behind. A test fills
 * an ItemStore through resting or append_spawned, sets fields on the items, the FloorWorld and the
 * player, then ticks and reads the item list plus the records, sounds and chunks queued beside it.
 * Tests share no state, since store, world and player are local to a test or to one pass of its
 * loop. Several cases start one step before a limit, such as tick_count 39 or age 5999, so that a
 * single tick crosses it.
 */
#include "session/entities/item_tick.h"

#include <gtest/gtest.h>

#include "session/entities/tests/entity_world_fake.h"
#include "session/items/damage_resistance.h"

namespace loam {
namespace {

using testing::FloorWorld;

// The result of make is dereferenced without a check, so callers must pass an id, count and
// maximum that make accepts. The component compound is empty, which leaves two stacks of one id
// and maximum with nothing to tell them apart.
ItemStack item_tick_stack_of(std::string id, std::int32_t count, std::uint32_t max = 64) {
  return *ItemStack::make(std::move(id), count, max, NbtTag(NbtCompound{}));
}

// Yields the bytes 1, 2, 3 and so on and reports success, so seeding repeats from run to run. The
// counter lives in the closure and carries on across calls, wrapping from 255 to 0.
SystemRandomSource counting_source() {
  return [n = std::uint8_t{0}](std::span<std::uint8_t> out) mutable {
    for (std::uint8_t& b : out) b = ++n;
    return true;
  };
}

// An item lying still on the floor of a `FloorWorld`.
ItemEntity& resting(ItemStore& store, const DVec3& p, ItemStack stack) {
  // Callers finish with the returned reference before they append again, and afterwards reach the
  // item through store.items.
  ItemEntity& item = items::append_spawned(store, p, std::move(stack), {}, 0);
  item.on_ground = true;
  // With the first tick already behind it, the item is treated as one that has been lying there
  // for a while.
  item.first_tick = false;
  return item;
}

// Bundles the player's inventory with the tick inputs that refer to it. inputs.inventory points at
// the member of this very object, so a player has to stay where it was constructed; a copy would
// still point at the first one's inventory.
struct ItemTickPlayer {
  Shared<PlayerInventory> inventory = Shared<PlayerInventory>::make(PlayerInventory::make());
  ItemTickInputs inputs;
  // The default position is about 100 blocks from items near the origin, so merge and movement
  // tests run without a pickup. Pickup tests pass the item's own position instead.
  explicit ItemTickPlayer(DVec3 at = {100, 64, 100}, std::uint8_t mode = 0) {
    inputs.player_position = at;
    inputs.mode = static_cast<GameMode>(mode);
    inputs.inventory = &inventory;
  }
};

TEST(ItemMerge, CountsAndTheCapOfSixtyFour) {
  struct Case {
    std::int32_t a, b;
    std::uint32_t max;
    std::vector<std::int32_t> after;
  };
  // 40 + 20 fits in 64 and becomes one stack. 40 + 30 = 70 exceeds the maximum of 64, so nothing
  // moves. With a maximum of 99, 60 + 10 is allowed, but the absorbing stack is filled only to 64:
  // 4 cross over and 6 stay behind. A stack of 70 is already above 64, so it gains nothing and
  // loses nothing.
  const Case cases[] = {{40, 20, 64, {60}}, {40, 30, 64, {40, 30}}, {60, 10, 99, {64, 6}}, {70, 20, 99, {70, 20}}};
  for (const Case& c : cases) {
    ItemStore store;
    store.system_random = counting_source();
    FloorWorld world;
    ItemTickPlayer player;
    // The tick raises tick_count from 39 to 40, where this item's merge check falls due. The
    // second goes from 38 to 39 and is only a candidate.
    resting(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", c.a, c.max)).tick_count = 39;
    ItemEntity& second = resting(store, {0.6, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", c.b, c.max));
    second.tick_count = 38;  // merges only on its own check
    second.pickup_delay = 30;
    second.age = 3;
    store.items[0].age = 50;
    ItemEntity::tick(store, player.inputs, world);
    std::vector<std::int32_t> counts;
    for (const ItemEntity& item : store.items) counts.push_back(item.stack.count);
    EXPECT_EQ(counts, c.after) << c.a << " + " << c.b;
    // Even when no item crosses over, the pair still shares its delay and age. The first takes
    // max(0, 30) = 30 after its own countdown step, and min(50, 3) = 3, which then ages to 4.
    if (c.a == 70) {
      EXPECT_EQ(store.items[0].pickup_delay, 30);  // the larger delay
      EXPECT_EQ(store.items[0].age, 4);            // the smaller age, then one tick older
    }
  }
}

// Both stacks hold 20, so size does not decide. The visited item, id 0, goes into the candidate,
// id 1, and the merge record therefore carries the candidate's position, z 0.7.
TEST(ItemMerge, OnATieTheCandidateAbsorbsTheVisitedItem) {
  ItemStore store;
  store.system_random = counting_source();
  FloorWorld world;
  ItemTickPlayer player;
  resting(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 20)).tick_count = 39;
  resting(store, {0.5, 64, 0.7}, item_tick_stack_of("voxelmoor:apple", 20));
  ItemEntity::tick(store, player.inputs, world);
  ASSERT_EQ(store.items.size(), 1u);
  EXPECT_EQ(store.items[0].entity_id, 1);
  EXPECT_EQ(store.items[0].stack.count, 40);
  ASSERT_EQ(store.merge_records.size(), 1u);
  EXPECT_EQ(store.merge_records[0].absorbing.position, (DVec3{0.5, 64, 0.7}));
  ASSERT_EQ(store.removed_traced_items.size(), 1u);
  EXPECT_EQ(store.removed_traced_items[0].reason, RemovalReason::Merged);
}

// Runs the same merge just below and at 512 items, where the search for neighbours changes its
// method, and expects one result from both.
TEST(ItemMerge, TheColumnGridFromFiveHundredTwelveItemsFindsTheSameMerges) {
  for (std::size_t filler : {509u, 510u}) {  // 511 and 512 items with the pair
    ItemStore store;
    store.system_random = counting_source();
    FloorWorld world;
    ItemTickPlayer player;
    for (std::size_t k = 0; k < filler; ++k) {
      // The bread lies 3 blocks apart in rows of 40, starting at z 10. That is too far to merge
      // with other bread, and the id differs from the apples.
      resting(store, {3.0 * static_cast<double>(k % 40), 64, 3.0 * static_cast<double>(k / 40) + 10},
              item_tick_stack_of("voxelmoor:bread", 1));
    }
    resting(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 5)).tick_count = 39;
    // 7 is more than 5, so this last item absorbs the other and stays at the back of the list with
    // 12.
    resting(store, {0.5, 64, 0.6}, item_tick_stack_of("voxelmoor:apple", 7));
    ItemEntity::tick(store, player.inputs, world);
    ASSERT_EQ(store.items.size(), filler + 1) << filler;
    EXPECT_EQ(store.items.back().stack.count, 12);
  }
}

// tick_count is read before the tick raises it, so the expected 3 and 7 are the ticks on which it
// becomes 4 and 8. world.moves changes only on those two of the eight ticks.
TEST(ItemTick, ARestingItemMovesOneTickInFour) {
  ItemStore store;
  FloorWorld world;
  ItemTickPlayer player;
  resting(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 1));  // entity id 0
  std::vector<std::int32_t> moved_at;
  for (int t = 0; t < 8; ++t) {
    const std::uint32_t before = world.moves;
    const std::int32_t tick_count = store.items[0].tick_count;
    ItemEntity::tick(store, player.inputs, world);
    if (world.moves != before) moved_at.push_back(tick_count);
  }
  EXPECT_EQ(moved_at, (std::vector<std::int32_t>{3, 7}));
  EXPECT_EQ(store.items[0].position[1], 64.0);
}

// The setup would otherwise allow all three effects: the pair is 0.1 apart, tick_count 39 makes
// the merge check due, and the player stands on the first item.
TEST(ItemTick, NeverPickUpItemsNeitherCountDownNorMergeNorArePickedUp) {
  ItemStore store;
  FloorWorld world;
  ItemTickPlayer player({0.5, 64, 0.5});
  resting(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 1)).pickup_delay = kNeverPickUp;
  resting(store, {0.5, 64, 0.6}, item_tick_stack_of("voxelmoor:apple", 1)).pickup_delay = kNeverPickUp;
  store.items[0].tick_count = 39;
  ItemEntity::tick(store, player.inputs, world);
  ASSERT_EQ(store.items.size(), 2u);
  EXPECT_EQ(store.items[0].pickup_delay, kNeverPickUp);
  EXPECT_FALSE(player.inventory->main[0]);
}

TEST(ItemPickup, OwnersAndCreativeMode) {
  struct Case {
    std::optional<SavedUuid> owner;
    std::optional<SavedUuid> player;
    std::uint8_t mode;
    bool full;
    bool picked;
  };
  const SavedUuid me{1, 2, 3, 4}, other{5, 6, 7, 8};
  // An item with an owner goes only to a player with the same uuid, and a store without a player
  // uuid counts as no match. Mode 3 picks up nothing. A full inventory stops mode 0 but not mode
  // 1, where the apples vanish instead of being inserted.
  const Case cases[] = {{std::nullopt, std::nullopt, 0, false, true},
                        {other, me, 0, false, false},
                        {me, std::nullopt, 0, false, false},
                        {me, me, 2, false, true},
                        {std::nullopt, me, 3, false, false},
                        {std::nullopt, me, 1, true, true},
                        {std::nullopt, me, 0, true, false}};
  for (const Case& c : cases) {
    ItemStore store;
    store.system_random = counting_source();
    store.player_uuid = c.player;
    FloorWorld world;
    ItemTickPlayer player({0.5, 64, 0.5}, c.mode);
    if (c.full) {
      // inputs.inventory points at the Shared handle itself, so the tick sees what is written
      // through make_mut here. The offhand is filled too, since a free slot there could still take
      // the apples.
      PlayerInventory& inventory = player.inventory.make_mut();
      for (auto& slot : inventory.main) slot = item_tick_stack_of("voxelmoor:stone", 64);
      inventory.offhand = item_tick_stack_of("voxelmoor:stone", 64);
    }
    resting(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 3)).owner = c.owner;
    ItemEntity::tick(store, player.inputs, world);
    EXPECT_EQ(store.items.empty(), c.picked);
    EXPECT_EQ(store.pickup_sounds.size(), c.picked ? 1u : 0u);
    if (c.picked) {
      ASSERT_EQ(store.pickup_records.size(), 1u);
      // How the 3 apples split between inserted and vanished depends on the mode and the free
      // room, so only the sum is fixed.
      EXPECT_EQ(store.pickup_records[0].inserted + store.pickup_records[0].vanished, 3);
      EXPECT_EQ(store.removed_traced_items.at(0).reason, RemovalReason::PickedUp);
    }
  }
}

// The age reaches 6000 within this tick and the item is removed at once. The player stands on it
// with an empty inventory, so the empty first slot shows that the age check comes first.
TEST(ItemTick, AnItemOfAgeFiveThousandNineHundredNinetyNineDespawnsBeforePickup) {
  ItemStore store;
  store.system_random = counting_source();
  FloorWorld world;
  ItemTickPlayer player({0.5, 64, 0.5});
  resting(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 1)).age = 5999;
  ItemEntity::tick(store, player.inputs, world);
  EXPECT_TRUE(store.items.empty());
  EXPECT_FALSE(player.inventory->main[0]);
  ASSERT_EQ(store.removed_traced_items.size(), 1u);
  EXPECT_EQ(store.removed_traced_items[0].reason, RemovalReason::Despawned);
  EXPECT_EQ(store.removed_traced_items[0].chunks, (std::set<ChunkPos>{{0, 0}}));
}

// A bounce needs both a bouncing block below and a definite false for suppression; an unknown
// answer (nullopt) stops the item just as true does.
TEST(ItemTick, LandingBounceByTheBlockBelow) {
  struct Case {
    std::string block;
    std::optional<bool> suppressed;
    double vy;
  };
  const double slime = 0.52 * (1.0 - 0.019999980926513672 * 0.5) * 0.800000011920929;
  // The product 0.75f * 0.8f is taken in float and widened afterwards. Multiplying in double would
  // give a slightly different factor, and the comparison allows only a few units in the last
  // place.
  const double bed = 0.52 * (1.0 - 0.019999980926513672 * 0.5) * static_cast<double>(0.75f * 0.8f);
  const Case cases[] = {{"voxelmoor:slime_block", false, slime},      {"voxelmoor:red_bed", false, bed},
                        {"voxelmoor:shelf_mushroom", false, bed},     {"voxelmoor:slime_block", true, 0.0},
                        {"voxelmoor:slime_block", std::nullopt, 0.0}, {"voxelmoor:stone", false, 0.0}};
  for (const Case& c : cases) {
    ItemStore store;
    FloorWorld world;
    world.floor_block = c.block;
    world.suppress = c.suppressed;
    // Halves the vertical move, so a fall of 0.5 from y 64 is cut to 0.25 and ends at 63.75, the
    // floor height set below. The shortened move is what makes it a landing.
    world.mover = [](const Aabb&, const DVec3& v) { return DVec3{v[0], v[1] / 2, v[2]}; };
    world.floor_y = 63.75;  // the item lands on the floor after half its fall
    ItemTickPlayer player;
    ItemEntity& item =
        items::append_spawned(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 1), {0, -0.5, 0}, 0);
    item.no_gravity = true;
    ItemEntity::tick(store, player.inputs, world);
    // Before friction the bounce is the expected value; friction then scales y by 0.98f.
    EXPECT_DOUBLE_EQ(store.items[0].motion[1] / static_cast<double>(0.98f), c.vy) << c.block;
  }
  // Ties the slime formula to a literal, so an edit to its constants shows up here.
  EXPECT_DOUBLE_EQ(0.52 * (1.0 - 0.019999980926513672 * 0.5) * 0.800000011920929, 0.4118400101041795);
}

// The item starts in water, and its first tick queues nothing. A dry tick has to come between,
// because a splash marks the change from dry to wet and not the state of being wet.
TEST(ItemTick, SplashesOnlyWhenEnteringWaterAfterTheFirstTick) {
  ItemStore store;
  FloorWorld world;
  world.fluid_state.water.height = 0.05;
  ItemTickPlayer player;
  items::append_spawned(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 1), {}, 0);
  ItemEntity::tick(store, player.inputs, world);
  EXPECT_TRUE(store.splash_events.empty());
  world.fluid_state.water.height = 0;
  ItemEntity::tick(store, player.inputs, world);
  world.fluid_state.water.height = 0.05;
  ItemEntity::tick(store, player.inputs, world);
  ASSERT_EQ(store.splash_events.size(), 1u);
  EXPECT_EQ(store.splash_sounds.size(), 1u);
  EXPECT_EQ(store.splash_sounds[0].name, "entity.generic.splash");

  // A silent restored item queues the event but no sound.
  ItemStore silent_store;
  NbtCompound saved;
  saved.entries.push_back({tarn::from_str("Silent"), NbtTag(std::int8_t{1})});
  items::append_spawned(silent_store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 1), {}, 0);
  silent_store.items[0].saved_compound = Shared<NbtTag>::make(std::move(saved));
  silent_store.items[0].identity = EntityIdentityTag::Saved;
  // Without this the splash would be held back as on any first tick, and the test could not tell
  // silence from a missing event.
  silent_store.items[0].first_tick = false;
  ItemEntity::tick(silent_store, player.inputs, world);
  EXPECT_EQ(silent_store.splash_events.size(), 1u);
  EXPECT_EQ(silent_store.splash_events[0].uuid, std::nullopt);
  EXPECT_TRUE(silent_store.splash_sounds.empty());
}

TEST(ItemTick, RainPutsOutAndLavaIgnitesABurningItem) {
  ItemStore store;
  store.damage_context = Shared<EnchantmentRegistry>::make();
  FloorWorld world;
  // Reports no resistance, so the lava damage below reaches the item.
  world.resistance = [](std::string_view) -> Result<Resistance> { return Resistance::No; };
  ItemTickPlayer player;
  ItemEntity& wet = resting(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 1));
  wet.fire_ticks = 101;  // no burn damage on this tick
  world.rain = Rain::Raining;
  world.contacts = std::vector<std::uint8_t>{};
  ItemEntity::tick(store, player.inputs, world);
  EXPECT_EQ(store.items[0].fire_ticks, 0);
  EXPECT_EQ(store.extinguish_sounds.size(), 1u);

  world.rain = Rain::Dry;
  // The contact sets the fire to 300 ticks and leaves 1 health, so the item survives this tick but
  // not another like it.
  world.contacts = std::vector<std::uint8_t>{1};
  ItemEntity::tick(store, player.inputs, world);
  ASSERT_EQ(store.items.size(), 1u);
  EXPECT_EQ(store.items[0].fire_ticks, 300);
  EXPECT_EQ(store.items[0].health, 1);
  ItemEntity::tick(store, player.inputs, world);  // the next contact destroys it
  EXPECT_TRUE(store.items.empty());
}

TEST(ItemTick, FastLavaPushesHarder) {
  const auto pushed = [](bool fast) {
    ItemStore store;
    FloorWorld world;
    world.fluid_state.lava = FluidContact{{1, 0, 0}, 1, 0.05, false};
    ItemTickPlayer player;
    player.inputs.fast_lava = fast;
    ItemEntity& item =
        items::append_spawned(store, {0.5, 70, 0.5}, item_tick_stack_of("voxelmoor:apple", 1), {0.1, 0, 0}, 0);
    item.no_gravity = true;
    ItemEntity::tick(store, player.inputs, world);
    return store.items[0].motion[0];
  };
  // The push acts twice in a tick, once before the 0.98 friction and once after it. For p = 0.007
  // that is 0.107 * 0.98 + 0.007, about 0.11186.
  const auto expected = [](double p) { return (0.1 + p) * static_cast<double>(0.98f) + p; };
  EXPECT_DOUBLE_EQ(pushed(true), expected(0.007));
  EXPECT_DOUBLE_EQ(pushed(false), expected(0.0023333333333333335));
}

// Without an identity the two removals, one by pickup and one by age, leave no traced record.
// Their chunks must still be reported as changed: x 0.5 lies in chunk 0 and x 40.5 in chunk 2.
TEST(ItemTick, RemovedItemsAreRecordedByTheirIdentity) {
  ItemStore store;
  FloorWorld world;
  ItemTickPlayer player({0.5, 64, 0.5});
  store.system_random = [](std::span<std::uint8_t>) { return false; };  // identity 0: no trace record
  resting(store, {0.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 1));
  // Age 6000 is already past the step at which 5999 despawns, so the limit has to hold for larger
  // ages and not for one exact value.
  resting(store, {40.5, 64, 0.5}, item_tick_stack_of("voxelmoor:apple", 1)).age = 6000;
  ItemEntity::tick(store, player.inputs, world);
  EXPECT_TRUE(store.items.empty());
  EXPECT_TRUE(store.removed_traced_items.empty());
  EXPECT_EQ(store.changed_chunks, (std::set<ChunkPos>{{0, 0}, {2, 0}}));
}

}  // namespace
}  // namespace loam
