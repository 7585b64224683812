/*
 * Drives chest_lids::tick with different screens and checks the pair of values kept for each chest
 * and the list published from them. Each tick copies the current value to `previous` and moves the
 * current one by a step of 0.1 toward open or closed; a lid disappears once both are 0. A tick
 * that changes nothing must keep the published object, which the tests check through same().
 */
#include "session/items/chest_lids.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

constexpr IVec3 kChest{1, 64, 2};
constexpr IVec3 kSecond{2, 64, 2};

// The 32-bit sum of `n` steps from 0, as the lid arithmetic forms it.
float sum_of_steps(int n) {
  // Repeated float addition need not land exactly on 0.9f, so the expected value is summed in the
  // same steps.
  float v = 0.0f;
  for (int i = 0; i < n; ++i) v = std::min(v + chest_lids::kLidStep, 1.0f);
  return v;
}

TEST(ChestLids, OpeningAndClosingASingleChest) {
  ChestLids lids;
  const InventoryScreen open = ChestScreen{kChest};
  chest_lids::tick(lids, open);
  ASSERT_EQ(lids.published->size(), 1u);
  EXPECT_EQ((*lids.published)[0], (ChestLidEntry{kChest, {0.0f, 0.1f}}));
  // Ten ticks in all: the current value reaches 1 while `previous` holds the sum of nine steps.
  // One more tick brings `previous` to 1, and after that nothing changes.
  for (int i = 1; i < 10; ++i) chest_lids::tick(lids, open);
  EXPECT_EQ(lids.lids.at(kChest), (LidOpenness{sum_of_steps(9), 1.0f}));
  EXPECT_NEAR(lids.lids.at(kChest).previous, 0.9f, 1e-6f);
  chest_lids::tick(lids, open);
  const auto fully_open = lids.published;
  EXPECT_EQ((*fully_open)[0].lid, (LidOpenness{1.0f, 1.0f}));
  chest_lids::tick(lids, open);
  EXPECT_TRUE(decltype(lids.published)::same(fully_open, lids.published));

  const InventoryScreen closed;
  int ticks = 0;
  while (!lids.lids.empty()) {
    chest_lids::tick(lids, closed);
    ++ticks;
    if (!lids.lids.empty()) {
      EXPECT_EQ(lids.published->size(), 1u);
    }
  }
  EXPECT_EQ(ticks, 11);  // ten steps down, then the tick where both values are 0
  EXPECT_TRUE(lids.published->empty());
  const auto emptied = lids.published;
  chest_lids::tick(lids, closed);
  EXPECT_TRUE(decltype(lids.published)::same(emptied, lids.published));
}

// The pair goes from {0, 0.1} to {0.1, 0} on the first closed tick and to {0, 0} on the second,
// which removes the lid.
TEST(ChestLids, ALidOpenForOneTickTakesTwoMoreToDisappear) {
  ChestLids lids;
  chest_lids::tick(lids, ChestScreen{kChest});
  chest_lids::tick(lids, InventoryOwnScreen{});
  EXPECT_EQ(lids.lids.at(kChest), (LidOpenness{0.1f, 0.0f}));
  chest_lids::tick(lids, InventoryOwnScreen{});
  EXPECT_TRUE(lids.lids.empty());
  EXPECT_TRUE(lids.published->empty());
}

TEST(ChestLids, OnlyChestScreensOpenLids) {
  ChestLids lids;
  // kSecond is passed first, yet the list starts with kChest: its order does not follow the
  // screen's.
  chest_lids::tick(lids, DoubleChestScreen{kSecond, kChest});
  ASSERT_EQ(lids.published->size(), 2u);
  EXPECT_EQ((*lids.published)[0], (ChestLidEntry{kChest, {0.0f, 0.1f}}));
  EXPECT_EQ((*lids.published)[1], (ChestLidEntry{kSecond, {0.0f, 0.1f}}));

  for (const InventoryScreen& screen :
       {InventoryScreen{}, InventoryScreen{InventoryOwnScreen{}}, InventoryScreen{CraftingTableScreen{kChest}}}) {
    ChestLids none;
    const auto before = none.published;
    chest_lids::tick(none, screen);
    EXPECT_TRUE(none.lids.empty());
    EXPECT_TRUE(decltype(none.published)::same(before, none.published));
  }
}

}  // namespace
}  // namespace loam
