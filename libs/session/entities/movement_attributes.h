#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>

#include "gamedata/tags/tags.h"
#include "session/entities/movement.h"
#include "world/block_state.h"
#include "world/block_traits.h"

namespace loam {

struct BlockTagSet;

// What movement reads of one block: whether it is air, whether it can be climbed, and its state.
struct MovementBlockClass {
  bool air = false;
  bool climbable = false;
  BlockStateId state = 0;
  friend bool operator==(const MovementBlockClass&, const MovementBlockClass&) = default;
};

// The values of one player move that the bounce and the surface read.
struct LandingValues {
  MovementQueryContext context;
  double gravity = 0.08;
  bool slow_falling = false;
  double bounciness = 0.0;  // already 0 while sneaking
  bool sneak = false;
  bool no_support = false;  // the previous search found no supporting block
  const BlockTagSet* suppress_bounce_tag = nullptr;
  double movement_efficiency = 0.0;
  // The tick's supporting block: none while not searched yet.
  std::optional<SupportingBlock>* support = nullptr;
  // location
  // The landing's location effects for the block below: the movement efficiency the speed factor
  // uses from then on, or none to keep the one above.
  std::function<std::optional<double>(const IVec3& below)> landing_effects;
};

// 1 for slime, 0.75 for beds and shelf mushrooms, 0 otherwise.
float block_bounce_factor(const BlockTraits& traits);
// The block speed factor of the block at the feet and the one below, eased by movement efficiency.
float block_speed_factor(const BlockTraits& at, const BlockTraits& below, double efficiency);
// None where the block cannot be read or classified.
std::optional<MovementBlockClass> movement_block_class(const MovementQueryContext& context, const IVec3& position,
                                                       const IdTextSet* known_block_ids,
                                                       const BlockTagSet* climbable_tag);

namespace travel {

// After a move with a collision: the horizontal factor and the vertical velocity.
std::pair<double, double> landing_bounce(const DVec3& position, const DVec3& wanted, const DVec3& made,
                                         const LandingValues& values);
// The block speed factor after a move; a landing searches the supporting block if the tick has not.
float surface_effects(const DVec3& position, const DVec3& made, bool landed, const LandingValues& values);

}  // namespace travel
}  // namespace loam
