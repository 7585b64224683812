#include "session/blocks/records/random_tick_index.h"

#include <gtest/gtest.h>

#include "testing/world_fixture.h"

namespace loam {
namespace {

using testing::block;

TEST(RandomTicks, TheJumpEqualsSingleSteps) {
  for (const std::uint32_t seed : {0u, 1u, 0xDEADBEEFu, 0xFFFFFFFFu}) {
    std::uint32_t stepped = seed;
    for (std::uint64_t n = 0; n <= 70; ++n) {
      EXPECT_EQ(random_ticks::jump(seed, n), stepped) << seed << " " << n;
      stepped = random_ticks::step(stepped);
    }
  }
  // The top bit the closed form would lose: 3^32 - 1 is even, but (3^32 - 1) / 2 needs 64 bits.
  std::uint32_t s = 12345;
  for (int i = 0; i < 1 << 20; ++i) s = random_ticks::step(s);
  EXPECT_EQ(random_ticks::jump(12345, 1 << 20), s);
}

TEST(RandomTicks, CropsStopBeingCandidatesAtTheirMaximumAge) {
  // Classified as the work list is built: by the traits the registry keeps beside each interned state.
  const struct {
    BlockState state;
    RandomTickClass expected;
  } cases[] = {
      {block("voxelmoor:beetroots", {{"age", "2"}}), RandomTickClass::GrowingCrop},
      {block("voxelmoor:beetroots", {{"age", "3"}}), RandomTickClass::None},
      {block("voxelmoor:carrots", {{"age", "6"}}), RandomTickClass::GrowingCrop},
      {block("voxelmoor:wheat", {{"age", "7"}}), RandomTickClass::None},
      {block("voxelmoor:redstone_ore", {{"lit", "true"}}), RandomTickClass::LitRedstoneOre},
      {block("voxelmoor:redstone_ore", {{"lit", "false"}}), RandomTickClass::None},
      {block("voxelmoor:farmland", {{"moisture", "7"}}), RandomTickClass::WetFarmland},
      {block("voxelmoor:farmland", {{"moisture", "3"}}), RandomTickClass::DryFarmland},
  };
  BlockStateRegistry registry;
  for (const auto& c : cases) {
    const BlockStateId id = registry.intern(c.state);
    EXPECT_EQ(random_ticks::classify(*registry.get(id), registry.traits(id)), c.expected) << c.state.name;
  }
}

TEST(RandomTicks, TheSectionIndexHoldsItsStorageWeakly) {
  // The index sees the storage without holding it: a write does not copy it for the index's sake.
  SharedArray<BlockStateId, kSectionBlocks> states = SharedArray<BlockStateId, kSectionBlocks>::build([](auto& cells) {
    cells.fill(0);
    cells[5] = 1;
  });
  const SectionTickIndex index =
      random_ticks::index_section(states, {RandomTickClass::None, RandomTickClass::DryFarmland});
  EXPECT_EQ(index.farmland, std::vector<std::uint16_t>{5});
  const auto* storage = states.get();
  states.make_mut()[0] = 1;
  EXPECT_EQ(states.get(), storage);
  EXPECT_TRUE(states.held_by(index.storage));
  states = SharedArray<BlockStateId, kSectionBlocks>::uniform(0);
  EXPECT_TRUE(index.storage.expired());
}

}  // namespace
}  // namespace loam
