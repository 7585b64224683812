/*
 * Simulates fluids in a bounded box of cells with its own tick queue, and offers a view of a
 * fixture world's fluids and shapes. `place` and block writes schedule ticks, and `run_tick` hands
 * the due ones to `fluid_sim::tick_fluid_at`. The simulation writes back through
 * `apply_fluid_write`, which wakes the cells around a change and so feeds the queue again. The
 * pending set and the queue are kept in step, so a repeated request adds no second entry.
 */
#include "testing/fluid_grid.h"

#include <array>

#include "core/checked_position.h"
#include "world/collision.h"

namespace loam::testing {
namespace {

constexpr std::array<IVec3, 6> kNeighbours = {{{0, -1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};

}  // namespace

FluidGrid::FluidGrid(IVec3 min, IVec3 max, FluidCell fill, FluidCell outside, FluidEnv env)
    : FluidSimContext(env, FluidState::Fluid::Water), min_(min), max_(max), outside_(outside) {
  // Both corners are inside the box, hence the + 1: 0 to 15 is 16 cells. `max` must not be below
  // `min` on any axis.
  const std::size_t size = static_cast<std::size_t>(max.x - min.x + 1) * static_cast<std::size_t>(max.y - min.y + 1) *
                           static_cast<std::size_t>(max.z - min.z + 1);
  cells_.assign(size, fill);
  stride_z_ = max.x - min.x + 1;
  stride_y_ = stride_z_ * (max.z - min.z + 1);
}

bool FluidGrid::in_box(const IVec3& p) const {
  return p.x >= min_.x && p.x <= max_.x && p.y >= min_.y && p.y <= max_.y && p.z >= min_.z && p.z <= max_.z;
}

std::size_t FluidGrid::index(const IVec3& p) const {
  // Cells run along x, then z, then y. In a box from the origin, 4 wide in x and 2 in z, the
  // strides are 4 and 8, so (1, 2, 1) is at 16 + 4 + 1 = 21.
  return static_cast<std::size_t>(static_cast<std::int64_t>(p.y - min_.y) * stride_y_ +
                                  static_cast<std::int64_t>(p.z - min_.z) * stride_z_ + (p.x - min_.x));
}

FluidCell FluidGrid::cell_at(const IVec3& p) { return in_box(p) ? cells_[index(p)] : outside_; }

FluidGrid& FluidGrid::set(const IVec3& p, const FluidCell& cell) {
  if (in_box(p)) cells_[index(p)] = cell;
  return *this;
}

FluidGrid& FluidGrid::fill(const IVec3& from, const IVec3& to, const FluidCell& cell) {
  for (std::int32_t x = from.x; x <= to.x; ++x)
    for (std::int32_t y = from.y; y <= to.y; ++y)
      for (std::int32_t z = from.z; z <= to.z; ++z) set({x, y, z}, cell);
  return *this;
}

FluidGrid& FluidGrid::place(const IVec3& p, const FluidState& fluid) {
  set(p, FluidCell::of_fluid(fluid));
  schedule_fluid_tick(p, fluid, fluid_sim::tick_delay(fluid.fluid, env));
  return *this;
}

void FluidGrid::schedule_fluid_tick(const IVec3& p, const FluidState& fluid, std::uint64_t delay) {
  // Requests are recorded before the duplicate check, so `scheduled` also lists those that add
  // nothing to the queue.
  if (record) scheduled.push_back({p, fluid, delay, counter_});
  ++sequence_;
  const Key key{p, fluid.fluid, fluid.source};
  if (!pending_.insert(key).second) return;
  // The queue orders by due tick, then by request order. During a tick the counter has not
  // advanced yet, so one is added: a delay of 5 asked for in tick 10 is due at 16, as if asked for
  // just after that tick.
  queue_.emplace(std::pair{counter_ + (in_tick_ ? 1 : 0) + delay, sequence_}, key);
}

void FluidGrid::wake(const IVec3& p, bool own, bool name_changed) {
  if (own) {
    const std::optional<FluidState> f = cell_at(p).carried_fluid();
    // Water reschedules itself on any change, other fluids only when the form or fluid kind
    // changed.
    if (f && (name_changed || f->fluid == FluidState::Fluid::Water))
      schedule_fluid_tick(p, *f, fluid_sim::tick_delay(f->fluid, env));
  }
  for (const IVec3& d : kNeighbours) {
    const std::optional<IVec3> n = checked_add(p, d);
    if (!n || !in_box(*n)) continue;
    if (const std::optional<FluidState> f = cell_at(*n).carried_fluid())
      schedule_fluid_tick(*n, *f, fluid_sim::tick_delay(f->fluid, env));
  }
}

bool FluidGrid::apply_fluid_write(const FluidWrite& write) {
  // Recorded before the box check, so writes outside the box are listed too.
  if (record) writes.push_back(write);
  const IVec3& p = write.position;
  if (!in_box(p)) return false;
  FluidCell& cell = cells_[index(p)];
  // A copy is needed because `cell` is a reference that is overwritten before the old value is
  // compared.
  const FluidCell old = cell;
  using Kind = FluidWrite::Kind;
  using Form = FluidCell::Form;
  FluidCell fresh;
  switch (write.kind) {
    case Kind::RemoveFluid: fresh = FluidCell::empty(); break;
    case Kind::SetFluid: fresh = FluidCell::of_fluid(write.fluid); break;
    case Kind::Solidify: fresh = FluidCell::full(); break;
    default: {
      // Waterlogging applies only while the block still has the shape the write was made for and
      // is not yet waterlogged.
      const bool matches =
          !old.waterlogged &&
          ((write.kind == Kind::WaterlogSlab && old.form == Form::Slab && old.top == write.top) ||
           (write.kind == Kind::WaterlogStairs && old.form == Form::Stairs && old.octants == write.octants) ||
           (write.kind == Kind::WaterlogChest && old.form == Form::Chest) ||
           (write.kind == Kind::WaterlogFence && old.form == Form::DryFence) ||
           (write.kind == Kind::WaterlogLadder && old.form == Form::Ladder && old.wall() == write.wall));
      if (!matches) return true;  // the target changed; nothing to do
      constexpr FluidState kWaterSource{FluidState::Fluid::Water, true, false, 8};
      if (old.form == Form::DryFence) {
        cell = FluidCell::holding(Form::WetFence, kWaterSource);
      } else {
        cell.waterlogged = true;
      }
      // Neighbours are scheduled first and the cell itself afterwards with a fixed delay of 5, so
      // `wake` is told to leave the cell out.
      wake(p, false, false);
      schedule_fluid_tick(p, kWaterSource, 5);
      return true;
    }
  }
  if (fresh == old) return false;  // the block already is what the write asks for
  cell = fresh;
  const bool name_changed = old.form != fresh.form || old.fluid.fluid != fresh.fluid.fluid;
  wake(p, true, name_changed);
  return true;
}

std::size_t FluidGrid::run_tick() {
  std::vector<std::pair<std::pair<std::uint64_t, std::uint64_t>, Key>> due;
  // Due entries are all taken out before any runs. Ticks scheduled meanwhile are due at the next
  // counter value or later, so they cannot join this pass, and clearing the pending key lets a
  // running cell schedule itself again.
  while (!queue_.empty() && queue_.begin()->first.first <= counter_) {
    due.push_back(*queue_.begin());
    pending_.erase(queue_.begin()->second);
    queue_.erase(queue_.begin());
  }
  in_tick_ = true;
  for (const auto& [key, entry] : due) {
    const auto& [p, kind, source] = entry;
    const std::optional<FluidState> fluid = cell_at(p).carried_fluid();
    // The cell may have changed since the request; a tick for another fluid kind, or for a source
    // that is now flowing, is dropped.
    if (!fluid || fluid->fluid != kind || fluid->source != source) continue;
    fluid_kind = kind;
    write_failed = false;
    ++runs;
    const auto start = time_runs ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point{};
    const FluidTickResult result = fluid_sim::tick_fluid_at(*this, p, *fluid, env);
    if (time_runs) run_time += std::chrono::steady_clock::now() - start;
    if (record) ran.push_back({p, counter_, result});
    if (result != FluidTickResult::Done) {
      // An unfinished tick goes back under its old key, so the next pass retries it ahead of
      // entries with later keys.
      pending_.insert(entry);
      queue_.emplace(key, entry);
      continue;
    }
    // After a failed write the cell is tried again after the usual delay, with the fluid it holds
    // now and only if the kind is the same.
    if (write_failed) {
      const std::optional<FluidState> now = cell_at(p).carried_fluid();
      if (now && now->fluid == kind) schedule_fluid_tick(p, *now, fluid_sim::tick_delay(kind, env));
    }
  }
  in_tick_ = false;
  ++counter_;
  // The count includes entries that were dropped as stale or put back.
  return due.size();
}

std::size_t FluidGrid::run_until_still(std::uint64_t limit) {
  std::size_t total = 0;
  // Ticks with nothing due count towards the limit: with one entry due in 5 ticks, a limit of 3
  // returns 0 and leaves it queued.
  for (std::uint64_t i = 0; i < limit && !queue_.empty(); ++i) total += run_tick();
  return total;
}

FluidViewFixture::FluidViewFixture(WorldFixture& world, IVec3 origin) : world_(world) {
  context_.origin = origin;
  context_.min_y = world.spec().min_y;
  context_.max_y = world.spec().max_y;
}

const FluidQueryContext& FluidViewFixture::context() {
  const LoadedWorld& world = world_.world();
  context_.air_state = world_.id("voxelmoor:air");
  // Both tables are indexed by state id and grow together, so only states added since the last
  // call are computed.
  for (BlockStateId id = static_cast<BlockStateId>(fluids_.size()); id < world.block_states.size(); ++id) {
    const BlockState& state = *world.state(id);
    shapes_.push_back(collision::collision_shape(state, world.traits(id)));
    const Result<FluidState> fluid = state.fluid_state();
    // A state whose fluid cannot be read gets a default `FluidState`, which keeps the indexes
    // aligned.
    fluids_.push_back(fluid ? *fluid : FluidState{});
  }
  // Overrides go in after the tables have grown, so the computed shape cannot replace them.
  for (const auto& [id, shape] : overrides_) shapes_[id] = shape;
  context_.world = &world;
  context_.collision_shapes = shapes_;
  context_.fluids = fluids_;
  return context_;
}

void FluidViewFixture::set_shape(const BlockState& state, std::optional<CollisionShape> shape) {
  // Takes effect at the next `context` call; setting the same state again replaces the earlier
  // override.
  overrides_[world_.id(state)] = std::move(shape);
}

}  // namespace loam::testing
