/*
 * Exercises the hash table that maps a chunk to the tick its next scheduled work is due. The first
 * tests pin down key layout, growth and shrink limits, and agreement with a plain map. The later
 * ones run take_due_chunks against real containers and a fixture world, including an entry that a
 * deletion moves during the walk.
 */
#include "session/residency/tick_index.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "session/residency/chunk_ticks.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

testing::WorldSpec square(std::int32_t radius) {
  testing::WorldSpec spec;
  spec.min_chunk = {-radius, -radius};
  spec.max_chunk = {radius, radius};
  spec.min_y = 0;
  spec.max_y = 16;
  spec.margin_sections = false;
  return spec;
}

// One container per chunk with a single tick due at `due`.
void add_container(std::map<ChunkPos, ChunkTicks>& containers, ChunkPos pos, std::int64_t due) {
  ChunkTicks c = *ChunkTicks::load(pos.x, pos.z, {});
  c.unpack_saved(0);
  // The tick sits at the chunk's lowest corner, for example (-16, 0, 16) for chunk {-1, 1}, so
  // that it lies inside its own container.
  EXPECT_TRUE(*c.add(ScheduledTick{"a:b", due, 0, pos.x * 16, 0, pos.z * 16, 0}));
  containers.insert_or_assign(pos, std::move(c));
}

TEST(TickIndex, KeysAndTheZeroChunk) {
  EXPECT_EQ(TickIndex::key_of(-1, 0), 0x00000000ffffffffull);
  EXPECT_EQ(TickIndex::key_of(0, -1), 0xffffffff00000000ull);
  EXPECT_EQ(TickIndex::chunk_of_key(TickIndex::key_of(-7, 123)), (ChunkPos{-7, 123}));

  TickIndex index;
  index.insert(0, 0, 5);
  EXPECT_EQ(index.count(), 1u);
  // Chunk {0, 0} has key 0, which is kept outside the slots: it is counted, yet no slot becomes
  // occupied.
  for (const auto& slot : index.slots()) EXPECT_EQ(slot.tag, TickIndex::SlotTag::Empty);
  // Inserting a known chunk replaces its value and leaves the count alone, for the zero chunk and
  // for ordinary ones.
  index.insert(0, 0, 9);
  EXPECT_EQ(index.count(), 1u);
  EXPECT_EQ(index.get(0, 0), 9);
  index.insert(3, 4, 1);
  index.insert(3, 4, 2);
  EXPECT_EQ(index.count(), 2u);
  EXPECT_EQ(index.get(3, 4), 2);
  EXPECT_FALSE(index.remove(5, 5));
  EXPECT_EQ(index.count(), 2u);
  EXPECT_TRUE(index.remove(0, 0));
  EXPECT_FALSE(index.remove(0, 0));
  EXPECT_EQ(index.count(), 1u);
}

TEST(TickIndex, GrowsAtThreeQuartersAndShrinksBelowThreeSixteenths) {
  TickIndex index;
  // The limit for 32 slots is 3 * 32 / 4 = 24 entries. The 24th insert still finds 23, the 25th
  // finds 24 and doubles the table.
  for (std::int32_t i = 1; i <= 24; ++i) index.insert(i, 0, i);
  EXPECT_EQ(index.slot_count(), 32u);
  index.insert(25, 0, 25);
  EXPECT_EQ(index.slot_count(), 64u);
  // The key 0 counts as well.
  TickIndex with_zero;
  with_zero.insert(0, 0, 0);
  for (std::int32_t i = 1; i <= 24; ++i) with_zero.insert(i, 0, i);
  EXPECT_EQ(with_zero.slot_count(), 64u);

  // Thirteen removals leave 12 entries. The shrink limit for 64 slots is 3 * 64 / 16 = 12 and the
  // count must be below it, so only the next removal halves the table.
  for (std::int32_t i = 25; i >= 13; --i) ASSERT_TRUE(index.remove(i, 0));
  EXPECT_EQ(index.count(), 12u);
  EXPECT_EQ(index.slot_count(), 64u);
  ASSERT_TRUE(index.remove(12, 0));
  EXPECT_EQ(index.slot_count(), 32u);
  // With 32 slots the limit would be 6, but the table is already at its smallest and keeps its
  // size even when empty.
  for (std::int32_t i = 11; i >= 1; --i) ASSERT_TRUE(index.remove(i, 0));
  EXPECT_EQ(index.slot_count(), 32u);
  EXPECT_EQ(index.count(), 0u);
}

TEST(TickIndex, EntriesSurviveGrowthShrinkAndDeletion) {
  TickIndex index;
  std::map<std::pair<int, int>, std::int64_t> reference;
  // A fixed seed makes every run repeat the same sequence, so a failure can be reproduced.
  std::uint32_t seed = 99;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int step = 0; step < 2000; ++step) {
    // Coordinates run from -20 to 19, which covers negative ones and the zero chunk. With 1600
    // chunks and 2000 steps, keys come up again and overwrites and successful removals both occur.
    const int x = static_cast<int>(next() % 40) - 20, z = static_cast<int>(next() % 40) - 20;
    if (next() % 3 == 0) {
      EXPECT_EQ(index.remove(x, z), reference.erase({x, z}) == 1);
    } else {
      index.insert(x, z, step);
      reference[{x, z}] = step;
    }
  }
  EXPECT_EQ(index.count(), reference.size());
  for (const auto& [pos, value] : reference) EXPECT_EQ(index.get(pos.first, pos.second), value);
}

TEST(TickIndex, TakeDueChunksCorrectsAndWaits) {
  testing::WorldFixture fixture(square(2));
  fixture.world().chunks.at(ChunkPos{2, 2}).make_mut().status = "voxelmoor:carvers";
  std::map<ChunkPos, ChunkTicks> containers;
  add_container(containers, {0, 0}, 5);                             // due
  add_container(containers, {1, 0}, 50);                            // index stale: head later
  add_container(containers, {2, 2}, 5);                             // due, chunk not full
  add_container(containers, {-1, 1}, 5);                            // due
  containers.emplace(ChunkPos{1, 1}, *ChunkTicks::load(1, 1, {}));  // empty
  TickIndex index;
  index.insert(0, 0, 5);
  // The index may name too early a tick. At 10 the entry says 3 but the container's head is due at
  // 50, so the entry is corrected to 50 and not reported.
  index.insert(1, 0, 3);
  index.insert(2, 2, 5);
  index.insert(-1, 1, 5);
  index.insert(1, 1, 1);
  index.insert(0, 2, 1);     // no container
  index.insert(-2, -2, 99);  // not due

  std::vector<ChunkPos> due = index.take_due_chunks(10, containers, fixture.world());
  ASSERT_EQ(due.size(), 2u);
  EXPECT_EQ(due[0], (ChunkPos{0, 0}));  // the zero chunk first
  EXPECT_EQ(due[1], (ChunkPos{-1, 1}));
  EXPECT_EQ(index.get(1, 0), 50);
  // A due chunk that is not full keeps its entry unchanged, so the next call considers it again.
  EXPECT_EQ(index.get(2, 2), 5);
  EXPECT_EQ(index.get(-2, -2), 99);
  EXPECT_FALSE(index.get(1, 1));
  EXPECT_FALSE(index.get(0, 2));
  // Left are the corrected, the waiting and the not yet due entry; the two without any ticks were
  // dropped along with the two reported.
  EXPECT_EQ(index.count(), 3u);
}

TEST(TickIndex, AnEntryThatWrapsIsStillVisited) {
  testing::WorldFixture fixture(square(8));
  // Two chunks whose home is the last slot: the second spills over to slot 0.
  std::vector<ChunkPos> last_home;
  for (std::int32_t x = -8; x <= 8 && last_home.size() < 2; ++x) {
    for (std::int32_t z = -8; z <= 8 && last_home.size() < 2; ++z) {
      // The mask 31 fits the 32 slots of a new index. The zero chunk is skipped because it never
      // occupies a slot.
      if ((x != 0 || z != 0) && TickIndex::home_slot(TickIndex::key_of(x, z), 31) == 31) last_home.push_back({x, z});
    }
  }
  ASSERT_EQ(last_home.size(), 2u);
  for (bool second_due : {true, false}) {
    std::map<ChunkPos, ChunkTicks> containers;
    add_container(containers, last_home[0], 1);
    add_container(containers, last_home[1], second_due ? 1 : 40);
    TickIndex index;
    index.insert(last_home[0].x, last_home[0].z, 1);
    index.insert(last_home[1].x, last_home[1].z, 1);
    ASSERT_EQ(index.slots()[31].key, TickIndex::key_of(last_home[0].x, last_home[0].z));
    ASSERT_EQ(index.slots()[0].key, TickIndex::key_of(last_home[1].x, last_home[1].z));

    // The walk goes from slot 31 down. Taking the first chunk pulls the second from slot 0 up into
    // slot 31, which is already passed, so it must be visited separately or it would be missed.
    const std::vector<ChunkPos> due = index.take_due_chunks(10, containers, fixture.world());
    if (second_due) {
      EXPECT_EQ(due, (std::vector<ChunkPos>{last_home[0], last_home[1]}));
      EXPECT_EQ(index.count(), 0u);
    } else {
      EXPECT_EQ(due, (std::vector<ChunkPos>{last_home[0]}));
      // Visited after the move, its stale value corrected.
      EXPECT_EQ(index.slots()[31].key, TickIndex::key_of(last_home[1].x, last_home[1].z));
      EXPECT_EQ(index.get(last_home[1].x, last_home[1].z), 40);
    }
  }
}

}  // namespace
}  // namespace loam
