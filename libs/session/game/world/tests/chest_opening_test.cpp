/*
 * Opens, closes and breaks chests in a fixture game and checks what each step leaves behind: the
 * container in the player's inventory, the chest records, the sounds, the changed chunks and the
 * random states. A chest starts as a saved block entity, and a successful open_chest gives it a
 * record and shows its slots on the screen. Closing takes two steps here, close_screen and then
 * close_chest, which brings the slots back into the records. A refused opening must leave records
 * and random states as they were, so the tests compare them before and after.
 */
#include "session/game/world/chest_opening.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/containers/chest_access.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/chest_test_support.h"
#include "session/game/world/block_loot_rolls.h"
#include "session/items/pending_chest_loot.h"

namespace loam {
namespace {

using chest_test::chest;
using chest_test::ChestGame;
using chest_test::ChestTables;
using chest_test::item_entry;
using chest_test::items_list;
using chest_test::saved_entity;
using chest_test::unresolved_stack;
using chest_test::with_loot;
using loot_test::id;
using loot_test::item;
using loot_test::pool;
using loot_test::table_of;
using loot_test::uniform;
using testing::block;
using testing::Compound;
using testing::str;

// A double chest facing north: the right half's partner lies one block west.
constexpr IVec3 kRight{4, 40, 4};
// The three positions share chunk 0, 0, so the saved block entities of one chest test live in the
// same chunk.
constexpr IVec3 kLeft{3, 40, 4};
constexpr IVec3 kSingle{8, 40, 8};

// Takes the entity by value, so the caller's compound stays without items and can be used again.
// The stack goes into slot 0.
NbtTag with_apples(Compound entity, std::int32_t count = 3) {
  entity.put("Items", items_list({item_entry(0, "voxelmoor:apple", count)}));
  return entity;
}

IVec3 shifted(const IVec3& p, std::int32_t dx, std::int32_t dy, std::int32_t dz) {
  return IVec3{p.x + dx, p.y + dy, p.z + dz};
}

// An open chest screen is nothing more than the optional container in the inventory. The tests
// read this instead of a separate flag.
bool screen_open(const LoadedGame& game) { return game.inventory->container.has_value(); }

TEST(OpenChest, TheBlockAboveDecidesWhetherTheLidOpens) {
  struct Case {
    BlockState above;
    bool opens;
  };
  // Stone conducts and blocks the lid, while glass does not. A chest or trapped chest on top does
  // not block it either, so chests can be stacked and still open.
  const std::vector<Case> cases = {
      {BlockState{"voxelmoor:stone", {}}, false},
      {BlockState{"voxelmoor:glass", {}}, true},
      {chest("single"), true},
      {chest("single", "north", "voxelmoor:trapped_chest"), true},
  };
  for (const Case& c : cases) {
    ChestGame g;
    LoadedGame& game = g.game();
    g.put(kSingle, chest("single"), with_apples(saved_entity(kSingle)));
    // The block above gets no saved entity, even when it is a chest, since the lid rule looks at
    // its block state.
    g.put(shifted(kSingle, 0, 1, 0), c.above, std::nullopt);
    EXPECT_EQ(chest_access::open_chest(game, kSingle), c.opens) << c.above.name;
    EXPECT_EQ(screen_open(game), c.opens) << c.above.name;
    // A refusal by the lid leaves no trace: no screen, no sound and no record.
    EXPECT_EQ(game.queues.chest_sounds.size(), c.opens ? 1u : 0u) << c.above.name;
    EXPECT_EQ(game.chests.records.contains(kSingle), c.opens) << c.above.name;
  }

  // A conductor above one half keeps the whole double chest shut, from either half.
  ChestGame g;
  g.put(kRight, chest("right"), saved_entity(kRight));
  g.put(kLeft, chest("left"), saved_entity(kLeft));
  // The stone lies over the left half alone, yet opening from the right half is refused too, so
  // both lids are checked whichever half is used.
  g.set(shifted(kLeft, 0, 1, 0), "voxelmoor:stone");
  EXPECT_FALSE(chest_access::open_chest(g.game(), kRight));
  EXPECT_FALSE(chest_access::open_chest(g.game(), kLeft));
  EXPECT_TRUE(g.game().chests.records.empty());
}

TEST(OpenChest, AHalfWithoutItsMatchingPartnerDoesNotOpenAtAll) {
  struct Case {
    std::string name;
    BlockState partner;
    bool saved = true;
  };
  // Each row changes one thing in a partner that would otherwise match: the block, the facing, the
  // half, the chest kind or the saved entity. The last row has the right block state and still
  // fails, because a half with no saved chest behind it cannot supply its 27 slots.
  const std::vector<Case> cases = {
      {"other block", BlockState{"voxelmoor:glass", {}}},
      {"other facing", chest("left", "south")},
      {"same type", chest("right")},
      {"other chest kind", chest("left", "north", "voxelmoor:trapped_chest")},
      {"nothing saved there", chest("left"), false},
  };
  for (const Case& c : cases) {
    ChestGame g;
    // The right half holds apples, so its own contents are valid and a refusal comes from the
    // partner.
    g.put(kRight, chest("right"), with_apples(saved_entity(kRight)));
    g.put(kLeft, c.partner, c.saved ? std::optional<NbtTag>(saved_entity(kLeft, c.partner.name)) : std::nullopt);
    EXPECT_FALSE(chest_access::open_chest(g.game(), kRight)) << c.name;
    EXPECT_FALSE(screen_open(g.game())) << c.name;
    EXPECT_TRUE(g.game().chests.records.empty()) << c.name;
  }

  // A chest block whose chunk holds no saved chest there, and that was not placed in play.
  ChestGame g;
  g.put(kSingle, chest("single"), std::nullopt);
  g.put(kRight, chest("single"), saved_entity(kRight));  // the chunk has saved block entities
  EXPECT_FALSE(chest_access::open_chest(g.game(), kSingle));
}

TEST(OpenChest, ALockedChestLeavesANoticeAndOneLockedSoundOnly) {
  ChestGame g;
  LoadedGame& game = g.game();
  // The lock is on the left half and the name on the right one. The notice must therefore combine
  // both halves, and a title alone shows that the right half was read.
  Compound locked = saved_entity(kLeft);
  locked.put("lock", Compound{{"count", NbtTag{std::int32_t{5}}}});
  Compound named = saved_entity(kRight);
  named.put("CustomName", str("Hoard"));
  g.put(kRight, chest("right"), NbtTag(named));
  g.put(kLeft, chest("left"), NbtTag(locked));
  // A serial other than 0 lets the test see that the notice and the sound both carry the current
  // event number.
  game.queues.event_serial = 7;

  EXPECT_FALSE(chest_access::open_chest(game, kLeft));
  EXPECT_FALSE(screen_open(game));
  EXPECT_TRUE(game.queues.chest_sounds.empty());
  EXPECT_TRUE(game.chests.records.empty());
  ASSERT_TRUE(game.chests.locked_notice);
  const LockedChestNotice& notice = **game.chests.locked_notice;
  EXPECT_EQ(notice.title, std::optional<NbtTag>(str("Hoard")));  // the right half's name
  EXPECT_EQ(notice.double_chest, 1);
  EXPECT_EQ(notice.sequence, 7u);
  ASSERT_EQ(game.queues.container_open_sounds.size(), 1u);
  const ContainerOpenSound& sound = game.queues.container_open_sounds.front();
  // The halves span x 3 to 5, so their middle is 4.0. y 40.5 and z 4.5 are the centre of the
  // block.
  EXPECT_EQ((std::array{sound.x, sound.y, sound.z}), (std::array{4.0, 40.5, 4.5}));  // between both halves
  EXPECT_EQ(sound.sequence, 7u);

  // A second attempt replaces the notice.
  game.driver.ticks_completed = 30;
  EXPECT_FALSE(chest_access::open_chest(game, kRight));
  EXPECT_EQ((*game.chests.locked_notice)->tick, 30u);
  // The notice is a single value that gets replaced, but the locked sounds queue up, one for each
  // attempt.
  EXPECT_EQ(game.queues.container_open_sounds.size(), 2u);

  // A spectator passes the lock, silently.
  game.player.game_mode = GameMode::Spectator;
  EXPECT_TRUE(chest_access::open_chest(game, kLeft));
  EXPECT_TRUE(game.queues.chest_sounds.empty());
}

TEST(OpenChest, ASpectatorCannotOpenPendingLootAndARefusedOpeningChangesNothing) {
  ChestGame g(ChestTables().table("chests/ruin", table_of(pool(uniform(1, 3), item("apple"), item("bread")))));
  LoadedGame& game = g.game();
  g.put(kSingle, chest("single"), with_loot(saved_entity(kSingle), "voxelmoor:chests/ruin"));
  // Rolling loot would draw from a random source, so an unchanged state is part of the proof that
  // a refused opening stopped in time.
  const std::uint64_t random_before = game.randoms.world_random.state();

  game.player.game_mode = GameMode::Spectator;
  EXPECT_FALSE(chest_access::open_chest(game, kSingle));
  game.player.game_mode = GameMode::Survival;
  // A carried stack that cannot be resolved makes the inventory refuse the container. The game
  // mode is back to survival here, so the stack is the sole reason for this refusal.
  g.carry(unresolved_stack("voxelmoor:stick", 1));
  EXPECT_FALSE(chest_access::open_chest(game, kSingle));
  EXPECT_EQ(game.randoms.world_random.state(), random_before);
  EXPECT_TRUE(game.chests.records.empty());
  EXPECT_TRUE(game.chests.changed_chunks.empty());
  // With no record in game.chests, the chest is loaded again from its saved entity, and its loot
  // must still be pending there.
  EXPECT_TRUE(chest_access::load_chest_record(BlockReads(game), game.chests, kSingle, true).value()->pending_loot);

  // The inventory is shared data, so it is changed through make_mut and not in place. With the
  // carried stack gone the same chest opens, which shows that the two refusals did it no harm.
  PlayerInventory::make_mut(game.inventory).carried.reset();
  EXPECT_TRUE(chest_access::open_chest(game, kSingle));
  // Opening rolls the loot: the record is no longer pending, and the chunk counts as changed
  // because the contents now differ from what was saved.
  EXPECT_FALSE(game.chests.records.at(kSingle).pending_loot);
  EXPECT_TRUE(game.chests.changed_chunks.contains(chunk_of(kSingle)));
}

TEST(OpenChest, AFailingLeftHalfLeavesBothHalvesPending) {
  ChestGame g(ChestTables().table("chests/ruin", table_of(pool(uniform(1, 3), item("apple")))));
  LoadedGame& game = g.game();
  g.put(kRight, chest("right"), with_loot(saved_entity(kRight), "voxelmoor:chests/ruin"));
  // The left half names a table that is not installed, while the right half's table exists.
  // Keeping the right half's roll would leave a half-opened pair, so neither half may be stored.
  g.put(kLeft, chest("left"), with_loot(saved_entity(kLeft), "voxelmoor:chests/missing"));
  const std::uint64_t random_before = game.randoms.world_random.state();
  EXPECT_FALSE(chest_access::open_chest(game, kRight));
  EXPECT_EQ(game.randoms.world_random.state(), random_before);
  EXPECT_TRUE(game.chests.records.empty());
  EXPECT_TRUE(chest_access::load_chest_record(BlockReads(game), game.chests, kRight, true).value()->pending_loot);
}

TEST(OpenChest, AnUntouchedChestOpensAgainWithTheSameContentsAlsoWithANaNInside) {
  ChestGame g;
  LoadedGame& game = g.game();
  Compound entity = saved_entity(kSingle);
  entity.put("Items", items_list({item_entry(4, "voxelmoor:bread", 2)}));
  // NaN is not equal to itself. A plain value comparison of the entity before and after would
  // report a change for a chest nobody touched, and the chunk would count as changed.
  entity.put("Drift", NbtTag{std::numeric_limits<float>::quiet_NaN()});
  g.put(kSingle, chest("single"), NbtTag(entity));

  ASSERT_TRUE(chest_access::open_chest(game, kSingle));
  // A copy is needed because closing the screen takes the container away, and the second opening
  // is compared with these slots.
  const std::vector<std::optional<ItemStack>> first = game.inventory->container->slots;
  g.close_screen();
  chest_access::close_chest(ChestAccessRecords(BlockChangeContext(game).writes(), game));
  EXPECT_TRUE(game.chests.changed_chunks.empty());  // nothing moved

  ASSERT_TRUE(chest_access::open_chest(game, kSingle));
  EXPECT_EQ(game.inventory->container->slots, first);
  ASSERT_TRUE(first[4]);
  EXPECT_EQ(first[4]->id, "voxelmoor:bread");
}

TEST(OpenChest, ATrappedChestPowersItsNeighboursOnceUntilItCloses) {
  ChestGame g;
  LoadedGame& game = g.game();
  const BlockState trapped = chest("single", "north", "voxelmoor:trapped_chest");
  const BlockState unlit = block("voxelmoor:redstone_lamp", {{"lit", "false"}});
  const BlockState lit = block("voxelmoor:redstone_lamp", {{"lit", "true"}});
  const IVec3 east = shifted(kSingle, 1, 0, 0);
  const IVec3 west = shifted(kSingle, -1, 0, 0);
  g.put(kSingle, trapped, saved_entity(kSingle, "voxelmoor:trapped_chest"));
  g.put(east, unlit, std::nullopt);
  // The queue maps a key to a position. Collecting the positions in a set makes the comparison
  // independent of due times and order.
  const auto queued_lamps = [&] {
    std::set<IVec3> out;
    for (const auto& [key, at] : game.scheduled.queues.redstone_lamp.queue) out.insert(at);
    return out;
  };

  ASSERT_TRUE(chest_access::open_chest(game, kSingle));
  EXPECT_TRUE(game.chests.open_trapped.contains(kSingle));
  // The lamp lights during the opening itself. Going dark is delayed instead, so after the closing
  // it is found in the queue.
  EXPECT_EQ(g.fixture().state_at(east), lit);
  g.close_screen();
  chest_access::close_chest(ChestAccessRecords(BlockChangeContext(game).writes(), game));
  EXPECT_FALSE(game.chests.open_trapped.contains(kSingle));
  EXPECT_EQ(queued_lamps(), (std::set<IVec3>{east})) << "the lamp goes out on its tick";

  // Already counted as open: the opening does not update the lamps again (the unlit one stays
  // unlit though the chest powers it); the closing does (the lit one, unpowered, queues its tick).
  g.put(east, unlit, std::nullopt);
  g.put(west, lit, std::nullopt);
  // Marks the chest as open by hand, before open_chest runs. The opening then finds it counted and
  // leaves the neighbours alone.
  game.chests.open_trapped.insert(kSingle);
  ASSERT_TRUE(chest_access::open_chest(game, kSingle));
  EXPECT_EQ(g.fixture().state_at(east), unlit);
  g.close_screen();
  chest_access::close_chest(ChestAccessRecords(BlockChangeContext(game).writes(), game));
  // No tick has run since the first closing, so east is still queued from then. West is the new
  // entry.
  EXPECT_EQ(queued_lamps(), (std::set<IVec3>{east, west}));
  EXPECT_TRUE(game.chests.open_trapped.empty());
}

// Two halves whose tables name one random sequence, opened, edited, closed and broken.
TEST(ChestEndToEnd, ASavedDoubleChestSharingOneSequence) {
  ChestLootTable east = table_of(pool(uniform(3, 5), item("apple"), item("bread"), item("stick")));
  // Both tables draw from one sequence, so what the left half gets depends on how far the right
  // half advanced it. Different items in the two tables make a mix-up visible.
  east.random_sequence = id("chests/shared");
  ChestLootTable west = table_of(pool(uniform(3, 5), item("diamond"), item("book"), item("shears")));
  west.random_sequence = id("chests/shared");
  ChestGame g(ChestTables().table("chests/east", std::move(east)).table("chests/west", std::move(west)));
  LoadedGame& game = g.game();
  g.put(kRight, chest("right"), with_loot(saved_entity(kRight), "voxelmoor:chests/east"));
  g.put(kLeft, chest("left"), with_loot(saved_entity(kLeft), "voxelmoor:chests/west"));
  // Installs sequences with seed 42 and nothing stored. The state_for calls below use the same
  // seed, so the hand-made rolls start where the game will start.
  ASSERT_TRUE(restore::set_random_sequences(game.driver, game.restores, game.setup, 42, RandomSequences{}));
  RandomSequences& sequences = (*game.setup.random_sequences)->first;
  const ChestLootTables& tables = **game.installed.chest_loot_tables;
  const ItemRegistry& registry = **game.installed.item_registry;

  // By hand: the right half from the sequence's stored state, the left from where it left off.
  SequenceState state = sequences.state_for("voxelmoor:chests/shared", 42).value();
  SavedChest right = *chest_access::load_chest_record(BlockReads(game), game.chests, kRight, true).value();
  SavedChest left = *chest_access::load_chest_record(BlockReads(game), game.chests, kLeft, true).value();
  ASSERT_TRUE(apply_pending_chest_loot(right, id("chests/east"), *tables.get(id("chests/east")), state, std::nullopt,
                                       registry));
  ASSERT_TRUE(
      apply_pending_chest_loot(left, id("chests/west"), *tables.get(id("chests/west")), state, std::nullopt, registry));
  // Rolls the left half first from a fresh starting state. If that gave the same items, the slot
  // checks below could not tell a wrong order from the right one.
  SequenceState reversed = sequences.state_for("voxelmoor:chests/shared", 42).value();
  SavedChest left_first = *chest_access::load_chest_record(BlockReads(game), game.chests, kLeft, true).value();
  ASSERT_TRUE(apply_pending_chest_loot(left_first, id("chests/west"), *tables.get(id("chests/west")), reversed,
                                       std::nullopt, registry));
  ASSERT_NE(left_first.items, left.items) << "the fixture must tell the two orders apart";

  // Refused by the inventory: both halves stay pending, no random state moves.
  const std::uint64_t random_before = game.randoms.world_random.state();
  g.carry(unresolved_stack("voxelmoor:stick", 1));
  EXPECT_FALSE(chest_access::open_chest(game, kLeft));
  // A stored sequence state would appear in the overlay. Empty means that the refused opening kept
  // no progress of the shared sequence.
  EXPECT_TRUE(sequences.overlay.empty());
  EXPECT_EQ(game.randoms.world_random.state(), random_before);
  EXPECT_TRUE(game.chests.records.empty());
  EXPECT_TRUE(chest_access::load_chest_record(BlockReads(game), game.chests, kRight, true).value()->pending_loot);
  EXPECT_TRUE(chest_access::load_chest_record(BlockReads(game), game.chests, kLeft, true).value()->pending_loot);
  PlayerInventory::make_mut(game.inventory).carried.reset();

  // Opened from the left half: the right half fills the first 27 slots.
  ASSERT_TRUE(chest_access::open_chest(game, kLeft));
  const OpenContainer& container = *game.inventory->container;
  EXPECT_EQ(container.position, kRight);
  EXPECT_EQ(container.second_position, std::optional<IVec3>(kLeft));
  ASSERT_EQ(container.slots.size(), 2 * kSavedChestSlots);
  for (std::size_t i = 0; i < kSavedChestSlots; ++i) {
    EXPECT_EQ(container.slots[i], right.items[i]) << i;
    EXPECT_EQ(container.slots[kSavedChestSlots + i], left.items[i]) << i;
  }
  // The game must store the state reached after both rolls. Storing the one after the first roll
  // would let a later chest repeat the left half's draws.
  EXPECT_EQ(sequences.find("voxelmoor:chests/shared").value().state, std::optional<SequenceState>(state));
  EXPECT_EQ(game.chests.records.at(kRight).items, right.items);
  EXPECT_FALSE(game.chests.records.at(kLeft).pending_loot);
  EXPECT_TRUE(game.chests.changed_chunks.contains(chunk_of(kRight)));
  // One sound, from the right half, between both halves; it is the only world random draw.
  ASSERT_EQ(game.queues.chest_sounds.size(), 1u);
  const ChestSound& sound = game.queues.chest_sounds.front();
  EXPECT_EQ((std::array{sound.x, sound.y, sound.z}), (std::array{4.0, 40.5, 4.5}));
  EXPECT_GE(sound.pitch, 0.9f);
  EXPECT_LT(sound.pitch, 1.0f);
  EXPECT_EQ(sound.kind, 1);
  // One step of the generator, worked out by hand: multiply, add, then mask. Loot drawn from the
  // world random, or a second sound, would move the state further and fail here.
  const std::uint64_t stepped = (random_before * Lcg48Random::kMultiplier + Lcg48Random::kAddend) & Lcg48Random::kMask;
  EXPECT_EQ(game.randoms.world_random.state(), stepped);

  // One stack moves from the right half into an empty slot of the left half.
  std::vector<std::optional<ItemStack>>& slots = g.container_slots();
  // Looks for the first filled slot among 0 to 26 and the first empty one from 27 on, since the
  // rolled loot decides where they are.
  std::size_t from = 0;
  while (from < kSavedChestSlots && !slots[from]) ++from;
  std::size_t to = kSavedChestSlots;
  while (to < slots.size() && slots[to]) ++to;
  // Both searches can run to their end, and then the indexes would point outside their half. The
  // assertion has to come before either is used.
  ASSERT_TRUE(from < kSavedChestSlots && to < slots.size());
  const ItemStack moved = *slots[from];
  slots[to] = std::move(slots[from]);
  // A moved-from optional still holds a value, so without the reset the source slot would keep an
  // emptied-out stack instead of being empty.
  slots[from].reset();
  g.close_screen();
  chest_access::close_chest(ChestAccessRecords(BlockChangeContext(game).writes(), game));
  EXPECT_FALSE(game.inventory->container);
  EXPECT_FALSE(game.chests.records.at(kRight).items[from]);
  // Screen slots 27 to 53 belong to the left half, so its own index is 27 less: screen slot 30 is
  // slot 3 of that record.
  EXPECT_EQ(game.chests.records.at(kLeft).items[to - kSavedChestSlots], std::optional<ItemStack>(moved));
  EXPECT_TRUE(game.chests.changed_chunks.contains(chunk_of(kRight)));
  EXPECT_EQ(game.queues.chest_sounds.back().kind, 0);

  // Broken in creative: the right half's 27 slots scatter and the left half stands alone.
  const ChestSlots right_slots = game.chests.records.at(kRight).items;
  game.player.game_mode = GameMode::Creative;
  BlockChangeContext change(game);
  BlockPlanContext plan(game);
  // The block is read from the game at the time of the call, so the destruction works with the
  // right half as it stands after the opening and closing.
  destroy_chest(BlockDestroyRecords(change.writes(), plan.reads(), game), kRight, BlockReads(game).block_at(kRight));
  // Every stack scatters in fragments of 10 to 30 inside the chest's cell; together they are its slots.
  std::map<std::string, std::int32_t> kept, scattered;
  // Counts are summed by item name, as a stack may come out in several pieces. A stack of 40, for
  // instance, matches pieces of 25 and 15.
  for (const std::optional<ItemStack>& slot : right_slots)
    if (slot) kept[slot->id] += slot->count;
  for (const ItemEntity& item : game.items.items) {
    scattered[item.stack.id] += item.stack.count;
    // Floor turns a spawn position into its block, so x 4.7 gives 4. Each piece must lie in the
    // broken half's cell and not in the one that remains.
    EXPECT_EQ((IVec3{static_cast<std::int32_t>(std::floor(item.spawn_position[0])),
                     static_cast<std::int32_t>(std::floor(item.spawn_position[1])),
                     static_cast<std::int32_t>(std::floor(item.spawn_position[2]))}),
              kRight);
  }
  EXPECT_FALSE(kept.empty());
  EXPECT_EQ(scattered, kept);
  // The half that remains becomes a single chest. Left as a "left" chest it would have no matching
  // partner and could not be opened.
  EXPECT_EQ(g.fixture().state_at(kLeft), chest("single"));
  EXPECT_EQ(g.fixture().state_at(kRight).name, "voxelmoor:air");
  // The record is gone and the position is noted as destroyed, both of which matter because the
  // chest came from a saved entity.
  EXPECT_FALSE(game.chests.records.contains(kRight));
  EXPECT_TRUE(game.chests.destroyed_saved.contains(kRight));
  EXPECT_TRUE(game.chests.changed_chunks.contains(chunk_of(kLeft)));  // the left half's loot was rolled
}

}  // namespace
}  // namespace loam
