/*
 * Runs the player's fluid, fire and air step for one tick. The box is measured first and the
 * result kept in the player phase state, which burning and breathing then read, so the measurement
 * has to stay ahead of both. Burning comes before breathing, and either may damage the player;
 * breathing then tests the health that burning left. The oxygen bonus must already be in the phase
 * state when the step starts, or the air stays as it is.
 */
#include "session/game/player/breathing.h"

#include <algorithm>
#include <cmath>

#include "session/blocks/changes/block_reads.h"
#include "session/entities/published_view.h"
#include "session/game/player/box_fluids.h"
#include "session/game/player/bubble_push.h"
#include "session/game/state/loaded_game.h"
#include "world/block_traits.h"

namespace loam::breathing {

namespace {

bool creative_or_spectator(const PlayerState& player) { return game_mode::is_creative_or_spectator(player.game_mode); }

// Whether the box covers at least one block cell.
bool box_has_cells(const PlayerBox& box) {
  for (int axis = 0; axis < 3; ++axis) {
    if (!std::isfinite(box.min[axis]) || !std::isfinite(box.max[axis])) return false;
    // The last covered cell on an axis is ceil(max) - 1. A box from 0.2 to 0.8 runs from cell 0 to
    // cell 0 and counts, while one from 1.0 to 1.0 would run from 1 to 0 and covers nothing.
    if (std::floor(box.min[axis]) > std::ceil(box.max[axis]) - 1.0) return false;
  }
  return true;
}

void burn(LoadedGame& game) {
  PlayerState& p = game.player;
  PlayerPhaseState& s = game.player_phases;
  if (p.fire_ticks > 0) {
    // Without cells the lava could not be measured, so the damage of this tick is flagged as
    // inexact.
    if (!s.box_has_cells) game.ticks.damage_inexact = 1;
    const bool in_lava = s.box_has_cells && s.fluids.lava.height > 0.0 && game.driver.ticks_completed != 0;
    // The test reads the count before it drops, so 40 fire ticks hurt at 40 and at 20, and not at
    // 0. Lava holds back this damage but not the countdown.
    if (p.fire_ticks % 20 == 0 && !in_lava)
      bubble_push::damage_player(PlayerHitRecords(game), 1.0f, "voxelmoor:on_fire", DeathCause::Burning);
    --p.fire_ticks;
    // In these modes the fire is cut to one remaining tick: a count of 100 falls to 99, is capped
    // at 1 and reaches 0 on the next tick.
    if (creative_or_spectator(game.player)) p.fire_ticks = std::min<std::int16_t>(p.fire_ticks, 1);
  }
  game.player_phases.on_fire = p.fire_ticks > 0 ? 1 : 0;
}

bool eyes_in_bubble_column(const LoadedGame& game) {
  const PlayerState& p = game.player;
  const double eye = p.position[1] + static_cast<double>(pose_eye_height(p.pose));
  const std::array<double, 3> at{std::floor(p.position[0]), std::floor(eye), std::floor(p.position[2])};
  for (double v : at) {
    // Written as a negated range so that NaN fails too; converting such a value to a 32-bit
    // integer below would be undefined.
    if (!(v >= -2147483648.0 && v <= 2147483647.0)) return false;
  }
  const auto [loaded, id] = BlockReads(game).full_chunk_block_at(
      IVec3{static_cast<std::int32_t>(at[0]), static_cast<std::int32_t>(at[1]), static_cast<std::int32_t>(at[2])});
  if (!loaded) return false;
  return game.world.world->traits(id).is(NamedBlock::BubbleColumn);
}

void refill(std::int32_t& air) {
  // Capping before adding keeps the sum at or below full: 298 is first cut to 296 and ends at 300.
  // A value already at or above full is left alone.
  if (air < kFullAir) air = std::min(air, kFullAir - 4) + 4;
}

void drown(LoadedGame& game) {
  PlayerState& p = game.player;
  const std::uint64_t stamp = next_tick_stamp(game.driver.ticks_completed);
  const std::array<double, 3> at = world_point(game.world, p.position);
  Lcg48Random& random = game.randoms.effects_random;
  for (int i = 0; i < 8; ++i) {
    std::array<double, 3> bubble{};
    for (int axis = 0; axis < 3; ++axis) {
      // Two separate statements fix the order of the draws, which the operands of a single
      // subtraction would not. Each call takes 48 draws from the effects generator, so a change
      // here shifts its later results.
      const double a = random.next_double();
      const double b = random.next_double();
      bubble[axis] = at[axis] + (a - b);
    }
    game.queues.bubble_particles.push(
        BubbleParticle{stamp, bubble[0], bubble[1], bubble[2], p.motion[0], p.motion[1], p.motion[2]});
  }
  // The state is read on both sides of the damage so that the held input is cleared once, by the
  // drowning that kills, and not for a player who was already dead.
  const bool alive_before = game.survival.death.state == DeathState::Alive;
  bubble_push::damage_player(PlayerHitRecords(game), 2.0f, "voxelmoor:drown", DeathCause::Drowning);
  if (alive_before && game.survival.death.state != DeathState::Alive) {
    p.actions.movement_input = MovementInput{};
    p.actions.key_states = {};
    p.sprinting = 0;
    PlayerPhaseState& s = game.player_phases;
    s.sprint_conditions = SprintConditions{};
    s.forward_held = 0;
    s.hard_collision = 0;
    s.double_tap_countdown = 0;
  }
}

void breathe(LoadedGame& game, bool eyes_in_water) {
  PlayerState& p = game.player;
  PlayerPhaseState& s = game.player_phases;
  std::int32_t& air = game.survival.health_and_food.air;
  // The negated comparison also stops a NaN health. The air is neither spent nor refilled on this
  // path.
  if (!s.box_has_cells || !s.oxygen_before_refresh || !(game.survival.health_and_food.health > 0.0f)) return;
  const double oxygen_bonus = *s.oxygen_before_refresh;
  if (!eyes_in_water || eyes_in_bubble_column(game)) {
    refill(air);
    return;
  }
  const BreathingEffects& b = p.breathing;
  const bool water_breathing = b.slot(EffectSlotId::WaterBreathing).occupied();
  const bool conduit = b.slot(EffectSlotId::ConduitPower).occupied();
  const bool nautilus = b.slot(EffectSlotId::BreathOfTheNautilus).occupied();
  if (!water_breathing && !conduit && !nautilus && !creative_or_spectator(game.player)) {
    bool drops = true;
    // A bonus of 1 spends air on about half of the ticks, a bonus of 3 on a quarter. Without a
    // bonus no random number is drawn, which leaves the player's generator where it was.
    if (oxygen_bonus > 0.0) drops = game.randoms.player_random.next_double() < 1.0 / (oxygen_bonus + 1.0);
    if (drops) {
      --air;
      // Air that starts at 300 and drops each tick reaches -20 after 320 ticks and causes the
      // first damage; it restarts from 0, so the next follows 20 drops later.
      if (air < -19) {
        air = 0;
        drown(game);
      }
    }
    return;
  }
  // On its own this effect holds the air at its present value; either of the other two refills it
  // even under water.
  if (nautilus && !water_breathing && !conduit) return;
  refill(air);
}

}  // namespace

void run(LoadedGame& game) {
  PlayerState& p = game.player;
  PlayerPhaseState& s = game.player_phases;
  s.start_box = player_box(p.position, p.pose);
  s.box_has_cells = box_has_cells(s.start_box);
  s.fluids = s.box_has_cells ? box_fluids::measure_fluids(BlockReads(game), s.start_box,
                                                          p.position[1] + static_cast<double>(pose_eye_height(p.pose)))
                             : FluidMeasurement{};
  s.in_water = s.fluids.water.height > 0.0;
  if (p.game_mode != GameMode::Spectator && s.fluids.lava.height > 0.0) game.ticks.fire_inexact = 1;

  burn(game);

  const bool eyes_in_water = s.fluids.eyes_in_water != 0;
  // Reads the eye flag of the previous run, so it must come before the next line overwrites it.
  s.eyes_were_under_water = s.in_water && p.eyes_in_water != 0;
  p.eyes_in_water = s.fluids.eyes_in_water;

  std::int32_t& vision = p.underwater_counter;
  if (eyes_in_water) {
    // Outside spectator mode the counter needs 600 ticks to fill but empties in 60, and it stays
    // between 0 and 600.
    vision = std::min(600, vision + (p.game_mode == GameMode::Spectator ? 10 : 1));
  } else {
    vision = std::max(0, vision - 10);
  }

  breathe(game, eyes_in_water);
}

}  // namespace loam::breathing
