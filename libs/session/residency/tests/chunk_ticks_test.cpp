/*
 * Exercises a chunk's queue of scheduled ticks and the store that holds one such queue per chunk.
 * Saved ticks are checked on load, wait in packed form, and get absolute due times and negative
 * orders once unpacked at a given time. The store must have a container registered before it can
 * activate it; from then on its index gives the earliest due time per chunk, which the draining
 * tests use to see what was taken and what stayed. Small builders fix y at 64, so id, x and z tell
 * most test ticks apart.
 */
#include "session/residency/chunk_ticks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resources/resource_id.h"
#include "testing/world_fixture.h"

namespace loam {
namespace {

// Success maps to an empty string, so a table row can state "no error" and an exact message in the
// same column.
std::string chunk_ticks_error_of(const auto& r) { return r ? "" : r.error().to_string(); }

// The delay is relative and becomes a due time only when the tick is unpacked; x and z are world
// coordinates, not offsets within a chunk.
SavedTick chunk_ticks_saved(std::string id, std::int32_t x, std::int32_t z, std::int32_t delay, std::int32_t priority = 0) {
  return SavedTick{std::move(id), x, 64, z, delay, priority};
}

// Unlike a saved tick, this one carries an absolute due time and an explicit order, the last
// tie-breaker.
ScheduledTick tick(std::string id, std::int32_t x, std::int32_t z, std::int64_t due, std::int64_t order,
                   std::int32_t priority = 0) {
  return ScheduledTick{std::move(id), due, order, x, 64, z, priority};
}

std::vector<std::pair<std::int64_t, std::int64_t>> pop_all(ChunkTicks& c) {
  std::vector<std::pair<std::int64_t, std::int64_t>> out;
  while (auto t = c.pop()) out.emplace_back(t->due, t->order);
  return out;
}

TEST(ChunkTicks, LoadChecksEveryEntry) {
  struct Case {
    SavedTick tick;
    std::string message;
  };
  // For chunk 0 the valid x values are 0 to 15, so -1 and 16 fall just outside. Priorities -3 and
  // 3 are accepted and -4 and 4 refused, which pins both ends as inclusive.
  const std::vector<Case> cases = {
      {chunk_ticks_saved("stone", 3, 5, 0), ""},
      {chunk_ticks_saved("voxelmoor:stone", 15, 0, 0, -3), ""},
      {chunk_ticks_saved("voxelmoor:stone", 0, 0, 0, 3), ""},
      {chunk_ticks_saved("voxelmoor:stone", -1, 0, 0), "tick is outside its chunk"},
      {chunk_ticks_saved("voxelmoor:stone", 16, 0, 0), "tick is outside its chunk"},
      {chunk_ticks_saved("voxelmoor:stone", 0, 0, 0, -4), "invalid tick priority"},
      {chunk_ticks_saved("voxelmoor:stone", 0, 0, 0, 4), "invalid tick priority"},
  };
  for (const Case& c : cases) {
    const std::vector<SavedTick> list{c.tick};
    EXPECT_EQ(chunk_ticks_error_of(ChunkTicks::load(0, 0, list)), c.message) << c.tick.x << " " << c.tick.priority;
  }
  // The parser's own error passes through unchanged.
  const std::vector<SavedTick> bad{chunk_ticks_saved("Bad Id", 0, 0, 0)};
  const auto parsed = ResourceId::parse("Bad Id");
  ASSERT_FALSE(parsed);
  EXPECT_EQ(chunk_ticks_error_of(ChunkTicks::load(0, 0, bad)), parsed.error().to_string());
  // A tick at x = -1 belongs to chunk -1.
  const std::vector<SavedTick> west{chunk_ticks_saved("stone", -1, 0, 0)};
  EXPECT_TRUE(ChunkTicks::load(-1, 0, west));
}

TEST(ChunkTicks, UnpackOrdersSavedTicksBeforeOneAnother) {
  const std::vector<SavedTick> list{chunk_ticks_saved("stone", 1, 1, 5), chunk_ticks_saved("stone", 2, 1, 0), chunk_ticks_saved("dirt", 3, 1, 5)};
  ChunkTicks c = *ChunkTicks::load(0, 0, list);
  // Saved ticks are held apart from the live queue: until they are unpacked the container counts
  // as empty yet pending.
  EXPECT_TRUE(c.empty());
  ASSERT_TRUE(c.pending());
  const std::vector<ScheduledTick> sorted = c.sorted_ticks(100);
  EXPECT_TRUE(c.pending());  // sorting works on a copy
  ASSERT_EQ(sorted.size(), 3u);
  EXPECT_EQ(sorted[0].id, "voxelmoor:stone");
  c.unpack_saved(100);
  EXPECT_FALSE(c.pending());
  // Due times were fixed by unpacking at 100, so the 0 passed here no longer shifts them and the
  // result matches the earlier preview.
  EXPECT_TRUE(ticks_equal(sorted, c.sorted_ticks(0)));
  // Three saved ticks get orders -3, -2, -1 by list position, and delays 5, 0, 5 become 105, 100,
  // 105. The middle one pops first; the two due at 105 then keep their list order.
  EXPECT_EQ(pop_all(c), (std::vector<std::pair<std::int64_t, std::int64_t>>{{100, -2}, {105, -3}, {105, -1}}));
}

TEST(ChunkTicks, PriorityComesBeforeOrder) {
  ChunkTicks c = *ChunkTicks::load(0, 0, {});
  c.unpack_saved(0);
  ASSERT_TRUE(*c.add(tick("a:x", 1, 1, 10, 1, 1)));
  ASSERT_TRUE(*c.add(tick("a:x", 2, 1, 10, 2, -1)));
  ASSERT_TRUE(*c.add(tick("a:x", 3, 1, 9, 3, 3)));
  ASSERT_TRUE(*c.add(tick("a:x", 4, 1, 10, 0, 1)));
  std::vector<std::int32_t> xs;
  while (auto t = c.pop()) xs.push_back(t->x);
  // Due time is compared first, so x = 3 (due 9) leads despite priority 3. Among those due at 10,
  // priority -1 puts x = 2 next, and order 0 puts x = 4 ahead of x = 1.
  EXPECT_EQ(xs, (std::vector<std::int32_t>{3, 2, 4, 1}));
}

TEST(ChunkTicks, KeysMakeSchedulingIdempotent) {
  const std::vector<SavedTick> list{chunk_ticks_saved("stone", 1, 1, 0), chunk_ticks_saved("stone", 1, 1, 3)};
  ChunkTicks c = *ChunkTicks::load(0, 0, list);
  // The loaded "stone" is the canonical id, so the same tick by its full name is pending.
  EXPECT_FALSE(*c.add(tick("voxelmoor:stone", 1, 1, 50, 7)));
  // Same position but another id, so the key differs and the tick is accepted.
  EXPECT_TRUE(*c.add(tick("voxelmoor:dirt", 1, 1, 50, 8)));
  c.unpack_saved(0);
  // Both saved "stone" entries are queued even though they share a key, plus the dirt tick.
  ASSERT_EQ(c.size(), 3u);
  EXPECT_EQ(c.pop()->order, -2);
  // The pop freed the key although the duplicate is still queued.
  EXPECT_TRUE(*c.add(tick("voxelmoor:stone", 1, 1, 60, 9)));
  EXPECT_EQ(c.size(), 3u);
  EXPECT_EQ(chunk_ticks_error_of(c.add(tick("voxelmoor:stone", 16, 1, 60, 9))), "tick is outside its chunk");
  EXPECT_EQ(chunk_ticks_error_of(c.add(tick("voxelmoor:stone", 1, 1, 60, 9, 5))), "invalid tick priority");
  EXPECT_EQ(c.size(), 3u);
}

TEST(ChunkTicks, HeapHoldsItsOrderUnderManyOperations) {
  ChunkTicks c = *ChunkTicks::load(0, 0, {});
  std::uint32_t seed = 12345;
  const auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  std::vector<ScheduledTick> reference;
  for (int i = 0; i < 300; ++i) {
    // The cast comes before the subtraction, so next() % 7 - 3 is signed and spans -3 to 3. Using
    // i as the order leaves no ties, so the reference has exactly one minimum.
    ScheduledTick t = tick("a:b", static_cast<std::int32_t>(next() % 16), static_cast<std::int32_t>(i % 16),
                           static_cast<std::int64_t>(next() % 20), i, static_cast<std::int32_t>(next() % 7) - 3);
    // A distinct y gives every tick its own position, so no two share a key.
    t.y = i;
    c.push(t);
    reference.push_back(t);
    // Pops are mixed in with pushes, 100 of them over the 300 rounds, so 200 ticks remain for the
    // final drain.
    if (i % 3 == 0) {
      const auto best = std::min_element(reference.begin(), reference.end(), tick_before);
      EXPECT_EQ(c.pop(), *best);
      reference.erase(best);
    }
  }
  std::sort(reference.begin(), reference.end(), tick_before);
  for (const ScheduledTick& t : reference) EXPECT_EQ(c.pop(), t);
}

TEST(TickStore, RegisterActivateAndAdd) {
  TickStore store;
  EXPECT_EQ(chunk_ticks_error_of(store.register_container(1, 0, *ChunkTicks::load(0, 0, {}))),
            "tick container belongs to another chunk");
  EXPECT_EQ(chunk_ticks_error_of(store.activate(0, 0, 0)), "tick container is not registered");
  // A chunk without a container is an ordinary outcome, not an error, and it leaves the index
  // untouched.
  EXPECT_EQ(*store.add_to_container(tick("a:b", 1, 1, 5, 0)), AddOutcome::NoContainer);
  EXPECT_EQ(store.index.count(), 0u);

  // x = 17 lies in chunk 1, which covers 16 to 31.
  const std::vector<SavedTick> list{chunk_ticks_saved("stone", 17, 1, 20)};
  ASSERT_TRUE(store.register_container(1, 0, *ChunkTicks::load(1, 0, list)));
  EXPECT_FALSE(store.index.get(1, 0));  // nothing unpacked yet
  ASSERT_TRUE(store.activate(1, 0, 100));
  // Activation at 100 unpacks the delay of 20 into a due time of 120.
  EXPECT_EQ(store.index.get(1, 0), 120);
  EXPECT_EQ(*chunk_ticks::add_tick(store, tick("a:b", 18, 1, 110, 5)), AddOutcome::Added);
  EXPECT_EQ(store.index.get(1, 0), 110);
  // The key ignores due time, so asking for 90 neither moves the pending tick from 110 nor lowers
  // the index.
  EXPECT_EQ(*chunk_ticks::add_tick(store, tick("a:b", 18, 1, 90, 6)), AddOutcome::AlreadyPending);
  EXPECT_EQ(store.index.get(1, 0), 110);
  EXPECT_FALSE(chunk_ticks::add_tick(store, tick("a:b", 18, 1, 90, 6, 9)));

  const auto previous = store.register_container(1, 0, *ChunkTicks::load(1, 0, {}));
  ASSERT_TRUE(previous && *previous);
  // Replacing a container hands back the old one with its contents: the saved stone and the tick
  // added at 110.
  EXPECT_EQ((*previous)->size(), 2u);
  EXPECT_EQ(store.index.get(1, 0), 110);  // left stale
}

TEST(TickStore, DrainTakesDueTicksByPriorityAcrossChunks) {
  TickStore store;
  for (std::int32_t cx : {0, 1}) {
    ASSERT_TRUE(store.register_container(cx, 0, *ChunkTicks::load(cx, 0, {})));
    ASSERT_TRUE(store.activate(cx, 0, 0));
  }
  // Chunk 0's tick is older, chunk 1's has the lower priority.
  ASSERT_EQ(*chunk_ticks::add_tick(store, tick("a:b", 1, 1, 5, 1, 0)), AddOutcome::Added);
  ASSERT_EQ(*chunk_ticks::add_tick(store, tick("a:b", 17, 1, 8, 2, -1)), AddOutcome::Added);
  ASSERT_EQ(*chunk_ticks::add_tick(store, tick("a:b", 18, 1, 9, 3, 0)), AddOutcome::Added);
  ASSERT_EQ(*chunk_ticks::add_tick(store, tick("a:b", 2, 1, 50, 4, 0)), AddOutcome::Added);
  const std::vector<ChunkPos> chunks{{0, 0}, {1, 0}};
  DrainResult all = store.drain_due(chunks, 10, 100);
  std::vector<std::int32_t> xs;
  for (const auto& t : all.ticks) xs.push_back(t.x);
  // Across chunks priority outranks due time, the reverse of the order inside one chunk: x = 17
  // (due 8, priority -1) precedes x = 1 (due 5, priority 0).
  EXPECT_EQ(xs, (std::vector<std::int32_t>{17, 1, 18}));
  // Chunk 0 still holds the tick due at 50 and reports it as its new head; chunk 1 was emptied and
  // gets no entry.
  EXPECT_EQ(all.head_updates, (std::vector<std::pair<ChunkPos, std::int64_t>>{{{0, 0}, 50}}));

  // A limit of one takes one tick and reports the due head left behind.
  ASSERT_EQ(*chunk_ticks::add_tick(store, tick("a:b", 3, 1, 10, 5, 0)), AddOutcome::Added);
  DrainResult one = store.drain_due(std::vector<ChunkPos>{{0, 0}}, 60, 1);
  ASSERT_EQ(one.ticks.size(), 1u);
  EXPECT_EQ(one.ticks[0].x, 3);
  EXPECT_EQ(one.head_updates, (std::vector<std::pair<ChunkPos, std::int64_t>>{{{0, 0}, 50}}));
}

TEST(TickStore, CollectDueWaitsForFullChunks) {
  testing::WorldSpec spec;
  spec.min_chunk = {0, 0};
  spec.max_chunk = {1, 0};
  testing::WorldFixture fixture(spec);
  // Chunk 1 is in the world but not yet full, while chunk 2 lies beyond max_chunk; the two cover
  // different reasons for holding ticks back.
  fixture.world().chunks.at(ChunkPos{1, 0}).make_mut().status = "voxelmoor:features";
  TickStore store;
  for (std::int32_t cx : {0, 1, 2}) {
    ASSERT_TRUE(store.register_container(cx, 0, *ChunkTicks::load(cx, 0, {})));
    ASSERT_TRUE(store.activate(cx, 0, 0));
    // cx * 16 is the first column of each chunk: 0, 16 and 32.
    ASSERT_EQ(*chunk_ticks::add_tick(store, tick("a:b", cx * 16, 0, 5, cx)), AddOutcome::Added);
  }
  const std::vector<ScheduledTick> due = store.collect_due(5, 100, fixture.world());
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].x, 0);
  EXPECT_FALSE(store.index.get(0, 0));  // emptied, out of the index
  EXPECT_EQ(store.index.get(1, 0), 5);  // waits for its chunk
  EXPECT_EQ(store.index.get(2, 0), 5);
  fixture.world().chunks.at(ChunkPos{1, 0}).make_mut().status = "voxelmoor:full";
  // Chunk 1's tick is released once its status is full. Chunk 2's is still held, so the count is
  // one, not two.
  EXPECT_EQ(store.collect_due(5, 100, fixture.world()).size(), 1u);
}

}  // namespace
}  // namespace loam
