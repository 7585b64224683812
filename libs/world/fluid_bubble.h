#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "core/position.h"
#include "world/block_state.h"
#include "world/collision.h"
#include "world/fluid_entity.h"
#include "world/movement.h"

namespace loam {

// A bubble column a moving box touches.
struct BubbleContact {
  IVec3 position{};         // relative to the origin
  std::uint8_t drag = 0;    // 1: it pulls down, 0: it pushes up
  std::uint8_t at_top = 0;  // 1: nothing stands above it
  friend bool operator==(const BubbleContact&, const BubbleContact&) = default;
};

// One block the block-contact walk of the entity code met.
struct BlockContact {
  IVec3 position{};          // relative to the origin
  std::uint8_t step = 0;     // index of the movement sub-step, 0 to 2
  std::uint8_t kind = 0;     // 3: a bubble column
  std::uint8_t variant = 0;  // for a bubble column, its drag flag
  friend bool operator==(const BlockContact&, const BlockContact&) = default;
};

inline constexpr std::uint8_t kBubbleColumnContact = 3;

// The entity code's walk of the blocks a box touches while it moves, and its test whether a contact
// still overlaps the box on the step's axis; passed in so this library needs no entity code.
class BlockContactWalk {
 public:
  virtual ~BlockContactWalk() = default;
  virtual std::optional<std::vector<BlockContact>> collect(const Aabb& box, const DVec3& movement,
                                                           const DVec3& order) = 0;
  virtual bool still_touching(const Aabb& box, const DVec3& movement, const DVec3& order,
                              const BlockContact& contact) = 0;
};

namespace fluid {

// The most blocks the quick check for columns near a moving box looks at.
inline constexpr std::uint64_t kMaxBubbleScanBlocks = 4096;

// The blocks, inclusive, that the quick check for columns reads along the box's path: none when the
// box or its movement is not finite, the box is too thin, the path leaves the coordinate range or it
// covers more than `kMaxBubbleScanBlocks` blocks (then only the full walk can tell).
struct BubbleScanBounds {
  std::array<std::int32_t, 3> lo{}, hi{};
};
std::optional<BubbleScanBounds> bubble_scan_bounds(const Aabb& box, const DVec3& movement);

// A well-formed bubble column's "drag": True pulls down, False pushes up, None for anything else.
// The bubble-column staging asks it of the value states it builds, which have no id.
OptionalBool bubble_column_drag(const BlockState& state);
OptionalBool bubble_column_drag(const BlockState& state, const BlockTraits& traits);
// What stands above a column: True when nothing (the column's top), False when something, None when
// the state does not read consistently with its cached collision box count and fluid.
OptionalBool bubble_column_top_state(const BlockState& state, const BlockTraits& traits, std::size_t box_count,
                                     const std::optional<FluidState>& cached_fluid);
// The bubble columns the box touches while it moves, in the walk's order; none when they cannot be
// evaluated.
std::optional<std::vector<BubbleContact>> bubble_column_contacts(const FluidQueryContext& context, const Aabb& box,
                                                                 const DVec3& movement, const DVec3& order,
                                                                 BlockContactWalk& walk);

}  // namespace fluid
}  // namespace loam
