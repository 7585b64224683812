#include "session/game/state/saved_entity_world.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <span>

#include "core/saturating.h"
#include "gamedata/tags/block_tags.h"
#include "session/blocks/growth/entity_rain.h"
#include "session/entities/fire_contact.h"
#include "session/entities/movement.h"
#include "session/entities/orb_tick.h"
#include "session/entities/player_view.h"
#include "session/game/state/game_reads.h"
#include "session/game/state/loaded_game.h"
#include "session/items/damage_resistance.h"
#include "session/items/recipe_book.h"
#include "world/block_traits.h"
#include "world/fluid_entity.h"

namespace loam {
namespace {

std::optional<IVec3> found(const SupportingBlock& support) {
  if (!support.found) return std::nullopt;
  return support.pos;
}

std::optional<SavedUuid> player_uuid(const PlayerState& player) {
  if (!player.identity) return std::nullopt;
  SavedUuid out{};
  for (std::size_t i = 0; i < 4; ++i) out[i] = static_cast<std::int32_t>((*player.identity)[i]);
  return out;
}

// The fluid a block holds through the query context's table, read through a cursor; none also where
// the world cannot be read (`loaded` false).
struct CursorFluid {
  bool loaded = false;
  FluidState::Fluid fluid = FluidState::Fluid::None;
};

CursorFluid fluid_through(BlockCursor& cursor, const FluidQueryContext& c, const IVec3& offset) {
  const auto [loaded, id] = cursor.full_chunk_block_at(c.origin, c.min_y, c.max_y, offset, c.air_state);
  if (!loaded) return {};
  return {true, id < c.fluids.size() ? c.fluids[id].fluid : FluidState::Fluid::None};
}

// The cells the fluid contact of a box covers, as its block loops run them; empty when the loops
// run no cell, none when they are too many to be worth a first look.
struct CellRange {
  std::int64_t lo[3]{};
  std::int64_t hi[3]{};
};
constexpr std::int64_t kQuickLookCells = 256;

// The bits of a state kind.
constexpr std::uint8_t kKnownState = 1, kDryState = 2, kNoColumnState = 4;

// Visits the cells x0 to x1 of one row (offsets from the origin) as `full_chunk_block_at` reads
// them, `visit(loaded, id)`, a section at a time; stops at the first false.
template <typename Visit>
bool each_in_row(BlockCursor& cursor, const FluidQueryContext& c, std::int64_t x0, std::int64_t x1, std::int64_t y,
                 std::int64_t z, const Visit& visit) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  const std::int64_t ay = y + c.origin.y, az = z + c.origin.z;
  const std::int64_t end = x1 + c.origin.x;
  std::int64_t ax = x0 + c.origin.x;
  if (ay < kLow || ay > kHigh || az < kLow || az > kHigh || ax < kLow || end > kHigh) {
    for (std::int64_t x = x0; x <= x1; ++x) {
      const IVec3 p{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)};
      const auto [loaded, id] = cursor.full_chunk_block_at(c.origin, c.min_y, c.max_y, p, c.air_state);
      if (!visit(loaded, id)) return false;
    }
    return true;
  }
  const bool outside = ay < c.min_y || ay >= c.max_y;
  while (ax <= end) {
    const std::int64_t stop = std::min(end, ax | 15);
    BlockCursor::Read read = BlockCursor::Read::Unloaded;
    const BlockStateId* ids = cursor.row(
        IVec3{static_cast<std::int32_t>(ax), static_cast<std::int32_t>(ay), static_cast<std::int32_t>(az)}, read);
    const bool loaded = read != BlockCursor::Read::Unloaded;
    for (std::int64_t i = 0; i <= stop - ax; ++i) {
      if (!visit(loaded, loaded && !outside && ids != nullptr ? ids[i] : c.air_state)) return false;
    }
    ax = stop + 1;
  }
  return true;
}

// Visits every cell of a range (offsets from the origin) as `full_chunk_block_at` reads them,
// `visit(loaded, id)`, a section at a time, so that the cursor is asked once per section rather than
// once per row; stops at the first false. Every cell must answer true, so the order is free.
template <typename Visit>
bool each_in_range(BlockCursor& cursor, const FluidQueryContext& c, const CellRange& r, const Visit& visit) {
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  const std::int64_t origin[3] = {c.origin.x, c.origin.y, c.origin.z};
  std::int64_t lo[3], hi[3];
  bool fits = true;
  for (int a = 0; a < 3; ++a) {
    if (r.hi[a] < r.lo[a]) return true;
    lo[a] = r.lo[a] + origin[a];
    hi[a] = r.hi[a] + origin[a];
    fits = fits && lo[a] >= kLow && hi[a] <= kHigh;
  }
  if (!fits) {
    for (std::int64_t y = r.lo[1]; y <= r.hi[1]; ++y) {
      for (std::int64_t z = r.lo[2]; z <= r.hi[2]; ++z) {
        if (!each_in_row(cursor, c, r.lo[0], r.hi[0], y, z, visit)) return false;
      }
    }
    return true;
  }
  return cursor.each_piece(
      lo[0], hi[0], lo[1], hi[1], lo[2], hi[2], [&](const BlockCursor::Piece& p) __attribute__((always_inline)) {
        const bool loaded = p.read != BlockCursor::Read::Unloaded;
        if (p.first != nullptr) {
          // An array of few ids that all answer true answers for every cell of the piece; the
          // layers outside the build height read as air all the same.
          if (!p.few.empty() && std::ranges::all_of(p.few, [&](BlockStateId id) { return visit(true, id); })) {
            return !((p.y0 < c.min_y || p.y1 >= c.max_y) && !visit(true, c.air_state));
          }
        }
        const std::size_t count = p.row_cells();
        for (std::int64_t y = p.y0; y <= p.y1; ++y) {
          if (p.first == nullptr || y < c.min_y || y >= c.max_y) {
            // The whole layer of the section reads as air.
            if (!visit(loaded, c.air_state)) return false;
            continue;
          }
          for (std::int64_t z = p.z0; z <= p.z1; ++z) {
            const BlockStateId* row = p.first + (y - p.y0) * 256 + (z - p.z0) * 16;
            for (std::size_t i = 0; i < count; ++i) {
              if (!visit(loaded, row[i])) return false;
            }
          }
        }
        return true;
      });
}

// Whether a range is small enough for a first look, or empty.
bool fits_first_look(const CellRange& r) {
  std::int64_t cells = 1;
  for (int a = 0; a < 3; ++a) {
    if (r.hi[a] < r.lo[a]) return true;
    cells *= r.hi[a] - r.lo[a] + 1;
    if (cells > kQuickLookCells) return false;
  }
  return true;
}

// Whether no cell of a range holds a fluid (unloaded cells hold none); false also when the range
// is too large for a first look. `kind_of(id)` gives a state's kind bits.
template <typename KindOf>
bool range_has_no_fluid(BlockCursor& cursor, const FluidQueryContext& c, const CellRange& r, bool unloaded_is_fluid,
                        const KindOf& kind_of) {
  if (!fits_first_look(r)) return false;
  const auto dry = [&](bool loaded, BlockStateId id) {
    if (!loaded) return !unloaded_is_fluid;
    return (kind_of(id) & kDryState) != 0;
  };
  return each_in_range(cursor, c, r, dry);
}

constexpr ShapeBox kFullBlockBoxes[] = {kFullBlockBox};

enum class Walk : std::uint8_t { Whole, Stopped, Unfit };

// The collision boxes of a cell as `collision_boxes_at` answers them, from what the cursor read.
struct CellShape {
  std::span<const std::optional<CollisionShape>> shapes;
  std::span<const ShapeBox> operator()(bool loaded, BlockStateId id) const {
    if (!loaded || id >= shapes.size() || !shapes[id]) return kFullBlockBoxes;
    return *shapes[id];
  }
};

// Visits every cell of the bounds (offsets from the origin) with what `answer(loaded, id)` makes of
// the block `collision_boxes_at` reads there, `visit(cell, answer)`, a section at a time, so that
// the cursor is asked once per section rather than once per cell, until a visit answers false;
// Unfit, visiting nothing, where the bounds leave the coordinate range. Inlined, so that the
// per-cell loops are the caller's own.
template <typename Answer, typename Visit>
[[gnu::always_inline]] inline Walk each_cell_in(BlockCursor& cursor, const MovementQueryContext& c,
                                                const movement::CellBounds& cells, const Answer& answer,
                                                const Visit& visit) {
  const IVec3& lo = cells.lo;
  const IVec3& hi = cells.hi;
  if (hi.x < lo.x || hi.y < lo.y || hi.z < lo.z) return Walk::Whole;
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  const std::int64_t ax0 = std::int64_t{lo.x} + c.base.x, ax1 = std::int64_t{hi.x} + c.base.x;
  const std::int64_t ay0 = std::int64_t{lo.y} + c.base.y, ay1 = std::int64_t{hi.y} + c.base.y;
  const std::int64_t az0 = std::int64_t{lo.z} + c.base.z, az1 = std::int64_t{hi.z} + c.base.z;
  if (ax0 < kLow || ax1 > kHigh || ay0 < kLow || ay1 > kHigh || az0 < kLow || az1 > kHigh) return Walk::Unfit;
  // Offsets of absolute coordinates known to lie within the bounds.
  const auto offset = [](std::int64_t absolute, std::int32_t base) {
    return static_cast<std::int32_t>(absolute - base);
  };
  const bool whole = cursor.each_piece(
      ax0, ax1, ay0, ay1, az0, az1, [&](const BlockCursor::Piece& p) __attribute__((always_inline)) {
        const bool loaded = p.read != BlockCursor::Read::Unloaded;
        const auto row_cells = static_cast<std::int32_t>(p.row_cells());
        const std::int32_t x0 = offset(p.x0, c.base.x);
        for (std::int64_t y = p.y0; y <= p.y1; ++y) {
          const std::int32_t oy = offset(y, c.base.y);
          const bool outside = y < c.min_y || y >= c.max_y;
          if (p.first == nullptr || outside || p.few.size() == 1) {
            // The whole layer of the section reads as one block.
            const auto same = p.first == nullptr || outside ? answer(loaded, c.air) : answer(true, p.few[0]);
            for (std::int64_t z = p.z0; z <= p.z1; ++z) {
              const std::int32_t oz = offset(z, c.base.z);
              for (std::int32_t i = 0; i < row_cells; ++i) {
                if (!visit(IVec3{x0 + i, oy, oz}, same)) return false;
              }
            }
            continue;
          }
          for (std::int64_t z = p.z0; z <= p.z1; ++z) {
            const std::int32_t oz = offset(z, c.base.z);
            const BlockStateId* row = p.first + (y - p.y0) * 256 + (z - p.z0) * 16;
            for (std::int32_t i = 0; i < row_cells; ++i) {
              if (!visit(IVec3{x0 + i, oy, oz}, answer(true, row[i]))) return false;
            }
          }
        }
        return true;
      });
  return whole ? Walk::Whole : Walk::Stopped;
}

// `each_cell_in` with the cells' collision boxes.
template <typename Visit>
[[gnu::always_inline]] inline Walk each_shape_in(BlockCursor& cursor, const MovementQueryContext& c,
                                                 const movement::CellBounds& cells, const Visit& visit) {
  return each_cell_in(cursor, c, cells, CellShape{c.collision_shapes}, visit);
}

// The collision boxes of every cell of a range, kept by cell for the queries that ask the cells one
// by one in their own order.
class RangeShapes {
 public:
  enum class Fill : std::uint8_t { TooLarge, Empty, Boxes };

  // Empty when no cell has a box; TooLarge, keeping nothing, where the range is not worth reading
  // ahead or leaves the coordinate range.
  Fill fill(BlockCursor& cursor, const MovementQueryContext& c, const movement::CellBounds& cells) {
    const IVec3& lo = cells.lo;
    const IVec3& hi = cells.hi;
    std::int64_t count = 1;
    for (const std::int64_t extent :
         {std::int64_t{hi.x} - lo.x, std::int64_t{hi.y} - lo.y, std::int64_t{hi.z} - lo.z}) {
      if (extent < 0) return Fill::Empty;
      count *= extent + 1;
      if (count > kQuickLookCells) return Fill::TooLarge;
    }
    lo_ = lo;
    nx_ = std::int64_t{hi.x} - lo.x + 1;
    ny_ = std::int64_t{hi.y} - lo.y + 1;
    nz_ = std::int64_t{hi.z} - lo.z + 1;
    bool boxes = false;
    const auto keep = [&](const IVec3& cell, std::span<const ShapeBox> b) {
      cells_[((std::int64_t{cell.y} - lo_.y) * nz_ + (std::int64_t{cell.z} - lo_.z)) * nx_ + (cell.x - lo_.x)] = {
          b.data(), b.size()};
      boxes = boxes || !b.empty();
      return true;
    };
    if (each_shape_in(cursor, c, cells, keep) == Walk::Unfit) {
      nx_ = 0;
      return Fill::TooLarge;
    }
    return boxes ? Fill::Boxes : Fill::Empty;
  }

  // The boxes of a cell of the range filled; the cursor's own answer outside it and after TooLarge.
  std::span<const ShapeBox> at(const MovementQueryContext& c, BlockCursor& cursor, const IVec3& cell) const {
    const std::int64_t x = std::int64_t{cell.x} - lo_.x, y = std::int64_t{cell.y} - lo_.y,
                       z = std::int64_t{cell.z} - lo_.z;
    if (x < 0 || x >= nx_ || y < 0 || y >= ny_ || z < 0 || z >= nz_) return collision_boxes_at(c, cursor, cell);
    const Cell& kept = cells_[(y * nz_ + z) * nx_ + x];
    return {kept.boxes, kept.size};
  }

 private:
  // Left unset until filled: a range is written whole before any cell of it is read.
  struct Cell {
    const ShapeBox* boxes;
    std::size_t size;
  };
  IVec3 lo_;
  std::int64_t nx_ = 0, ny_ = 0, nz_ = 0;
  Cell cells_[kQuickLookCells];
};

}  // namespace

SavedEntityWorld::SavedEntityWorld(LoadedGame& game, Rain raining)
    : game_(game),
      world_(&game.world.world),
      change_epoch_(&game.world.change_epoch),
      resident_epoch_(&game.world.resident_change_epoch),
      movement_(movement_query_context(BlockReads(game))),
      fluids_(fluid_query_context(BlockReads(game))),
      raining_(raining),
      cursor_(*game.world.world),
      epochs_{game.world.change_epoch, game.world.resident_change_epoch} {}

void SavedEntityWorld::refresh() {
  // A changed block or chunk may have replaced the world or the arrays the cursor points at, and
  // it invalidates the scans the plain-space cache remembers.
  dry_sweep_.known = false;
  free_box_.known = false;
  const std::array<std::uint64_t, 2> now{game_.world.change_epoch, game_.world.resident_change_epoch};
  if (now != epochs_ || &cursor_.world() != game_.world.world.get()) {
    movement_ = movement_query_context(BlockReads(game_));
    fluids_ = fluid_query_context(BlockReads(game_));
    cursor_ = BlockCursor(*game_.world.world);
    plain_.entries.clear();
    state_kinds_.clear();
    epochs_ = now;
  }
  if (kinds_registry_ != game_.world.world->block_states.instance()) {
    state_kinds_.clear();
    kinds_registry_ = game_.world.world->block_states.instance();
  }
}

std::uint8_t SavedEntityWorld::learn_state_kind(BlockStateId id) {
  const LoadedWorld& world = *fluids_.world;
  std::uint8_t kind = kKnownState;
  if (id >= fluids_.fluids.size() || fluids_.fluids[id].fluid == FluidState::Fluid::None) kind |= kDryState;
  if (world.state(id) != nullptr && !world.traits(id).is(NamedBlock::BubbleColumn)) kind |= kNoColumnState;
  if (id >= state_kinds_.size()) state_kinds_.resize(std::max<std::size_t>(id + 1, world.block_states.size()), 0);
  state_kinds_[id] = kind;
  return kind;
}

// A move reads its cells ahead when there are few; where none of them has a box it needs no search.
DVec3 SavedEntityWorld::move_box(const Aabb& box, const DVec3& motion, bool on_ground) {
  BlockCursor& cursor = this->cursor();
  const movement::CellBounds cells = movement::move_cells(box, motion, 0.0f);
  RangeShapes shapes;
  // With no boxes to clip against, the move is the motion itself.
  if (shapes.fill(cursor, movement_, cells) == RangeShapes::Fill::Empty) return motion;
  const auto boxes = [this, &cursor, &shapes](const IVec3& cell) { return shapes.at(movement_, cursor, cell); };
  return movement::move_box_against_blocks(box, motion, on_ground, 0.0f, cells, BlockShapeSource::of(boxes));
}

bool SavedEntityWorld::box_is_free(const Aabb& box) {
  BlockCursor& cursor = this->cursor();
  if (free_box_.matches(box)) return free_box_.free;
  // Any overlapping cell gives the answer, so the cells may be read in any order.
  const auto free = [&box](const IVec3& cell, std::span<const ShapeBox> boxes) {
    return boxes.empty() || !movement::cell_overlaps(box, boxes, cell);
  };
  if (const Walk walk = each_shape_in(cursor, movement_, movement::box_cells(box), free); walk != Walk::Unfit)
    return walk == Walk::Whole;
  const auto boxes = [this, &cursor](const IVec3& cell) { return collision_boxes_at(movement_, cursor, cell); };
  return movement::box_is_free(box, BlockShapeSource::of(boxes));
}

std::optional<IVec3> SavedEntityWorld::find_supporting_block(const DVec3& position, double half_width,
                                                             const DVec3& offset) {
  BlockCursor& cursor = this->cursor();
  bool finite = std::isfinite(half_width);
  for (int a = 0; a < 3; ++a) finite = finite && std::isfinite(position[a]) && std::isfinite(offset[a]);
  if (finite) {
    movement::SupportSearch search(position, half_width, offset);
    // A cell without boxes never supports.
    const auto visit = [&search](const IVec3& cell, std::span<const ShapeBox> boxes) {
      if (!boxes.empty()) search.visit(cell, boxes);
      return true;
    };
    if (each_shape_in(cursor, movement_, search.cells(), visit) != Walk::Unfit) return found(search.result());
  }
  const auto boxes = [this, &cursor](const IVec3& cell) { return collision_boxes_at(movement_, cursor, cell); };
  return found(movement::find_supporting_block(position, half_width, offset, BlockShapeSource::of(boxes)));
}

EntityFluids SavedEntityWorld::fluids(const Aabb& box, double eye_y) {
  BlockCursor& cursor = this->cursor();
  // The contact's own block loops; where none of their cells holds a fluid it is no contact at all,
  // which a first look through the cursor shows without the full query.
  const auto start = [](double v) -> std::int64_t { return saturating_floor<std::int32_t>(v + 0.001); };
  const auto last = [](double v) -> std::int64_t {
    if (std::isnan(v)) return -1;
    return static_cast<std::int64_t>(saturating_cast<std::int32_t>(std::ceil(v - 0.001))) - 1;
  };
  const CellRange range{{start(box.min[0]), start(box.min[1]), start(box.min[2])},
                        {last(box.max[0]), last(box.max[1]), last(box.max[2])}};
  EntityFluids out{};
  const bool dry_walk = free_box_follows_ && free_walk_shows_dry(cursor, box);
  if (!(dry_walk && fits_first_look(range)) &&
      !range_has_no_fluid(cursor, fluids_, range, false, [this](BlockStateId id) { return state_kind(id); })) {
    const std::array<FluidContact, 2> contact = fluid::box_contact(box, eye_y, fluids_);
    out.water = contact[0];
    out.lava = contact[1];
  }
  const DVec3 centre{(box.min[0] + box.max[0]) / 2, box.min[1], (box.min[2] + box.max[2]) / 2};
  const IVec3 cell{saturating_floor<std::int32_t>(centre[0]), saturating_floor<std::int32_t>(centre[1]),
                   saturating_floor<std::int32_t>(centre[2])};
  // A cell the dry walk met holds no lava.
  const movement::CellBounds& walked = free_box_.cells;
  if (dry_walk && cell.x >= walked.lo.x && cell.x <= walked.hi.x && cell.y >= walked.lo.y && cell.y <= walked.hi.y &&
      cell.z >= walked.lo.z && cell.z <= walked.hi.z)
    return out;
  out.lava_at_block = fluid_through(cursor, fluids_, cell).fluid == FluidState::Fluid::Lava;
  return out;
}

bool SavedEntityWorld::free_walk_shows_dry(BlockCursor& cursor, const Aabb& box) {
  // The free-box walk reaches past the fluid query's range on every side (for a finite box), so
  // where it meets only dry or unloaded cells that range holds no fluid either. The walk's answer
  // is kept for the free-box test of the same box that follows.
  free_box_.known = false;
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(box.min[a]) || !std::isfinite(box.max[a])) return false;
  }
  struct ShapeAndDry {
    std::span<const ShapeBox> boxes;
    bool dry;
  };
  const CellShape shape_of{movement_.collision_shapes};
  const auto answer = [&](bool loaded, BlockStateId id) {
    return ShapeAndDry{shape_of(loaded, id), !loaded || (state_kind(id) & kDryState) != 0};
  };
  bool dry = true;
  const auto free = [&](const IVec3& cell, const ShapeAndDry& a) {
    dry = dry && a.dry;
    return a.boxes.empty() || !movement::cell_overlaps(box, a.boxes, cell);
  };
  const movement::CellBounds cells = movement::box_cells(box);
  const Walk walk = each_cell_in(cursor, movement_, cells, answer, free);
  if (walk == Walk::Unfit) return false;
  free_box_ = FreeBox{box, cells, walk == Walk::Whole, true};
  return walk == Walk::Whole && dry;
}

bool SavedEntityWorld::FreeBox::matches(const Aabb& b) const {
  if (!known) return false;
  for (int a = 0; a < 3; ++a) {
    if (std::bit_cast<std::uint64_t>(b.min[a]) != std::bit_cast<std::uint64_t>(box.min[a]) ||
        std::bit_cast<std::uint64_t>(b.max[a]) != std::bit_cast<std::uint64_t>(box.max[a]))
      return false;
  }
  return true;
}

std::optional<std::vector<std::uint8_t>> SavedEntityWorld::fluid_contacts(const Aabb& box, const DVec3& movement,
                                                                          const DVec3& requested) {
  BlockCursor& cursor = this->cursor();
  // The column query of the same move may have found the cells of the first look below loaded and
  // dry already: its range is this one, finite and in the coordinate range.
  if (dry_sweep_.matches(box, movement) && dry_sweep_.cells <= kQuickLookCells && std::isfinite(requested[0]) &&
      std::isfinite(requested[1]) && std::isfinite(requested[2])) {
    return std::vector<std::uint8_t>{};
  }
  // The walk goes axis by axis, each step's cells within the range of the whole move; with every
  // such cell loaded and dry, and the walk surely within its bounds, it meets nothing.
  bool clear = true;
  CellRange range;
  for (int a = 0; a < 3 && clear; ++a) {
    clear = std::isfinite(box.min[a]) && std::isfinite(box.max[a]) && std::isfinite(movement[a]) &&
            std::isfinite(requested[a]) && box.min[a] <= box.max[a];
    if (!clear) break;
    const double from = box.min[a] + std::min(movement[a], 0.0);
    const double to = box.max[a] + std::max(movement[a], 0.0);
    clear = from >= -2147483648.0 && to <= 2147483647.0 && std::isfinite(from) && std::isfinite(to);
    if (!clear) break;
    range.lo[a] = saturating_floor<std::int32_t>(from);
    range.hi[a] = saturating_floor<std::int32_t>(to);
  }
  if (clear) {
    std::int64_t cells = 1;
    for (int a = 0; a < 3; ++a) cells *= range.hi[a] - range.lo[a] + 1;
    // Three steps at most, each within the range: far inside the walk's own bound.
    static_assert(3 * kQuickLookCells <= static_cast<std::int64_t>(fluid::kMaxWalkBlocks));
    if (cells <= kQuickLookCells &&
        range_has_no_fluid(cursor, fluids_, range, true, [this](BlockStateId id) { return state_kind(id); })) {
      return std::vector<std::uint8_t>{};
    }
  }
  return fluid::touched_fluids(box, movement, requested, fluids_);
}

std::optional<EntityBlock> SavedEntityWorld::block_at(const IVec3& position) {
  const auto [loaded, id] =
      cursor().full_chunk_block_at(game_.world.origin, game_.world.min_y, game_.world.top, position, game_.blocks.air);
  if (!loaded) return std::nullopt;
  const BlockState* state = game_.world.world->state(id);
  if (!state) return std::nullopt;
  return EntityBlock{id, state->name, game_.world.world->traits(id)};
}

std::optional<bool> SavedEntityWorld::suppresses_bounce(const EntityBlock& block) {
  if (!game_.installed.bounce_suppression_tag) return std::nullopt;
  static const ResourceId tag = *ResourceId::parse("voxelmoor:suppresses_bounce");
  Result<bool> in = block_tags::contains(**game_.installed.bounce_suppression_tag, tag, block.name);
  if (!in) return std::nullopt;
  return *in;
}

std::optional<std::vector<BubbleContact>> SavedEntityWorld::bubble_columns(const Aabb& box, const DVec3& movement,
                                                                           const DVec3& requested) {
  cursor();
  if (clearly_no_bubble_column(box, movement)) return std::vector<BubbleContact>{};
  fire_contact::ContactWalk walk(fluids_);
  return fluid::bubble_column_contacts(fluids_, box, movement, requested, walk);
}

bool SavedEntityWorld::clearly_no_bubble_column(const Aabb& box, const DVec3& movement) {
  // The column query's own first look, made through a cursor: every cell of the swept box readable
  // and none a bubble column.
  dry_sweep_.known = false;
  const std::optional<fluid::BubbleScanBounds> bounds = fluid::bubble_scan_bounds(box, movement);
  if (!bounds) return false;
  const auto& [lo, hi] = *bounds;
  BlockCursor& cursor = this->cursor();
  // The fluid contact of the same move, asked next, reads the very same cells; whether they are all
  // dry is noted on the way, so that its first look needs no walk of its own. A palette of few ids
  // is tested whole, which may call a piece wet that is dry: that only leaves the note unset.
  bool dry = true;
  const auto no_column = [&](bool loaded, BlockStateId id) {
    if (!loaded) return false;
    const std::uint8_t kind = state_kind(id);
    dry = dry && (kind & kDryState) != 0;
    return (kind & kNoColumnState) != 0;
  };
  const CellRange range{{lo[0], lo[1], lo[2]}, {hi[0], hi[1], hi[2]}};
  if (!each_in_range(cursor, fluids_, range, no_column)) return false;
  if (dry) {
    std::int64_t cells = 1;
    for (int a = 0; a < 3; ++a) cells *= std::int64_t{hi[a]} - lo[a] + 1;
    dry_sweep_ = DrySweep{box, movement, cells, true};
  }
  return true;
}

bool SavedEntityWorld::DrySweep::matches(const Aabb& b, const DVec3& m) const {
  if (!known) return false;
  for (int a = 0; a < 3; ++a) {
    if (std::bit_cast<std::uint64_t>(b.min[a]) != std::bit_cast<std::uint64_t>(box.min[a]) ||
        std::bit_cast<std::uint64_t>(b.max[a]) != std::bit_cast<std::uint64_t>(box.max[a]) ||
        std::bit_cast<std::uint64_t>(m[a]) != std::bit_cast<std::uint64_t>(movement[a]))
      return false;
  }
  return true;
}

void SavedEntityWorld::note_bubble_column_contact() { game_.items.bubble_column_contact = true; }

void SavedEntityWorld::bubble_column_surface_effect(const IVec3& absolute) {
  bubble_column_surface_effects(game_.queues.bubble_surfaces, game_.randoms.world_random, game_.driver.ticks_completed,
                                absolute);
}

Rain SavedEntityWorld::rain_exposure(const DVec3& position, double height) {
  return entity_in_rain(
      position, height,
      rain_query(game_.world, game_.setup, game_.opening_rules.has_skylight, game_.world.origin, raining_));
}

Result<Resistance> SavedEntityWorld::damage_resistance(const ItemStack& stack, const EnchantmentRegistry& damage,
                                                       std::string_view damage_type) {
  // Without the game's item registry only the stack's own component decides.
  if (game_.installed.item_registry)
    return items::read_damage_resistant(stack, **game_.installed.item_registry, damage, damage_type);
  return items::resists_damage_with_default(stack, ResistanceDefault::Undecided, NbtTag{}, &damage, damage_type);
}

void SavedEntityWorld::trace_movement(ItemEntity& item, const DVec3& from, const DVec3& to, bool plain) {
  items::move_item_entity(item, to, from, plain);
}

Result<RepairOutcome> SavedEntityWorld::repair_with_experience(const PlayerInventory& inventory, std::int32_t value,
                                                               Lcg48Random& random) {
  return inventory::repair_with_experience(inventory, value, random);
}

bool SavedEntityWorld::add_experience(std::int32_t points) {
  return Experience::add_points(game_.survival.experience, game_.survival.score, points);
}

bool SavedEntityWorld::sweep_is_plain(const Aabb& box, const DVec3& motion) {
  BlockCursor& cursor = this->cursor();
  return plain_space::is_open_plain_space(plain_, cursor, game_.world.origin, game_.world.min_y, game_.world.top, box,
                                          motion);
}

void SavedEntityWorld::expect_entities(std::size_t count) {
  plain_.entries.reserve(std::min(count, PlainSpaceCache::kMaxEntries));
}

namespace entity_ticks {
namespace {

void install_player(LoadedGame& game) {
  game.items.player_uuid = player_uuid(game.player);
  if (game.installed.enchantments) {
    game.items.damage_context = *game.installed.enchantments;
    game.orbs.damage_context = *game.installed.enchantments;
  }
}

}  // namespace

ItemTickInputs item_inputs(const EntityTickPlayer& player) {
  ItemTickInputs inputs;
  inputs.origin = player.origin;
  inputs.player_position = player.position;
  inputs.pose = player.pose;
  inputs.mode = player.item_mode;
  inputs.inventory = player.inventory;
  inputs.fast_lava = player.fast_lava;
  return inputs;
}

OrbTickInputs orb_inputs(const EntityTickPlayer& player) {
  OrbTickInputs inputs;
  inputs.origin = player.origin;
  inputs.player_position = player.position;
  inputs.pose = player.pose;
  inputs.mode = player.orb_mode;
  inputs.pickup_allowed = player.orb_pickup;
  inputs.inventory = player.inventory;
  inputs.player_random = player.random;
  inputs.fast_lava = player.fast_lava;
  return inputs;
}

void run(const EntityTickPlayer& player, const EntityTickWorlds& worlds,
         const std::optional<Shared<RecipeSet>>* recipes) {
  const Shared<PlayerInventory> before = *player.inventory;
  if (worlds.demo_rules) {
    ItemEntity::tick_session(worlds.items, item_inputs(player), worlds.item_world);
  } else {
    ItemEntity::tick(worlds.items, item_inputs(player), worlds.item_world);
  }
  if (recipes != nullptr) recipe_book::unlock_on_inventory_change(before, *player.inventory, *recipes);
  if (worlds.demo_rules) {
    ExperienceOrb::tick(worlds.orbs, orb_inputs(player), worlds.orb_world);
  } else {
    ExperienceOrb::tick_world(worlds.orbs, orb_inputs(player), worlds.orb_world);
  }
}

EntityTickPlayer saved_player(LoadedGame& game, bool items_alive, bool orbs_alive) {
  EntityTickPlayer player;
  player.origin = game.world.origin;
  player.position = game.player.position;
  player.pose = game.player.pose;
  player.item_mode = items_alive ? game.player.game_mode : GameMode::Spectator;
  player.orb_mode = orbs_alive ? game.player.game_mode : GameMode::Spectator;
  player.orb_pickup = orbs_alive;
  player.inventory = &game.inventory;
  player.random = &game.randoms.player_random;
  player.fast_lava = game.setup.fast_lava != 0;
  return player;
}

namespace {

// Each pass is told how many entities it walks; the orb tick follows each fluid query with a free-box
// test of the same box.
void expect_items(SavedEntityWorld& world, const LoadedGame& game) { world.expect_entities(game.items.items.size()); }

void expect_orbs(SavedEntityWorld& world, const LoadedGame& game) {
  world.expect_entities(game.orbs.orbs.size());
  world.expect_free_box_tests();
}

}  // namespace

void run_saved(LoadedGame& game, bool orbs_alive, Rain raining) {
  install_player(game);
  SavedEntityWorld items(game, raining);
  expect_items(items, game);
  SavedEntityWorld orbs(game, raining);
  expect_orbs(orbs, game);
  run(saved_player(game, true, orbs_alive), EntityTickWorlds{game.items, items, game.orbs, orbs},
      &game.installed.recipes);
}

void tick_items(LoadedGame& game, bool alive, Rain raining) {
  install_player(game);
  SavedEntityWorld world(game, raining);
  expect_items(world, game);
  ItemEntity::tick(game.items, item_inputs(saved_player(game, alive, alive)), world);
}

void tick_orbs(LoadedGame& game, bool alive, Rain raining) {
  install_player(game);
  SavedEntityWorld world(game, raining);
  expect_orbs(world, game);
  ExperienceOrb::tick_world(game.orbs, orb_inputs(saved_player(game, alive, alive)), world);
}

}  // namespace entity_ticks

Result<void> tick_experience_orbs(LoadedGame& game, bool alive) {
  entity_ticks::tick_orbs(game, alive, entity_rain_state(game.restores));
  return {};
}

Rain entity_rain_state(const RestoreSlots& restores) {
  if (restores.weather_participation == 0) return Rain::Dry;
  if (restores.weather_participation != 2 && restores.weather_levels)
    return restores.weather_levels->rain > 0.2f ? Rain::Raining : Rain::Dry;
  return Rain::Unknown;
}

}  // namespace loam
