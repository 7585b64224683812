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
struct alignas(8) FluidCell {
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
  bool waterlogged : 1 = false;
  bool top : 1 = false;
  // The ladder's wall, the unit offset from the ladder toward its supporting block, as an index of
  // kWalls. Kept in bits so the whole cell fits one register.
  std::uint8_t wall_index : 3 = 0;
  std::uint8_t octants = 0;  // bit k: octant k, x half k & 1, z half (k >> 1) & 1, y half (k >> 2) & 1
  FluidState fluid{};

  static constexpr std::array<IVec3, 6> kWalls = {
      {{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}}};

  static constexpr FluidCell empty() { return FluidCell{Form::Empty}; }
  static constexpr FluidCell full() { return FluidCell{Form::Full}; }
  static constexpr FluidCell blocked() { return FluidCell{Form::Blocked}; }
  static constexpr FluidCell dry_fence() { return FluidCell{Form::DryFence}; }
  // `Fluid`, `BubbleColumn`, `SealedWater` or `WetFence` with the fluid it holds.
  static constexpr FluidCell holding(Form form, FluidState fluid) { return FluidCell{form, false, false, 0, 0, fluid}; }
  static constexpr FluidCell of_fluid(FluidState fluid) { return holding(Form::Fluid, fluid); }
  // `wall` must be a unit axis offset.
  static constexpr FluidCell ladder(bool waterlogged, IVec3 wall) {
    std::uint8_t index = 0;
    for (std::uint8_t i = 0; i < kWalls.size(); ++i) {
      if (kWalls[i] == wall) index = i;
    }
    return FluidCell{Form::Ladder, waterlogged, false, index};
  }
  static constexpr FluidCell slab(bool top, bool waterlogged) { return FluidCell{Form::Slab, waterlogged, top}; }
  static constexpr FluidCell stairs(std::uint8_t octants, bool waterlogged) {
    return FluidCell{Form::Stairs, waterlogged, false, 0, octants};
  }
  static constexpr FluidCell chest(bool waterlogged) { return FluidCell{Form::Chest, waterlogged}; }

  constexpr IVec3 wall() const { return kWalls[wall_index]; }

  // These are asked dozens of times per fluid tick, so they are defined inline below.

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

  // Forms that hold a fluid of their own, and forms that can only be waterlogged.
  constexpr bool holds_own_fluid() const {
    return form == Form::Fluid || form == Form::BubbleColumn || form == Form::SealedWater || form == Form::WetFence;
  }
  constexpr bool waterlogged_form() const {
    return form == Form::Ladder || form == Form::Slab || form == Form::Stairs || form == Form::Chest;
  }

  friend bool operator==(const FluidCell&, const FluidCell&) = default;
};

static_assert(sizeof(FluidCell) <= 8);

namespace detail {

// Quarter bits 0 to 3 of a stairs face from these octants of its mask, in order.
inline std::uint8_t stairs_face(std::uint8_t octants, int a, int b, int c, int d) {
  return static_cast<std::uint8_t>((octants >> a & 1) | (octants >> b & 1) << 1 | (octants >> c & 1) << 2 |
                                   (octants >> d & 1) << 3);
}

}  // namespace detail

inline std::uint8_t FluidCell::face_mask(const IVec3& d) const {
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
      return top ? 12 : 3;
    case Form::Stairs:
      if (d.x < 0) return detail::stairs_face(octants, 0, 2, 4, 6);
      if (d.x > 0) return detail::stairs_face(octants, 1, 3, 5, 7);
      if (d.y < 0) return detail::stairs_face(octants, 0, 1, 2, 3);
      if (d.y > 0) return detail::stairs_face(octants, 4, 5, 6, 7);
      if (d.z < 0) return detail::stairs_face(octants, 0, 1, 4, 5);
      return detail::stairs_face(octants, 2, 3, 6, 7);
  }
  return 15;
}

inline bool FluidCell::holds_fluid(FluidState::Fluid kind) const {
  if (holds_own_fluid()) return fluid.fluid == kind && fluid.source;
  if (waterlogged_form()) return kind == FluidState::Fluid::Water && waterlogged;
  return false;
}

inline bool FluidCell::can_receive(FluidState::Fluid kind) const {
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

inline std::optional<FluidState> FluidCell::carried_fluid() const {
  if (holds_own_fluid()) return fluid;
  if (waterlogged_form() && waterlogged) return FluidState{FluidState::Fluid::Water, true, false, 8};
  return std::nullopt;
}

namespace fluid_sim {

// Fluid passes between two neighbouring cells unless their masks of the shared face cover it whole
// together; `direction` points from `a` to `b`.
inline bool face_open_between(const FluidCell& a, const FluidCell& b, const IVec3& direction) {
  return (a.face_mask(direction) | b.face_mask(IVec3{-direction.x, -direction.y, -direction.z})) != 15;
}

}  // namespace fluid_sim
}  // namespace loam
