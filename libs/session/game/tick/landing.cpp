#include "session/game/tick/landing.h"

#include <cmath>
#include <string>

#include "core/saturating.h"
#include "session/blocks/block_reads.h"
#include "session/blocks/game_events.h"
#include "session/blocks/movement_queries.h"
#include "session/entities/fall.h"
#include "session/entities/movement.h"
#include "session/game/actions/block_use_handlers.h"
#include "session/game/player/box_fluids.h"
#include "session/game/player/breathing.h"
#include "session/game/player/bubble_push.h"
#include "session/game/player/death.h"
#include "session/game/player/movement_events.h"
#include "session/game/player/player_damage.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/published_view.h"
#include "session/game/state/tick_helpers.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/game_event_emission.h"
#include "world/block_traits.h"

namespace loam::landing {
namespace {

// The block landed on is the affected block, so a landing on a dampening block stays quiet.
void emit_hit_ground(LoadedGame& game, const DVec3& position, const BlockState& block, bool spectator, bool sneaking) {
  const EventSource source{static_cast<std::uint8_t>(spectator ? 1 : 0), static_cast<std::uint8_t>(sneaking ? 1 : 0),
                           0};
  game_events::emit_game_event(game, "voxelmoor:hit_ground", position, game_events::player_entity(game.player), source,
                               block.name);
}

// The block nearest the feet whose boxes reach into the thin probe under the shifted box.
std::optional<IVec3> supporting_block(const LoadedGame& game, const PlayerBox& box,
                                      const std::array<double, 3>& offset) {
  const DVec3 feet{(box.min[0] + box.max[0]) / 2, box.min[1], (box.min[2] + box.max[2]) / 2};
  const MovementQueryContext context = movement_query_context(game);
  const SupportingBlock support = movement::find_supporting_block(feet, (box.max[0] - box.min[0]) / 2, offset,
                                                                  movement::saved_shape_source(context));
  if (!support.found) return std::nullopt;
  return support.pos;
}

const BlockState* full_state(const LoadedGame& game, const IVec3& at, BlockStateId* id_out = nullptr) {
  const auto [loaded, id] = full_chunk_block_at(game, at);
  if (id_out != nullptr) *id_out = id;
  return loaded ? game.world.world->state(id) : nullptr;
}

BlockTraits traits_of(const LoadedGame& game, BlockStateId id) { return game.world.world->traits(id); }

bool fence_like(const BlockTraits& traits) {
  return traits.has(BlockFlag::Fence) || traits.has(BlockFlag::Wall) || traits.has(BlockFlag::FenceGate);
}

void push_sound(GameWorld& world, PlayerState& player, EventQueues& queues, std::string_view sound, float volume,
                float pitch) {
  bounded_sound_queue::push_static(queues.sound_events, world_point(world, player.position), sound, volume, pitch);
}

// The fall distance after the travel: water and flight clear it, a drop adds to it.
void account_fall(LoadedGame& game) {
  PlayerState& p = game.player;
  const PlayerPhaseState& s = game.player_phases;
  const std::array<double, 3>& m = s.travel_result.movement;
  if (s.in_water) {
    p.fall_distance = 0.0;
    return;
  }
  bool water_now = false;
  const bool moved = m[0] != 0.0 || m[1] != 0.0 || m[2] != 0.0;
  if (moved) {
    const PlayerBox box = breathing::player_box(p.position, p.pose);
    water_now = box_fluids::measure_fluids(game, box, p.position[1] + static_cast<double>(eye_height_of_pose(p.pose)))
                    .water.height > 0.0;
  }
  if (water_now || p.flying != 0) {
    p.fall_distance = 0.0;
  } else if (m[1] < 0.0) {
    p.fall_distance -= static_cast<double>(static_cast<float>(m[1]));
  }
}

MovementEventInput movement_input(const PlayerState& player, const PlayerPhaseState& player_phases,
                                  const std::optional<IVec3>& on_block) {
  return MovementEventInput{player_phases.travel_result.movement, player.flying != 0, player_phases.in_water,
                            player_phases.supporting_block, on_block};
}

// The fall damage with its sounds; the hurt reaction with its knockback is the fall damage's own.
void fall_damage(LoadedGame& game, BlockStateId on_id, bool honey_landing) {
  PlayerState& p = game.player;
  Result<FallDamageOutcome> outcome = apply_fall_damage(game, p.fall_distance, on_id);
  if (!outcome) {
    game.messages.status.push_back("player fall damage: " + outcome.error().to_string());
    game.ticks.damage_inexact = 1;
    return;
  }
  if (outcome->damage >= 1) {
    push_sound(game.world, game.player, game.queues,
               outcome->damage < 5 ? "entity.player.small_fall" : "entity.player.big_fall", 1.0f, 1.0f);
    if (p.silent == 0) {
      const std::optional<std::int32_t> x = checked_floor_i32(p.position[0]);
      const std::optional<std::int32_t> y = checked_floor_i32(p.position[1] - 0.2);
      const std::optional<std::int32_t> z = checked_floor_i32(p.position[2]);
      BlockStateId below_id = 0;
      const BlockState* below = x && y && z ? full_state(game, IVec3{*x, *y, *z}, &below_id) : nullptr;
      if (below != nullptr && !traits_of(game, below_id).is(NamedBlock::HoneyBlock)) {
        if (std::optional<std::string> sound = loam::fall_sound_for_block(traits_of(game, below_id))) {
          bounded_sound_queue::push_owned(game.queues.sound_events, world_point(game.world, game.player.position),
                                          std::move(*sound), 0.5f, 0.75f);
        }
      }
      if (honey_landing) push_sound(game.world, game.player, game.queues, "block.honey_block.fall", 0.5f, 0.75f);
    }
  }
}

}  // namespace

std::optional<IVec3> on_block_pos(const LoadedGame& game) {
  const PlayerState& p = game.player;
  const std::optional<IVec3>& support = game.player_phases.supporting_block;
  const std::optional<IVec3> hint = support ? relative_position(game, *support) : std::nullopt;
  const std::optional<std::int32_t> y = checked_floor_i32(p.position[1] - 0.2);
  const std::optional<std::int32_t> x = hint ? std::optional(hint->x) : checked_floor_i32(p.position[0]);
  const std::optional<std::int32_t> z = hint ? std::optional(hint->z) : checked_floor_i32(p.position[2]);
  if (!x || !y || !z) return std::nullopt;
  const IVec3 at{*x, *y, *z};
  BlockStateId here_id = 0;
  const BlockState* here = full_state(game, at, &here_id);
  if (here != nullptr && traits_of(game, here_id).has(BlockFlag::Air) && *y > INT32_MIN) {
    const IVec3 under{*x, *y - 1, *z};
    BlockStateId below_id = 0;
    const BlockState* below = full_state(game, under, &below_id);
    if (below != nullptr && fence_like(traits_of(game, below_id))) return under;
  }
  return at;
}

void run(LoadedGame& game) {
  PlayerState& p = game.player;
  PlayerPhaseState& s = game.player_phases;
  const std::array<double, 3>& m = s.travel_result.movement;
  const bool spectator = p.game_mode == 3;

  account_fall(game);

  if (p.on_ground == 0) {
    s.supporting_block.reset();
    loam::movement_game_events(game, movement_input(game.player, game.player_phases, on_block_pos(game)));
    s.unsupported = 0;
    return;
  }

  const PlayerBox box = breathing::player_box(p.position, p.pose);
  std::optional<IVec3> support = supporting_block(game, box, {0.0, 0.0, 0.0});
  if (!support && s.unsupported == 0) {
    support = supporting_block(game, box, {-m[0], 0.0, -m[2]});
  }
  s.unsupported = support ? 0 : 1;
  s.supporting_block = support ? BlockReads(game).absolute_position(*support) : std::nullopt;

  const std::optional<IVec3> on_at = on_block_pos(game);
  BlockStateId on_id = 0;
  const BlockState* on = on_at ? full_state(game, *on_at, &on_id) : nullptr;
  const auto on_traits = [&] { return traits_of(game, on_id); };

  // The draw is taken even when the player is too small to trample, so the world random stays in step.
  if (on != nullptr && !spectator && p.fall_distance > 0.0 && on_traits().is(NamedBlock::Farmland)) {
    const float draw = game.randoms.world_random.next_float();
    if (0.36 * breathing::pose_height(p.pose) > 0.512 && p.fall_distance - 0.5 > static_cast<double>(draw)) {
      push_entities_out_of_blocks(game, *on_at);
      set_block_with_updates(game, *on_at, game.blocks.dirt);
      on = full_state(game, *on_at, &on_id);
    }
  }

  bool honey_landing = false;
  if (p.fall_distance > 0.0 && on != nullptr && !spectator && on_traits().is(NamedBlock::HoneyBlock) &&
      on->properties.empty()) {
    const std::array<double, 3> at = world_point(game.world, game.player.position);
    push_sound(game.world, game.player, game.queues, "block.honey_block.slide", 1.0f, 1.0f);
    game.queues.honey_slides.push(HoneySlide{at[0], at[1], at[2], next_tick_stamp(game.driver.ticks_completed), 1});
    honey_landing = true;
  }

  const bool dripstone = on != nullptr && on_traits().is(NamedBlock::PointedDripstone);
  if (on != nullptr) fall_damage(game, on_id, honey_landing);

  if (on != nullptr && game.survival.death.state == kDeathStateAlive &&
      !(game.survival.health_and_food.health > 0.0f)) {
    const DeathCause cause = dripstone               ? DeathCause::PointedDripstone
                             : p.fall_distance > 5.0 ? DeathCause::LongFall
                                                     : DeathCause::Fall;
    death::record_death(game, cause);
  }

  if (p.fall_distance > 0.0) {
    const std::optional<IVec3> landed = s.supporting_block ? relative_position(game, *s.supporting_block) : on_at;
    if (const BlockState* state = landed ? full_state(game, *landed) : nullptr) {
      const std::array<double, 3> at = world_point(game.world, game.player.position);
      emit_hit_ground(game, DVec3{at[0], at[1], at[2]}, *state, spectator, p.actions.sneaking != 0);
    }
  }

  loam::movement_game_events(game, movement_input(game.player, game.player_phases, on_at));

  if (!spectator && p.actions.sneaking == 0 && on_at) use_handlers::set_redstone_ore_lit(game, *on_at, true);

  if (!spectator && on != nullptr && on_traits().has(BlockFlag::SculkSensor)) {
    if (const std::optional<IVec3> sensor = BlockReads(game).absolute_position(*on_at))
      game_events::sculk_sensor_step_vibration(game, *sensor);
  }

  if (game.survival.death.state == kDeathStateAlive && on != nullptr && !spectator && p.actions.sneaking == 0 &&
      on_traits().is(NamedBlock::MagmaBlock)) {
    game.ticks.fire_inexact = 1;
    bubble_push::damage_player(game, 1.0f, "voxelmoor:hot_floor", DeathCause::HotFloor);
  }
  p.fall_distance = 0.0;
}

// The fall damage, the break effects of armour it broke and the reaction to the hit, knockback
// included; the landing step records a death with its own cause.
Result<FallDamageOutcome> apply_fall_damage(LoadedGame& game, double fall_distance, BlockStateId on_block) {
  const FallDamageResult result = LOAM_TRY(fall::land(game, fall_distance, game.world.world->state(on_block)));
  FallDamageOutcome outcome;
  outcome.damage = result.damage;
  outcome.died = result.hit.has_value() && !(game.survival.health_and_food.health > 0.0f);
  return outcome;
}

}  // namespace loam::landing
