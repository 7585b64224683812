#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "core/position.h"
#include "core/random.h"
#include "world/block_state.h"
#include "world/fluid_cell.h"
#include "world/fluid_entity.h"

namespace loam {

// The game's fluid rules for one run: which kinds turn a gap between two sources into a source, and
// whether lava runs fast.
struct FluidEnv {
  std::uint8_t water_source_conversion = 1;
  std::uint8_t lava_source_conversion = 0;
  std::uint8_t fast_lava = 0;
  friend bool operator==(const FluidEnv&, const FluidEnv&) = default;
};

enum class FluidTickResult : std::uint8_t { Done = 0, OutOfRange = 1, Mismatch = 2 };

// The block lava turns into: the simulation picks it, the game interns the block it names.
enum class MixingResult : std::uint8_t { Stone = 0, Obsidian = 1, Cobblestone = 2, Basalt = 3 };

// One write of the simulation, at a position relative to the origin.
struct FluidWrite {
  enum class Kind : std::uint8_t {
    RemoveFluid = 0,
    SetFluid = 1,        // fluid
    Solidify = 2,        // mixing_result
    WaterlogSlab = 3,    // top
    WaterlogStairs = 4,  // octants
    WaterlogChest = 5,
    WaterlogFence = 6,
    WaterlogLadder = 7,  // wall
  };
  Kind kind = Kind::RemoveFluid;
  IVec3 position{};
  FluidState fluid{};
  MixingResult mixing_result = MixingResult::Stone;
  bool top = false;
  std::uint8_t octants = 0;
  IVec3 wall{};
  friend bool operator==(const FluidWrite&, const FluidWrite&) = default;
};

// What one run of the simulation may do to the game. The simulation calls the first five operations
// and nothing else; the last three carry the game's part of the default spread delay and writes.
class FluidSimContext {
 public:
  FluidSimContext(FluidEnv env, FluidState::Fluid fluid_kind) : env(env), fluid_kind(fluid_kind) {}
  virtual ~FluidSimContext() = default;

  virtual FluidCell cell_at(const IVec3& position) = 0;
  // The cells of `count` blocks from `start` along +x, each as `cell_at` gives it; the caller keeps the
  // run inside the 32-bit range. For contexts that read a row faster than block by block.
  virtual void cells_along_x(const IVec3& start, std::size_t count, FluidCell* out);
  // Ticks until the next run at a position whose fluid goes from `old_fluid` to `new_fluid`.
  virtual std::uint64_t spread_delay(const IVec3& position, const FluidState& old_fluid,
                                     const std::optional<FluidState>& new_fluid);
  // Sets the fluid of a position, or removes it.
  virtual void set_fluid(const IVec3& position, const std::optional<FluidState>& fluid);
  // Lets `fluid` flow into the block at `position`, whose cell is `cell`, along `direction`.
  virtual void spread_into(const IVec3& position, const FluidCell& cell, const FluidState& fluid,
                           const IVec3& direction);
  virtual void schedule_fluid_tick(const IVec3& position, const FluidState& fluid, std::uint64_t delay) = 0;

  // false: the block-change planner refused the write.
  virtual bool apply_fluid_write(const FluidWrite& write) = 0;
  virtual Lcg48Random& world_random() = 0;

  FluidEnv env;
  FluidState::Fluid fluid_kind;
  bool write_failed = false;
};

// At most one entry per horizontal direction, in direction order; kept inline so a run allocates nothing.
struct SideSpreadPlan {
  std::array<std::pair<IVec3, FluidState>, 4> entries{};
  std::size_t size = 0;

  const std::pair<IVec3, FluidState>* begin() const { return entries.data(); }
  const std::pair<IVec3, FluidState>* end() const { return entries.data() + size; }
};

namespace fluid_sim {

// Distances of the slope search when no hole is near.
inline constexpr std::uint16_t kNoHole = 1000;

// The horizontal directions in the order every rule visits them: north, south, west, east.
inline constexpr std::array<IVec3, 4> kSides = {{{0, 0, -1}, {0, 0, 1}, {-1, 0, 0}, {1, 0, 0}}};

std::uint8_t drop_off(FluidState::Fluid kind, const FluidEnv& env);
std::uint8_t slope_limit(FluidState::Fluid kind, const FluidEnv& env);
std::int32_t margin(FluidState::Fluid kind, const FluidEnv& env);
// Ticks between two runs of a fluid: 5 for water, 30 for lava (10 when it runs fast).
std::uint64_t tick_delay(FluidState::Fluid kind, const FluidEnv& env);

// The write for a fluid flowing into a cell along `direction`; none when nothing is written.
std::optional<FluidWrite> spread_write(const IVec3& position, const FluidCell& cell, const FluidState& fluid,
                                       const IVec3& direction);

// The fluid position `x` should hold from its neighbours.
std::optional<FluidState> new_fluid_at(FluidSimContext& context, const IVec3& x, const FluidCell& cell,
                                       FluidState::Fluid kind, const FluidEnv& env);
// The cell below and the fluid it would take from `fluid` falling into it.
std::optional<std::pair<FluidCell, FluidState>> plan_flow_down(FluidSimContext& context, const IVec3& below,
                                                               const FluidState& fluid, const FluidCell& ticked,
                                                               const FluidEnv& env);
SideSpreadPlan plan_side_spread(FluidSimContext& context, const IVec3& p, const FluidCell& cell,
                                const FluidState& fluid, const FluidEnv& env);
// Horizontal steps from `x` to the nearest hole, not stepping back along `came`; kNoHole when none
// lies within `limit`.
std::uint16_t slope_distance(FluidSimContext& context, const IVec3& x, const IVec3& came, std::uint16_t depth,
                             FluidState::Fluid kind, std::uint16_t limit);
// Whether fluid of `kind` at `x` could fall into the block below.
bool is_hole(FluidSimContext& context, const IVec3& x, const FluidCell& cell, FluidState::Fluid kind);
std::uint8_t source_neighbour_count(FluidSimContext& context, const IVec3& p, FluidState::Fluid kind);

// One fluid tick at `p`, whose block holds `fluid`.
FluidTickResult tick_fluid_at(FluidSimContext& context, const IVec3& p, const FluidState& fluid, const FluidEnv& env);

// What lava at `p` turns into where it meets water (a source obsidian, a flow cobblestone) or, on soul
// soil, blue ice (basalt); none when it does not mix.
std::optional<MixingResult> lava_mixing_result(const FluidQueryContext& view, const IVec3& p, const FluidState& fluid);

}  // namespace fluid_sim
}  // namespace loam
