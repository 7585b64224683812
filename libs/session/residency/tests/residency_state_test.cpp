/*
 * Checks, on hand-filled state, when a loaded POI chunk is let into its slot and when a parked
 * tick container moves into the tick store.
 */
#include "session/residency/residency_state.h"

#include <gtest/gtest.h>

#include "session/residency/tick_ordering.h"
#include "testing/nbt_builder.h"

namespace loam {
namespace {

TEST(ResidencyState, PoiChunksStoreOnlyIntoWantedSlots) {
  ResidencyState residency;
  const auto poi_document = [](std::int32_t x, std::int32_t z) {
    return PoiSlot::present(PoiChunk{Shared<NbtRoot>::make(NbtRoot{{}, testing::Compound{}}), x, z, {}});
  };
  const Result<void> mismatch = residency::store_poi_chunk(residency, {0, 0}, poi_document(0, 1));
  ASSERT_FALSE(mismatch);
  EXPECT_EQ(mismatch.error().to_string(), "POI chunk position mismatch");

  residency.poi_slots[{0, 0}] = PoiSlot::absent();
  ASSERT_TRUE(residency::store_poi_chunk(residency, {0, 0}, PoiSlot::absent()));
  // Only a slot that is waiting takes the result. Finding nothing saved is a result too, so Wanted
  // turns into Absent.
  residency.poi_slots[{0, 0}] = PoiSlot::wanted();
  ASSERT_TRUE(residency::store_poi_chunk(residency, {0, 0}, PoiSlot::absent()));
  EXPECT_EQ(residency.poi_slots.at({0, 0}).state, PoiSlot::State::Absent);

  residency.poi_edited.insert({1, 0});
  // No slot exists for this chunk, so the store succeeds without creating one. A document for the
  // wrong position is still refused below, slot or not.
  ASSERT_TRUE(residency::store_poi_chunk(residency, {1, 0}, PoiSlot::absent()));
  EXPECT_FALSE(residency.poi_slots.contains({1, 0}));
  EXPECT_FALSE(residency::store_poi_chunk(residency, {1, 0}, poi_document(2, 0)));
}

TEST(TickOrdering, UnparksOnlyAParkedChunkNotAlreadyRegistered) {
  TickOrdering ordering;
  ASSERT_TRUE(ordering.store.register_container(0, 0, *ChunkTicks::load(0, 0, {})));
  ordering.parked.emplace(ChunkPos{0, 0}, *ChunkTicks::load(0, 0, {}));
  // Chunk {0, 0} is both parked and registered. The refusal must leave the parked container where
  // it is, or its ticks would be lost.
  EXPECT_FALSE(ordering.unpark_chunk(0, 0));
  EXPECT_TRUE(ordering.parked.contains({0, 0}));
  EXPECT_FALSE(ordering.unpark_chunk(1, 0));
  ordering.parked.emplace(ChunkPos{1, 0}, *ChunkTicks::load(1, 0, {}));
  EXPECT_TRUE(ordering.unpark_chunk(1, 0));
  EXPECT_TRUE(ordering.store.containers.contains({1, 0}));
}

}  // namespace
}  // namespace loam
