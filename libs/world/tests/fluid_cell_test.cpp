#include "world/fluid_cell.h"

#include <gtest/gtest.h>

#include <vector>

namespace loam {
namespace {

using Form = FluidCell::Form;
using Kind = FluidState::Fluid;

constexpr IVec3 kNorth{0, 0, -1}, kSouth{0, 0, 1}, kWest{-1, 0, 0}, kEast{1, 0, 0}, kUp{0, 1, 0}, kDown{0, -1, 0};

constexpr FluidState kWaterSource{Kind::Water, true, false, 8};
constexpr FluidState kWater7{Kind::Water, false, false, 7};
constexpr FluidState kLavaSource{Kind::Lava, true, false, 8};

TEST(FluidCell, FaceMasksOfSlabsStairsAndLadders) {
  struct Case {
    FluidCell cell;
    IVec3 direction;
    std::uint8_t mask;
  };
  for (const Case& c : std::vector<Case>{
           {FluidCell::slab(true, false), kUp, 15},
           {FluidCell::slab(true, false), kDown, 0},
           {FluidCell::slab(true, false), kEast, 12},
           {FluidCell::slab(false, true), kUp, 0},
           {FluidCell::slab(false, true), kDown, 15},
           {FluidCell::slab(false, true), kNorth, 3},
           // The lower half filled: the whole floor and the lower two quarters of every side.
           {FluidCell::stairs(0x0F, false), kDown, 15},
           {FluidCell::stairs(0x0F, false), kUp, 0},
           {FluidCell::stairs(0x0F, false), kWest, 3},
           {FluidCell::stairs(0x0F, false), kSouth, 3},
           // Octants 1 and 5 (high x, low z): the east face's low-z quarters, the north face's high-x ones.
           {FluidCell::stairs(0x22, false), kEast, 0b0101},
           {FluidCell::stairs(0x22, false), kWest, 0},
           {FluidCell::stairs(0x22, false), kNorth, 0b1010},
           {FluidCell::stairs(0x22, false), kUp, 0b0010},
           {FluidCell::ladder(true, kSouth), kSouth, 15},
           {FluidCell::ladder(true, kSouth), kEast, 0},
           {FluidCell::of_fluid(kWater7), kDown, 0},
           {FluidCell::chest(false), kWest, 0},
           {FluidCell::holding(Form::SealedWater, kWaterSource), kUp, 15},
           {FluidCell::blocked(), kNorth, 15},
           {FluidCell::full(), kEast, 15},
       }) {
    EXPECT_EQ(c.cell.face_mask(c.direction), c.mask)
        << static_cast<int>(c.cell.form) << " toward " << c.direction.x << c.direction.y << c.direction.z;
  }
}

TEST(FluidCell, FacesOpenUnlessTheTwoMasksCoverTheFace) {
  // A bottom slab beside a top slab: 3 | 12 covers the face; two bottom slabs leave the top open.
  EXPECT_FALSE(fluid_sim::face_open_between(FluidCell::slab(false, true), FluidCell::slab(true, false), kEast));
  EXPECT_TRUE(fluid_sim::face_open_between(FluidCell::slab(false, true), FluidCell::slab(false, false), kEast));
  // Water beside a top slab sees only its upper quarters covered.
  EXPECT_TRUE(fluid_sim::face_open_between(FluidCell::of_fluid(kWaterSource), FluidCell::slab(true, false), kWest));
  // A ladder facing north hangs on its south block: closed from the south, open from the east.
  const FluidCell ladder = FluidCell::ladder(true, kSouth);
  EXPECT_FALSE(fluid_sim::face_open_between(FluidCell::empty(), ladder, kNorth));
  EXPECT_TRUE(fluid_sim::face_open_between(FluidCell::empty(), ladder, kWest));
  // The far cell's mask is read toward the near one: a bottom slab is open from above, closed from below.
  EXPECT_TRUE(fluid_sim::face_open_between(FluidCell::empty(), FluidCell::slab(false, false), kDown));
  EXPECT_FALSE(fluid_sim::face_open_between(FluidCell::empty(), FluidCell::slab(false, false), kUp));
}

TEST(FluidCell, HoldingReceivingAndCarriedFluid) {
  struct Case {
    FluidCell cell;
    bool holds_water, holds_lava, receives_water, receives_lava;
    std::optional<FluidState> carried;
  };
  for (const Case& c : std::vector<Case>{
           {FluidCell::empty(), false, false, true, true, std::nullopt},
           {FluidCell::full(), false, false, false, false, std::nullopt},
           {FluidCell::of_fluid(kWaterSource), true, false, false, true, kWaterSource},
           {FluidCell::of_fluid(kWater7), false, false, true, true, kWater7},
           {FluidCell::of_fluid(kLavaSource), false, true, true, false, kLavaSource},
           {FluidCell::holding(Form::BubbleColumn, kWaterSource), true, false, false, false, kWaterSource},
           {FluidCell::holding(Form::WetFence, kWaterSource), true, false, false, false, kWaterSource},
           {FluidCell::dry_fence(), false, false, true, true, std::nullopt},
           {FluidCell::slab(false, true), true, false, false, true, kWaterSource},
           {FluidCell::slab(false, false), false, false, true, true, std::nullopt},
           {FluidCell::stairs(0x0F, true), true, false, false, true, kWaterSource},
           {FluidCell::ladder(false, kNorth), false, false, true, true, std::nullopt},
           {FluidCell::chest(true), true, false, false, true, kWaterSource},
           {FluidCell::blocked(), false, false, false, false, std::nullopt},
       }) {
    const int form = static_cast<int>(c.cell.form);
    EXPECT_EQ(c.cell.holds_fluid(Kind::Water), c.holds_water) << form;
    EXPECT_EQ(c.cell.holds_fluid(Kind::Lava), c.holds_lava) << form;
    EXPECT_EQ(c.cell.can_receive(Kind::Water), c.receives_water) << form;
    EXPECT_EQ(c.cell.can_receive(Kind::Lava), c.receives_lava) << form;
    EXPECT_EQ(c.cell.carried_fluid(), c.carried) << form;
  }
}

}  // namespace
}  // namespace loam
