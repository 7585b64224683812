/*
 * Takes a dead player from the respawn request to a living body at the respawn point. Draining the
 * inputs tells whether a respawn was asked for, the trigger turns that or the immediate rule into
 * a pending respawn, and the step carries it out. The step picks a target, checks it, moves the
 * resident window and origin if needed, spends an anchor charge, and only then resets the player.
 * While the player is still dead, separate functions keep the view and the dropped items ticking.
 */
#include "session/game/setup/respawning.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

#include "session/blocks/changes/block_reads.h"
#include "session/entities/chat_entry.h"
#include "session/entities/published_view.h"
#include "session/entities/respawn_reset.h"
#include "session/game/player/equipment_values.h"
#include "session/game/player/player_actions.h"
#include "session/game/player/respawn_point.h"
#include "session/game/player/spawn_search.h"
#include "session/game/setup/residency_update.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/saved_entity_world.h"
#include "session/game/world/block_rule_calls.h"
#include "world/block_traits.h"

namespace loam::respawning {
namespace {

// The dropped items and orbs of a dead player's tick.
void tick_items_while_dead(LoadedGame& game, Rain raining) {
  // Items are ticked before orbs, both with the same rain value.
  entity_ticks::tick_items(game, false, raining);
  entity_ticks::tick_orbs(game, false, raining);
}

// Keeps only the outcome of the readiness check; the chunk pointer is discarded and the inner
// error is passed on.
Result<void> respawn_chunk_loaded(const LoadedGame& game, std::int32_t x, std::int32_t z) {
  SpawnResult<const Chunk*> chunk = loam::respawn_chunk_ready(game.world, game.residency, x, z);
  if (!chunk) return std::unexpected(std::move(chunk).error().error);
  return {};
}

Result<void> fail(std::string_view message) { return std::unexpected(Error::msg(std::string(message))); }

// Failed death drops or hardcore mode rule a respawn out.
bool respawn_blocked(const SurvivalState& survival) {
  return survival.death.drops_failed != 0 || survival.health_and_food.hardcore != 0;
}

// The respawn values that come from an attribute's base alone once its modifiers are dropped.
double base_value_or(const AttributeInstance& instance, double minimum, double maximum, double fallback) {
  // Evaluates a temporary that has the base but no modifiers, so the instance itself is not
  // changed. The fallback covers a base that cannot be evaluated.
  Result<double> value = AttributeInstance{instance.base, {}}.value(minimum, maximum);
  return value ? *value : fallback;
}

// The saved player's records beside the body, once it is reset: the copies of its position, the
// survival and respawn bookkeeping, the attribute values and the caches derived from them.
void reset_saved_records(LoadedGame& game, double oxygen_bonus) {
  // Reads the new position from the player, so it must run after the body has been reset there.
  PlayerState& p = game.player;
  SurvivalState& s = game.survival;
  const std::array<double, 3>& at = p.position;
  p.previous_position = at;
  p.view_position = {static_cast<float>(at[0]), static_cast<float>(at[1]), static_cast<float>(at[2])};
  p.placement.vertical_speed = 0.0f;
  // The box is 0.6 wide and 1.8 high with the position at the middle of its base: at 4.5, 64, 4.5
  // it runs from 4.2, 64, 4.2 to 4.8, 65.8, 4.8.
  p.box_min = {at[0] - 0.3, at[1], at[2] - 0.3};
  p.box_max = {at[0] + 0.3, at[1] + 1.8, at[2] + 0.3};

  // Clearing the death and respawn marks together lets the next death start from the beginning; a
  // leftover pending mark would make the trigger return early.
  s.death.state = DeathState::Alive;
  s.respawn.player_dead = 0;
  s.respawn.death_drops_done = 0;
  s.respawn.saved_unusable = 0;
  s.respawn.available = 0;
  s.respawn.pending = 0;
  s.respawn.world_spawn_choice = WorldSpawnChoice{};
  game.setup.respawn_choice_stale = true;

  p.eyes_in_water = 0;
  p.underwater_counter = 0;
  p.no_gravity = 0;
  p.walking_speed = 0.1f;

  ActionState& a = p.actions;
  a.attack_result = 0;
  game.item_use.events.clear();
  game.item_use.drops.clear();
  // The saved attack speed instance stays: it is the player's own attribute.
  AttackCooldown cooldown = initial_attack_cooldown();
  cooldown.saved_attack_speed = a.attack_cooldown.saved_attack_speed;
  // The live attack speed starts again from the saved instance, without whatever had been added to
  // the live one.
  cooldown.attack_speed = a.attack_cooldown.saved_attack_speed;
  a.attack_cooldown = std::move(cooldown);

  PlayerAttributes& attrs = p.attributes;
  RestoredAttributeValues& values = p.values;
  for (AttributeInstance* instance :
       {&attrs.knockback_resistance, &attrs.bounciness, &attrs.jump_strength, &attrs.gravity,
        &attrs.water_movement_efficiency, &attrs.movement_efficiency, &attrs.mining_efficiency,
        &attrs.block_break_speed, &attrs.submerged_mining_speed, &attrs.movement_speed, &attrs.armor,
        &attrs.armor_toughness, &s.fall_damage.safe_fall_distance, &s.fall_damage.fall_damage_multiplier}) {
    // Clears modifiers only; each base stays, and the values below are worked out from those
    // bases.
    instance->modifiers.clear();
  }
  values.knockback_resistance = base_value_or(attrs.knockback_resistance, -2.0, 1.0, 0.0);
  values.bounciness = base_value_or(attrs.bounciness, 0.0, 1.0, 0.0);
  // The float constant is widened to double, so the fallback keeps the float's rounding and is not
  // exactly 0.42.
  values.jump_strength = base_value_or(attrs.jump_strength, 0.0, 32.0, static_cast<double>(0.42f));
  values.gravity = base_value_or(attrs.gravity, -1.0, 1.0, 0.08);
  values.water_movement_efficiency = base_value_or(attrs.water_movement_efficiency, 0.0, 1.0, 0.0);
  values.movement_efficiency = base_value_or(attrs.movement_efficiency, 0.0, 1.0, 0.0);
  Result<double> efficiency = attrs.mining_efficiency.value(0.0, 1024.0);
  Result<double> break_speed = attrs.block_break_speed.value(0.0, 1024.0);
  Result<double> submerged = attrs.submerged_mining_speed.value(0.0, 20.0);
  // All three must evaluate, otherwise the whole set of defaults is used and not a mixture.
  p.mining_values = efficiency && break_speed && submerged ? MiningValues{*efficiency, *break_speed, *submerged}
                                                           : MiningValues{0.0, 1.0, 0.2};
  // Worked out by the caller before anything was changed, because that evaluation can fail.
  values.oxygen_bonus = oxygen_bonus;
  p.movement_speed_cache.reset();
  game.ticks.state_inexact = 1;
  game.player_phases.tick_effect_sources.reset();
  game.player_phases.tick_effect_latch = {};

  // The reset was handed the inventory, so the held block is read from it again and not carried
  // over from before death.
  p.held_block_kind = published_view::held_block_kind(*game.inventory);
  // Comes after the armor modifiers were cleared, so the refresh starts from bare attributes.
  equipment_values::refresh_armor(EquipmentValueContext(game));
}

}  // namespace

// Empties the whole queue. Inputs of other kinds are discarded, and several respawn inputs count
// as one request.
bool drain_inputs(RingQueue<PlayerInput>& ring) {
  bool requested = false;
  while (std::optional<PlayerInput> input = ring.pop_front()) {
    if (input->kind() == InputKind::Respawn) requested = true;
  }
  return requested;
}

// Marks a respawn as pending when the rule or the player asks for it. It does nothing before the
// death drops are done, when respawning is blocked, or when one is already pending, so the request
// tick is not overwritten.
void trigger(SurvivalState& survival, SetupState& setup, const RestoreSlots& restores, const DriverState& driver,
             bool requested) {
  RespawnState& r = survival.respawn;
  if (r.death_drops_done == 0 || respawn_blocked(survival) || r.pending != 0) return;
  // The immediate rule needs a known destination: a saved point, or a world respawn once it is
  // established that there is no saved one.
  const bool complete = setup.saved_respawn.has_value() || (r.no_saved_respawn != 0 && setup.world_respawn.has_value());
  const bool by_rule = restores.immediate_respawn != 0 && complete;
  // A request counts only in the state that offers the respawn; one made earlier is not remembered
  // here.
  const bool by_request = requested && survival.death.state == DeathState::RespawnAvailable;
  if (!by_rule && !by_request) return;
  r.pending = 1;
  r.request_tick = driver.ticks_completed;
  setup.respawn_choice_stale = true;
}

// Tries to complete the respawn. Success with respawned still false means the world spawn is not
// decided yet, so the call can be repeated later; an error means the chosen target could not be
// used.
Result<void> step(LoadedGame& game, bool& respawned) {
  respawned = false;
  const RespawnCandidate candidate = LOAM_TRY(respawn_candidate(RespawnReads(game)));
  std::array<double, 3> target{};
  float yaw = 0.0f, pitch = 0.0f, health = 20.0f;
  bool saved_point_unusable = false;
  if (candidate.kind != RespawnCandidate::Kind::None) {
    // A candidate of any kind other than None is based on the saved point, so its absence here is
    // treated as a broken invariant.
    if (!game.setup.saved_respawn) fatal("saved respawn has support");
    target = candidate.position;
    yaw = candidate.yaw;
    pitch = candidate.pitch;
    health = game.setup.saved_respawn->max_health;
  } else {
    const WorldSpawnChoice& choice = game.survival.respawn.world_spawn_choice;
    if (!game.setup.world_respawn || choice.tag == 2 || !choice.found) return {};
    // The spawn block's corner is moved by 0.5 in x and z to its centre; y stays on the block
    // coordinate.
    target = {static_cast<double>(choice.position.x) + 0.5, static_cast<double>(choice.position.y),
              static_cast<double>(choice.position.z) + 0.5};
    yaw = game.setup.world_respawn->point.yaw;
    pitch = game.setup.world_respawn->point.pitch;
    health = game.setup.world_respawn->max_health;
    // A saved point that exists but gave no candidate is remembered here and removed only when the
    // respawn has gone through.
    saved_point_unusable = game.setup.saved_respawn.has_value();
  }

  for (double v : target) {
    if (!std::isfinite(v)) return fail("respawn position is not finite");
  }
  // The floor is compared as a double before the cast, since converting an out-of-range double to
  // an integer is undefined.
  const double fx = std::floor(target[0]), fz = std::floor(target[2]);
  constexpr double kMin = std::numeric_limits<std::int32_t>::min(), kMax = std::numeric_limits<std::int32_t>::max();
  if (fx < kMin || fx > kMax || fz < kMin || fz > kMax)
    return fail("respawn position is outside supported coordinates");
  // Floor and shift also work below zero: x = -0.5 floors to -1, giving chunk -1, origin -16 and
  // local 15.5. For x = 100.5 the chunk is 6, the origin 96 and the local value 4.5.
  const ChunkPos chunk{static_cast<std::int32_t>(fx) >> 4, static_cast<std::int32_t>(fz) >> 4};
  // The height of the origin is kept, so only x and z can make it differ from the current one.
  const IVec3 new_origin{chunk.x * 16, game.world.origin.y, chunk.z * 16};
  const std::array<double, 3> local{target[0] - new_origin.x, target[1] - new_origin.y, target[2] - new_origin.z};
  for (double v : local) {
    if (!std::isfinite(v) || !std::isfinite(static_cast<float>(v))) return fail("respawn position is out of range");
  }

  // Evaluated here so that a failure returns before the window, the world or the player has been
  // touched. Without enchantments the bonus is 0.
  double oxygen_bonus = 0.0;
  if (game.installed.enchantments) {
    const AttributeInstance base_only{game.player.attributes.oxygen_bonus.base, {}};
    oxygen_bonus = LOAM_TRY(base_only.value(0.0, 1024.0));
  }

  std::optional<BlockState> anchor;
  if (candidate.kind == RespawnCandidate::Kind::Anchor) {
    const RespawnPoint& point = game.setup.saved_respawn->point;
    // The anchor is checked again at this point, chunk first and then the block, because its
    // charge is about to be written back.
    LOAM_TRY(respawn_chunk_loaded(game, point.x, point.z));
    const BlockStateId id = BlockReads(game).block_at(IVec3{point.x, point.y, point.z});
    const BlockState* state = game.world.world->state(id);
    if (!state) return fail("respawn anchor is no longer loaded");
    if (!game.world.world->traits(id).is(NamedBlock::RespawnAnchor)) return fail("respawn anchor changed");
    // A copy is taken because the window move below can change the world that the state pointer
    // refers into.
    anchor = *state;
    // The candidate carries the charge count to store; block properties are text.
    anchor->properties["charges"] = std::to_string(candidate.charges);
  }

  // Even with the right origin the chunk may be absent, so either condition starts a move.
  if (new_origin != game.world.origin || !game.world.world->chunks.contains(chunk)) {
    // The window keeps the size the residency already has, but always holds the chunks round the
    // respawn point.
    const std::optional<ChunkWindow>& current = game.residency.resident_window;
    // A current radius of 8 stays 8, while 0 or no window at all gives 1.
    const std::uint32_t radius = current ? std::max<std::uint32_t>(current->radius, 1) : 1;
    game.residency.pending_resident_window = ChunkWindow{chunk, radius};
    // The residency step is run at once and not left to the tick, because the code below needs the
    // new origin and the chunk.
    update_chunk_residency(game);
    // The update reports no error itself. It can refuse the origin, or the chunk may be neither
    // parked nor delivered, so both results are tested.
    if (game.world.origin != new_origin || !game.world.world->chunks.contains(chunk)) {
      return fail("cannot activate respawn chunk");
    }
  }

  if (anchor) {
    const RespawnPoint& point = game.setup.saved_respawn->point;
    // Converted after the window move, as local coordinates depend on the origin now in force.
    const std::optional<IVec3> at = local_from_world(game.world, IVec3{point.x, point.y, point.z});
    if (!at) return fail("respawn anchor is out of range");
    if (!pipeline::set_with_updates(BlockChangeContext(game).writes(), *at,
                                    loam::intern_block_state(StateTables(game), *anchor))) {
      return fail("cannot update respawn anchor charge");
    }
  }

  // The factor turns degrees into radians. Yaw is turned by half a circle and pitch changes sign:
  // yaw 0 becomes about 3.14 and pitch 30 about -0.52, before the clamp to the pitch limit.
  const respawn_reset::Arrival arrival{local, (yaw + 180.0f) * 0.017453292f,
                                       std::clamp(pitch * -0.017453292f, -kPitchLimit, kPitchLimit), health};
  respawn_reset::reset_player(
      game.player, game.survival,
      respawn_reset::Body{game.inventory, game.randoms.player_random, game.randoms.effects_random}, arrival,
      respawn_reset::Rules{.keep_inventory = game.restores.keep_inventory != 0});
  reset_saved_records(game, oxygen_bonus);
  // Done last, so a respawn that failed earlier keeps its saved point. The mark set here lets the
  // trigger accept the world respawn next time without a saved one.
  if (saved_point_unusable) {
    game.setup.saved_respawn.reset();
    game.survival.respawn.no_saved_respawn = 1;
    ChatEntry entry;
    entry.kind = ChatKind::RespawnPointNotValid;
    append_command_feedback(game.messages.command_feedback, std::move(entry),
                            next_tick_stamp(game.driver.ticks_completed));
  }
  respawned = true;
  return {};
}

// The saved player's dead tick: the view steps with the values the tick's opening took.
void settle_dead_player(PlayerState& player, SetupState& setup, OpeningValues& opening) {
  // A walking speed of 0 would divide by zero, so the ratio is then 1. Otherwise 0.13 over 0.1
  // gives 1.3.
  const float ratio = player.walking_speed == 0.0f ? 1.0f : opening.movement_speed / player.walking_speed;
  const respawn_reset::DeadViewStep step{player.position, pose_eye_height(player.pose), ratio, opening.flying != 0,
                                         setup.fov_effect_scale};
  respawn_reset::settle_dead_player(player, step, respawn_reset::DeadTickRules{});
}

// Chooses the rain value for the dropped items. Participation 0 is dry, and any value but 0 and 1
// leaves it unknown.
void tick_items(LoadedGame& game) {
  Rain raining = Rain::Unknown;
  switch (game.restores.weather_participation) {
    case 0: raining = Rain::Dry; break;
    case 1:
      // With participation 1, missing weather stays unknown, but weather without levels counts as
      // dry. The limit is strict, so a rain level of exactly 0.2f is still dry.
      if (game.setup.weather) {
        raining = game.restores.weather_levels && game.restores.weather_levels->rain > 0.2f ? Rain::Raining : Rain::Dry;
      }
      break;
    default: break;
  }
  tick_items_while_dead(game, raining);
}

}  // namespace loam::respawning
