/*
 * Answers entity questions about fluids from a read-only context: how deep a box stands, which
 * current pushes it, and which fluid blocks it meets while moving. Block lookups go through
 * readable_state, which adds the context's origin and separates unreadable positions from air;
 * fluid_view_state_at then sorts the state into fluid, passable, solid or unloaded. The contact
 * query sums the per-block currents over the blocks the box overlaps, while the movement queries
 * share one walk that sweeps the box axis by axis. No results are kept between calls, and the
 * context's world pointer must be set.
 */
#include "world/fluid_entity.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string_view>
#include <unordered_set>

#include "core/checked_position.h"
#include "core/saturating.h"
#include "world/fluid_cell.h"

namespace loam::fluid {
namespace {

constexpr IVec3 kDown{0, -1, 0};
// The current visits the sides in this order.
constexpr std::array<IVec3, 4> kCurrentSides = {{{0, 0, -1}, {1, 0, 0}, {0, 0, 1}, {-1, 0, 0}}};

// A chunk that is stored but not yet full counts as missing.
bool chunk_full(const LoadedWorld& world, ChunkPos pos) {
  const auto it = world.chunks.find(pos);
  return it != world.chunks.end() && it->second->is_full();
}

BlockTraits traits_of(const FluidQueryContext& context, BlockStateId id) {
  return context.world->block_states.traits(id);
}

// Block height of a fluid, as the fluid's own height reads it.
double body_height(std::uint8_t amount) { return static_cast<double>(static_cast<float>(amount) / 9.0f); }

// Coordinates pass through 32-bit unsigned values so that negative ones do not sign-extend over
// the bits mixed before them; the last shift folds high bits into the low ones.
struct IVec3Hash {
  std::size_t operator()(const IVec3& p) const {
    std::uint64_t h = static_cast<std::uint32_t>(p.x);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(p.y);
    h = h * 0x9E3779B97F4A7C15ull ^ static_cast<std::uint32_t>(p.z);
    return static_cast<std::size_t>(h ^ (h >> 29));
  }
};

// Lengths under 0.0001 give zero, which avoids dividing by nothing and drops currents that almost
// cancel out.
DVec3 normalised_or_zero(const DVec3& v) {
  const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
  if (length < 0.0001) return {0, 0, 0};
  return {v[0] / length, v[1] / length, v[2] / length};
}

// floor(v + 0.001) and ceil(v - 0.001) of the block range a box covers, as 64-bit integers.
std::int64_t range_start(double v) { return saturating_floor<std::int64_t>(v + 0.001); }
// The end is exclusive. With the 0.001 margins a box from 0.9995 to 2.0005 gives start 1 and end
// 2, so only block 1 is covered and a hairline overlap is ignored.
std::int64_t range_end(double v) { return saturating_cast<std::int64_t>(std::ceil(v - 0.001)); }

// The walk shared by the two movement queries.
std::optional<std::vector<TouchedFluid>> walk(Aabb box, const DVec3& movement, const DVec3& order,
                                              const FluidQueryContext& context) {
  // Rejects non-finite input and inverted boxes before any arithmetic; a box of zero thickness
  // still passes.
  for (int a = 0; a < 3; ++a) {
    if (!std::isfinite(box.min[a]) || !std::isfinite(box.max[a]) || !std::isfinite(movement[a]) ||
        !std::isfinite(order[a]) || box.min[a] > box.max[a])
      return std::nullopt;
  }
  // Y goes first, then the horizontal axis with the larger order component, X on a tie. An order
  // of (0.1, 0, 0.3) gives the axes 1, 2, 0.
  const int second = std::abs(order[0]) < std::abs(order[2]) ? 2 : 0;
  const std::array<int, 3> axes = {1, second, 2 - second};
  std::array<DVec3, 3> steps{};
  std::array<int, 3> step_axes{};
  std::size_t step_count = 0;
  // A box at rest still gets one step of zero length, so the fluid it already stands in is found;
  // that step is reported under axis index 1.
  if (movement[0] == 0 && movement[1] == 0 && movement[2] == 0) {
    step_count = 1;
    step_axes[0] = 1;
  } else {
    for (int axis : axes) {
      if (movement[static_cast<std::size_t>(axis)] == 0) continue;
      steps[step_count][static_cast<std::size_t>(axis)] = movement[static_cast<std::size_t>(axis)];
      step_axes[step_count++] = axis;
    }
  }

  std::vector<TouchedFluid> result;
  std::unordered_set<IVec3, IVec3Hash> visited;
  std::uint64_t total = 0;
  constexpr double kLow = std::numeric_limits<std::int32_t>::min();
  constexpr double kHigh = std::numeric_limits<std::int32_t>::max();
  for (std::size_t s = 0; s < step_count; ++s) {
    const DVec3& d = steps[s];
    std::array<std::int32_t, 3> lo{}, hi{};
    for (std::size_t a = 0; a < 3; ++a) {
      const double from = box.min[a] + std::min(d[a], 0.0);
      const double to = box.max[a] + std::max(d[a], 0.0);
      // Checked before the conversion below, because saturating would clamp a far position to the
      // edge and scan the wrong blocks.
      if (!std::isfinite(from) || !std::isfinite(to) || from < kLow || to < kLow || from > kHigh || to > kHigh)
        return std::nullopt;
      lo[a] = saturating_floor<std::int32_t>(from);
      hi[a] = saturating_floor<std::int32_t>(to);
    }
    std::uint64_t blocks = 1;
    for (std::size_t a = 0; a < 3; ++a) {
      blocks *= static_cast<std::uint64_t>(static_cast<std::int64_t>(hi[a]) - lo[a] + 1);
      // Testing after each factor keeps the product small: at most 4096 times 2^32, far inside 64
      // bits.
      if (blocks > kMaxWalkBlocks) return std::nullopt;
    }
    total += blocks;
    // The steps share one budget, so three steps of 2000 blocks each fail on the third.
    if (total > kMaxWalkBlocks) return std::nullopt;

    std::vector<TouchedFluid> met;
    // The counters are 64-bit because hi may be the largest 32-bit value, where a 32-bit counter
    // could never pass it.
    for (std::int64_t x = lo[0]; x <= hi[0]; ++x) {
      for (std::int64_t y = lo[1]; y <= hi[1]; ++y) {
        for (std::int64_t z = lo[2]; z <= hi[2]; ++z) {
          const IVec3 p{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)};
          // Skips blocks reported by an earlier step; the set grows only after a step's hits are
          // sorted, so it never hides hits of the current step.
          if (visited.contains(p)) continue;
          const FluidViewState view = fluid_view_state_at(context, p);
          const Aabb cell{{static_cast<double>(x), static_cast<double>(y), static_cast<double>(z)},
                          {static_cast<double>(x) + 1, static_cast<double>(y) + 1, static_cast<double>(z) + 1}};
          if (view.kind == FluidViewState::Kind::Unloaded) {
            // The scanned range can include blocks the sweep does not hit, so an unloaded one ends
            // the walk only if the box really meets it.
            if (movement::sweep_box(box, d, cell).hit) return std::nullopt;
            continue;
          }
          if (!view.is_fluid()) continue;
          const FluidState::Fluid kind = view.fluid().fluid;
          Aabb body = cell;
          body.max[1] = static_cast<double>(y) + body_height(view.amount);
          // No position exists above the highest y. The default view is Unloaded, so that case
          // takes the cautious branch below.
          const FluidViewState above = p.y == std::numeric_limits<std::int32_t>::max()
                                           ? FluidViewState{}
                                           : fluid_view_state_at(context, {p.x, p.y + 1, p.z});
          std::optional<double> contact;
          if (above.kind == FluidViewState::Kind::Unloaded) {
            // Whether the fluid above continues the column is unknown, so only a contact that both
            // possible tops agree on is taken.
            const SweepResult low = movement::sweep_box(box, d, body);
            const SweepResult whole = movement::sweep_box(box, d, cell);
            if (!low.hit && !whole.hit) continue;
            // A sideways entry can meet both tops at the same fraction and is kept. If just one is
            // hit, or the fractions differ, the answer depends on the unknown block and the walk
            // gives up.
            if (!(low.hit && whole.hit && low.t == whole.t)) return std::nullopt;
            contact = low.t;
          } else {
            // The same fluid above fills this block to its full height; otherwise the top stays at
            // amount / 9.
            if (above.is_fluid_of(kind)) body.max[1] = static_cast<double>(y) + 1;
            const SweepResult hit = movement::sweep_box(box, d, body);
            if (hit.hit) contact = hit.t;
          }
          if (contact) {
            met.push_back(TouchedFluid{*contact, p, static_cast<Axis>(step_axes[s]), kind});
          }
        }
      }
    }
    // A stable sort keeps blocks met at the same fraction in x, y, z scan order, so the result is
    // repeatable.
    std::stable_sort(met.begin(), met.end(),
                     [](const TouchedFluid& a, const TouchedFluid& b) { return a.fraction < b.fraction; });
    for (const TouchedFluid& t : met) {
      if (visited.insert(t.position).second) result.push_back(t);
    }
    // The next axis starts from where this step ended, regardless of what was touched.
    for (std::size_t a = 0; a < 3; ++a) {
      box.min[a] += d[a];
      box.max[a] += d[a];
    }
  }
  return result;
}

}  // namespace

std::optional<BlockStateId> readable_state(const FluidQueryContext& context, const IVec3& offset) {
  const std::optional<IVec3> p = checked_add(context.origin, offset);
  if (!p) return std::nullopt;
  // The chunk found for the fullness test holds the section too: one search of the map per cell.
  const auto it = context.world->chunks.find(chunk_of(*p));
  if (it == context.world->chunks.end() || !it->second->is_full()) return std::nullopt;
  // This follows the chunk test, so a position above the build height in an absent chunk is
  // unreadable, not air.
  if (p->y < context.min_y || p->y >= context.max_y) return context.air_state;
  // The arithmetic shift rounds down: y = -1 belongs to section -1, not 0.
  const std::int32_t section_y = p->y >> 4;
  // The range is tested before the key is narrowed to 8 bits, since a section number such as 300
  // would wrap to 44.
  if (section_y < LoadedWorld::kMinSectionY || section_y > LoadedWorld::kMaxSectionY) return context.air_state;
  const auto section = it->second->sections.find(static_cast<std::int8_t>(section_y));
  if (section == it->second->sections.end() || !section->second || !section->second->states) return context.air_state;
  return (*section->second->states)[Section::block_index(p->x, p->y, p->z)];
}

std::optional<FluidState> cached_fluid(const FluidQueryContext& context, BlockStateId state) {
  if (state >= context.fluids.size() || context.fluids[state].fluid == FluidState::Fluid::None) return std::nullopt;
  return context.fluids[state];
}

FluidViewState fluid_view_state_at(const FluidQueryContext& context, const IVec3& offset) {
  const std::optional<BlockStateId> id = readable_state(context, offset);
  if (!id) return FluidViewState{FluidViewState::Kind::Unloaded};
  // Fluid wins over shape: a state with both a cached fluid and a collision shape reads as fluid.
  if (const std::optional<FluidState> f = cached_fluid(context, *id)) return FluidViewState::of(*f);
  if (*id < context.collision_shapes.size() && context.collision_shapes[*id] &&
      context.collision_shapes[*id]->empty()) {
    // Signs have no collision yet count as solid here, as do states whose shape is not cached.
    if (!traits_of(context, *id).has(BlockFlag::Sign)) return FluidViewState{FluidViewState::Kind::Passable};
  }
  return FluidViewState{FluidViewState::Kind::Solid};
}

float fluid_height_at(const FluidQueryContext& context, const IVec3& offset, FluidState::Fluid kind) {
  const FluidViewState view = fluid_view_state_at(context, offset);
  if (view.is_fluid_of(kind)) {
    if (offset.y < std::numeric_limits<std::int32_t>::max() &&
        fluid_view_state_at(context, {offset.x, offset.y + 1, offset.z}).is_fluid_of(kind))
      return 1.0f;
    return static_cast<float>(view.amount) / 9.0f;
  }
  // Passable blocks, unloaded blocks and the other fluid all read 0 here; callers that must tell
  // them apart need the view itself.
  return view.kind == FluidViewState::Kind::Solid ? -1.0f : 0.0f;
}

bool face_blocks_flow(const FluidQueryContext& context, const IVec3& offset, const IVec3& direction) {
  const std::optional<BlockStateId> id = readable_state(context, offset);
  // An unreadable block stops the current, which flow_at relies on when it looks for walls beside
  // falling fluid.
  if (!id) return true;
  // Ice lets currents pass only sideways; its top and bottom faces still go by the shape.
  if (direction.y == 0) {
    const BlockTraits traits = traits_of(context, *id);
    if (traits.is(NamedBlock::Ice) || traits.is(NamedBlock::FrostedIce)) return false;
  }
  if (*id < context.collision_shapes.size() && context.collision_shapes[*id])
    return collision::shape_covers_face(*context.collision_shapes[*id], direction);
  return collision::shape_covers_face(collision::full_block_shape(), direction);
}

bool chunks_loaded_around_box(const FluidQueryContext& context, const Aabb& box) {
  std::int64_t first_x = range_start(box.min[0]), end_x = range_end(box.max[0]);
  std::int64_t first_z = range_start(box.min[2]), end_z = range_end(box.max[2]);
  // A box thinner than the margins covers no blocks and needs no chunks.
  if (first_x >= end_x || first_z >= end_z) return true;
  if (__builtin_add_overflow(first_x, context.origin.x, &first_x) ||
      __builtin_add_overflow(end_x, context.origin.x, &end_x) ||
      __builtin_add_overflow(first_z, context.origin.z, &first_z) ||
      __builtin_add_overflow(end_z, context.origin.z, &end_z))
    return false;
  constexpr std::int64_t kLow = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<std::int32_t>::max();
  // Since the ends are exclusive, end_x is already one block past the box, and only the start
  // needs the extra -1. With the origin at 0, a box from x 0.3 to 0.9 gives blocks -1 to 1, hence
  // chunks -1 and 0.
  if (first_x - 1 < kLow || first_z - 1 < kLow || end_x > kHigh || end_z > kHigh) return false;
  const std::int64_t cx0 = (first_x - 1) >> 4, cx1 = end_x >> 4;
  const std::int64_t cz0 = (first_z - 1) >> 4, cz1 = end_z >> 4;
  // More chunks asked for than the world holds: one of them must be missing.
  if (static_cast<std::uint64_t>(cx1 - cx0 + 1) * static_cast<std::uint64_t>(cz1 - cz0 + 1) >
      context.world->chunks.size())
    return false;
  for (std::int64_t cx = cx0; cx <= cx1; ++cx) {
    for (std::int64_t cz = cz0; cz <= cz1; ++cz) {
      if (!chunk_full(*context.world, ChunkPos{static_cast<std::int32_t>(cx), static_cast<std::int32_t>(cz)}))
        return false;
    }
  }
  return true;
}

DVec3 flow_at(const FluidQueryContext& context, const IVec3& block, const FluidState& fluid) {
  const FluidState::Fluid kind = fluid.fluid;
  const float own = static_cast<float>(fluid.amount) / 9.0f;
  float fx = 0, fz = 0;
  const bool below_exists = block.y > std::numeric_limits<std::int32_t>::min();
  for (const IVec3& d : kCurrentSides) {
    // A neighbour outside the coordinate range adds nothing: its view stays Unloaded and the
    // lookup below requires n.
    const std::optional<IVec3> n = checked_add(block, d);
    const FluidViewState side = n ? fluid_view_state_at(context, *n) : FluidViewState{};
    std::optional<float> c;
    // Solid neighbours are caught first so that they never reach the look at the block below them.
    if (side.kind == FluidViewState::Kind::Solid) {
    } else if (side.is_fluid()) {
      // Lower neighbours give a positive difference and so pull the current toward them: amount 8
      // beside 6 gives 2/9. The other fluid adds nothing.
      if (side.is_fluid_of(kind)) c = own - static_cast<float>(side.amount) / 9.0f;
    } else if (n && below_exists) {
      const FluidViewState below = fluid_view_state_at(context, {n->x, n->y - 1, n->z});
      // Fluid one block down counts as lower by a full source height. With amount 8 here and 8
      // below the neighbour, the difference is 8/9, a strong pull over the edge.
      if (below.is_fluid_of(kind)) c = own - (static_cast<float>(below.amount) / 9.0f - 0.8888889f);
    }
    if (c) {
      fx += static_cast<float>(d.x) * *c;
      fz += static_cast<float>(d.z) * *c;
    }
  }
  DVec3 current = normalised_or_zero({fx, 0, fz});
  if (fluid.falling) {
    const bool above_exists = block.y < std::numeric_limits<std::int32_t>::max();
    for (const IVec3& d : kCurrentSides) {
      const std::optional<IVec3> n = checked_add(block, d);
      if (!n) continue;
      // A neighbour of the same fluid is never a wall, while an unloaded one is, because
      // face_blocks_flow returns true for it. The face tested points along d, away from this
      // block.
      const bool beside = !fluid_view_state_at(context, *n).is_fluid_of(kind) && face_blocks_flow(context, *n, d);
      const IVec3 up{n->x, n->y + 1, n->z};
      const bool over =
          above_exists && !fluid_view_state_at(context, up).is_fluid_of(kind) && face_blocks_flow(context, up, d);
      if (beside || over) {
        // One wall is enough. A horizontal current of (1, 0, 0) becomes (1, -6, 0), about (0.16,
        // -0.99, 0) once normalised, so falling fluid along a wall pulls almost straight down.
        current[1] = -6;
        break;
      }
    }
  }
  return normalised_or_zero(current);
}

std::array<FluidContact, 2> box_contact(const Aabb& box, double eye_height, const FluidQueryContext& context) {
  std::array<FluidContact, 2> contacts{};
  // Ranges in 32 bits as the block loops run them; a non-number starts at 0 and ends at -1.
  const auto start = [](double v) { return saturating_floor<std::int32_t>(v + 0.001); };
  const auto last = [](double v) -> std::int64_t {
    if (std::isnan(v)) return -1;
    return static_cast<std::int64_t>(saturating_cast<std::int32_t>(std::ceil(v - 0.001))) - 1;
  };
  const std::int64_t x0 = start(box.min[0]), x1 = last(box.max[0]);
  const std::int64_t y0 = start(box.min[1]), y1 = last(box.max[1]);
  const std::int64_t z0 = start(box.min[2]), z1 = last(box.max[2]);
  // An empty range on any axis returns both contacts untouched, with zero flow, height and count.
  if (x0 > x1 || y0 > y1 || z0 > z1) return contacts;
  const std::int32_t eye_x = saturating_floor<std::int32_t>((box.min[0] + box.max[0]) / 2);
  const std::int32_t eye_z = saturating_floor<std::int32_t>((box.min[2] + box.max[2]) / 2);
  for (std::int64_t x = x0; x <= x1; ++x) {
    for (std::int64_t y = y0; y <= y1; ++y) {
      for (std::int64_t z = z0; z <= z1; ++z) {
        const IVec3 p{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)};
        const FluidViewState view = fluid_view_state_at(context, p);
        if (!view.is_fluid()) continue;
        const FluidState::Fluid kind = view.fluid().fluid;
        // Water and lava gather separately, with the fluid kind as the index.
        FluidContact& contact = contacts[static_cast<std::size_t>(kind)];
        const bool top_exists = p.y < std::numeric_limits<std::int32_t>::max();
        const double h = top_exists && fluid_view_state_at(context, {p.x, p.y + 1, p.z}).is_fluid_of(kind)
                             ? 1.0
                             : body_height(view.amount);
        const double surface = static_cast<double>(y) + h;
        // The negated comparison also skips the block when the box's bottom is not a number.
        if (!(surface >= box.min[1] + 0.001)) continue;
        // Depth is the highest surface over the box's bottom: amount 8 in block 10 with the bottom
        // at 10.2 gives about 0.689.
        contact.height = std::max(contact.height, surface - box.min[1]);
        // Only the block column under the box's horizontal centre can hold the eyes, however wide
        // the box is.
        if (eye_height >= static_cast<double>(y) && p.x == eye_x && p.z == eye_z) {
          // Under a ceiling a source fills its whole block.
          const double level =
              view.source && top_exists && face_blocks_flow(context, {p.x, p.y + 1, p.z}, kDown) ? 1.0 : h;
          if (eye_height <= static_cast<double>(y) + level) contact.eyes = true;
        }
        DVec3 current = flow_at(context, p, view.fluid());
        // This uses the greatest depth found so far, not the final one, so changing the loop order
        // would change the sum. At depth 0.2 a unit current counts as 0.2.
        if (contact.height < 0.4) {
          for (double& c : current) c *= contact.height;
        }
        for (std::size_t a = 0; a < 3; ++a) contact.flow[a] += current[a];
        // The flow stays a sum; the count lets the user of the contact average it.
        ++contact.cell_count;
      }
    }
  }
  return contacts;
}

std::optional<std::vector<TouchedFluid>> touched_fluid_blocks(const Aabb& box, const DVec3& movement,
                                                              const DVec3& order, const FluidQueryContext& context) {
  return walk(box, movement, order, context);
}

// Gives one entry per touched block, so kinds repeat: two water blocks and then lava give 0, 0, 1.
// An empty list means nothing was touched, while no value means the walk failed.
std::optional<std::vector<std::uint8_t>> touched_fluids(const Aabb& box, const DVec3& movement, const DVec3& order,
                                                        const FluidQueryContext& context) {
  std::optional<std::vector<TouchedFluid>> walked = walk(box, movement, order, context);
  if (!walked) return std::nullopt;
  std::vector<std::uint8_t> kinds;
  kinds.reserve(walked->size());
  for (const TouchedFluid& t : *walked) kinds.push_back(static_cast<std::uint8_t>(t.kind));
  return kinds;
}

}  // namespace loam::fluid
