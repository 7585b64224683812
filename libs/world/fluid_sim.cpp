#include "world/fluid_sim.h"

#include <algorithm>
#include <limits>
#include <span>

#include "core/checked_position.h"
#include "core/error.h"
#include "world/block_traits.h"

namespace loam {
namespace {

using Form = FluidCell::Form;
using Kind = FluidState::Fluid;

constexpr IVec3 kUp{0, 1, 0};
constexpr IVec3 kDown{0, -1, 0};

constexpr IVec3 negated(const IVec3& d) { return {-d.x, -d.y, -d.z}; }

bool is_water_source(const FluidState& f) { return f.fluid == Kind::Water && f.source; }

bool is_lava_slow(Kind kind, const FluidEnv& env) { return kind == Kind::Lava && env.fast_lava == 0; }

// Blocks a fluid may only waterlog, never flow through.
bool waterloggable(Form form) {
  return form == Form::DryFence || form == Form::Ladder || form == Form::Slab || form == Form::Stairs ||
         form == Form::Chest;
}

// The rules read cells through a reader, so that one body serves every caller.
struct DirectReader {
  FluidSimContext& context;
  FluidCell cell(const IVec3& p) { return context.cell_at(p); }
};

// Reads each cell around a centre once while a side spread is planned: the plan only reads, and the
// new-fluid rule, the hole test and the slope search ask for the same cells again and again.
class NeighbourhoodReader {
 public:
  NeighbourhoodReader(FluidSimContext& context, const IVec3& centre)
      : context_(context), centre_(centre), store_(store()) {
    // A new stamp forgets every cell of the previous plan without clearing them.
    if (++store_.stamp == 0) {
      store_ = Store{};
      store_.stamp = 1;
    }
  }

  FluidSimContext& context() { return context_; }

  FluidCell cell(const IVec3& p) {
    const std::int64_t dx = static_cast<std::int64_t>(p.x) - centre_.x + kRadius;
    const std::int64_t dy = static_cast<std::int64_t>(p.y) - centre_.y + 1;
    const std::int64_t dz = static_cast<std::int64_t>(p.z) - centre_.z + kRadius;
    if (dx < 0 || dx >= kWidth || dz < 0 || dz >= kWidth || dy < 0 || dy >= 3) return context_.cell_at(p);
    Slot& slot = store_.slots[static_cast<std::size_t>((dy * kWidth + dz) * kWidth + dx)];
    if (slot.stamp != store_.stamp) {
      slot.cell = context_.cell_at(p);
      slot.stamp = store_.stamp;
    }
    return slot.cell;
  }

 private:
  // The slope search reaches five blocks out, the rules one block up and down.
  static constexpr std::int64_t kRadius = 5;
  static constexpr std::int64_t kWidth = 2 * kRadius + 1;
  struct Slot {
    std::uint32_t stamp = 0;
    FluidCell cell;
  };
  // One per thread, so that a plan costs no clearing.
  struct Store {
    std::uint32_t stamp = 0;
    std::array<Slot, static_cast<std::size_t>(kWidth* kWidth * 3)> slots{};
  };
  static Store& store() {
    static thread_local Store s;
    return s;
  }

  FluidSimContext& context_;
  IVec3 centre_;
  Store& store_;
};

template <typename Reader>
FluidCell cell_or_blocked(Reader& reader, const IVec3& p, const IVec3& d) {
  const std::optional<IVec3> q = checked_add(p, d);
  return q ? reader.cell(*q) : FluidCell::blocked();
}

// Inside the margin checked at the start of a tick no step can leave the 32-bit range.
IVec3 checked_step(const IVec3& p, const IVec3& d) {
  const std::optional<IVec3> q = checked_add(p, d);
  if (!q) fatal("coordinate range was checked");
  return *q;
}

bool conversion_on(Kind kind, const FluidEnv& env) {
  return (kind == Kind::Water ? env.water_source_conversion : env.lava_source_conversion) != 0;
}

// Whether `cell` at `p` takes the fluid `fresh` flowing in; sideways, lava never replaces water.
template <typename Reader>
bool accepts(Reader& context, const IVec3& p, const FluidCell& cell, const FluidState& fresh, bool sideways) {
  switch (cell.form) {
    case Form::Empty: return true;
    case Form::Fluid:
      if (cell.fluid.fluid == Kind::Water) return !sideways && fresh.fluid == Kind::Lava;
      if (cell.fluid.fluid == Kind::Lava) {
        if (fresh.fluid != Kind::Water) return false;
        if (cell.fluid.amount >= 4) return true;
        const FluidCell above = cell_or_blocked(context, p, kUp);
        return above.form == Form::Fluid && above.fluid.fluid == Kind::Lava;
      }
      return false;
    case Form::DryFence: return is_water_source(fresh);
    case Form::Ladder:
    case Form::Slab:
    case Form::Stairs:
    case Form::Chest: return !cell.waterlogged && is_water_source(fresh);
    default: return false;
  }
}

// Whether `accepts` could let some fluid of `kind` flowing sideways into `cell`, whatever its level:
// false only where it never does.
bool may_accept_sideways(const FluidCell& cell, Kind kind) {
  switch (cell.form) {
    case Form::Empty:
    case Form::DryFence: return true;
    case Form::Fluid: return cell.fluid.fluid == Kind::Lava && kind == Kind::Water;
    case Form::Ladder:
    case Form::Slab:
    case Form::Stairs:
    case Form::Chest: return !cell.waterlogged;
    default: return false;
  }
}

// Whether the cell holds exactly the fluid the tick was scheduled for.
bool carries_exactly(const FluidCell& cell, const FluidState& fluid) {
  switch (cell.form) {
    case Form::Fluid:
    case Form::BubbleColumn:
    case Form::SealedWater:
    case Form::WetFence: return cell.fluid == fluid;
    case Form::Ladder:
    case Form::Slab:
    case Form::Stairs:
    case Form::Chest: return cell.waterlogged && is_water_source(fluid) && fluid.amount == 8 && !fluid.falling;
    default: return false;
  }
}

}  // namespace

std::uint64_t FluidSimContext::spread_delay(const IVec3& position, const FluidState& old_fluid,
                                            const std::optional<FluidState>& new_fluid) {
  std::uint64_t delay = fluid_sim::tick_delay(old_fluid.fluid, env);
  if (old_fluid.fluid != Kind::Lava) return delay;
  DirectReader reader{*this};
  const FluidCell above = cell_or_blocked(reader, position, kUp);
  if (above.form == Form::Fluid && above.fluid.fluid == old_fluid.fluid) return delay;
  if (!new_fluid || new_fluid->fluid != Kind::Lava || old_fluid.falling || new_fluid->falling) return delay;
  if (!(static_cast<float>(new_fluid->amount) / 9.0f > static_cast<float>(old_fluid.amount) / 9.0f)) return delay;
  // Three times in four, rising lava waits four times as long.
  if (world_random().next(2) != 0) delay *= 4;
  return delay;
}

void FluidSimContext::cells_along_x(const IVec3& start, std::size_t count, FluidCell* out) {
  for (std::size_t i = 0; i < count; ++i) out[i] = cell_at({start.x + static_cast<std::int32_t>(i), start.y, start.z});
}

void FluidSimContext::set_fluid(const IVec3& position, const std::optional<FluidState>& fluid) {
  FluidWrite write;
  write.position = position;
  if (fluid) {
    write.kind = FluidWrite::Kind::SetFluid;
    write.fluid = *fluid;
  }
  if (!apply_fluid_write(write)) write_failed = true;
}

void FluidSimContext::spread_into(const IVec3& position, const FluidCell& cell, const FluidState& fluid,
                                  const IVec3& direction) {
  const std::optional<FluidWrite> write = fluid_sim::spread_write(position, cell, fluid, direction);
  if (write && !apply_fluid_write(*write)) write_failed = true;
}

namespace fluid_sim {

std::uint8_t drop_off(Kind kind, const FluidEnv& env) { return is_lava_slow(kind, env) ? 2 : 1; }
std::uint8_t slope_limit(Kind kind, const FluidEnv& env) { return is_lava_slow(kind, env) ? 2 : 4; }
std::int32_t margin(Kind kind, const FluidEnv& env) { return is_lava_slow(kind, env) ? 4 : 6; }

std::uint64_t tick_delay(Kind kind, const FluidEnv& env) {
  if (kind != Kind::Lava) return 5;
  return env.fast_lava ? 10 : 30;
}

std::optional<FluidWrite> spread_write(const IVec3& position, const FluidCell& cell, const FluidState& fluid,
                                       const IVec3& direction) {
  FluidWrite write;
  write.position = position;
  const bool water_source = is_water_source(fluid);
  switch (cell.form) {
    case Form::Fluid:
      if (fluid.fluid == Kind::Lava && cell.fluid.fluid == Kind::Water && direction == kDown) {
        write.kind = FluidWrite::Kind::Solidify;
        write.mixing_result = MixingResult::Stone;
        return write;
      }
      break;
    case Form::DryFence:
      if (!water_source) return std::nullopt;
      write.kind = FluidWrite::Kind::WaterlogFence;
      return write;
    case Form::Ladder:
      if (cell.waterlogged || !water_source) return std::nullopt;
      write.kind = FluidWrite::Kind::WaterlogLadder;
      write.wall = cell.wall();
      return write;
    case Form::Slab:
      if (cell.waterlogged || !water_source) return std::nullopt;
      write.kind = FluidWrite::Kind::WaterlogSlab;
      write.top = cell.top;
      return write;
    case Form::Stairs:
      if (cell.waterlogged || !water_source) return std::nullopt;
      write.kind = FluidWrite::Kind::WaterlogStairs;
      write.octants = cell.octants;
      return write;
    case Form::Chest:
      if (cell.waterlogged || !water_source) return std::nullopt;
      write.kind = FluidWrite::Kind::WaterlogChest;
      return write;
    case Form::Blocked: return std::nullopt;
    default: break;
  }
  write.kind = FluidWrite::Kind::SetFluid;
  write.fluid = fluid;
  return write;
}

namespace {

template <typename Reader>
std::optional<FluidState> new_fluid_impl(Reader& reader, const IVec3& x, const FluidCell& cell, Kind kind,
                                         const FluidEnv& env) {
  int highest = 0;
  int sources = 0;
  for (const IVec3& d : kSides) {
    const FluidCell side = cell_or_blocked(reader, x, d);
    const std::optional<FluidState> carried = side.carried_fluid();
    if (carried && carried->fluid == kind && face_open_between(cell, side, d)) {
      highest = std::max(highest, static_cast<int>(carried->amount));
      sources += carried->source ? 1 : 0;
    }
  }
  if (sources >= 2 && conversion_on(kind, env)) {
    const FluidCell below = cell_or_blocked(reader, x, kDown);
    const Form f = below.form;
    if (f == Form::Full || f == Form::WetFence || f == Form::DryFence || f == Form::Slab || f == Form::Stairs ||
        f == Form::Chest || below.holds_fluid(kind))
      return FluidState{kind, true, false, 8};
  }
  const FluidCell above = cell_or_blocked(reader, x, kUp);
  const std::optional<FluidState> from_above = above.carried_fluid();
  if (from_above && from_above->fluid == kind && face_open_between(cell, above, kUp))
    return FluidState{kind, false, true, 8};
  const int amount = highest - drop_off(kind, env);
  if (amount <= 0) return std::nullopt;
  return FluidState{kind, false, false, static_cast<std::uint8_t>(amount)};
}

// Whether fluid of `kind` in `cell` could fall into `below`, the cell under it.
bool hole_over(const FluidCell& cell, const FluidCell& below, Kind kind) {
  if (!face_open_between(cell, below, kDown)) return false;
  switch (below.form) {
    case Form::Empty:
    case Form::Fluid: return true;
    case Form::BubbleColumn:
    case Form::WetFence: return kind == Kind::Water;
    case Form::Ladder:
    case Form::Slab:
    case Form::Stairs:
    case Form::Chest: return kind == Kind::Water && below.waterlogged;
    default: return false;
  }
}

template <typename Reader>
bool is_hole_impl(Reader& reader, const IVec3& x, const FluidCell& cell, Kind kind) {
  return hole_over(cell, cell_or_blocked(reader, x, kDown), kind);
}

template <typename Reader>
std::uint16_t slope_impl(Reader& reader, const IVec3& x, const IVec3& came, std::uint16_t depth, Kind kind,
                         std::uint16_t limit) {
  std::uint16_t best = kNoHole;
  const FluidCell cell = reader.cell(x);
  const IVec3 back = negated(came);
  for (const IVec3& d : kSides) {
    if (d == back) continue;
    const std::optional<IVec3> z = checked_add(x, d);
    if (!z) continue;
    const FluidCell next = reader.cell(*z);
    if (waterloggable(next.form) || !next.can_receive(kind) || !face_open_between(cell, next, d)) continue;
    if (is_hole_impl(reader, *z, next, kind)) return depth;
    if (depth < limit) {
      best = std::min(best, slope_impl(reader, *z, d, static_cast<std::uint16_t>(depth + 1), kind, limit));
    }
  }
  return best;
}

// The slope search of a side spread on a table of the ticked block's layer, filled as the search reaches
// it: each block's enterability, hole flag and side face masks are read once, however many walks reach
// it. Gives what `slope_impl` gives on the same cells.
class SlopeTable {
 public:
  SlopeTable(NeighbourhoodReader& reader, const IVec3& centre, Kind kind)
      : reader_(reader), centre_(centre), kind_(kind), store_(store()) {
    // A new stamp forgets every entry of the previous table without clearing it.
    if (++store_.stamp == 0) {
      store_ = Store{};
      store_.stamp = 1;
    }
  }

  // The distance of `slope_impl` from the side neighbour `side` (an index of kSides) of the centre, when
  // it is at most `bound` (at most `limit`); kNoHole otherwise.
  //
  // `slope_impl` is the shortest of the walks that never turn straight back, so the walks are searched
  // breadth first over (block, direction entered) pairs: a pair reached again, at the same depth or
  // deeper, can only repeat or lengthen what its first visit found, so each pair is expanded once.
  std::uint16_t distance(std::size_t side, std::uint16_t limit, std::uint16_t bound) {
    const std::uint16_t last = std::min(limit, bound);
    if (!hole_near_) hole_near_ = any_hole_within(limit);
    if (!*hole_near_) return kNoHole;
    std::array<std::uint8_t, kWidth * kWidth> entered{};  // bit i: reached moving along kSides[i]
    std::size_t size = 0;
    store_.levels[1][size++] = Step{static_cast<std::int8_t>(kSides[side].x), static_cast<std::int8_t>(kSides[side].z),
                                    static_cast<std::uint8_t>(side)};
    entered[slot(kSides[side].x, kSides[side].z)] = static_cast<std::uint8_t>(1u << side);
    for (std::uint16_t depth = 1; depth <= last && size != 0; ++depth) {
      std::size_t next_size = 0;
      for (std::size_t k = 0; k < size; ++k) {
        const Step step = store_.levels[depth & 1][k];
        const std::array<std::uint8_t, 4> masks = at(step.dx, step.dz).masks;
        for (std::size_t i = 0; i < 4; ++i) {
          if (i == (step.came ^ 1u)) continue;  // kSides lists opposites in pairs
          const int nx = step.dx + kSides[i].x, nz = step.dz + kSides[i].z;
          const Entry& next = at(nx, nz);
          if (!next.enter || (masks[i] | next.masks[i ^ 1]) == 15) continue;
          if (next.hole) return depth;
          if (depth == last) continue;
          std::uint8_t& seen = entered[slot(nx, nz)];
          if (seen & (1u << i)) continue;
          seen = static_cast<std::uint8_t>(seen | (1u << i));
          store_.levels[(depth + 1) & 1][next_size++] =
              Step{static_cast<std::int8_t>(nx), static_cast<std::int8_t>(nz), static_cast<std::uint8_t>(i)};
        }
      }
      size = next_size;
    }
    return kNoHole;
  }

 private:
  static constexpr int kRadius = 5;
  static constexpr int kWidth = 2 * kRadius + 1;

  // Whether any walk of at most `limit` steps from a side neighbour, turning back or not, reaches a
  // hole. Far from every drop, which is where most water lies, this one pass over the blocks stands in
  // for the four searches.
  bool any_hole_within(std::uint16_t limit) {
    fill_reach(limit);
    std::array<bool, kWidth * kWidth> reached{};
    std::size_t size = 0;
    for (std::size_t side = 0; side < 4; ++side) {
      const int dx = kSides[side].x, dz = kSides[side].z;
      if (at(dx, dz).hole) return true;
      reached[slot(dx, dz)] = true;
      store_.levels[0][size++] = Step{static_cast<std::int8_t>(dx), static_cast<std::int8_t>(dz), 0};
    }
    for (std::uint16_t depth = 1; depth <= limit && size != 0; ++depth) {
      std::size_t next_size = 0;
      for (std::size_t k = 0; k < size; ++k) {
        const Step step = store_.levels[(depth - 1) & 1][k];
        const std::array<std::uint8_t, 4> masks = at(step.dx, step.dz).masks;
        for (std::size_t i = 0; i < 4; ++i) {
          const int nx = step.dx + kSides[i].x, nz = step.dz + kSides[i].z;
          if (reached[slot(nx, nz)]) continue;
          const Entry& next = at(nx, nz);
          if (!next.enter || (masks[i] | next.masks[i ^ 1]) == 15) continue;
          if (next.hole) return true;
          reached[slot(nx, nz)] = true;
          store_.levels[depth & 1][next_size++] = Step{static_cast<std::int8_t>(nx), static_cast<std::int8_t>(nz), 0};
        }
      }
      size = next_size;
    }
    return false;
  }

  struct Entry {
    std::uint32_t stamp = 0;
    bool enter = false;
    bool hole = false;
    std::array<std::uint8_t, 4> masks{};
  };
  struct Step {
    std::int8_t dx = 0, dz = 0;
    std::uint8_t came = 0;
  };
  // One per thread, reused by every table, since a side spread plans often and clearing 121 entries
  // each time would cost more than the search. A level holds each (block, direction) pair at most once.
  struct Store {
    std::uint32_t stamp = 0;
    std::array<Entry, kWidth * kWidth> entries{};
    std::array<std::array<Step, kWidth * kWidth * 4>, 2> levels{};  // by depth parity
  };
  static Store& store() {
    static thread_local Store s;
    return s;
  }

  static std::size_t slot(int dx, int dz) { return static_cast<std::size_t>((dz + kRadius) * kWidth + dx + kRadius); }

  // Fills the entries of every block a search of `limit` steps can reach, the layer and the layer under
  // it a row at a time: the searches ask for most of them, and a row costs the context far less than
  // its blocks one by one.
  void fill_reach(std::uint16_t limit) {
    const int reach = std::min<int>(kRadius, limit + 1);
    std::array<FluidCell, kWidth> layer, under;
    for (int dz = -reach; dz <= reach; ++dz) {
      const int half = reach - (dz < 0 ? -dz : dz);
      const auto count = static_cast<std::size_t>(2 * half + 1);
      const IVec3 start{centre_.x - half, centre_.y, centre_.z + dz};
      reader_.context().cells_along_x(start, count, layer.data());
      reader_.context().cells_along_x({start.x, start.y - 1, start.z}, count, under.data());
      for (int dx = -half; dx <= half; ++dx) {
        Entry& e = store_.entries[slot(dx, dz)];
        if (e.stamp == store_.stamp) continue;
        const FluidCell& cell = layer[static_cast<std::size_t>(dx + half)];
        for (std::size_t i = 0; i < 4; ++i) e.masks[i] = cell.face_mask(kSides[i]);
        e.enter = !waterloggable(cell.form) && cell.can_receive(kind_);
        e.hole = e.enter && hole_over(cell, under[static_cast<std::size_t>(dx + half)], kind_);
        e.stamp = store_.stamp;
      }
    }
  }

  const Entry& at(int dx, int dz) {
    Entry& e = store_.entries[slot(dx, dz)];
    if (e.stamp != store_.stamp) {
      const IVec3 p{centre_.x + dx, centre_.y, centre_.z + dz};
      const FluidCell cell = reader_.cell(p);
      for (std::size_t i = 0; i < 4; ++i) e.masks[i] = cell.face_mask(kSides[i]);
      e.enter = !waterloggable(cell.form) && cell.can_receive(kind_);
      e.hole = e.enter && is_hole_impl(reader_, p, cell, kind_);
      e.stamp = store_.stamp;
    }
    return e;
  }

  NeighbourhoodReader& reader_;
  IVec3 centre_;
  Kind kind_;
  Store& store_;
  std::optional<bool> hole_near_;
};

// Whether every block the table can reach lies inside the 32-bit range.
bool table_fits(const IVec3& p) {
  constexpr std::int32_t kReach = 6;
  constexpr std::int32_t kLow = std::numeric_limits<std::int32_t>::min() + kReach;
  constexpr std::int32_t kHigh = std::numeric_limits<std::int32_t>::max() - kReach;
  return p.x >= kLow && p.x <= kHigh && p.z >= kLow && p.z <= kHigh && p.y >= kLow && p.y <= kHigh;
}

}  // namespace

std::optional<FluidState> new_fluid_at(FluidSimContext& context, const IVec3& x, const FluidCell& cell, Kind kind,
                                       const FluidEnv& env) {
  DirectReader reader{context};
  return new_fluid_impl(reader, x, cell, kind, env);
}

std::optional<std::pair<FluidCell, FluidState>> plan_flow_down(FluidSimContext& context, const IVec3& below,
                                                               const FluidState& fluid, const FluidCell& ticked,
                                                               const FluidEnv& env) {
  DirectReader reader{context};
  const FluidCell cell = context.cell_at(below);
  if (!cell.can_receive(fluid.fluid) || !face_open_between(ticked, cell, kDown)) return std::nullopt;
  const std::optional<FluidState> fresh = new_fluid_impl(reader, below, cell, fluid.fluid, env);
  if (!fresh || !accepts(reader, below, cell, *fresh, false)) return std::nullopt;
  return std::pair{cell, *fresh};
}

bool is_hole(FluidSimContext& context, const IVec3& x, const FluidCell& cell, Kind kind) {
  DirectReader reader{context};
  return is_hole_impl(reader, x, cell, kind);
}

std::uint8_t source_neighbour_count(FluidSimContext& context, const IVec3& p, Kind kind) {
  DirectReader reader{context};
  std::uint8_t count = 0;
  for (const IVec3& d : kSides) {
    if (cell_or_blocked(reader, p, d).holds_fluid(kind)) ++count;
  }
  return count;
}

std::uint16_t slope_distance(FluidSimContext& context, const IVec3& x, const IVec3& came, std::uint16_t depth,
                             Kind kind, std::uint16_t limit) {
  DirectReader reader{context};
  return slope_impl(reader, x, came, depth, kind, limit);
}

SideSpreadPlan plan_side_spread(FluidSimContext& context, const IVec3& p, const FluidCell& cell,
                                const FluidState& fluid, const FluidEnv& env) {
  SideSpreadPlan plan;
  const Kind kind = fluid.fluid;
  if (!fluid.falling && fluid.amount <= drop_off(kind, env)) return plan;
  NeighbourhoodReader reader(context, p);
  // Inside a body of water no neighbour can take the fluid, which the neighbours alone tell.
  bool any_may_accept = false;
  for (const IVec3& d : kSides) {
    const std::optional<IVec3> y = checked_add(p, d);
    if (!y) continue;
    const FluidCell side = reader.cell(*y);
    if (side.can_receive(kind) && face_open_between(cell, side, d) && may_accept_sideways(side, kind)) {
      any_may_accept = true;
      break;
    }
  }
  if (!any_may_accept) return plan;
  // The directions the fluid may head in, in direction order, each with whether its block takes the
  // fluid. Every test only reads cells, so they can all be made before the slope searches.
  struct Candidate {
    std::size_t side_index = 0;
    IVec3 y{};
    FluidCell side{};
    FluidState fresh{};
    bool accepted = false;
  };
  std::array<Candidate, 4> candidates{};
  std::size_t count = 0;
  bool any_accepted = false;
  for (std::size_t side_index = 0; side_index < 4; ++side_index) {
    const IVec3& d = kSides[side_index];
    const std::optional<IVec3> y = checked_add(p, d);
    if (!y) continue;
    const FluidCell side = reader.cell(*y);
    if (!side.can_receive(kind) || !face_open_between(cell, side, d)) continue;
    const std::optional<FluidState> fresh = new_fluid_impl(reader, *y, side, kind, env);
    if (!fresh) continue;
    if (waterloggable(side.form) && !is_water_source(*fresh)) continue;
    const bool accepted = accepts(reader, *y, side, *fresh, true);
    any_accepted = any_accepted || accepted;
    candidates[count++] = Candidate{side_index, *y, side, *fresh, accepted};
  }
  // The distances only choose among the blocks that take the fluid.
  if (!any_accepted) return plan;
  std::optional<SlopeTable> table;
  if (table_fits(p)) table.emplace(reader, p, kind);
  std::uint16_t best = kNoHole;
  for (const Candidate& c : std::span(candidates.data(), count)) {
    const std::uint16_t limit = slope_limit(kind, env);
    const std::uint16_t distance = is_hole_impl(reader, c.y, c.side, kind) ? 0
                                   : table                                 ? table->distance(c.side_index, limit, best)
                                           : slope_impl(reader, c.y, kSides[c.side_index], 1, kind, limit);
    if (distance < best) plan.size = 0;
    if (distance <= best) {
      best = distance;
      // A refused direction still counts toward the nearest drop.
      if (c.accepted) plan.entries[plan.size++] = {c.y, c.fresh};
    }
  }
  return plan;
}

FluidTickResult tick_fluid_at(FluidSimContext& context, const IVec3& p, const FluidState& ticked, const FluidEnv& env) {
  const std::int32_t m = margin(ticked.fluid, env);
  for (const std::int32_t c : {p.x, p.y, p.z}) {
    std::int32_t out = 0;
    if (__builtin_sub_overflow(c, m, &out) || __builtin_add_overflow(c, m, &out)) return FluidTickResult::OutOfRange;
  }
  FluidCell cell = context.cell_at(p);
  if (!carries_exactly(cell, ticked)) return FluidTickResult::Mismatch;
  // Grates and leaves keep their water where it is.
  if (cell.form == Form::SealedWater) return FluidTickResult::Done;

  FluidState fluid = ticked;
  const Kind kind = fluid.fluid;
  if (!fluid.source) {
    const std::optional<FluidState> fresh = new_fluid_at(context, p, cell, kind, env);
    const std::uint64_t delay = context.spread_delay(p, fluid, fresh);
    if (!fresh) {
      context.set_fluid(p, std::nullopt);
      return FluidTickResult::Done;
    }
    if (fresh->fluid != fluid.fluid || fresh->falling != fluid.falling || fresh->amount != fluid.amount ||
        fresh->source) {
      context.set_fluid(p, fresh);
      context.schedule_fluid_tick(p, *fresh, delay);
      fluid = *fresh;
      cell = FluidCell::of_fluid(fluid);
    }
  }

  const IVec3 below = checked_step(p, kDown);
  if (const auto down = plan_flow_down(context, below, fluid, cell, env)) {
    context.spread_into(below, down->first, down->second, kDown);
    if (source_neighbour_count(context, p, kind) < 3) return FluidTickResult::Done;
  } else if (!fluid.source && is_hole(context, p, cell, kind)) {
    return FluidTickResult::Done;  // waits above a hole it cannot enter
  }

  const SideSpreadPlan plan = plan_side_spread(context, p, cell, fluid, env);
  for (const auto& [y, fresh] : plan) {
    const IVec3 d{y.x - p.x, y.y - p.y, y.z - p.z};
    context.spread_into(y, context.cell_at(y), fresh, d);
  }
  return FluidTickResult::Done;
}

std::optional<MixingResult> lava_mixing_result(const FluidQueryContext& view, const IVec3& p, const FluidState& fluid) {
  if (fluid.fluid != Kind::Lava) return std::nullopt;
  bool soul_soil = false;
  if (const std::optional<IVec3> below = checked_add(p, kDown)) {
    if (const std::optional<BlockStateId> id = fluid::readable_state(view, *below)) {
      const std::optional<FluidState> held = fluid::cached_fluid(view, *id);
      soul_soil = (!held || held->fluid != Kind::Water) && view.world->traits(*id).is(NamedBlock::SoulSoil);
    }
  }
  static constexpr std::array<IVec3, 5> kNeighbours = {{{0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};
  for (const IVec3& d : kNeighbours) {
    const std::optional<IVec3> n = checked_add(p, d);
    if (!n) continue;
    const std::optional<BlockStateId> id = fluid::readable_state(view, *n);
    if (!id) continue;
    const std::optional<FluidState> held = fluid::cached_fluid(view, *id);
    if (held && held->fluid == Kind::Water) return fluid.source ? MixingResult::Obsidian : MixingResult::Cobblestone;
    if (soul_soil && view.world->traits(*id).is(NamedBlock::BlueIce)) return MixingResult::Basalt;
  }
  return std::nullopt;
}

}  // namespace fluid_sim
}  // namespace loam
