/*
 * Answers what a fluid can do with one block: which quarters of a face the block covers, whether
 * it holds a source and whether more fluid may enter. The form picks the branch, and the
 * waterlogged, top, octant and wall fields matter just for the forms that use them. Flow between
 * neighbours combines the face masks of both, while receiving rests on the source test.
 */
#include "world/fluid_cell.h"

namespace loam {
namespace {

constexpr FluidState kWaterSource{FluidState::Fluid::Water, true, false, 8};

// Quarter bits 0 to 3 of a stairs face from these octants of its mask, in order.
std::uint8_t stairs_face(std::uint8_t octants, std::array<int, 4> from) {
  // Octants 15, the lower half, read through {0, 2, 4, 6} set bits 0 and 1, giving 3 as for a
  // bottom slab's side.
  std::uint8_t mask = 0;
  for (std::size_t bit = 0; bit < 4; ++bit) {
    if (octants >> from[bit] & 1) mask |= static_cast<std::uint8_t>(1u << bit);
  }
  return mask;
}

bool waterlogged_form(FluidCell::Form form) {
  using Form = FluidCell::Form;
  return form == Form::Ladder || form == Form::Slab || form == Form::Stairs || form == Form::Chest;
}

bool fluid_form(FluidCell::Form form) {
  using Form = FluidCell::Form;
  return form == Form::Fluid || form == Form::BubbleColumn || form == Form::SealedWater || form == Form::WetFence;
}

}  // namespace

std::uint8_t FluidCell::face_mask(const IVec3& d) const {
  switch (form) {
    case Form::Empty:
    case Form::Fluid:
    case Form::BubbleColumn:
    case Form::WetFence:
    case Form::DryFence:
    case Form::Chest: return 0;
    case Form::Full:
    case Form::SealedWater:
    case Form::Blocked: return 15;
    case Form::Ladder: return d == wall() ? 15 : 0;
    case Form::Slab:
      if (d.y > 0) return top ? 15 : 0;
      if (d.y < 0) return top ? 0 : 15;
      // On side faces bits 0 and 1 are the lower quarters, so a bottom slab beside a top slab
      // gives 3 | 12 = 15 and closes the face.
      return top ? 12 : 3;
    case Form::Stairs:
      if (d.x < 0) return stairs_face(octants, {0, 2, 4, 6});
      if (d.x > 0) return stairs_face(octants, {1, 3, 5, 7});
      if (d.y < 0) return stairs_face(octants, {0, 1, 2, 3});
      if (d.y > 0) return stairs_face(octants, {4, 5, 6, 7});
      if (d.z < 0) return stairs_face(octants, {0, 1, 4, 5});
      return stairs_face(octants, {2, 3, 6, 7});
  }
  return 15;
}

bool FluidCell::holds_fluid(FluidState::Fluid kind) const {
  // Flowing fluid does not count as held, so can_receive still accepts the same kind there.
  if (fluid_form(form)) return fluid.fluid == kind && fluid.source;
  if (waterlogged_form(form)) return kind == FluidState::Fluid::Water && waterlogged;
  return false;
}

bool FluidCell::can_receive(FluidState::Fluid kind) const {
  switch (form) {
    case Form::Empty: return true;
    case Form::Fluid:
    case Form::DryFence:
    case Form::Ladder:
    case Form::Slab:
    case Form::Stairs:
    case Form::Chest: return !holds_fluid(kind);
    default: return false;
  }
}

std::optional<FluidState> FluidCell::carried_fluid() const {
  if (fluid_form(form)) return fluid;
  if (waterlogged_form(form) && waterlogged) return kWaterSource;
  return std::nullopt;
}

namespace fluid_sim {

bool face_open_between(const FluidCell& a, const FluidCell& b, const IVec3& d) {
  return (a.face_mask(d) | b.face_mask(IVec3{-d.x, -d.y, -d.z})) != 15;
}

}  // namespace fluid_sim
}  // namespace loam
