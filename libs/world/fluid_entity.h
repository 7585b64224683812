#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/position.h"
#include "world/block_state.h"
#include "world/collision.h"
#include "world/fluid_contact.h"
#include "world/loaded.h"
#include "world/movement.h"

namespace loam {

// The read-only view of a running world that entity fluid queries need. Offsets handed to a query are
// relative to `origin`; the caches are indexed by state id.
struct FluidQueryContext {
  const LoadedWorld* world = nullptr;
  std::span<const std::optional<CollisionShape>> collision_shapes;
  std::span<const FluidState> fluids;  // fluid None: the state holds none
  std::int32_t min_y = 0;              // build height [min_y, max_y)
  std::int32_t max_y = 0;
  IVec3 origin{};
  BlockStateId air_state = 0;
};

// What a fluid query sees at one position: the block's fluid, or a passable, solid or unloaded block.
struct FluidViewState {
  enum class Kind : std::uint8_t { Water = 0, Lava = 1, Passable = 2, Solid = 3, Unloaded = 5 };
  Kind kind = Kind::Unloaded;
  bool source = false;
  bool falling = false;
  std::uint8_t amount = 0;

  static constexpr FluidViewState of(const FluidState& f) {
    return {static_cast<Kind>(f.fluid), f.source, f.falling, f.amount};
  }
  bool is_fluid() const { return kind == Kind::Water || kind == Kind::Lava; }
  bool is_fluid_of(FluidState::Fluid fluid) const {
    return is_fluid() && static_cast<std::uint8_t>(kind) == static_cast<std::uint8_t>(fluid);
  }
  FluidState fluid() const { return {static_cast<FluidState::Fluid>(kind), source, falling, amount}; }

  friend bool operator==(const FluidViewState&, const FluidViewState&) = default;
};

// Where a moving box first met a fluid block.
struct TouchedFluid {
  double fraction = 0;    // along its movement step
  IVec3 position{};       // relative to the origin
  Axis axis = Axis::X;    // of the step that met it
  FluidState::Fluid kind = FluidState::Fluid::Water;
  friend bool operator==(const TouchedFluid&, const TouchedFluid&) = default;
};

namespace fluid {

// The most blocks one movement walk looks at.
inline constexpr std::uint64_t kMaxWalkBlocks = 4096;

// The state at an offset: none when the position overflows or its chunk is not a full resident one;
// outside the build height and where no section is stored, the air state.
std::optional<BlockStateId> readable_state(const FluidQueryContext& context, const IVec3& offset);
// The fluid of a state from the cache; none also for ids the cache does not cover.
std::optional<FluidState> cached_fluid(const FluidQueryContext& context, BlockStateId state);

FluidViewState fluid_view_state_at(const FluidQueryContext& context, const IVec3& offset);
// 1 inside a fluid column, amount / 9 at its surface, -1 for a solid block, 0 otherwise.
float fluid_height_at(const FluidQueryContext& context, const IVec3& offset, FluidState::Fluid kind);
// Whether the face of the block at `offset` toward `direction` stops a current.
bool face_blocks_flow(const FluidQueryContext& context, const IVec3& offset, const IVec3& direction);
// Whether the chunks under the box, widened by one block on each side, are all full and resident.
bool chunks_loaded_around_box(const FluidQueryContext& context, const Aabb& box);
// The current of one fluid block, a unit vector or zero.
DVec3 flow_at(const FluidQueryContext& context, const IVec3& block, const FluidState& fluid);
// How the box meets water (index 0) and lava (index 1); `eye_height` is the eyes' y.
std::array<FluidContact, 2> box_contact(const Aabb& box, double eye_height, const FluidQueryContext& context);
// The fluid blocks a box touches while it moves by `movement`, each once, in order of contact; none
// when the walk cannot be made (not finite, beyond 32 bits, too many blocks, an unloaded block met).
std::optional<std::vector<TouchedFluid>> touched_fluid_blocks(const Aabb& box, const DVec3& movement,
                                                              const DVec3& order, const FluidQueryContext& context);
// The same walk giving only the fluid kinds.
std::optional<std::vector<std::uint8_t>> touched_fluids(const Aabb& box, const DVec3& movement, const DVec3& order,
                                                        const FluidQueryContext& context);

}  // namespace fluid
}  // namespace loam
