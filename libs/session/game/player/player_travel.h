#pragma once

// The player's travel in the mode its tick chose, which both worlds move by; the saved world's travel
// and one falling block's step over the saved world's surface.

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/random.h"
#include "core/shared.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/movement/location_effects.h"
#include "session/blocks/movement/movement_queries.h"
#include "session/entities/falling_block.h"
#include "session/entities/movement_attributes.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/travel.h"
#include "session/game/player/equipment_values.h"
#include "session/game/state/player_hit_records.h"
#include "session/items/inventory.h"
#include "world/fluid_entity.h"

namespace loam {

struct FallingTravel;

// What the saved world's travel of the player touches: the blocks its surface moves over, the player
// and its phase state, the location effects a landing runs on the inventory and the world random, the
// status lines, and the equipment values and break effects a landing refreshes and plays.
struct TravelRecords {
  BlockReads reads;
  PlayerState& player;
  PlayerPhaseState& player_phases;
  PlayerLocationEffects& location_effects;
  Shared<PlayerInventory>& inventory;
  const WorldTables& installed;
  Lcg48Random& world_random;
  std::vector<std::string>& status;
  EquipmentValueContext equipment;
  PlayerHitRecords damage;

  // From whatever holds these sub-states under the game's names, as `BlockReads` is built.
  template <class Holder>
  requires requires(Holder& h) {
    { h.player } -> std::convertible_to<PlayerState&>;
    { h.player_phases } -> std::convertible_to<PlayerPhaseState&>;
    { h.location_effects } -> std::convertible_to<PlayerLocationEffects&>;
    { h.inventory } -> std::convertible_to<Shared<PlayerInventory>&>;
    { h.installed } -> std::convertible_to<const WorldTables&>;
    { h.randoms.world_random } -> std::convertible_to<Lcg48Random&>;
    { h.messages.status } -> std::convertible_to<std::vector<std::string>&>;
  }
  explicit TravelRecords(Holder& holder)
      : reads(holder),
        player(holder.player),
        player_phases(holder.player_phases),
        location_effects(holder.location_effects),
        inventory(holder.inventory),
        installed(holder.installed),
        world_random(holder.randoms.world_random),
        status(holder.messages.status),
        equipment(holder),
        damage(holder) {}
};

// The saved world's side of a move, over the game's collision shapes, fluids, tags and landing
// effects.
class TravelSurface final : public MoveSurface {
 public:
  TravelSurface(const TravelRecords& travel, const TravelValues& values);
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
  TravelRecords travel_;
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
TravelResult player_travel(const TravelRecords& travel, const TravelValues& values);
FallingTravel falling_block_step(const BlockReads& reads, FallingBlock& block);

}  // namespace travel
}  // namespace loam
