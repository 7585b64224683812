/*
 * Moves the player by one step in the mode the values choose, and steps falling blocks.
 * `player_travel` copies the player's motion into working values, runs the mode's move, writes the
 * outcome back and then adopts what a landing left. During the move `TravelSurface` answers
 * questions about blocks and fluids. Its landing callback runs the location enchantments on copies
 * held in a `LandingSlot`, so the move sees only the resulting movement efficiency until
 * `apply_landing_slot` writes the rest.
 */
#include "session/game/player/player_travel.h"

#include <algorithm>
#include <cmath>

#include "session/blocks/changes/block_reads.h"
#include "session/blocks/records/world_tick_types.h"
#include "session/entities/item_break_effects.h"
#include "session/entities/player_phase_state.h"
#include "session/game/player/breathing.h"
#include "session/game/player/equipment_values.h"
#include "session/game/player/player_damage.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/item_break_at_player.h"
#include "session/items/active_registries.h"
#include "session/items/equipment_attributes.h"
#include "session/items/location_enchantments.h"

namespace loam::travel {
namespace {

// The location effects of landing on `below` (origin-relative), on copies of the game's state,
// inventory and world random; answers the movement efficiency they give.
std::optional<double> run_landing_effects(const TravelRecords& travel, LandingSlot& slot, const IVec3& below,
                                          const DVec3& position, const DVec3& made, const FluidQueryContext& fluids) {
  const PlayerState& p = travel.player;
  // Set before any return, so a run that stops early or fails still counts as the one try of this
  // move.
  slot.run = true;
  // The float 0.3 widened to double; the box is about 0.6 wide, centred on the position, with its
  // bottom at the feet.
  const double half = 0.30000001192092896;
  const Aabb box{{position[0] - half, position[1], position[2] - half},
                 {position[0] + half, position[1] + pose_box_height(p.pose), position[2] + half}};
  const double eyes = position[1] + static_cast<double>(pose_eye_height(p.pose));
  const bool moved = made[0] != 0.0 || made[1] != 0.0 || made[2] != 0.0;
  // Fluid contact is tested at the new position only if the step moved; otherwise the stored flag
  // decides alone. Leaving here sets no error, so the current location effects stay, unlike the
  // failures below, which clear them.
  if (travel.player_phases.in_water || (moved && fluid::box_contact(box, eyes, fluids)[0].height > 0.0))
    return std::nullopt;
  if (!travel.installed.enchantments) {
    slot.error = Error::msg("location enchantment registry is unavailable");
    return std::nullopt;
  }
  const auto [loaded, id] = travel.reads.full_chunk_block_at(below);
  // A chunk that is not loaded and an id without a state both end as a null support and share one
  // error.
  const BlockState* support = loaded ? travel.reads.world.world->state(id) : nullptr;
  if (support == nullptr) {
    slot.error = Error::msg("landing support is unavailable");
    return std::nullopt;
  }
  // The lambda gives `LOAM_TRY` a place to return to, so every failure arrives in `efficiency`.
  // All work is on copies, and the slot is filled only after the last step that can fail, so an
  // error also discards the random draws made here.
  Result<double> efficiency = [&]() -> Result<double> {
    LocationEffectState effects = travel.location_effects.state;
    PlayerInventory inventory = travel.inventory->clone();
    Lcg48Random random = travel.world_random;
    location_enchantments::LocationContext context;
    context.supporting_block = support->name;
    context.is_flying = p.flying != 0;
    context.is_on_ground = true;
    context.no_item_damage = game_mode::is_creative_or_spectator(p.game_mode);
    const LocationEffectResult result = LOAM_TRY(location_enchantments::run_location_effects(
        effects, inventory, **travel.installed.enchantments, context, random));
    const ActiveRegistries registries = equipment_values::active_registries(travel.installed);
    const PlayerAttributes& a = p.attributes;
    // Modifier ids are checked only when attributes or equipment changed: first the touched ones,
    // old inventory against new, then the movement modifiers of the new state.
    if (result.attributes_changed || result.equipment_changed) {
      LOAM_TRY(inventory::check_location_modifier_ids(result.touched_modifiers, *travel.inventory, inventory,
                                                      registries, a.movement_speed, a.movement_efficiency));
      LOAM_TRY(location_enchantments::check_movement_modifier_ids(effects, inventory, registries, a.movement_speed,
                                                                  a.movement_efficiency));
    }
    // Equipment modifiers go onto the player's own attribute first, then the location effects add
    // theirs, and the value is read within 0 to 1.
    AttributeInstance built = LOAM_TRY(
        inventory::collect_attribute_modifiers(a.movement_efficiency, inventory, registries, "movement_efficiency"));
    built = LOAM_TRY(location_enchantments::insert_location_modifier(std::move(built), effects, "movement_efficiency"));
    const double value = LOAM_TRY(built.value(0.0, 1.0));
    slot.state = std::move(effects);
    slot.random = random;
    // Filled only when equipment changed, so otherwise the player keeps the same shared inventory
    // object.
    if (result.equipment_changed) slot.inventory = std::move(inventory);
    slot.broken = result.broken_items;
    // Set for every successful run, even one that altered no attribute or item, because the
    // advanced random has to be adopted too.
    slot.changed = true;
    return value;
  }();
  if (!efficiency) {
    slot.error = efficiency.error();
    return std::nullopt;
  }
  return *efficiency;
}

// Adopts what the landing left; an error clears the location effects and their movement values.
void apply_landing_slot(const TravelRecords& travel, LandingSlot& slot) {
  // On an error the inventory and random keep their old values. A slot with neither an error nor a
  // change returns without touching the caches.
  if (slot.error) {
    travel.status.push_back("player landing enchantment: " + slot.error->to_string());
    travel.location_effects.state = LocationEffectState{};
  } else if (slot.changed) {
    travel.location_effects.state = std::move(slot.state);
    travel.world_random = slot.random;
    if (slot.inventory) travel.inventory = Shared<PlayerInventory>::make(std::move(*slot.inventory));
  } else {
    return;
  }
  // These caches rest on the old location effects, so they are dropped before the refreshes work
  // the values out anew.
  travel.location_effects.cache_valid = false;
  travel.player.movement_speed_cache.reset();
  travel.player_phases.equipment_keys.movement_efficiency.reset();
  equipment_values::refresh_movement_efficiency(travel.equipment);
  equipment_values::refresh_movement_speed(travel.equipment);
  for (const ItemStack& broken : slot.broken) damage::item_break_effects_at_player(travel.damage, broken);
}

}  // namespace
}  // namespace loam::travel

namespace loam {

// `landing_` points at the member `support_`, and the callback below captures `this`, so the
// surface has to stay where it was built for the whole move.
TravelSurface::TravelSurface(const TravelRecords& travel, const TravelValues& values)
    : travel_(travel), context_(movement_query_context(travel.reads)), fluids_(fluid_query_context(travel.reads)) {
  const PlayerPhaseState& s = travel.player_phases;
  landing_.context = context_;
  landing_.gravity = values.gravity;
  landing_.slow_falling = values.slow_falling != 0;
  landing_.bounciness = values.bounciness;
  landing_.sneak = travel.player.actions.sneaking != 0;
  landing_.no_support = s.unsupported != 0;
  if (travel.installed.bounce_suppression_tag)
    landing_.suppress_bounce_tag = &**travel.installed.bounce_suppression_tag;
  landing_.movement_efficiency = values.movement_efficiency;
  landing_.support = &support_;
  // Evaluated once per move, and only for a fall onto the ground in enchanted equipment.
  if (travel.player.fall_distance > 0.0 &&
      location_enchantments::any_enchanted_equipment(travel.location_effects.state, *travel.inventory)) {
    landing_.landing_effects = [this](const IVec3& below) -> std::optional<double> {
      // A second landing in the same move gets no value instead of rolling the effects again.
      if (slot_.run) return std::nullopt;
      return travel::run_landing_effects(travel_, slot_, below, landing_position_, landing_made_, fluids_);
    };
  }
}

// The installed tag decides when there is one. The fallback may answer something other than yes or
// no, and all but True counts as not climbable.
Climbing TravelSurface::climbable(const DVec3& position) {
  const IVec3 at = travel::floored(position);
  if (travel_.installed.climbable_tag) return climbable_at(context_, at, **travel_.installed.climbable_tag);
  return climbable_code_at(travel_.reads, at) == OptionalBool::True ? Climbing::Climbable : Climbing::NotClimbable;
}

std::pair<double, double> TravelSurface::landing_bounce(const DVec3& position, const DVec3& wanted, const DVec3& made) {
  return travel::landing_bounce(position, wanted, made, landing_);
}

float TravelSurface::surface_effects(const DVec3& position, const DVec3& made, bool landed) {
  // Stored before the call because the landing callback, which gets only the block below, reads
  // both from here.
  landing_position_ = position;
  landing_made_ = made;
  return travel::surface_effects(position, made, landed, landing_);
}

void TravelSurface::store_wanted_motion(const DVec3& wanted) { travel_.player_phases.wanted_motion = wanted; }

// Both corners are included, so (0,0,0) to (1,1,1) checks up to 8 cells, and a range with `lo`
// above `hi` gives false. The counters are 64-bit so that a corner at the 32-bit maximum still
// ends the loop. Unloaded cells count as a find.
bool TravelSurface::fluid_or_unreadable_in(const IVec3& lo, const IVec3& hi) {
  for (std::int64_t x = lo.x; x <= hi.x; ++x) {
    for (std::int64_t y = lo.y; y <= hi.y; ++y) {
      for (std::int64_t z = lo.z; z <= hi.z; ++z) {
        const FluidViewState v = fluid::fluid_view_state_at(
            fluids_, IVec3{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(z)});
        if (v.is_fluid() || v.kind == FluidViewState::Kind::Unloaded) return true;
      }
    }
  }
  return false;
}

}  // namespace loam

namespace loam::travel {

TravelResult travel_in_mode(TravelMotion& motion, const TravelValues& values, const TravelEnvironment& env,
                            const FluidTravel* fluid, const TravelRules& rules) {
  switch (values.variant) {
    case TravelMode::Spectator:
      return spectator_flight(motion, values.input, env.descend, env.fly_speed,
                              values.input.sprinting != 0 ? rules.spectator_sprint_factor : 0.1f);
    case TravelMode::Flying: return creative_flight(motion, values.input, values, env);
    case TravelMode::Fluid:
      // `fluid` may be null in the other modes, but the fluid mode dereferences it.
      if (fluid == nullptr) fatal("fluid travel has its fluid");
      return fluid_move(motion, values.input, values, *fluid, env);
    case TravelMode::Land: break;
  }
  return land_move(motion, values.input, values, env);
}

TravelResult player_travel(const TravelRecords& travel, const TravelValues& values) {
  PlayerState& p = travel.player;
  PlayerPhaseState& s = travel.player_phases;
  TravelSurface surface(travel, values);
  TravelEnvironment env{movement::saved_shape_source(surface.context())};
  env.height = static_cast<float>(pose_box_height(p.pose));
  env.fall_distance = p.fall_distance;
  env.descend = p.actions.sneaking != 0;
  env.fly_speed = p.flight_speed;
  env.surface = &surface;
  // The move changes these working values, so until they are written back `p.position` still holds
  // the start of the step.
  TravelMotion motion{p.position, p.motion, s.jump_cooldown, p.on_ground != 0};
  std::optional<FluidTravel> fluid;
  if (values.variant == TravelMode::Fluid) {
    fluid.emplace();
    // Fluid mode outside water is taken as lava, and the height below follows the same choice.
    fluid->lava = !s.in_water;
    fluid->height = s.in_water ? s.fluids.water.height : s.fluids.lava.height;
    fluid->look_y = static_cast<double>(std::sin(p.pitch));
    fluid->swimming = s.swimming != 0;
    // Looks at the cell 0.9 above the feet: feet at 63.2 test the cell at 64, feet at 63.05 still
    // the one at 63.
    fluid->fluid_above =
        fluid::fluid_view_state_at(surface.fluids(), floored({p.position[0], p.position[1] + 0.9, p.position[2]}))
            .is_fluid();
    fluid->water_efficiency = static_cast<float>(p.values.water_movement_efficiency.value_or(0.0));
  }
  const TravelResult result = travel_in_mode(motion, values, env, fluid ? &*fluid : nullptr, TravelRules{});
  p.position = motion.position;
  p.motion = motion.velocity;
  s.jump_cooldown = motion.jump_cooldown;
  p.on_ground = motion.on_ground ? 1 : 0;
  // Comes after the write-back, so the refreshes and break effects follow the finished move.
  apply_landing_slot(travel, surface.landing_slot());
  return result;
}

FallingTravel falling_block_step(const BlockReads& reads, FallingBlock& block) {
  const MovementQueryContext context = movement_query_context(reads);
  const FluidQueryContext fluids = fluid_query_context(reads);
  BubbleContactsSlot contacts;
  const FallingBlockStep step =
      falling_block(block, reads.world.origin, movement::saved_shape_source(context), &fluids, contacts);
  FallingTravel out;
  out.on_ground = step.landed;
  // Two levels can be empty: the slot may be unset, or set without any contacts.
  if (contacts && *contacts) {
    for (const BubbleContact& column : **contacts) {
      // A contact without an absolute position is left out, so there may be fewer positions than
      // contacts.
      if (const std::optional<IVec3> at = reads.absolute_position(column.position)) {
        out.effect_positions.emplace_back(*at, column.at_top != 0);
      }
    }
  }
  return out;
}

}  // namespace loam::travel
