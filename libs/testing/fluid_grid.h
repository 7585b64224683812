#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "core/position.h"
#include "core/random.h"
#include "testing/world_fixture.h"
#include "world/fluid_cell.h"
#include "world/fluid_entity.h"
#include "world/fluid_sim.h"

namespace loam::testing {

// A plain world of fluid cells with its own fluid tick queue, for simulation tests and benchmarks.
// Cells live in the box [min, max]; outside it every cell reads `outside` and every write is refused,
// so a box whose lowest row is y = min.y behaves like the bottom of the build height when `outside`
// is empty. Writes change cells as the game's writes change blocks and wake the written position and
// its neighbours that hold a fluid, as the block-change cascade does (without lava mixing). The
// queue keeps one pending tick per (position, kind, source) and orders ticks by due tick, then by
// scheduling order.
class FluidGrid : public FluidSimContext {
 public:
  struct Scheduled {
    IVec3 position{};
    FluidState fluid;
    std::uint64_t delay = 0;
    std::uint64_t tick = 0;  // the tick counter when it was asked for
    friend bool operator==(const Scheduled&, const Scheduled&) = default;
  };
  struct Ran {
    IVec3 position{};
    std::uint64_t tick = 0;
    FluidTickResult result = FluidTickResult::Done;
  };

  FluidGrid(IVec3 min, IVec3 max, FluidCell fill, FluidCell outside = FluidCell::blocked(), FluidEnv env = {});

  FluidCell cell_at(const IVec3& position) override;
  void schedule_fluid_tick(const IVec3& position, const FluidState& fluid, std::uint64_t delay) override;
  bool apply_fluid_write(const FluidWrite& write) override;
  Lcg48Random& world_random() override { return random_; }

  // Scripting, outside any tick: writes a cell without waking anything.
  FluidGrid& set(const IVec3& position, const FluidCell& cell);
  FluidGrid& fill(const IVec3& from, const IVec3& to, const FluidCell& cell);
  // Places a fluid as a bucket would: the cell and its own tick.
  FluidGrid& place(const IVec3& position, const FluidState& fluid);

  // Runs the ticks due at the current tick counter, then advances the counter; the number run.
  std::size_t run_tick();
  // Runs ticks until the queue is empty or `limit` ticks have passed; the number of fluid ticks run.
  std::size_t run_until_still(std::uint64_t limit);

  std::uint64_t tick_counter() const { return counter_; }
  std::size_t pending() const { return queue_.size(); }
  bool in_box(const IVec3& p) const;

  std::vector<FluidWrite> writes;    // every write asked for, applied or not
  std::vector<Scheduled> scheduled;  // every schedule asked for, queued or not
  std::vector<Ran> ran;              // every tick run
  bool record = true;                // keep the three logs
  std::uint64_t runs = 0;            // calls of the simulation
  // When set, the time spent inside the simulation's calls, writes and schedules included.
  bool time_runs = false;
  std::chrono::nanoseconds run_time{0};

 private:
  std::size_t index(const IVec3& p) const;
  void wake(const IVec3& p, bool own, bool name_changed);

  IVec3 min_, max_;
  FluidCell outside_;
  std::vector<FluidCell> cells_;
  std::int64_t stride_z_ = 0, stride_y_ = 0;
  Lcg48Random random_{0};
  std::uint64_t counter_ = 0;
  bool in_tick_ = false;
  std::uint64_t sequence_ = 0;
  using Key = std::tuple<IVec3, FluidState::Fluid, bool>;
  std::set<Key> pending_;
  std::map<std::pair<std::uint64_t, std::uint64_t>, Key> queue_;
};

// The read-only fluid view of a fixture world, with per-state caches computed from the shape and
// fluid rules of the world library. `context` refreshes the caches, so states set since are covered.
class FluidViewFixture {
 public:
  explicit FluidViewFixture(WorldFixture& world, IVec3 origin = {});
  const FluidQueryContext& context();
  // Overrides the cached collision shape of a state (none: no shape known).
  void set_shape(const BlockState& state, std::optional<CollisionShape> shape);

 private:
  WorldFixture& world_;
  std::vector<std::optional<CollisionShape>> shapes_;
  std::vector<FluidState> fluids_;
  std::map<BlockStateId, std::optional<CollisionShape>> overrides_;
  FluidQueryContext context_;
};

}  // namespace loam::testing
