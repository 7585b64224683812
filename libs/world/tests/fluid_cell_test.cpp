#include "world/fluid_cell.h"

#include <gtest/gtest.h>

#include <vector>

namespace loam {
namespace {

using Form = FluidCell::Form;
using Kind = FluidState::Fluid;

constexpr IVec3 kFluidCellNorth{0, 0, -1}, kSouth{0, 0, 1}, kWest{-1, 0, 0}, kFluidCellEast{1, 0, 0}, kFluidCellUp{0, 1, 0}, kFluidCellDown{0, -1, 0};

constexpr FluidState kFluidCellWaterSource{Kind::Water, true, false, 8};
constexpr FluidState kWater7{Kind::Water, false, false, 7};
constexpr FluidState kLavaSource{Kind::Lava, true, false, 8};

TEST(FluidCell, FaceMasksOfSlabsStairsAndLadders) {
  struct Case {
    FluidCell cell;
    IVec3 direction;
    std::uint8_t mask;
  };
  for (const Case& c : std::vector<Case>{
           {FluidCell::slab(true, false), kFluidCellUp, 15},
           {FluidCell::slab(true, false), kFluidCellDown, 0},
           {FluidCell::slab(true, false), kFluidCellEast, 12},
           {FluidCell::slab(false, true), kFluidCellUp, 0},
           {FluidCell::slab(false, true), kFluidCellDown, 15},
           {FluidCell::slab(false, true), kFluidCellNorth, 3},
           // The lower half filled: the whole floor and the lower two quarters of every side.
           {FluidCell::stairs(0x0F, false), kFluidCellDown, 15},
           {FluidCell::stairs(0x0F, false), kFluidCellUp, 0},
           {FluidCell::stairs(0x0F, false), kWest, 3},
           {FluidCell::stairs(0x0F, false), kSouth, 3},
           // Octants 1 and 5 (high x, low z): the east face's low-z quarters, the north face's high-x ones.
           {FluidCell::stairs(0x22, false), kFluidCellEast, 0b0101},
           {FluidCell::stairs(0x22, false), kWest, 0},
           {FluidCell::stairs(0x22, false), kFluidCellNorth, 0b1010},
           {FluidCell::stairs(0x22, false), kFluidCellUp, 0b0010},
           {FluidCell::ladder(true, kSouth), kSouth, 15},
           {FluidCell::ladder(true, kSouth), kFluidCellEast, 0},
           {FluidCell::of_fluid(kWater7), kFluidCellDown, 0},
           {FluidCell::chest(false), kWest, 0},
           {FluidCell::holding(Form::SealedWater, kFluidCellWaterSource), kFluidCellUp, 15},
           {FluidCell::blocked(), kFluidCellNorth, 15},
           {FluidCell::full(), kFluidCellEast, 15},
       }) {
    EXPECT_EQ(c.cell.face_mask(c.direction), c.mask)
        << static_cast<int>(c.cell.form) << " toward " << c.direction.x << c.direction.y << c.direction.z;
  }
}

TEST(FluidCell, FacesOpenUnlessTheTwoMasksCoverTheFace) {
  // A bottom slab beside a top slab: 3 | 12 covers the face; two bottom slabs leave the top open.
  EXPECT_FALSE(fluid_sim::face_open_between(FluidCell::slab(false, true), FluidCell::slab(true, false), kFluidCellEast));
  EXPECT_TRUE(fluid_sim::face_open_between(FluidCell::slab(false, true), FluidCell::slab(false, false), kFluidCellEast));
  // Water beside a top slab sees only its upper quarters covered.
  EXPECT_TRUE(fluid_sim::face_open_between(FluidCell::of_fluid(kFluidCellWaterSource), FluidCell::slab(true, false), kWest));
  // A ladder facing north hangs on its south block: closed from the south, open from the east.
  const FluidCell ladder = FluidCell::ladder(true, kSouth);
  EXPECT_FALSE(fluid_sim::face_open_between(FluidCell::empty(), ladder, kFluidCellNorth));
  EXPECT_TRUE(fluid_sim::face_open_between(FluidCell::empty(), ladder, kWest));
  // The far cell's mask is read toward the near one: a bottom slab is open from above, closed from below.
  EXPECT_TRUE(fluid_sim::face_open_between(FluidCell::empty(), FluidCell::slab(false, false), kFluidCellDown));
  EXPECT_FALSE(fluid_sim::face_open_between(FluidCell::empty(), FluidCell::slab(false, false), kFluidCellUp));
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
           {FluidCell::of_fluid(kFluidCellWaterSource), true, false, false, true, kFluidCellWaterSource},
           {FluidCell::of_fluid(kWater7), false, false, true, true, kWater7},
           {FluidCell::of_fluid(kLavaSource), false, true, true, false, kLavaSource},
           {FluidCell::holding(Form::BubbleColumn, kFluidCellWaterSource), true, false, false, false, kFluidCellWaterSource},
           {FluidCell::holding(Form::WetFence, kFluidCellWaterSource), true, false, false, false, kFluidCellWaterSource},
           {FluidCell::dry_fence(), false, false, true, true, std::nullopt},
           {FluidCell::slab(false, true), true, false, false, true, kFluidCellWaterSource},
           {FluidCell::slab(false, false), false, false, true, true, std::nullopt},
           {FluidCell::stairs(0x0F, true), true, false, false, true, kFluidCellWaterSource},
           {FluidCell::ladder(false, kFluidCellNorth), false, false, true, true, std::nullopt},
           {FluidCell::chest(true), true, false, false, true, kFluidCellWaterSource},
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
