#pragma once

// The player's travel in the mode its tick chose, which both worlds move by; the saved world's travel
// and one falling block's step over the saved world's surface.

#include <cstdint>
#include <optional>
#include <utility>

#include "session/blocks/movement/movement_queries.h"
#include "session/entities/falling_block.h"
#include "session/entities/movement_attributes.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/travel.h"
#include "world/fluid_entity.h"

namespace loam {

struct BlockReads;
struct FallingTravel;
struct LoadedGame;

// The saved world's side of a move, over the game's collision shapes, fluids, tags and landing
// effects.
class TravelSurface final : public MoveSurface {
 public:
  TravelSurface(LoadedGame& game, const TravelValues& values);
  // The landing effects refer to the surface itself.
  TravelSurface(const TravelSurface&) = delete;
  TravelSurface& operator=(const TravelSurface&) = delete;

  Climbing climbable(const DVec3& position) override;
  std::pair<double, double> landing_bounce(const DVec3& position, const DVec3& wanted, const DVec3& made) override;
  float surface_effects(const DVec3& position, const DVec3& made, bool landed) override;
  void store_wanted_motion(const DVec3& wanted) override;
  bool fluid_or_unreadable_in(const IVec3& lo, const IVec3& hi) override;

  const FluidQueryContext& fluids() const { return fluids_; }
  const MovementQueryContext& context() const { return context_; }
  LandingSlot& landing_slot() { return slot_; }

 private:
  LoadedGame& game_;
  MovementQueryContext context_;
  FluidQueryContext fluids_;
  LandingValues landing_;
  std::optional<SupportingBlock> support_;
  LandingSlot slot_;
  DVec3 landing_position_{};
  DVec3 landing_made_{};
};

namespace travel {

// Where the worlds' travels part.
struct TravelRules {
  // The sprinting spectator's flight factor: the saved world's single-precision 0.13000001, the demo's 0.13.
  float spectator_sprint_factor = 0.13000001f;
};

// The travel of the mode `values.variant` names over `environment`; a fluid move needs `fluid`.
TravelResult travel_in_mode(TravelMotion& motion, const TravelValues& values, const TravelEnvironment& environment,
                            const FluidTravel* fluid, const TravelRules& rules);

// The tick's entry points: the player's travel in the mode the tick chose over the saved world, and one
// falling block's step.
TravelResult player_travel(LoadedGame& game, const TravelValues& values);
FallingTravel falling_block_step(const BlockReads& reads, FallingBlock& block);

}  // namespace travel
}  // namespace loam
