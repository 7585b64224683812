/*
 * Settles the end of a player's move for one tick: it adds up the fall, finds the block under the
 * feet and works out trampling, damage, sounds, death and world reactions. Control starts at run,
 * which wraps the loaded game in a SavedLanding and hands it to the shared run template, and that
 * calls back in a fixed order. The steps talk through a LandedOn record, the player's
 * fall_distance and the phase state. fall_distance must survive until the last step, since sounds,
 * death and events still read it, and the template zeroes it only at the end.
 */
#include "session/game/tick/landing.h"

#include <cmath>
#include <string>

#include "core/saturating.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/game_events.h"
#include "session/blocks/movement/movement_queries.h"
#include "session/entities/fall.h"
#include "session/entities/movement.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_presence.h"
#include "session/entities/published_view.h"
#include "session/game/actions/block_use_handlers.h"
#include "session/game/player/box_fluids.h"
#include "session/game/player/breathing.h"
#include "session/game/player/bubble_push.h"
#include "session/game/player/death.h"
#include "session/game/player/movement_events.h"
#include "session/game/player/player_damage.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/resident_entities.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/game_event_emission.h"
#include "world/block_traits.h"

namespace loam::landing {
namespace {

// The block landed on is the affected block, so a landing on a dampening block stays quiet.
void emit_hit_ground(LoadedGame& game, const DVec3& position, const BlockState& block, bool spectator, bool sneaking) {
  const EventSource source{static_cast<std::uint8_t>(spectator ? 1 : 0), static_cast<std::uint8_t>(sneaking ? 1 : 0),
                           0};
  game_events::emit_game_event(GameEventContext(game), "voxelmoor:hit_ground", position,
                               game_events::player_entity(game.player), source, block.name);
}

// The block nearest the feet whose boxes reach into the thin probe under the shifted box.
std::optional<IVec3> supporting_block(const LoadedGame& game, const PlayerBox& box,
                                      const std::array<double, 3>& offset) {
  // The feet point is the middle of the box's bottom face: a box from x 0.2 to 0.8 gives x 0.5,
  // and the half width passed below is 0.3.
  const DVec3 feet{(box.min[0] + box.max[0]) / 2, box.min[1], (box.min[2] + box.max[2]) / 2};
  const MovementQueryContext context = movement_query_context(BlockReads(game));
  const SupportingBlock support = movement::find_supporting_block(feet, (box.max[0] - box.min[0]) / 2, offset,
                                                                  movement::saved_shape_source(context));
  if (!support.found) return std::nullopt;
  return support.pos;
}

// Null when the chunk at the cell is not fully loaded, so callers test the pointer first. The id
// is written to id_out in either case and means something only with a non-null result.
const BlockState* full_state(const BlockReads& reads, const IVec3& at, BlockStateId* id_out = nullptr) {
  const auto [loaded, id] = reads.full_chunk_block_at(at);
  if (id_out != nullptr) *id_out = id;
  return loaded ? reads.world.world->state(id) : nullptr;
}

BlockTraits traits_of(const LoadedGame& game, BlockStateId id) { return game.world.world->traits(id); }

bool fence_like(const BlockTraits& traits) {
  return traits.has(BlockFlag::Fence) || traits.has(BlockFlag::Wall) || traits.has(BlockFlag::FenceGate);
}

// The sounds passed here are string literals, the views from fall_sound included; play_block_fall
// holds a string of its own and queues it with push_owned instead.
void push_sound(GameWorld& world, PlayerState& player, EventQueues& queues, std::string_view sound, float volume,
                float pitch) {
  bounded_sound_queue::push_static(queues.sound_events, world_point(world, player.position), sound, volume, pitch);
}

// Reads the supporting block from the phase state at the time of the call, so that field must be
// brought up to date before the events are told.
MovementEventInput movement_input(const PlayerState& player, const PlayerPhaseState& player_phases,
                                  const std::optional<IVec3>& on_block) {
  return MovementEventInput{player_phases.travel_result.movement, player.flying != 0, player_phases.in_water,
                            player_phases.supporting_block, on_block};
}

}  // namespace

// The support only picks the column; the height comes from the player. Feet at y 64.0 give
// floor(63.8) = 63, feet at 64.5 give 64. Without a support, or when it has no relative position,
// the player's own column is used. A coordinate that does not fit an int32 after flooring gives no
// position.
std::optional<IVec3> on_block_pos(const BlockReads& reads, const PlayerState& p, const std::optional<IVec3>& support) {
  const std::optional<IVec3> hint = support ? reads.relative_position(*support) : std::nullopt;
  const std::optional<std::int32_t> y = checked_floor_i32(p.position[1] - 0.2);
  const std::optional<std::int32_t> x = hint ? std::optional(hint->x) : checked_floor_i32(p.position[0]);
  const std::optional<std::int32_t> z = hint ? std::optional(hint->z) : checked_floor_i32(p.position[2]);
  if (!x || !y || !z) return std::nullopt;
  const IVec3 at{*x, *y, *z};
  BlockStateId here_id = 0;
  const BlockState* here = full_state(reads, at, &here_id);
  // For feet at y 65.5 on a fence in cell 64, floor(65.3) = 65 is air, so the fence at 64 is
  // returned. The INT32_MIN test keeps y - 1 from overflowing. A cell that is not loaded skips
  // this step and is returned as it is, leaving the load check to the caller.
  if (here != nullptr && reads.world.world->traits(here_id).has(BlockFlag::Air) && *y > INT32_MIN) {
    const IVec3 under{*x, *y - 1, *z};
    BlockStateId below_id = 0;
    const BlockState* below = full_state(reads, under, &below_id);
    if (below != nullptr && fence_like(reads.world.world->traits(below_id))) return under;
  }
  return at;
}

namespace {

bool tall_enough_to_trample(Pose pose) { return 0.36 * pose_box_height(pose) > 0.512; }

// Water ends the saved player's fall as flight does.
bool fall_cleared(const LoadedGame& game) {
  const PlayerState& p = game.player;
  const PlayerPhaseState& s = game.player_phases;
  // The cheap flags go first. The fluid measurement below runs only for a player who moved and
  // whom neither flag has settled, and it uses the box at the player's present position.
  if (s.in_water || p.flying != 0) return true;
  const std::array<double, 3>& m = s.travel_result.movement;
  if (m[0] == 0.0 && m[1] == 0.0 && m[2] == 0.0) return false;
  const PlayerBox box = breathing::player_box(p.position, p.pose);
  return box_fluids::measure_fluids(BlockReads(game), box, p.position[1] + static_cast<double>(pose_eye_height(p.pose)))
             .water.height > 0.0;
}

// The saved player's block landed on, over the loaded chunks.
struct LandedOn {
  std::optional<IVec3> at;
  // Null when there is no position or its cell is not loaded. The template then skips trampling
  // and fall damage but still runs after_landing, which therefore tests it again. A non-null state
  // implies that `at` is set.
  const BlockState* state = nullptr;
  BlockStateId id = 0;
  bool honey = false;  // a slide on a honey block was told
};

// Finds the support, kept for the next tick, and the block landed on; false where its cell is not loaded.
bool find_landing(LoadedGame& game, LandedOn& on) {
  PlayerPhaseState& s = game.player_phases;
  const std::array<double, 3>& m = s.travel_result.movement;
  const PlayerBox box = breathing::player_box(game.player.position, game.player.pose);
  std::optional<IVec3> support = supporting_block(game, box, {0.0, 0.0, 0.0});
  // The second probe shifts the box back by the horizontal move, to where it stood before: a move
  // of +0.3 in x probes at -0.3. It finds the block of a player who has just stepped past its
  // edge. It is tried only while unsupported is 0, so after one landing without any support it
  // stays off until a support is found or the player is in the air.
  if (!support && s.unsupported == 0) support = supporting_block(game, box, {-m[0], 0.0, -m[2]});
  s.unsupported = support ? 0 : 1;
  // Stored as an absolute position, while the probe answers in relative ones; on_block_pos
  // converts it back. It must be stored before that call, which takes the column from it.
  s.supporting_block = support ? BlockReads(game).absolute_position(*support) : std::nullopt;
  on.at = on_block_pos(BlockReads(game), game.player, game.player_phases.supporting_block);
  on.state = on.at ? full_state(BlockReads(game), *on.at, &on.id) : nullptr;
  return on.state != nullptr;
}

// Runs before the damage so that the slide is queued ahead of the fall sounds. The honey flag it
// sets is what later lets play_block_fall add the honey fall sound.
void honey_slide(LoadedGame& game, LandedOn& on) {
  PlayerState& p = game.player;
  if (p.fall_distance > 0.0 && on.state != nullptr && p.game_mode != GameMode::Spectator &&
      traits_of(game, on.id).is(NamedBlock::HoneyBlock) && on.state->properties.empty()) {
    const std::array<double, 3> at = world_point(game.world, p.position);
    push_sound(game.world, p, game.queues, "block.honey_block.slide", 1.0f, 1.0f);
    game.queues.honey_slides.push(HoneySlide{at[0], at[1], at[2], next_tick_stamp(game.driver.ticks_completed), 1});
    on.honey = true;
  }
}

// The hurt reaction with its knockback is the fall damage's own, before the sounds.
std::optional<LandingDamage> fall_damage(LoadedGame& game, double fall_distance, BlockStateId on) {
  Result<FallDamageResult> result = fall::land(PlayerHitRecords(game), fall_distance, on);
  if (!result) {
    // An error does not stop the landing: it leaves a status message and marks the tick's damage
    // inexact. The empty result then makes fall_sound return none, while the death check and
    // after_landing still run.
    game.messages.status.push_back("player fall damage: " + result.error().to_string());
    game.ticks.damage_inexact = 1;
    return std::nullopt;
  }
  // The two values are independent: damage can be above zero with no hit, and fall_sound decides
  // by its rules whether that is heard.
  return LandingDamage{result->damage, result->hit.has_value()};
}

void play_block_fall(LoadedGame& game, const LandedOn& on) {
  PlayerState& p = game.player;
  if (p.silent != 0) return;
  // Looks in the player's own column, not in that of the support. A player at x 9.8 held up by a
  // block at x 10 has on.at at x 10, while this reads the cell at x 9.
  const std::optional<std::int32_t> x = checked_floor_i32(p.position[0]);
  const std::optional<std::int32_t> y = checked_floor_i32(p.position[1] - 0.2);
  const std::optional<std::int32_t> z = checked_floor_i32(p.position[2]);
  BlockStateId below_id = 0;
  const BlockState* below = x && y && z ? full_state(BlockReads(game), IVec3{*x, *y, *z}, &below_id) : nullptr;
  if (below != nullptr && !traits_of(game, below_id).is(NamedBlock::HoneyBlock)) {
    if (std::optional<std::string> sound = loam::fall_sound_for_block(traits_of(game, below_id))) {
      bounded_sound_queue::push_owned(game.queues.sound_events, world_point(game.world, p.position), std::move(*sound),
                                      0.5f, 0.75f);
    }
  }
  if (on.honey) push_sound(game.world, p, game.queues, "block.honey_block.fall", 0.5f, 0.75f);
}

// A landing also tells its events, lights redstone ore, stirs a sculk sensor and burns on magma.
void after_landing(LoadedGame& game, const LandedOn& on) {
  PlayerState& p = game.player;
  const PlayerPhaseState& s = game.player_phases;
  const bool spectating = p.game_mode == GameMode::Spectator;
  if (p.fall_distance > 0.0) {
    // The supporting block is preferred because on.at lies 0.2 below the feet and can miss a thin
    // one. Feet at 64.0625 on a thin block in cell 64 give on.at y 63, yet the event should name
    // the block in cell 64.
    const std::optional<IVec3> landed =
        s.supporting_block ? BlockReads(game).relative_position(*s.supporting_block) : on.at;
    if (const BlockState* state = landed ? full_state(BlockReads(game), *landed) : nullptr) {
      const std::array<double, 3> at = world_point(game.world, p.position);
      emit_hit_ground(game, DVec3{at[0], at[1], at[2]}, *state, spectating, p.actions.sneaking != 0);
    }
  }
  // Told for each landing, even with no fall distance or no loaded block, and after the hit_ground
  // event.
  loam::movement_game_events(GameEventContext(game), game.player_phases, movement_input(p, s, on.at));
  if (!spectating && p.actions.sneaking == 0 && on.at)
    use_handlers::set_redstone_ore_lit(BlockChangeContext(game).writes(), *on.at, true);
  // on.at can be dereferenced here because state is only ever read from a position that was found.
  if (!spectating && on.state != nullptr && traits_of(game, on.id).has(BlockFlag::SculkSensor)) {
    if (const std::optional<IVec3> sensor = BlockReads(game).absolute_position(*on.at))
      game_events::sculk_sensor_step_vibration(GameEventContext(game), *sensor);
  }
  // The death state is read after the fall's own death has been recorded, so a player who is no
  // longer alive takes no burn on top.
  if (game.survival.death.state == DeathState::Alive && on.state != nullptr && !spectating && p.actions.sneaking == 0 &&
      traits_of(game, on.id).is(NamedBlock::MagmaBlock)) {
    game.ticks.fire_inexact = 1;
    bubble_push::damage_player(PlayerHitRecords(game), 1.0f, "voxelmoor:hot_floor", DeathCause::HotFloor);
  }
}

}  // namespace

// Only downward moves count: a drop of -0.5 adds 0.5, while a rise or a level move leaves the
// distance as it was. In single precision the drop is rounded first and then added in double, so
// -0.1 adds 0.10000000149011612. Keep the cast on the drop alone, or the sums drift apart.
void count_fall(PlayerState& player, double drop, bool cleared, const LandingRules& rules) {
  double& fall = player.fall_distance;
  if (cleared) {
    fall = 0.0;
  } else if (drop < 0.0) {
    fall -= rules.drop_in_single_precision ? static_cast<double>(static_cast<float>(drop)) : drop;
  }
}

bool tramples(const PlayerState& player, bool on_farmland, Lcg48Random& random) {
  // These exits come before the draw, so a landing off farmland leaves the random sequence
  // untouched.
  if (player.game_mode == GameMode::Spectator || !(player.fall_distance > 0.0) || !on_farmland) return false;
  const float draw = random.next_float();
  // With a draw of 0.3, a fall of 0.9 tramples since 0.4 > 0.3, and a fall of 0.7 does not since
  // 0.2 is less.
  return tall_enough_to_trample(player.pose) && player.fall_distance - 0.5 > static_cast<double>(draw);
}

std::optional<std::string_view> fall_sound(const std::optional<LandingDamage>& damage, const LandingRules& rules) {
  // Damage of 0 is silent under either rule. From 1 to 4 points the small sound is chosen, from 5
  // the big one.
  if (!damage || damage->damage < 1 || (!damage->hit && !rules.sounds_without_a_hit)) return std::nullopt;
  return damage->damage < 5 ? "entity.player.small_fall" : "entity.player.big_fall";
}

// Must run after the damage, whose effect on health it reads, and before the fall distance is
// cleared. A fall of exactly 5.0 is still a plain Fall. A player already dead gets None, so no
// second death is recorded.
FallDeath fall_death(const PlayerState& player, const HealthAndFood& vitals, bool alive) {
  if (!alive || vitals.health > 0.0f) return FallDeath::None;
  return player.fall_distance > 5.0 ? FallDeath::LongFall : FallDeath::Fall;
}

namespace {

// The saved game as the landing reaches it: the support found is kept for the next tick, and in the
// air the player forgets it and tells the move's events.
struct SavedLanding {
  using Landing = LandedOn;

  LoadedGame& game;

  // The namespace is written out here and below because the bare name would find the member
  // itself.
  bool fall_cleared() const { return landing::fall_cleared(game); }
  void in_the_air() {
    PlayerPhaseState& s = game.player_phases;
    // Reset before the events, so on_block_pos gets no support and falls back to the player's own
    // column.
    s.supporting_block.reset();
    loam::movement_game_events(
        GameEventContext(game), s,
        movement_input(game.player, s, on_block_pos(BlockReads(game), game.player, s.supporting_block)));
    // Lets the next landing try the shifted probe again.
    s.unsupported = 0;
  }
  bool find_landing(LandedOn& on) { return landing::find_landing(game, on); }
  bool on_farmland(const LandedOn& on) const { return traits_of(game, on.id).is(NamedBlock::Farmland); }
  // The world's own generator, returned by reference, so a trampling draw advances the sequence
  // for its other users.
  Lcg48Random& trample_random() { return game.randoms.world_random; }
  void trample(LandedOn& on) {
    push_entities_out_of_blocks(PushedEntities(game), *on.at);
    pipeline::set_with_updates(BlockChangeContext(game).writes(), *on.at, game.blocks.dirt);
    // The block is read again because later steps go by `on`: the honey check, the fall damage and
    // the after-landing effects must see the dirt, not the farmland.
    on.state = full_state(BlockReads(game), *on.at, &on.id);
  }
  void before_fall_damage(LandedOn& on) { honey_slide(game, on); }
  std::optional<LandingDamage> fall_damage(const LandedOn& on) {
    return landing::fall_damage(game, game.player.fall_distance, on.id);
  }
  void play_fall(const LandedOn& on, std::string_view sound) {
    push_sound(game.world, game.player, game.queues, sound, 1.0f, 1.0f);
    play_block_fall(game, on);
  }
  void record_fall_death(const LandedOn& on, FallDeath died) {
    // Dripstone wins over distance: a fall of 8 onto it is PointedDripstone, a fall of 8 elsewhere
    // LongFall, a fall of 4 elsewhere Fall.
    const DeathCause cause = traits_of(game, on.id).is(NamedBlock::PointedDripstone) ? DeathCause::PointedDripstone
                             : died == FallDeath::LongFall                           ? DeathCause::LongFall
                                                                                     : DeathCause::Fall;
    death::record_death(PlayerHitRecords(game), cause);
  }
  void after_landing(const LandedOn& on) { landing::after_landing(game, on); }
};

}  // namespace

void run(LoadedGame& game) {
  SavedLanding world{game};
  // The player is passed alongside a wrapper that refers to the same game, so both see each change
  // at once. The default rules are those of the saved world.
  run(game.player, game.survival, world, game.player_phases.travel_result.movement[1], LandingRules{});
}

// The fall damage, the break effects of armour it broke and the reaction to the hit, knockback
// included; the landing step records a death with its own cause.
Result<FallDamageOutcome> apply_fall_damage(const PlayerHitRecords& harm, double fall_distance, BlockStateId on_block) {
  const FallDamageResult result = LOAM_TRY(fall::land(harm, fall_distance, on_block));
  FallDamageOutcome outcome;
  outcome.damage = result.damage;
  // Health is read after the landing was applied. Without a hit the fall is not reported as the
  // death, even if health is already zero.
  outcome.died = result.hit.has_value() && !(harm.survival.health_and_food.health > 0.0f);
  return outcome;
}

}  // namespace loam::landing
