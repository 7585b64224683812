#pragma once

#include <cstdint>
#include <span>

#include "core/position.h"
#include "session/blocks/movement/movement_queries.h"
#include "world/block_world.h"
#include "world/collision.h"
#include "world/movement.h"

namespace loam {

// The block an entity stands on, when one was found.
struct SupportingBlock {
  bool found = false;
  IVec3 pos;  // local frame; meaningless while `found` is false
  friend bool operator==(const SupportingBlock&, const SupportingBlock&) = default;
};

// Answers the collision boxes of the block in a local cell; an empty answer is no collision. It
// refers to its world and never owns it, so it is built on the spot for each move.
class BlockShapeSource {
 public:
  using Lookup = std::span<const ShapeBox> (*)(const void* context, const IVec3& cell);

  BlockShapeSource(const void* context, Lookup lookup) : context_(context), lookup_(lookup) {}

  // Any callable `(const IVec3&) -> std::span<const ShapeBox>`; it must outlive the source.
  template <typename F>
  static BlockShapeSource of(const F& lookup) {
    return BlockShapeSource(&lookup, [](const void* c, const IVec3& cell) -> std::span<const ShapeBox> {
      return (*static_cast<const F*>(c))(cell);
    });
  }

  std::span<const ShapeBox> boxes_at(const IVec3& cell) const { return lookup_(context_, cell); }

 private:
  const void* context_;
  Lookup lookup_;
};

namespace movement {

inline constexpr ShapeBox kUnitCube{0, 0, 0, 1, 1, 1};
inline constexpr ShapeBox kPathBox{0, 0, 0, 1, 0.9375f, 1};

inline constexpr float kPlayerHalfWidth = 0.3f;
inline constexpr float kPlayerStepHeight = 0.6f;
inline constexpr float kStandingHeight = 1.8f;
inline constexpr float kCrouchingHeight = 1.5f;
inline constexpr float kSwimmingHeight = 0.6f;

// The demo world: air has no boxes, farmland and dirt paths the path box, everything else is a cube.
BlockShapeSource demo_shape_source(const BlockWorld& world);
std::span<const ShapeBox> demo_boxes_at(const BlockWorld& world, const IVec3& cell);
// The saved world through the game's collision shape cache.
BlockShapeSource saved_shape_source(const MovementQueryContext& context);

// (x - 0.3f, y, z - 0.3f) to (x + 0.3f, y + height, z + 0.3f).
Aabb player_box(const DVec3& position, float height);

// The motion left of `motion` after clipping against the blocks round the swept box and stepping
// up onto obstacles no higher than `step_height`.
DVec3 move_box_against_blocks(const Aabb& box, const DVec3& motion, bool on_ground, float step_height,
                              const BlockShapeSource& source);
// The cells, offsets inclusive, that the move, the free-box test and the support search read.
struct CellBounds {
  IVec3 lo;
  IVec3 hi;
};
CellBounds move_cells(const Aabb& box, const DVec3& motion, float step_height);
// The move with its `move_cells` already at hand.
DVec3 move_box_against_blocks(const Aabb& box, const DVec3& motion, bool on_ground, float step_height,
                              const CellBounds& cells, const BlockShapeSource& source);
CellBounds box_cells(const Aabb& box);
CellBounds support_cells(const DVec3& position, double half_width, const DVec3& offset);

// The player's move: its box at `position` with `height`, and the step height 0.6f.
DVec3 move_box_against_blocks(const DVec3& position, float height, const DVec3& motion, bool on_ground,
                              const BlockShapeSource& source);

// Whether no collision box of any block overlaps the box; touching faces do not overlap.
bool box_is_free(const Aabb& box, const BlockShapeSource& source);
// Whether a player box of `height` (1.8f, 1.5f or 0.6f) fits at `position`.
bool player_box_fits(const DVec3& position, float height, const BlockShapeSource& source);

inline constexpr double kOverlapSlack = 1e-7;

// Whether the boxes of the block in `cell` overlap `e`, as the free-box test reads each cell; inline,
// since it runs per cell. A lone unit cube is tested exactly; every other shape is shrunk by the
// slack on every side, so that an entity resting on a partial block is not caught in it by rounding.
inline bool cell_overlaps(const Aabb& e, std::span<const ShapeBox> boxes, const IVec3& cell) {
  const double s = boxes.size() == 1 && boxes[0] == kUnitCube ? 0.0 : kOverlapSlack;
  const double i = cell.x, j = cell.y, k = cell.z;
  for (const ShapeBox& b : boxes) {
    if (e.max[0] > static_cast<double>(b.min_x) + i + s && e.max[1] > static_cast<double>(b.min_y) + j + s &&
        e.max[2] > static_cast<double>(b.min_z) + k + s && e.min[0] < static_cast<double>(b.max_x) + i - s &&
        e.min[1] < static_cast<double>(b.max_y) + j - s && e.min[2] < static_cast<double>(b.max_z) + k - s) {
      return true;
    }
  }
  return false;
}

// The block nearest to `position` whose boxes reach into the thin probe just under the feet of a box
// of half-width `half_width` shifted by `offset`; ties go to the greater y, then z, then x.
SupportingBlock find_supporting_block(const DVec3& position, double half_width, const DVec3& offset,
                                      const BlockShapeSource& source);
// The same search fed one cell at a time, each cell of `cells()` once. For a finite position and
// offset the order of the cells does not matter: the nearest, then the greatest, cell wins.
class SupportSearch {
 public:
  SupportSearch(const DVec3& position, double half_width, const DVec3& offset);
  CellBounds cells() const { return cells_; }
  void visit(const IVec3& cell, std::span<const ShapeBox> boxes);
  const SupportingBlock& result() const { return best_; }

 private:
  DVec3 position_;
  Aabb probe_;
  CellBounds cells_;
  SupportingBlock best_;
  double best_distance_ = 0.0;
};
// The search after a move: straight under the entity, then, unless the previous search found nothing
// (`previous_none`), once more with the horizontal part of `moved` reversed, so an entity that just
// stepped off a block still stands on it.
SupportingBlock find_support_after_move(const DVec3& position, double half_width, const DVec3& moved,
                                        bool previous_none, const BlockShapeSource& source);

// The block an entity stands on (saved world): a fence, wall or fence gate supporting it counts
// itself, anything else the cell 0.2f below the feet.
IVec3 on_block_pos(const MovementQueryContext& context, const DVec3& position, const SupportingBlock& support);
// The block below that affects movement: the cell 0.500001f below the feet, or a supporting wall or
// fence gate itself.
IVec3 supporting_block_pos(const MovementQueryContext& context, const DVec3& position, const SupportingBlock& support);
// The demo world's on-block position, which has no fences or walls.
IVec3 demo_on_block_pos(const DVec3& position, const SupportingBlock& support);

Aabb expand_box_by_motion(const Aabb& box, const DVec3& motion);

// The grid `compile_block_shape` gives a shape of one box, written into `grid`'s own arrays.
void compile_lone_box_into(ShapeGrid& grid, const IVec3& position, const ShapeBox& box);

}  // namespace movement
}  // namespace loam
