/*
 * Finds the listed blocks whose cells a moving box passes through, one axis at a time, and answers
 * follow-up questions about each contact. A contact's step is an index into axis_order, so
 * cells_before_contact and still_touching need the displacement and order the scan had, and the
 * box as it stood before the move. A non-finite number, an unreadable cell or too many cells gives
 * no list at all rather than a partial one. ContactWalk keeps a reference to the world context,
 * which must outlive it.
 */
#include "session/entities/fire_contact.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

#include "core/error.h"
#include "core/saturating.h"
#include "world/block_traits.h"

namespace loam::fire_contact {
namespace {

// The box is drawn in by this much on each side, so a face resting exactly on a cell border does
// not count as inside the next cell.
constexpr double kShrink = static_cast<double>(1e-5f);
// |component| above 0.99999: the sub-step crossed the whole cell.
constexpr double kWholeCellSquared = 0.9999800001005053;

// On a tie x goes before z. The choice depends on order, not on the displacement, so the two may
// disagree about the larger axis.
std::array<int, 3> axis_order(const DVec3& order) {
  if (std::abs(order[2]) > std::abs(order[0])) return {1, 2, 0};
  return {1, 0, 2};
}

bool all_finite(const Aabb& box, const DVec3& a, const DVec3& b) {
  for (int i = 0; i < 3; ++i) {
    if (!std::isfinite(box.min[i]) || !std::isfinite(box.max[i]) || !std::isfinite(a[i]) || !std::isfinite(b[i])) {
      return false;
    }
  }
  return true;
}

enum class Scan : std::uint8_t { General, BubbleColumns };

struct Recognised {
  std::optional<ContactBlock> kind;  // none when the block is not listed
  std::uint8_t variant = 0;
};

// None when the block cannot be recognised at all (which ends the scan).
// `traits` are the state's, as the registry keeps them.
std::optional<Recognised> recognise(const BlockState& state, const BlockTraits& traits, Scan scan) {
  constexpr Recognised kNotListed{std::nullopt, 0};
  const NamedBlock block = traits.kind;
  if (scan == Scan::BubbleColumns) {
    if (block != NamedBlock::BubbleColumn) return kNotListed;
    const OptionalBool drag = fluid::bubble_column_drag(state, traits);
    // In this scan a column whose drag cannot be read ends the whole walk; the general scan below
    // just leaves such a column out.
    if (drag == OptionalBool::None) return std::nullopt;
    return Recognised{ContactBlock::BubbleColumn, static_cast<std::uint8_t>(drag == OptionalBool::True ? 1 : 0)};
  }
  const auto property_is = [&](std::string_view key, std::string_view value) {
    const auto it = state.properties.find(std::string(key));
    return it != state.properties.end() && it->second == value;
  };
  if (block == NamedBlock::Fire) return Recognised{ContactBlock::Fire, 1};
  if (block == NamedBlock::SoulFire) return Recognised{ContactBlock::Fire, 2};
  if (block == NamedBlock::Campfire && property_is("lit", "true")) return Recognised{ContactBlock::Campfire, 1};
  if (block == NamedBlock::SoulCampfire && property_is("lit", "true")) return Recognised{ContactBlock::Campfire, 2};
  if (block == NamedBlock::HoneyBlock && state.properties.empty()) return Recognised{ContactBlock::Honey, 7};
  if (block == NamedBlock::BubbleColumn && state.properties.size() == 1) {
    if (property_is("drag", "false")) return Recognised{ContactBlock::BubbleColumn, 0};
    if (property_is("drag", "true")) return Recognised{ContactBlock::BubbleColumn, 1};
  }
  return kNotListed;
}

std::optional<std::vector<PathContact>> scan(const Aabb& box, const DVec3& displacement, const DVec3& order,
                                             const FluidQueryContext& world, Scan kind) {
  if (!all_finite(box, displacement, order)) return std::nullopt;
  for (int a = 0; a < 3; ++a) {
    if (!(box.min[a] <= box.max[a])) return std::nullopt;
  }
  Aabb shrunk = box;
  for (int a = 0; a < 3; ++a) {
    shrunk.min[a] += kShrink;
    shrunk.max[a] -= kShrink;
    // A box thinner than about 0.00002 on an axis would turn inside out when drawn in.
    if (shrunk.max[a] < shrunk.min[a]) return std::nullopt;
  }
  const std::array<int, 3> axes = axis_order(order);
  struct SubStep {
    DVec3 delta{};
    std::uint8_t index = 0;
  };
  std::vector<SubStep> steps;
  const bool still = displacement[0] == 0.0 && displacement[1] == 0.0 && displacement[2] == 0.0;
  if (still) {
    // A box at rest still gets one step without movement, so the cells it stands in are tested.
    steps.push_back(SubStep{});
  } else {
    for (std::uint8_t i = 0; i < 3; ++i) {
      const int a = axes[i];
      if (displacement[a] == 0.0) continue;
      SubStep step;
      step.delta[a] = displacement[a];
      // The index counts skipped axes as well: a pure x move with x the larger axis of order
      // yields a single step with index 1. offset_through and step_axis rely on that.
      step.index = i;
      steps.push_back(step);
    }
  }

  std::vector<PathContact> out;
  // Cells reported by earlier sub-steps, so that a cell is listed once, at its first contact.
  std::set<IVec3> contacted;
  std::uint64_t counted = 0;
  for (const SubStep& step : steps) {
    IVec3 lo, hi;
    std::array<std::int32_t*, 3> los{&lo.x, &lo.y, &lo.z}, his{&hi.x, &hi.y, &hi.z};
    for (int a = 0; a < 3; ++a) {
      // The range covers the box from its start to its end: a minimum of 0.3 moving by -0.5
      // reaches -0.2 and so cell -1. A floor that does not fit 32 bits ends the scan.
      const std::optional<std::int32_t> l = checked_floor_i32(shrunk.min[a] + std::min(step.delta[a], 0.0));
      const std::optional<std::int32_t> h = checked_floor_i32(shrunk.max[a] + std::max(step.delta[a], 0.0));
      if (!l || !h) return std::nullopt;
      *los[a] = *l;
      *his[a] = *h;
    }
    std::uint64_t cells = 1;
    for (int a = 0; a < 3; ++a) {
      // Taken in 64 bits because a range over the full 32-bit span has 2^32 cells. The product is
      // checked for overflow so that a wrapped count cannot slip under the limit.
      const auto extent = static_cast<std::uint64_t>(static_cast<std::int64_t>(*his[a]) - *los[a] + 1);
      if (__builtin_mul_overflow(cells, extent, &cells)) return std::nullopt;
    }
    if (__builtin_add_overflow(counted, cells, &counted) || counted > kMaxCells) return std::nullopt;

    std::vector<PathContact> found;
    // The 64-bit counters let the loops end even when a bound is the largest 32-bit value.
    for (std::int64_t x = lo.x; x <= hi.x; ++x) {
      for (std::int64_t y = lo.y; y <= hi.y; ++y) {
        for (std::int64_t z = lo.z; z <= hi.z; ++z) {
          const IVec3 cell{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)};
          if (contacted.contains(cell)) continue;
          const Aabb unit{{double(x), double(y), double(z)}, {double(x) + 1.0, double(y) + 1.0, double(z) + 1.0}};
          const SweepResult hit = movement::sweep_box(shrunk, step.delta, unit);
          // Tested before the world is read, so an unreadable cell that the box misses does not
          // fail the scan.
          if (!hit.hit) continue;
          const std::optional<BlockStateId> id = fluid::readable_state(world, cell);
          const BlockState* state = id ? world.world->state(*id) : nullptr;
          if (state == nullptr) return std::nullopt;
          // The registry's traits name the block without a lookup of its name for every cell swept.
          const std::optional<Recognised> what = recognise(*state, world.world->traits(*id), kind);
          if (!what) return std::nullopt;
          if (!what->kind) continue;
          found.push_back(PathContact{hit.t, cell, step.index, *what->kind, what->variant});
        }
      }
    }
    // strong_order gives the total order on doubles that std::sort needs; equal times are settled
    // by x, then y, then z.
    std::sort(found.begin(), found.end(), [](const PathContact& a, const PathContact& b) {
      if (const auto c = std::strong_order(a.t, b.t); c != 0) return c < 0;
      return std::tuple{a.pos.x, a.pos.y, a.pos.z} < std::tuple{b.pos.x, b.pos.y, b.pos.z};
    });
    for (const PathContact& c : found) {
      if (contacted.insert(c.pos).second) out.push_back(c);
    }
    // The next axis starts from where this one ended.
    for (int a = 0; a < 3; ++a) {
      shrunk.min[a] += step.delta[a];
      shrunk.max[a] += step.delta[a];
    }
  }
  return out;
}

int step_axis(const DVec3& order, std::uint8_t step) {
  if (step > 2) fatal("contact sub-step index beyond the three axes");
  return axis_order(order)[step];
}

// The displacement of the sub-steps before `step` (or up to and including it).
DVec3 offset_through(const DVec3& displacement, const DVec3& order, std::uint8_t step, bool inclusive) {
  const std::array<int, 3> axes = axis_order(order);
  DVec3 offset{};
  // The loop counts through the axis order, so step 1 gives the y move alone when exclusive, and y
  // plus the first horizontal move when inclusive.
  for (std::uint8_t i = 0; i < step + (inclusive ? 1 : 0) && i < 3; ++i) offset[axes[i]] = displacement[axes[i]];
  return offset;
}

}  // namespace

std::optional<std::vector<PathContact>> collect_path_contacts(const Aabb& box, const DVec3& displacement,
                                                              const DVec3& order, const FluidQueryContext& world) {
  return scan(box, displacement, order, world, Scan::General);
}

std::optional<std::vector<PathContact>> collect_bubble_columns(const Aabb& box, const DVec3& displacement,
                                                               const DVec3& order, const FluidQueryContext& world) {
  return scan(box, displacement, order, world, Scan::BubbleColumns);
}

std::int64_t cells_before_contact(const Aabb& box, const DVec3& displacement, const DVec3& order, std::uint8_t step,
                                  const IVec3& cell) {
  const int axis = step_axis(order, step);
  if (std::abs(displacement[axis]) < kShrink) return 0;
  const DVec3 offset = offset_through(displacement, order, step, false);
  const std::array<std::int32_t, 3> c{cell.x, cell.y, cell.z};
  if (displacement[axis] > 0.0) {
    // The leading face is the maximum here and the minimum for a negative move. With the face at
    // 0.8 and the contact in cell 3 the result is 3 - 0 = 3; a cell the face is already in gives
    // 0.
    const std::int64_t lead = saturating_floor<std::int64_t>(box.max[axis] + offset[axis] - kShrink);
    return std::max<std::int64_t>(0, c[axis] - lead);
  }
  const std::int64_t lead = saturating_floor<std::int64_t>(box.min[axis] + offset[axis] + kShrink);
  return std::max<std::int64_t>(0, lead - c[axis]);
}

bool still_touching(const Aabb& box, const DVec3& displacement, const DVec3& order, std::uint8_t step,
                    const IVec3& cell) {
  const int axis = step_axis(order, step);
  // A step of nearly a whole cell or more counts as touching, without a look at where the box
  // ends.
  if (displacement[axis] * displacement[axis] > kWholeCellSquared) return true;
  const DVec3 offset = offset_through(displacement, order, step, true);
  const std::array<double, 3> c{double(cell.x), double(cell.y), double(cell.z)};
  for (int a = 0; a < 3; ++a) {
    // The overlap must be strict on all three axes. A box from 0.2 to 0.8 in x moved by 0.5 still
    // reaches into cell 0; moved by 0.9 it starts at 1.1 and has left it.
    if (!(box.min[a] + offset[a] + kShrink < c[a] + 1.0 && box.max[a] + offset[a] - kShrink > c[a])) return false;
  }
  return true;
}

std::optional<std::vector<BlockContact>> ContactWalk::collect(const Aabb& box, const DVec3& movement,
                                                              const DVec3& order) {
  std::optional<std::vector<PathContact>> found = collect_bubble_columns(box, movement, order, world_);
  // A failed scan is passed on as none, while an empty list means the path met no column.
  if (!found) return std::nullopt;
  std::vector<BlockContact> out;
  out.reserve(found->size());
  for (const PathContact& c : *found)
    out.push_back(BlockContact{c.pos, c.step, static_cast<std::uint8_t>(c.kind), c.variant});
  return out;
}

bool ContactWalk::still_touching(const Aabb& box, const DVec3& movement, const DVec3& order,
                                 const BlockContact& contact) {
  // The namespace is spelled out because the member of the same name hides the free function.
  return fire_contact::still_touching(box, movement, order, contact.step, contact.position);
}

}  // namespace loam::fire_contact
