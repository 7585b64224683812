/*
 * Checks two parts of the fluid handling: how block states are sorted into water holders, and how
 * the sound queue behaves once it is full. The first runs a table of well-formed and malformed
 * states through the classifier; the second pushes one cue more than the ring holds and looks at
 * what is left.
 */
#include "session/blocks/uses/fluid_containers.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "session/blocks/uses/hand_uses.h"
#include "testing/world_fixture.h"
#include "world/block_traits.h"

namespace loam {
namespace {

using testing::block;

// Facing, half and shape are well formed, so the answer depends on `waterlogged` alone.
BlockState stairs(std::string_view waterlogged) {
  return block("voxelmoor:oak_stairs",
               {{"facing", "north"}, {"half", "bottom"}, {"shape", "straight"}, {"waterlogged", waterlogged}});
}
BlockState slab(std::string_view type, std::string_view waterlogged) {
  return block("voxelmoor:oak_slab", {{"type", type}, {"waterlogged", waterlogged}});
}

// Malformed states of a known family must come out as Unsupported and not None. A lantern is well
// formed but belongs to no holder family, so it refuses the pour too.
TEST(WaterHolderKind, FamiliesAndMalformedValues) {
  const struct {
    BlockState state;
    WaterHolder kind;
  } cases[] = {
      {block("voxelmoor:stone"), WaterHolder::None},
      {slab("double", "true"), WaterHolder::None},
      {slab("bottom", "false"), WaterHolder::Supported},
      {slab("top", "true"), WaterHolder::Supported},
      {slab("sideways", "false"), WaterHolder::Unsupported},
      {slab("bottom", "maybe"), WaterHolder::Unsupported},
      {stairs("false"), WaterHolder::Supported},
      {block("voxelmoor:oak_stairs", {{"waterlogged", "false"}}),
       WaterHolder::Unsupported},  // no outline without facing and half
      {block("voxelmoor:ladder", {{"facing", "north"}, {"waterlogged", "true"}}), WaterHolder::Supported},
      {block("voxelmoor:oak_fence",
             {{"east", "false"}, {"north", "false"}, {"south", "false"}, {"west", "false"}, {"waterlogged", "false"}}),
       WaterHolder::Supported},
      {block("voxelmoor:chest", {{"facing", "north"}, {"type", "single"}, {"waterlogged", "false"}}),
       WaterHolder::Supported},
      {block("voxelmoor:lantern", {{"hanging", "false"}, {"waterlogged", "false"}}), WaterHolder::Unsupported},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(water_holder_kind(c.state, block_traits::classify(c.state)), c.kind)
        << c.state.name << " " << c.state.properties.size();
  }
}

TEST(FluidCueRing, DropsItsOldestRecordWhenFull) {
  EventQueues queues;
  // The loop runs from 0 to 4096 and so pushes 4097 cues, with the number stored in x to tell
  // which ones survive.
  for (int i = 0; i <= 4096; ++i)
    hand_uses::queue_fluid_cue(queues, hand_uses::FluidCue::FillWater, DVec3{static_cast<double>(i), 0, 0}, 1.0f, 1.0f);
  const std::vector<ItemUseSound> cues = queues.item_use_sounds.take();
  ASSERT_EQ(cues.size(), 4096u);
  // The cue with x = 0 was dropped, so the oldest one left has x = 1.
  EXPECT_EQ(cues.front().x, 1.0);
  EXPECT_EQ(cues.back().x, 4096.0);
  // Sequence numbers run on without a gap across the kept records: 4096 records span 4095 steps.
  EXPECT_EQ(cues.back().sequence, cues.front().sequence + 4095);
}

}  // namespace
}  // namespace loam
