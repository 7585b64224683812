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
  const DVec3 feet{(box.min[0] + box.max[0]) / 2, box.min[1], (box.min[2] + box.max[2]) / 2};
  const MovementQueryContext context = movement_query_context(BlockReads(game));
  const SupportingBlock support = movement::find_supporting_block(feet, (box.max[0] - box.min[0]) / 2, offset,
                                                                  movement::saved_shape_source(context));
  if (!support.found) return std::nullopt;
  return support.pos;
}

const BlockState* full_state(const LoadedGame& game, const IVec3& at, BlockStateId* id_out = nullptr) {
  const auto [loaded, id] = BlockReads(game).full_chunk_block_at(at);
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

MovementEventInput movement_input(const PlayerState& player, const PlayerPhaseState& player_phases,
                                  const std::optional<IVec3>& on_block) {
  return MovementEventInput{player_phases.travel_result.movement, player.flying != 0, player_phases.in_water,
                            player_phases.supporting_block, on_block};
}

}  // namespace

std::optional<IVec3> on_block_pos(const LoadedGame& game) {
  const PlayerState& p = game.player;
  const std::optional<IVec3>& support = game.player_phases.supporting_block;
  const std::optional<IVec3> hint = support ? BlockReads(game).relative_position(*support) : std::nullopt;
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

namespace {

bool tall_enough_to_trample(Pose pose) { return 0.36 * pose_box_height(pose) > 0.512; }

// The saved player's landing over the loaded chunks: water ends a fall, the support found is kept for
// the next tick, and a landing also tells its events, lights redstone ore, stirs a sculk sensor and
// burns on magma.
class SavedLanding final : public LandingTarget {
 public:
  explicit SavedLanding(LoadedGame& game) : game_(game), p_(game.player), s_(game.player_phases) {}

  double vertical_move() const override { return s_.travel_result.movement[1]; }
  bool fall_cleared() override {
    if (s_.in_water || p_.flying != 0) return true;
    const std::array<double, 3>& m = s_.travel_result.movement;
    if (m[0] == 0.0 && m[1] == 0.0 && m[2] == 0.0) return false;
    const PlayerBox box = breathing::player_box(p_.position, p_.pose);
    return box_fluids::measure_fluids(BlockReads(game_), box,
                                      p_.position[1] + static_cast<double>(pose_eye_height(p_.pose)))
               .water.height > 0.0;
  }
  bool alive() const override { return game_.survival.death.state == kDeathStateAlive; }
  void in_air() override {
    s_.supporting_block.reset();
    loam::movement_game_events(game_, movement_input(p_, s_, on_block_pos(game_)));
    s_.unsupported = 0;
  }
  bool find_landing() override {
    const std::array<double, 3>& m = s_.travel_result.movement;
    const PlayerBox box = breathing::player_box(p_.position, p_.pose);
    std::optional<IVec3> support = supporting_block(game_, box, {0.0, 0.0, 0.0});
    if (!support && s_.unsupported == 0) support = supporting_block(game_, box, {-m[0], 0.0, -m[2]});
    s_.unsupported = support ? 0 : 1;
    s_.supporting_block = support ? BlockReads(game_).absolute_position(*support) : std::nullopt;
    on_at_ = on_block_pos(game_);
    on_ = on_at_ ? full_state(game_, *on_at_, &on_id_) : nullptr;
    return on_ != nullptr;
  }
  bool landed_on_farmland() const override { return on_traits().is(NamedBlock::Farmland); }
  Lcg48Random& trample_random() override { return game_.randoms.world_random; }
  void trample() override {
    push_entities_out_of_blocks(game_, *on_at_);
    pipeline::set_with_updates(BlockChangeContext(game_).writes(), *on_at_, game_.blocks.dirt);
    on_ = full_state(game_, *on_at_, &on_id_);
  }
  void before_fall_damage() override {
    if (p_.fall_distance > 0.0 && on_ != nullptr && p_.game_mode != GameMode::Spectator &&
        on_traits().is(NamedBlock::HoneyBlock) && on_->properties.empty()) {
      const std::array<double, 3> at = world_point(game_.world, p_.position);
      push_sound(game_.world, p_, game_.queues, "block.honey_block.slide", 1.0f, 1.0f);
      game_.queues.honey_slides.push(HoneySlide{at[0], at[1], at[2], next_tick_stamp(game_.driver.ticks_completed), 1});
      honey_landing_ = true;
    }
  }
  // The hurt reaction with its knockback is the fall damage's own.
  std::optional<LandingDamage> fall_damage(double fall_distance) override {
    Result<FallDamageResult> result = fall::land(game_, fall_distance, on_id_);
    if (!result) {
      game_.messages.status.push_back("player fall damage: " + result.error().to_string());
      game_.ticks.damage_inexact = 1;
      return std::nullopt;
    }
    return LandingDamage{result->damage, result->hit.has_value()};
  }
  void play(std::string_view sound, float volume, float pitch) override {
    push_sound(game_.world, p_, game_.queues, sound, volume, pitch);
  }
  // The saved world's reaction to the hit came with the fall damage, before the sounds.
  void after_fall_sounds() override {}
  void play_block_fall() override {
    if (p_.silent != 0) return;
    const std::optional<std::int32_t> x = checked_floor_i32(p_.position[0]);
    const std::optional<std::int32_t> y = checked_floor_i32(p_.position[1] - 0.2);
    const std::optional<std::int32_t> z = checked_floor_i32(p_.position[2]);
    BlockStateId below_id = 0;
    const BlockState* below = x && y && z ? full_state(game_, IVec3{*x, *y, *z}, &below_id) : nullptr;
    if (below != nullptr && !traits_of(game_, below_id).is(NamedBlock::HoneyBlock)) {
      if (std::optional<std::string> sound = loam::fall_sound_for_block(traits_of(game_, below_id))) {
        bounded_sound_queue::push_owned(game_.queues.sound_events, world_point(game_.world, p_.position),
                                        std::move(*sound), 0.5f, 0.75f);
      }
    }
    if (honey_landing_) play("block.honey_block.fall", 0.5f, 0.75f);
  }
  void died(bool long_fall) override {
    const DeathCause cause = on_traits().is(NamedBlock::PointedDripstone) ? DeathCause::PointedDripstone
                             : long_fall                                  ? DeathCause::LongFall
                                                                          : DeathCause::Fall;
    death::record_death(game_, cause);
  }
  void after_landing() override {
    const bool spectating = p_.game_mode == GameMode::Spectator;
    if (p_.fall_distance > 0.0) {
      const std::optional<IVec3> landed =
          s_.supporting_block ? BlockReads(game_).relative_position(*s_.supporting_block) : on_at_;
      if (const BlockState* state = landed ? full_state(game_, *landed) : nullptr) {
        const std::array<double, 3> at = world_point(game_.world, p_.position);
        emit_hit_ground(game_, DVec3{at[0], at[1], at[2]}, *state, spectating, p_.actions.sneaking != 0);
      }
    }
    loam::movement_game_events(game_, movement_input(p_, s_, on_at_));
    if (!spectating && p_.actions.sneaking == 0 && on_at_)
      use_handlers::set_redstone_ore_lit(BlockChangeContext(game_).writes(), *on_at_, true);
    if (!spectating && on_ != nullptr && on_traits().has(BlockFlag::SculkSensor)) {
      if (const std::optional<IVec3> sensor = BlockReads(game_).absolute_position(*on_at_))
        game_events::sculk_sensor_step_vibration(GameEventContext(game_), *sensor);
    }
    if (alive() && on_ != nullptr && !spectating && p_.actions.sneaking == 0 &&
        on_traits().is(NamedBlock::MagmaBlock)) {
      game_.ticks.fire_inexact = 1;
      bubble_push::damage_player(game_, 1.0f, "voxelmoor:hot_floor", DeathCause::HotFloor);
    }
  }

 private:
  BlockTraits on_traits() const { return traits_of(game_, on_id_); }

  LoadedGame& game_;
  PlayerState& p_;
  PlayerPhaseState& s_;
  std::optional<IVec3> on_at_;
  const BlockState* on_ = nullptr;
  BlockStateId on_id_ = 0;
  bool honey_landing_ = false;
};

}  // namespace

void land(PlayerState& player, const HealthAndFood& vitals, LandingTarget& t, const LandingRules& rules) {
  double& fall = player.fall_distance;
  const double drop = t.vertical_move();
  if (t.fall_cleared()) {
    fall = 0.0;
  } else if (drop < 0.0) {
    fall -= rules.drop_in_single_precision ? static_cast<double>(static_cast<float>(drop)) : drop;
  }
  if (player.on_ground == 0) {
    t.in_air();
    return;
  }
  const bool landed = t.find_landing();
  if (landed && player.game_mode != GameMode::Spectator && fall > 0.0 && t.landed_on_farmland()) {
    const float draw = t.trample_random().next_float();
    if (tall_enough_to_trample(player.pose) && fall - 0.5 > static_cast<double>(draw)) t.trample();
  }
  if (landed) {
    t.before_fall_damage();
    const std::optional<LandingDamage> damage = t.fall_damage(fall);
    if (damage && damage->damage >= 1 && (damage->hit || rules.sounds_without_a_hit)) {
      t.play(damage->damage < 5 ? "entity.player.small_fall" : "entity.player.big_fall", 1.0f, 1.0f);
      t.play_block_fall();
      t.after_fall_sounds();
    }
    if (t.alive() && !(vitals.health > 0.0f)) t.died(fall > 5.0);
  }
  t.after_landing();
  fall = 0.0;
}

void run(LoadedGame& game) {
  SavedLanding target(game);
  land(game.player, game.survival.health_and_food, target, LandingRules{});
}

// The fall damage, the break effects of armour it broke and the reaction to the hit, knockback
// included; the landing step records a death with its own cause.
Result<FallDamageOutcome> apply_fall_damage(LoadedGame& game, double fall_distance, BlockStateId on_block) {
  const FallDamageResult result = LOAM_TRY(fall::land(game, fall_distance, on_block));
  FallDamageOutcome outcome;
  outcome.damage = result.damage;
  outcome.died = result.hit.has_value() && !(game.survival.health_and_food.health > 0.0f);
  return outcome;
}

}  // namespace loam::landing
