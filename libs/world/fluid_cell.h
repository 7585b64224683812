#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "core/position.h"
#include "world/block_state.h"

namespace loam {

// What the fluid simulation sees of one block: what a fluid can do with it (flow in, cross one of
// its faces, stay inside) and which fluid it already holds. Recomputed on every question and never
// stored in the world, so it stays a small value.
struct FluidCell {
  enum class Form : std::uint8_t {
    Empty = 0,         // air, or a plant that fluids wash away
    Full = 1,          // one full cube
    Fluid = 2,         // a water or lava block
    BubbleColumn = 3,  // fluid: the state's
    SealedWater = 4,   // copper grates and leaves holding water; fluid: the state's
    WetFence = 5,      // fluid: the state's
    DryFence = 6,
    Ladder = 7,  // waterlogged, wall
    Slab = 8,    // top, waterlogged
    Stairs = 9,  // octants, waterlogged
    Chest = 10,  // waterlogged
    Blocked = 11,
  };

  Form form = Form::Blocked;
  bool waterlogged = false;
  bool top = false;
  std::uint8_t octants = 0;  // bit k: octant k, x half k & 1, z half (k >> 1) & 1, y half (k >> 2) & 1
  FluidState fluid{};
  // The ladder's wall as a unit offset from the ladder toward its supporting block; kept in bytes
  // so the cell stays within 16 bytes.
  std::array<std::int8_t, 3> wall_offset{};

  static constexpr FluidCell empty() { return FluidCell{Form::Empty}; }
  static constexpr FluidCell full() { return FluidCell{Form::Full}; }
  static constexpr FluidCell blocked() { return FluidCell{Form::Blocked}; }
  static constexpr FluidCell dry_fence() { return FluidCell{Form::DryFence}; }
  // `Fluid`, `BubbleColumn`, `SealedWater` or `WetFence` with the fluid it holds.
  static constexpr FluidCell holding(Form form, FluidState fluid) { return FluidCell{form, false, false, 0, fluid}; }
  static constexpr FluidCell of_fluid(FluidState fluid) { return holding(Form::Fluid, fluid); }
  static constexpr FluidCell ladder(bool waterlogged, IVec3 wall) {
    return FluidCell{
        Form::Ladder,
        waterlogged,
        false,
        0,
        {},
        {static_cast<std::int8_t>(wall.x), static_cast<std::int8_t>(wall.y), static_cast<std::int8_t>(wall.z)}};
  }
  static constexpr FluidCell slab(bool top, bool waterlogged) { return FluidCell{Form::Slab, waterlogged, top}; }
  static constexpr FluidCell stairs(std::uint8_t octants, bool waterlogged) {
    return FluidCell{Form::Stairs, waterlogged, false, octants};
  }
  static constexpr FluidCell chest(bool waterlogged) { return FluidCell{Form::Chest, waterlogged}; }

  IVec3 wall() const { return {wall_offset[0], wall_offset[1], wall_offset[2]}; }

  // The quarters (bits 0 to 3, 15 = the whole face) of the face toward `direction` that the block
  // covers. Two cells touching across a face number its quarters alike.
  std::uint8_t face_mask(const IVec3& direction) const;
  // Whether the cell holds a source of `kind`.
  bool holds_fluid(FluidState::Fluid kind) const;
  // Whether a fluid of `kind` may flow into the cell at all; what it writes there is the
  // simulation's choice.
  bool can_receive(FluidState::Fluid kind) const;
  // The fluid the cell carries; a waterlogged ladder, slab, stairs or chest carries a water source.
  std::optional<FluidState> carried_fluid() const;

  friend bool operator==(const FluidCell&, const FluidCell&) = default;
};

static_assert(sizeof(FluidCell) <= 16);

namespace fluid_sim {

// p + d, or none when a coordinate leaves the 32-bit range.
constexpr std::optional<IVec3> offset(const IVec3& p, const IVec3& d) {
  IVec3 r;
  if (__builtin_add_overflow(p.x, d.x, &r.x) || __builtin_add_overflow(p.y, d.y, &r.y) ||
      __builtin_add_overflow(p.z, d.z, &r.z))
    return std::nullopt;
  return r;
}

// Fluid passes between two neighbouring cells unless their masks of the shared face cover it whole
// together; `direction` points from `a` to `b`.
bool face_open_between(const FluidCell& a, const FluidCell& b, const IVec3& direction);

}  // namespace fluid_sim
}  // namespace loam
