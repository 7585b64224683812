/*
 * Checks which chunks an open chest screen pins and when a chunk counts as having tracked
 * entities. The second answer depends on the state of the chunk's entity slot as well as on what
 * the stores hold.
 */
#include "session/entities/chunk_holds.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "testing/nbt_builder.h"

namespace loam {
namespace {

using testing::Compound;

EntitySlot entity_chunk_listing(std::int32_t x, std::int32_t z, std::vector<NbtTag> entities) {
  // An empty NBT list carries End as its element type.
  Compound root{{"Entities", testing::list(entities.empty() ? TagId::End : TagId::Compound, std::move(entities))}};
  return EntitySlot::present(EntityChunk{Shared<NbtRoot>::make(NbtRoot{{}, root}), x, z});
}

TEST(ChunkHolds, AnOpenChestScreenPinsTheChunksOfItsChests) {
  const ResidencyState residency;
  // The halves at x -1 and x 0 lie on either side of a chunk border, so both chunks must be
  // pinned.
  const InventoryScreen pair = DoubleChestScreen{{-1, 5, 0}, {0, 5, 0}};
  EXPECT_TRUE(chunk_pinned(residency, pair, {-1, 0}));
  EXPECT_TRUE(chunk_pinned(residency, pair, {0, 0}));
  EXPECT_FALSE(chunk_pinned(residency, CraftingTableScreen{{0, 5, 0}}, {0, 0}));
}

TEST(ChunkHolds, TrackedEntitiesNeedASettledSlot) {
  ResidencyState residency;
  const ItemStore items;
  const OrbStore orbs;
  FallingBlockStore falling;
  const ChunkPos chunk{0, 0};
  // The sand is in the chunk from the start, so the next three answers differ through the slot
  // alone.
  falling.blocks.push_back(FallingBlock{FallingBlock::Kind::Sand, {3.0, 5.0, 3.0}, 1});
  EXPECT_FALSE(chunk_has_tracked_entities(residency, items, orbs, falling, chunk));  // no slot
  residency.entity_slots[chunk] = EntitySlot::wanted();
  EXPECT_FALSE(chunk_has_tracked_entities(residency, items, orbs, falling, chunk));
  residency.entity_slots[chunk] = EntitySlot::absent();
  EXPECT_TRUE(chunk_has_tracked_entities(residency, items, orbs, falling, chunk));
  falling.blocks.clear();
  // With the stores empty, only the listing is left to count, and it does so once its chunk is
  // recorded as imported.
  residency.entity_slots[chunk] = entity_chunk_listing(0, 0, {Compound{{"id", testing::str("voxelmoor:pig")}}});
  EXPECT_FALSE(chunk_has_tracked_entities(residency, items, orbs, falling, chunk));  // not imported yet
  residency.imports.item_chunks.insert(chunk);
  EXPECT_TRUE(chunk_has_tracked_entities(residency, items, orbs, falling, chunk));
}

}  // namespace
}  // namespace loam
