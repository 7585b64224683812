#include <algorithm>
#include <cmath>

#include "core/saturating.h"
#include "session/entities/fall.h"
#include "session/entities/player_damage_records.h"
#include "session/entities/survival.h"
#include "session/game/demo/demo_survival.h"
#include "session/game/demo/demo_tick.h"
#include "session/game/demo/demo_travel.h"
#include "session/game/demo/session.h"
#include "session/game/tick/landing.h"
#include "session/game/tick/movement_prep.h"
#include "session/game/tick/travel_phase.h"

namespace loam {
namespace {

// The demo's double jump into flight lifts by a fixed speed whatever the jump boost, and a sprinting
// one is pushed through the single-precision sine of the body's yaw.
constexpr movement_prep::FlightRules kFlightRules{.lift_from_travel = false, .push_from_travel_heading = false};

// The block landed on is the one under the feet; the demo world knows no stalagmites or beds, so
// the landing table answers by its kind alone.
Result<FallDamage> apply_fall_damage(Session& session) {
  // A landing without a fall takes nothing: the rule's records are gathered only for one that may hurt.
  if (!(session.player.fall_distance > 0.0)) return FallDamage{};
  const IVec3 below{saturating_floor(session.player.position[0]), saturating_floor(session.player.position[1] - 0.2),
                    saturating_floor(session.player.position[2])};
  const BlockState landing = block_state_of_kind(session.world.block_at(below));
  const PlayerDamageContext context = session.damage_context();
  const ActiveRegistries registries = session.registries();
  const ItemDamageRules rules{&registries, nullptr, context.world_damage_data};
  HealthAndFood vitals = session.survival.health_and_food;
  HurtCooldown cooldown{session.player.actions.hurt_cooldown, session.survival.hurt_last_amount};
  ArmorCache armor = session.armor_cache();
  Result<FallDamageResult> fall = fall::apply_fall_damage(
      context, session.player.fall_distance, fall::landing_rule(&landing), session.inventory, armor, vitals,
      session.player.game_mode, session.survival.fall_damage_rule, cooldown, session.randoms[2], &rules);
  damage::store_armor_cache(session.survival, session.player_phases, armor);
  const FallDamageResult result = LOAM_TRY(std::move(fall));
  session.survival.health_and_food = vitals;
  session.player.actions.hurt_cooldown = cooldown.timer;
  session.survival.hurt_last_amount = cooldown.last_amount;
  FallDamage out;
  if (!result.hit) return out;
  out.damage = static_cast<float>(result.damage);
  out.armor_broke = true;  // the break effects play only for pieces the hit emptied
  out.hit = DemoHurt{result.hit->amount, true, result.hit->new_hit};
  if (result.damage_type) out.damage_type = *result.damage_type;
  return out;
}

}  // namespace

namespace {

// The demo world as the preparation reaches it: no fluids, currents or ladders, its blocks' room, no
// honey, and its breathing the air's refill. Its speeds take the effects as this step sees them.
struct DemoPreparation {
  Session& session;

  void refresh_movement_speeds() { travel::demo_movement_speeds(session.player); }
  movement_prep::PreparationFluids fluids() const { return {}; }
  bool water_at_feet() const { return false; }
  void push_currents() {}
  bool room(double height) const { return travel::demo_box_free(session.world, session.player.position, height); }
  float jump_factor() const { return 1.0f; }
  bool climbing() const { return false; }
  std::uint64_t tick_stamp() const { return next_tick_stamp(session.driver.ticks_completed); }
  void breathe() {
    HealthAndFood& s = session.survival.health_and_food;
    if (s.health > 0.0f) s.air = std::min(300, s.air + 4);
  }
};

}  // namespace

void demo_tick::movement_preparation(Session& session) {
  constexpr movement_prep::PreparationRules kRules{
      .flight = kFlightRules, .flight_values_apart = true};
  DemoPreparation world{session};
  movement_prep::run(
      movement_prep::PreparationRecords{session.player, session.player_phases, session.survival, session.food_rules},
      world, kRules);
}

namespace {

// A spectator flies off the ground it stood on in the travel itself; the demo keeps no movement
// report, contacts or hard collision of its moves, and has no fluids to tire a swimmer.
struct DemoTravel {
  Session& session;

  TravelResult move() { return travel::demo_travel(session); }
  void after_move(const TravelResult&) {}
  travel_phase::MoveFluids move_fluids() const { return {}; }
};

}  // namespace

void demo_tick::travel(Session& session) {
  DemoTravel world{session};
  travel_phase::run(session.player, session.player_phases, session.survival.health_and_food, world,
                    travel_phase::MoveRules{.walk_from_movement = true});
}

namespace {

// The demo world as the landing reaches it: the block landed on is always the one under the feet,
// the reaction to a hit follows the fall sounds, and the demo keeps no supporting block between ticks
// and tells no movement events. Its blocks have no honey to slide on and no landing events, lit ore,
// sensors or hot floors.
struct DemoLanding {
  struct Landing {
    IVec3 below;
  };

  Session& session;
  // The fall damage's hit, for the reaction after the sounds.
  std::optional<FallDamage> fall;

  bool fall_cleared() const { return session.player.flying != 0; }
  void in_the_air() {}
  bool find_landing(Landing& on) const {
    const std::array<double, 3>& p = session.player.position;
    on.below = IVec3{static_cast<std::int32_t>(std::floor(p[0])), static_cast<std::int32_t>(std::floor(p[1] - 0.2)),
                     static_cast<std::int32_t>(std::floor(p[2]))};
    return true;
  }
  bool on_farmland(const Landing& on) const {
    const BlockKind landed = session.world.block_at(on.below);
    return landed.kind_class() != BlockKind::kWoodClass && landed.byte(0) == BlockKind::kFarmland;
  }
  Lcg48Random& trample_random() { return session.randoms[2]; }
  void trample(const Landing& on) {
    session.push_entities_up(on.below);
    session.set_block_and_schedule(on.below, BlockKind::of(BlockKind::kDirt));
  }
  void before_fall_damage(const Landing&) {}
  std::optional<landing::LandingDamage> fall_damage(const Landing&) {
    const Shared<PlayerInventory> before = session.inventory;
    Result<FallDamage> result = apply_fall_damage(session);
    if (!result) {
      write_step_error("player fall damage: ", result.error());
      return std::nullopt;
    }
    if (result->armor_broke) demo_survival::play_armor_break_effects(session, *before);
    fall = std::move(*result);
    return landing::LandingDamage{static_cast<std::int32_t>(fall->damage), fall->damage > 0.0f};
  }
  void play_fall(const Landing& on, std::string_view sound) {
    const std::array<double, 3>& p = session.player.position;
    bounded_sound_queue::push_static(session.queues.sound_events, p, sound, 1.0f, 1.0f);
    if (const std::optional<std::string_view> id = session.world.block_at(on.below).name()) {
      if (std::optional<std::string> block_sound = loam::fall_sound_for_block(*id)) {
        bounded_sound_queue::push_owned(session.queues.sound_events, p, std::move(*block_sound), 0.5f, 0.75f);
      }
    }
    demo_survival::hurt_feedback(session, fall->damage_type, fall->hit);
  }
  void record_fall_death(const Landing&, landing::FallDeath died) {
    demo_survival::record_death(session,
                                died == landing::FallDeath::LongFall ? DeathCause::LongFall : DeathCause::Fall);
  }
  void after_landing(const Landing&) {}
};

}  // namespace

void demo_tick::fall_and_landing(Session& session, double drop) {
  constexpr landing::LandingRules kRules{.drop_in_single_precision = false, .sounds_without_a_hit = false};
  DemoLanding world{session, std::nullopt};
  landing::run(session.player, session.survival, world, drop, kRules);
}

}  // namespace loam
