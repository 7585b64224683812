/*
 * Checks the functions that put items into an ItemStore, move them, and sort them by chunk,
 * without running a tick. Spawned, dropped and imported items end up in store.items, while the
 * store also hands out entity ids and section stamps and holds the random state and the resident
 * set that later calls depend on. Order matters in two places: system_random has to be set before
 * the first identity is made, and a change of resident set is judged against the set before it.
 * Expected values come from a second calculation where one is practical, such as a parallel random
 * generator or a plain floor division.
 */
#include "session/entities/items.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <vector>

#include "session/entities/item_drops.h"
#include "session/entities/resident_lookup.h"
#include "session/entities/saved_entities.h"

namespace loam {
namespace {

// Builds a stack without a known maximum, as loot arrives before spawning looks the id up. The
// result is dereferenced without a check, so the id and count must be ones that new_unresolved
// accepts.
ItemStack unresolved(std::string id, std::int32_t count) {
  return *ItemStack::new_unresolved(std::move(id), count, NbtTag(NbtCompound{}));
}

// Reports failure and leaves the buffer untouched.
SystemRandomSource failing_source() {
  return [](std::span<std::uint8_t>) { return false; };
}

// Gives a repeatable byte sequence, so seeded identities come out the same in each run. A new call
// starts again from 1.
SystemRandomSource items_counting_source() {
  return [n = std::uint8_t{0}](std::span<std::uint8_t> out) mutable {
    for (std::uint8_t& b : out) b = ++n;
    return true;
  };
}

// Compares two conversions with different limits: resident_chunk_of accepts whatever chunk fits in
// 32 bits, while chunk_of_position accepts only what position_valid does.
TEST(ChunkOfPosition, FloorsAtChunkBordersAndRefusesWhatDoesNotFit) {
  constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  const double xs[] = {
      0.0,       -0.0,        -1e-300,       15.999999999999998, 16.0,           -16.0,          -16.000000001,
      1e6 + 0.5, -29999999.5, 34359738367.0, 34359738368.0,      -34359738368.0, -34359738368.5, 4e18,
      kNan,      kInf,        -kInf};
  for (const double x : xs) {
    // z is the negative of x, so one value tests both signs. 34359738368 is 2^35 and gives chunk
    // 2^31, one too many for x; its negative fits on x but then fails on z.
    const DVec3 p{x, 64.0, -x};
    const double cx = std::floor(x / 16.0), cz = std::floor(-x / 16.0);
    // Comparisons with NaN are false, so NaN counts as not fitting without a case of its own, and
    // the infinities fail one of the bounds.
    const bool fits = cx >= -2147483648.0 && cx <= 2147483647.0 && cz >= -2147483648.0 && cz <= 2147483647.0;
    const std::optional<ChunkPos> resident = items::resident_chunk_of(p);
    ASSERT_EQ(resident.has_value(), fits) << x;
    if (fits) {
      EXPECT_EQ(*resident, (ChunkPos{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)})) << x;
    }
    const std::optional<ChunkPos> traced = items::chunk_of_position(p);
    ASSERT_EQ(traced.has_value(), items::position_valid(p)) << x;
    if (traced) {
      // Called only for a valid position, which keeps the cast to 32 bits in range. The shift
      // rounds down for negatives too: -16.000000001 floors to -17, and -17 >> 4 is -2.
      const auto chunk = [](double v) { return static_cast<std::int32_t>(std::floor(v)) >> 4; };
      EXPECT_EQ(*traced, (ChunkPos{chunk(x), chunk(-x)})) << x;
    }
  }
}

// Pearls stack to 16, so 40 of them become 16, 16 and 8. The id of the other stack is not known,
// so there is no maximum to split by and its 80 stay together, still unresolved.
TEST(SpawnItemEntities, PortionsFollowTheDefaultMaximum) {
  ItemStore store;
  store.system_random = items_counting_source();
  const std::vector<BlockLootStack> loot{{unresolved("voxelmoor:ender_pearl", 40), false},
                                         {unresolved("voxelmoor:mystery_thing", 80), false}};
  items::spawn_item_entities(store, {0, 64, 0}, {0, 0, 0}, false, loot, std::nullopt);
  ASSERT_EQ(store.items.size(), 4u);
  const std::vector<std::int32_t> counts{store.items[0].stack.count, store.items[1].stack.count,
                                         store.items[2].stack.count, store.items[3].stack.count};
  EXPECT_EQ(counts, (std::vector<std::int32_t>{16, 16, 8, 80}));
  EXPECT_EQ(store.items[0].stack.max_stack_size, 16u);
  EXPECT_FALSE(store.items[3].stack.resolved());  // neither a known item nor a demo block
  for (const ItemEntity& item : store.items) {
    EXPECT_EQ(item.pickup_delay, 10);
    EXPECT_EQ(item.motion[1], 0.2);
    EXPECT_GE(item.position[1], 64.125);
    EXPECT_LT(item.position[1], 64.625);
  }
  EXPECT_EQ(store.items[3].entity_id, 3);
  // Four items took the stamps 0 to 3, so the next is 4.
  EXPECT_EQ(store.next_section_stamp, 4u);
}

TEST(SpawnItemEntities, FaceDropsDrawOnlyForTheFreeAxes) {
  struct Case {
    IVec3 step;
    double y;
    double motion_y;
  };
  for (const Case& c : {Case{{0, 1, 0}, 65.0, 0.2}, Case{{0, -1, 0}, 63.75, 0.0}}) {
    ItemStore store;
    store.system_random = items_counting_source();
    const std::vector<BlockLootStack> loot{{unresolved("voxelmoor:apple", 1), false}};
    items::spawn_item_entities(store, {3, 64, -2}, c.step, true, loot, std::nullopt);
    // Replays the draws on a generator seeded like a new store's drop_random. The order is part of
    // the rule: position x, position z, motion x, motion z. Declarators in one statement are
    // evaluated from left to right, so the calls below keep it.
    Lcg48Random expected(0);
    const double ox = expected.next_double(), oz = expected.next_double();
    const double mx = expected.next_double(), mz = expected.next_double();
    const ItemEntity& item = store.items.at(0);
    EXPECT_EQ(item.position[1], c.y);
    EXPECT_EQ(item.motion[1], c.motion_y);
    // Written with the same grouping as the expected rounding, because the comparison is exact. A
    // draw in [0, 1) lands within 0.25 of the block's centre.
    EXPECT_EQ(item.position[0], 3 + (0.5 + (ox * 0.5 - 0.25)));
    EXPECT_EQ(item.position[2], -2 + (0.5 + (oz * 0.5 - 0.25)));
    EXPECT_EQ(item.motion[0], mx * 0.2 - 0.1);
    EXPECT_EQ(item.motion[2], mz * 0.2 - 0.1);
    // Equal states prove the number of draws; an extra draw for y would shift the drops that
    // follow.
    EXPECT_EQ(store.drop_random.state(), expected.state());  // four draws, none for y
  }
}

// The flag belongs to the single loot stack, so one call can give the name to the first apple and
// leave the second without the component.
TEST(SpawnItemEntities, CopiesTheCustomNameOnlyWhenMarked) {
  ItemStore store;
  const NbtTag name(tarn::from_str("Crate"));
  const std::vector<BlockLootStack> loot{{unresolved("voxelmoor:apple", 1), true},
                                         {unresolved("voxelmoor:apple", 1), false}};
  items::spawn_item_entities(store, {0, 0, 0}, {}, false, loot, name);
  ASSERT_EQ(store.items.size(), 2u);
  ASSERT_NE(store.items[0].stack.components.compound_get("voxelmoor:custom_name"), nullptr);
  EXPECT_EQ(*store.items[0].stack.components.compound_get("voxelmoor:custom_name"), name);
  EXPECT_EQ(store.items[1].stack.components.compound_get("voxelmoor:custom_name"), nullptr);
}

TEST(DropItemAt, InvalidPositionsStillAppendAnUntracedItem) {
  // 30000512 is the last valid coordinate and 30000513 is past it. An invalid position does not
  // lose the item: it is still appended, only with its trace broken and no chunks noted.
  for (const DVec3& p : {DVec3{30000513.0, 64, 0}, DVec3{0, std::nan(""), 0}, DVec3{-1.5, 70, 30000512.0}}) {
    ItemStore store;
    items::drop_item_at(store, p, unresolved("voxelmoor:apple", 1));
    ASSERT_EQ(store.items.size(), 1u);
    const bool valid = p[2] == 30000512.0;
    EXPECT_EQ(store.items[0].trace_intact, valid);
    EXPECT_EQ(store.items[0].trace_chunks.size(), valid ? 1u : 0u);
    if (valid) {
      // x -1.5 lies in chunk -1, where rounding towards zero would give 0. For z, 30000512 / 16 is
      // 1875032.
      EXPECT_EQ(*store.items[0].trace_chunks.begin(), (ChunkPos{-1, 30000512 >> 4}));
    }
  }
}

TEST(NewEntityIdentity, ASystemSourceFailureLeavesTheStoreUnseededForGood) {
  ItemStore a, b;
  a.system_random = failing_source();
  b.system_random = failing_source();
  // Equal next ids give both stores the same starting point, so the equal uuid and random state
  // below show that the fallback is deterministic.
  a.next_entity_id = b.next_entity_id = 7;
  const EntityIdentity x = items::new_entity_identity(a);
  const EntityIdentity y = items::new_entity_identity(b);
  EXPECT_EQ(x.identity, EntityIdentityTag::None);
  EXPECT_EQ(x.uuid, y.uuid);
  EXPECT_EQ(x.random.state(), y.random.state());
  // A source that works now changes nothing, because the store asks its system source once and
  // keeps the outcome.
  a.system_random = items_counting_source();  // the one attempt was made
  EXPECT_EQ(items::new_entity_identity(a).identity, EntityIdentityTag::None);
}

TEST(NewEntityIdentity, SeededStoresGiveVersionFourUuidsThatDiffer) {
  ItemStore store;
  store.system_random = items_counting_source();
  const EntityIdentity x = items::new_entity_identity(store);
  const EntityIdentity y = items::new_entity_identity(store);
  EXPECT_EQ(x.identity, EntityIdentityTag::OwnUuid);
  EXPECT_NE(x.uuid, y.uuid);
  // The top four bits of this half word hold the uuid version, 4.
  EXPECT_EQ(static_cast<std::uint32_t>(x.uuid[1]) & 0xF000u, 0x4000u);
  // The top two bits hold the variant, binary 10. The value is made unsigned before the shift,
  // since a negative number shifted right would fill with ones and give -2.
  EXPECT_EQ(static_cast<std::uint32_t>(x.uuid[2]) >> 30, 2u);
  EXPECT_GE(x.bob_offset, 0.0f);
  // The bound is two pi as a float, so the offset covers one full turn without reaching its end.
  EXPECT_LT(x.bob_offset, 6.2831855f);
  EXPECT_LT(x.yaw, 360.0f);
}

// An item that enters the resident set is treated as new: it gets the next id and stamp, and its
// tick state starts over. One that was resident before keeps its id, tick count and random state.
TEST(SetResidentChunks, RenumbersOnlyItemsThatJustBecameResident) {
  ItemStore store;
  store.system_random = items_counting_source();
  items::drop_item_at(store, {1, 64, 1}, unresolved("voxelmoor:apple", 1));   // chunk 0, 0
  items::drop_item_at(store, {17, 64, 1}, unresolved("voxelmoor:apple", 1));  // chunk 1, 0
  items::set_resident_chunks(store, {{0, 0}});                                // no set before: nothing renumbered
  EXPECT_EQ(store.items[0].entity_id, 0);
  EXPECT_EQ(store.items[1].entity_id, 1);
  store.items[0].tick_count = 5;
  store.items[1].tick_count = 5;
  // Cleared so that the true expected below can only come from the renumbering.
  store.items[1].first_tick = false;
  const std::uint64_t kept_random = store.items[0].random.state();
  items::set_resident_chunks(store, {{0, 0}, {1, 0}});
  EXPECT_EQ(store.items[0].entity_id, 0);
  EXPECT_EQ(store.items[0].tick_count, 5);
  EXPECT_EQ(store.items[0].random.state(), kept_random);
  // Ids 0 and 1 went to the two drops, so the next free one is 2; the same holds for the section
  // stamp.
  EXPECT_EQ(store.items[1].entity_id, 2);
  EXPECT_EQ(store.items[1].tick_count, 0);
  EXPECT_TRUE(store.items[1].first_tick);
  EXPECT_EQ(store.items[1].section_stamp, 2u);
}

TEST(ItemEntitySnapshot, LeavesOutItemsOutsideTheResidentSet) {
  ItemStore store;
  items::drop_item_at(store, {1, 64, 1}, unresolved("voxelmoor:apple", 1));
  items::drop_item_at(store, {40, 64, 1}, unresolved("voxelmoor:bread", 1));  // chunk 2, 0
  items::set_resident_chunks(store, {{0, 0}});
  const auto [snapshot, n] = items::item_entity_snapshot(store);
  ASSERT_EQ(n, 1u);
  EXPECT_EQ((*snapshot)[0].stack.id, "voxelmoor:apple");
  // The store keeps the very snapshot it returns, so this checks for one shared object and not for
  // equal contents.
  EXPECT_TRUE(Shared<std::vector<ItemSnapshot>>::same(snapshot, store.snapshot));
  // This query looks at the items themselves and ignores the resident set: the bread in chunk 2 is
  // found although the snapshot leaves it out.
  EXPECT_TRUE(items::any_item_in_chunk(store, 2, 0));
  EXPECT_FALSE(items::any_item_in_chunk(store, 1, 0));
}

// Holds the prepared lookup against is_resident, the plain answer, for sets of different shapes
// and for positions at the limits.
TEST(ResidentLookup, AnswersAsTheResidentSet) {
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  // No set at all and an empty set are separate cases. The set from kMin to kMax spans 2^32
  // chunks, a width that overflows 32 bits, and the one at kMax tests a rectangle whose end has no
  // successor in the type.
  const std::optional<std::set<ChunkPos>> sets[] = {
      std::nullopt,
      std::set<ChunkPos>{},
      std::set<ChunkPos>{{-2, -2}, {-2, 2}, {0, 0}, {2, -2}, {2, 2}, {1, 0}},  // a rectangle with holes
      std::set<ChunkPos>{{-3, 5}},
      std::set<ChunkPos>{{kMin, 0}, {kMax, 0}, {0, 1}},  // too wide for a bitmap
      std::set<ChunkPos>{{kMax, kMax}, {kMax - 1, kMax}},
  };
  std::vector<DVec3> positions;
  // The steps are not multiples of 16, so samples fall at varying places inside a chunk. z runs on
  // to 98.75, chunk 6, to pass beyond the set that holds only row 5.
  for (double x = -50.0; x <= 50.0; x += 3.75) {
    for (double z = -50.0; z <= 100.0; z += 4.25) positions.push_back({x, 64.0, z});
  }
  // 16.0 * kMax + 15.5 is still inside the last chunk, while 16.0 * kMin - 0.5 is already one
  // chunk below the first.
  for (const double v : {kNaN, kInf, -kInf, 16.0 * kMax, 16.0 * kMax + 15.5, 16.0 * kMin, 16.0 * kMin - 0.5, -0.0,
                         -1e-300, 0.0, 15.999999999}) {
    // Pairs the edge value with ordinary coordinates and with itself, on both axes, so one bad
    // axis has to be enough for a refusal.
    for (const double w : {0.0, 17.0, v}) {
      positions.push_back({v, 0.0, w});
      positions.push_back({w, 0.0, v});
    }
  }
  for (const auto& resident : sets) {
    const items::ResidentLookup lookup(resident);
    for (const DVec3& p : positions) {
      ASSERT_EQ(lookup.contains(p), items::is_resident(resident, p))
          << p[0] << " " << p[2] << " in a set of " << (resident ? resident->size() : 0);
    }
  }
}

TEST(ImportEntity, TakesTheSavedFieldsAndKeepsTheCompound) {
  ItemStore store;
  SavedItemRecord saved{.stack = unresolved("voxelmoor:apple", 3), .saved = Shared<NbtTag>::make(NbtCompound{})};
  saved.position = {5, 70, -3};
  // The ends of the 16-bit range and the negative fire value must arrive unchanged, without
  // clamping.
  saved.age = -32768;
  saved.pickup_delay = 32767;
  saved.health = 2;
  saved.fire = -1;
  saved.owner = SavedUuid{1, 2, 3, 4};
  items::import_entity(store, saved);
  const ItemEntity& item = store.items.at(0);
  EXPECT_EQ(item.identity, EntityIdentityTag::Saved);
  // The item shares the saved compound instead of holding a copy.
  EXPECT_TRUE(Shared<NbtTag>::same(item.saved_compound, saved.saved));
  EXPECT_EQ(item.age, -32768);
  EXPECT_EQ(item.pickup_delay, 32767);
  EXPECT_EQ(item.health, 2);
  EXPECT_EQ(item.fire_ticks, -1);
  EXPECT_EQ(item.owner, saved.owner);
  // With the previous position equal to the new one, an imported item starts without apparent
  // movement.
  EXPECT_EQ(item.previous_position, saved.position);
  EXPECT_EQ(item.saved_fall_distance, 0.0);  // the key is absent
}

TEST(MoveItemEntity, KeepsTheTraceOnlyForPlainMovesFromTheTracedPosition) {
  ItemStore store;
  items::drop_item_at(store, {1, 64, 1}, unresolved("voxelmoor:apple", 1));
  ItemEntity& item = store.items[0];
  items::move_item_entity(item, {33, 64, 1}, {1, 64, 1}, true);
  EXPECT_TRUE(item.trace_intact);
  // The chunk passed on the way is noted as well: x 1 to 33 runs through chunks 0, 1 and 2.
  EXPECT_EQ(item.trace_chunks, (std::set<ChunkPos>{{0, 0}, {1, 0}, {2, 0}}));
  // The trace stands at x 33 after the first move, so a move that claims to start at x 1 leaves a
  // gap and breaks it.
  items::move_item_entity(item, {1, 64, 1}, {1, 64, 1}, true);  // not from the traced position
  EXPECT_FALSE(item.trace_intact);
  // From 0 to 128 on both axes covers chunks 0 to 8, so 9 * 9 = 81. The trace is already broken,
  // and its position stays where the move before left it.
  items::move_item_entity(item, {16 * 8, 64, 16 * 8}, {0, 64, 0}, true);  // 81 chunks
  EXPECT_EQ(item.trace_position, (DVec3{1, 64, 1}));
}

}  // namespace
}  // namespace loam
