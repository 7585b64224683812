/*
 * Covers how orbs enter, change and leave an OrbStore outside the tick: amounts split into
 * portions, portions merged into orbs already there, chunk residency, lifting out of blocks and
 * removal records. Spawning draws from the store's own random sources and publishes a new snapshot
 * afterwards, so several cases compare random states or snapshots instead of orbs. Entity ids and
 * section stamps are handed out in order, which lets the tests predict the next one.
 */
#include "session/entities/orbs.h"

#include <gtest/gtest.h>

#include <map>

namespace loam {
namespace {

// Points per orb value, merged orbs counted by their count.
std::map<std::int32_t, std::int32_t> portions(const OrbStore& store) {
  // Adding up counts makes the result the same whether two equal portions merged or stayed
  // separate orbs.
  std::map<std::int32_t, std::int32_t> out;
  for (const ExperienceOrb& orb : store.orbs) out[orb.value] += orb.count;
  return out;
}

TEST(SpawnExperienceOrbs, SplitsAmountsIntoPortions) {
  struct Case {
    std::int32_t amount;
    std::map<std::int32_t, std::int32_t> portions;
  };
  // The largest portion that fits is taken first: 5000 - 2 * 2477 = 46, then 37 leaves 9, 7 leaves
  // 2, and two portions of 1 finish it.
  const Case cases[] = {{2477, {{2477, 1}}},
                        {2478, {{2477, 1}, {1, 1}}},
                        {10, {{7, 1}, {3, 1}}},
                        {2, {{1, 2}}},
                        {5000, {{2477, 2}, {37, 1}, {7, 1}, {1, 2}}}};
  for (const Case& c : cases) {
    OrbStore store;
    spawn_experience_orbs(store, {0.5, 64, 0.5}, c.amount);
    EXPECT_EQ(portions(store), c.portions) << c.amount;
    // The snapshot has one entry per orb, not per merged count.
    EXPECT_EQ(store.snapshot->size(), store.orbs.size());
  }
}

TEST(SpawnExperienceOrbs, NothingForNoAmountButTheSnapshotIsRepublished) {
  OrbStore store;
  spawn_experience_orbs(store, {0.5, 64, 0.5}, 0);
  EXPECT_TRUE(store.orbs.empty());
  // The merge random starts from seed 0, and an amount of zero must not draw from it.
  EXPECT_EQ(store.merge_random.state(), Lcg48Random(0).state());
  spawn_experience_orbs(store, {0.5, 64, 0.5}, 3);
  const Shared<std::vector<OrbSnapshot>> first = store.snapshot;
  spawn_experience_orbs(store, {0.5, 64, 0.5}, -4);
  // A negative amount adds no orb but still replaces the snapshot object, so identity can't be
  // used to tell whether the orbs changed.
  EXPECT_FALSE(Shared<std::vector<OrbSnapshot>>::same(first, store.snapshot));
  EXPECT_EQ(store.snapshot->size(), 1u);
}

TEST(SpawnExperienceOrbs, APortionOnAMatchingOrbOnlyRaisesItsCount) {
  OrbStore store;
  store.system_random = [](std::span<std::uint8_t> out) {
    std::ranges::fill(out, std::uint8_t{0xAB});
    return true;
  };
  spawn_experience_orbs(store, {0.5, 64, 0.5}, 3);
  ASSERT_EQ(store.orbs.size(), 1u);
  // A copy, so that drawing here leaves the store's source alone and the next spawn draws the same
  // number.
  Lcg48Random r = store.merge_random;
  store.orbs[0].entity_id = r.next_int(40) + 80;  // (id - r) divisible by 40
  store.orbs[0].age = 100;
  const std::uint64_t motion_state = store.motion_random.state();
  spawn_experience_orbs(store, {0.6, 64.2, 0.5}, 3);
  ASSERT_EQ(store.orbs.size(), 1u);
  EXPECT_EQ(store.orbs[0].count, 2);
  // The merged orb takes the lower age, here the 0 of the new portion, which restarts its time to
  // despawn.
  EXPECT_EQ(store.orbs[0].age, 0);
  // No new orb is created, so no starting motion may be drawn.
  EXPECT_EQ(store.motion_random.state(), motion_state);
  ASSERT_EQ(store.spawn_merge_records.size(), 1u);
  EXPECT_EQ(store.spawn_merge_records[0].orb, store.orbs[0].uuid);
  // The source would leave 0xA in this nibble; it is overwritten with 4, the version of a random
  // UUID.
  EXPECT_EQ(static_cast<std::uint32_t>(store.orbs[0].uuid[1]) & 0xF000u, 0x4000u);
}

TEST(SpawnExperienceOrbs, CandidatesOrderBySectionWithZInItsLowBits) {
  OrbStore store;
  // A fresh store draws this same number, so both orbs pass the id check with a difference of 0
  // and only their order decides.
  const std::int32_t r = Lcg48Random(0).next_int(40);
  ExperienceOrb south, north;
  south.value = north.value = 1;
  south.entity_id = north.entity_id = r;
  north.position = {0.5, 64, -0.1};  // section z -1: its low 22 bits sort last
  south.position = {0.5, 64, 0.1};
  north.section_stamp = 0;
  south.section_stamp = 5;
  store.orbs = {north, south};
  spawn_experience_orbs(store, {0.5, 64, 0.0}, 1);
  // North comes first in the list and has the lower stamp, yet the portion goes to south: the
  // section key is compared before the stamp.
  EXPECT_EQ(store.orbs[0].count, 1);
  EXPECT_EQ(store.orbs[1].count, 2);
  EXPECT_TRUE(store.bookkeeping_incomplete);  // the winner has no identity
}

TEST(SpawnExperienceOrbs, AnInvalidPositionGivesAnUntracedOrb) {
  OrbStore store;
  spawn_experience_orbs(store, {30000513.0, 64, 0}, 1);
  ASSERT_EQ(store.orbs.size(), 1u);
  // The position does not stop the spawn; the orb exists but starts without a usable trace.
  EXPECT_FALSE(store.orbs[0].trace_intact);
  EXPECT_TRUE(store.orbs[0].trace_chunks.empty());
}

TEST(SpawnExperienceOrbs, ASystemSourceFailureLeavesTheOrbWithoutIdentity) {
  OrbStore store;
  store.system_random = [](std::span<std::uint8_t>) { return false; };
  spawn_experience_orbs(store, {0.5, 64, 0.5}, 1);
  EXPECT_EQ(store.orbs.at(0).identity, EntityIdentityTag::None);
}

TEST(OrbSizeClass, Thresholds) {
  // Thresholds are inclusive: 2 is still class 0 and 3 is class 1, and 2476 gives 9 where 2477
  // gives 10. Negative values fall into class 0.
  const std::pair<std::int32_t, std::uint8_t> cases[] = {{-5, 0}, {0, 0},    {2, 0},    {3, 1},
                                                         {7, 2},  {2476, 9}, {2477, 10}};
  for (const auto& [value, size] : cases) EXPECT_EQ(orb_size_class(OrbSnapshot{{}, {}, value, 0}), size) << value;
}

TEST(OrbSetResidentChunks, RenumbersOnlyOrbsThatJustBecameResident) {
  OrbStore store;
  spawn_experience_orbs(store, {1, 64, 1}, 1);
  // x = 20 lies in chunk 1, outside the first resident set, so this orb drops out of the snapshot
  // but keeps its id and its place in the store.
  spawn_experience_orbs(store, {20, 64, 1}, 1);
  orbs::set_resident_chunks(store, {{0, 0}});
  EXPECT_EQ(store.orbs[1].entity_id, 1);
  EXPECT_EQ(store.snapshot->size(), 1u);
  store.orbs[0].tick_count = store.orbs[1].tick_count = 9;
  orbs::set_resident_chunks(store, {{0, 0}, {1, 0}});
  EXPECT_EQ(store.orbs[0].entity_id, 0);
  EXPECT_EQ(store.orbs[0].tick_count, 9);
  // Ids 0 and 1 are used up, so the returning orb gets 2 and its tick count starts again, while
  // the orb that stayed resident keeps both.
  EXPECT_EQ(store.orbs[1].entity_id, 2);
  EXPECT_EQ(store.orbs[1].tick_count, 0);
  EXPECT_EQ(store.snapshot->size(), 2u);
}

TEST(OrbPushOutOfBlocks, LiftsResidentOrbsAndRestampsOnASectionChange) {
  OrbStore store;
  spawn_experience_orbs(store, {1, 63.9, 1}, 1);
  spawn_experience_orbs(store, {40, 63.9, 1}, 1);
  orbs::set_resident_chunks(store, {{0, 0}});
  // Read before the call, because the restamp takes this value and advances the counter.
  const std::uint64_t stamp = store.next_section_stamp;
  // The callback offers a lift for every box, so the orb at x = 40 stays at 63.9 only because its
  // chunk is not resident.
  orbs::push_out_of_blocks(store, [](const Aabb&) { return std::optional<double>(0.2); });
  EXPECT_DOUBLE_EQ(store.orbs[0].position[1], 64.1);
  EXPECT_EQ(store.orbs[0].previous_position, store.orbs[0].position);
  EXPECT_EQ(store.orbs[0].section_stamp, stamp);  // restamped: 63.9 and 64.1 lie in sections 3 and 4
  EXPECT_EQ(store.orbs[1].position[1], 63.9);
}

TEST(OrbRecordRemoval, SavedCopiesAndIntactTraces) {
  std::vector<ExperienceOrb> saved;
  std::vector<RemovedTracedOrb> traced;
  ExperienceOrb orb;
  orb.identity = EntityIdentityTag::Saved;
  orb.count = 4;
  orb.saved_compound = Shared<NbtTag>::make(NbtCompound{});
  orbs::record_removal(orb, RemovalReason::PickedUp, saved, traced);
  ASSERT_EQ(saved.size(), 1u);
  // The saved copy stands for a single orb, whatever the merged count was: 4 becomes 1.
  EXPECT_EQ(saved[0].count, 1);
  ExperienceOrb own;
  own.identity = EntityIdentityTag::OwnUuid;
  own.trace_intact = true;
  // An intact flag alone is not enough; the orb must also have been through trace_movement before
  // its removal is recorded.
  orbs::record_removal(own, RemovalReason::Despawned, saved, traced);  // never traced
  EXPECT_TRUE(traced.empty());
  orbs::trace_movement(own, {}, {}, true);
  orbs::record_removal(own, RemovalReason::Despawned, saved, traced);
  ASSERT_EQ(traced.size(), 1u);
  EXPECT_EQ(traced[0].reason, RemovalReason::Despawned);
}

}  // namespace
}  // namespace loam
