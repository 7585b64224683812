/*
 * Checks which saved fluid tick names are recognised and what they turn into.
 */
#include "session/residency/saved_chunk_ticks.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace loam {
namespace {

TEST(SavedFluidTickKind, OnlyTheFourFullNames) {
  const auto kind = [](std::string id) { return saved_fluid_tick_kind(TickRecord{std::move(id), 1, 2, 3, 0, 0}); };
  // The first flag is true for the two lava names, the second for the two names without "flowing".
  // A name lacking its namespace is not completed but gives nullopt.
  EXPECT_EQ(kind("voxelmoor:flowing_water"), (SavedFluidTick{{1, 2, 3}, false, false}));
  EXPECT_EQ(kind("voxelmoor:water"), (SavedFluidTick{{1, 2, 3}, false, true}));
  EXPECT_EQ(kind("voxelmoor:lava"), (SavedFluidTick{{1, 2, 3}, true, true}));
  EXPECT_EQ(kind("voxelmoor:flowing_lava"), (SavedFluidTick{{1, 2, 3}, true, false}));
  EXPECT_EQ(kind("water"), std::nullopt);
  EXPECT_EQ(kind("voxelmoor:stone"), std::nullopt);
}

}  // namespace
}  // namespace loam
