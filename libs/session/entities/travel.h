#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/error.h"
#include "core/random.h"
#include "session/blocks/movement/movement_queries.h"
#include "session/entities/falling_block.h"
#include "session/entities/movement.h"
#include "session/entities/movement_attributes.h"
#include "session/entities/player_phase_state.h"
#include "session/items/inventory.h"
#include "session/items/location_enchantments.h"
#include "world/fluid_bubble.h"
#include "world/fluid_entity.h"

namespace loam {

// The player's travel state, in the game's local frame (the saved record of motion is `PlayerMotion`).
struct TravelMotion {
  DVec3 position{};
  DVec3 velocity{};
  std::uint8_t jump_cooldown = 0;
  bool on_ground = false;
  friend bool operator==(const TravelMotion&, const TravelMotion&) = default;
};

// What a landing's location effects leave for the tick to adopt once the move is made.
struct LandingSlot {
  bool run = false;
  std::optional<Error> error;
  bool changed = false;
  LocationEffectState state;
  std::optional<PlayerInventory> inventory;  // when the run wore the equipment
  Lcg48Random random{0};
  std::vector<ItemStack> broken;
};

// What the saved world adds to a move: climbing, the landing bounce, block speed factors, the wanted
// motion the tick reads after travel, and the fluid test of climbing out of water. The demo world has
// none of them.
class MoveSurface {
 public:
  virtual ~MoveSurface() = default;

  // At floor(position).
  virtual Climbing climbable(const DVec3& position) = 0;
  // The horizontal factor and the vertical velocity after a move with a collision.
  virtual std::pair<double, double> landing_bounce(const DVec3& position, const DVec3& wanted, const DVec3& made) = 0;
  virtual float surface_effects(const DVec3& position, const DVec3& made, bool landed) = 0;
  virtual void store_wanted_motion(const DVec3& wanted) = 0;
  // Whether a block of the range [lo, hi] holds water or lava, or cannot be read.
  virtual bool fluid_or_unreadable_in(const IVec3& lo, const IVec3& hi) = 0;
};

// What a travel call reads beside the per-tick values.
struct TravelEnvironment {
  BlockShapeSource shapes;
  float height = 1.8f;  // the pose's box height
  double fall_distance = 0.0;
  bool descend = false;  // the sneak key: edge back-off, holding on to ladders, flying down
  float fly_speed = 0.05f;
  MoveSurface* surface = nullptr;  // null in the demo world
};

// What fluid travel reads of the fluid round the player.
struct FluidTravel {
  bool lava = false;
  double height = 0.0;  // the fluid height at the player
  double look_y = 0.0;  // vertical part of the unit look direction, up positive
  bool swimming = false;
  bool fluid_above = false;  // a fluid 0.9 above the feet
  float water_efficiency = 0.0f;
};

// What one falling block's travel reports.
struct FallingBlockStep {
  DVec3 made{};
  bool landed = false;
  bool horizontal_collision = false;
  bool vertical_collision = false;
};

namespace travel {

inline constexpr double kBackOffStep = 0.05;

// The block holding a point, each coordinate floored and held within 32 bits.
IVec3 floored(const DVec3& position);

// The horizontal movement shortened so that the moved box still stands on something within
// `step_height` below; unchanged unless `back_off` is set and the player is above ground.
DVec3 back_off_from_edge(const Aabb& box, const DVec3& movement, bool on_ground, double fall_distance,
                         float step_height, bool back_off, const BlockShapeSource& shapes);

TravelResult land_move(TravelMotion& motion, const TravelInput& input, const TravelValues& values,
                       const TravelEnvironment& environment);
TravelResult fluid_move(TravelMotion& motion, const TravelInput& input, const TravelValues& values,
                        const FluidTravel& fluid, const TravelEnvironment& environment);
TravelResult creative_flight(TravelMotion& motion, const TravelInput& input, const TravelValues& values,
                             const TravelEnvironment& environment);
// Passes through blocks; the answer's flag is always false.
TravelResult spectator_flight(TravelMotion& motion, const TravelInput& input, bool descend, float fly_speed,
                              float ground_speed);

// One falling block's tick of gravity, collisions, bubble columns and drag. `contacts` (the walk's
// bubble columns or its error) replaces the slot's content; `fluids` is null when the game cannot walk
// its blocks, and the slot then holds the error.
using BubbleContactsSlot = std::optional<Result<std::vector<BubbleContact>>>;
FallingBlockStep falling_block(FallingBlock& block, const IVec3& origin, const BlockShapeSource& shapes,
                               const FluidQueryContext* fluids, BubbleContactsSlot& contacts);

}  // namespace travel
}  // namespace loam
