/*
 * Prepares the player for a tick's travel step in the saved world. `run` wraps the game in
 * `SavedPreparation`, which answers the header template's questions from the loaded blocks and the
 * phase state, and the template calls back into `walk_bob`, `sprint` and `flight` in that order.
 * They share the player and phase records, so the order counts: `sprint` needs this tick's sprint
 * conditions, and `flight` needs the travel input and jump velocity already filled in.
 * `slipperiness` is a separate entry that writes its own travel value.
 */
#include "session/game/tick/movement_prep.h"

#include <algorithm>
#include <cmath>

#include "core/sine_table.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/movement/movement_queries.h"
#include "session/entities/item_drops.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/survival.h"
#include "session/game/player/breathing.h"
#include "session/game/state/loaded_game.h"
#include "session/game/world/block_rule_calls.h"
#include "world/block_traits.h"
#include "world/movement.h"

namespace loam::movement_prep {

namespace {

// Rounds down, so -0.3 lands in block -1 where a plain cast would give 0; gives nothing if a
// coordinate does not fit 32 bits.
std::optional<IVec3> floored(const std::array<double, 3>& v) {
  std::array<std::int32_t, 3> out{};
  for (int i = 0; i < 3; ++i) {
    const double f = std::floor(v[i]);
    // The negated range test also turns away NaN, which fails both comparisons; casting such a
    // value to an integer would be undefined.
    if (!(f >= -2147483648.0 && f <= 2147483647.0)) return std::nullopt;
    out[i] = static_cast<std::int32_t>(f);
  }
  return IVec3{out[0], out[1], out[2]};
}

// The block under the player: the one last found supporting it while that stays under the box,
// else the block half a block below the feet.
std::optional<IVec3> block_under(const LoadedGame& game) {
  const PlayerState& p = game.player;
  if (const std::optional<IVec3>& support = game.player_phases.supporting_block) {
    if (std::optional<IVec3> local = BlockReads(game).relative_position(*support)) {
      // The cell's top may lie up to half a block below the feet, which keeps a support whose
      // shape is taller than its cell: feet at 64.5 still accept block 63 (64 >= 64.0) but not 62.
      // Sideways the comparisons are strict, so a block that only touches the box's edge does not
      // count.
      const bool below =
          local->y + 1.0 >= p.position[1] - 0.5 && local->y < p.position[1] &&
          local->x + 1.0 > p.position[0] - kPlayerHalfWidth && local->x < p.position[0] + kPlayerHalfWidth &&
          local->z + 1.0 > p.position[2] - kPlayerHalfWidth && local->z < p.position[2] + kPlayerHalfWidth;
      if (below) return local;
    }
  }
  return floored({p.position[0], p.position[1] - 0.5, p.position[2]});
}

// The saved world as the preparation reaches it: its fluids as the tick measured them, its blocks'
// currents, room, jump factors and ladders. Its movement speeds were refreshed with the equipment's
// values, and its breathing is the fluid step's.
struct SavedPreparation {
  LoadedGame& game;

  void refresh_movement_speeds() {}
  PreparationFluids fluids() const {
    const PlayerPhaseState& s = game.player_phases;
    return {s.in_water, s.eyes_were_under_water, s.fluids.water.height, s.fluids.lava.height};
  }
  // A position out of range or a chunk that is not fully loaded counts as no water, so no swim
  // starts there.
  bool water_at_feet() const {
    const std::optional<IVec3> at = floored(game.player.position);
    if (!at) return false;
    const auto [loaded, id] = BlockReads(game).full_chunk_block_at(*at);
    return loaded && game.world.world->traits(id).is(NamedBlock::Water);
  }
  void push_currents() {
    PlayerState& p = game.player;
    const PlayerPhaseState& s = game.player_phases;
    const auto push = [&](const FluidPart& part, double factor) {
      // A negative cell count becomes 0 here; cast as it is, it would wrap to a huge unsigned
      // count.
      const FluidContact contact{part.flow, static_cast<std::uint32_t>(std::max(0, part.cells))};
      p.motion = movement::apply_averaged_fluid_push(contact, p.motion, factor);
    };
    push(s.fluids.water, 0.014);
    // Lava pushes three times as hard in the nether: 0.007 against a third of it. It works on the
    // motion the water push has left.
    push(s.fluids.lava, game.world.is_nether ? 0.007 : 0.0023333333333333335);
  }
  // The player's position is relative to the world's origin, so the origin is added to scan in
  // world coordinates. Each face is drawn in by 1e-7, which leaves the floor and walls the box
  // merely touches outside it.
  bool room(double height) const {
    constexpr double kInset = 1e-7;
    const std::array<double, 3>& p = game.player.position;
    const IVec3& o = game.world.origin;
    const std::array<double, 6> box{p[0] - (kPlayerHalfWidth - kInset) + o.x,
                                    p[1] + kInset + o.y,
                                    p[2] - (kPlayerHalfWidth - kInset) + o.z,
                                    p[0] + (kPlayerHalfWidth - kInset) + o.x,
                                    p[1] + height - kInset + o.y,
                                    p[2] + (kPlayerHalfWidth - kInset) + o.z};
    return scan_blocks(BlockReads(game), box);
  }
  // The factor at the feet, or where that is 1, the one of the block under them.
  float jump_factor() const {
    // Starts at the neutral 1, which also stands when neither position can be turned into a block.
    float factor = 1.0f;
    if (const std::optional<IVec3> at = floored(game.player.position))
      factor = velocity_factor_at(BlockReads(game), *at);
    if (factor == 1.0f) {
      if (const std::optional<IVec3> under = block_under(game)) factor = velocity_factor_at(BlockReads(game), *under);
    }
    return factor;
  }
  // Only a definite True counts; any other answer reads as not climbing.
  bool climbing() const {
    const std::optional<IVec3> at = floored(game.player.position);
    return at && climbable_code_at(BlockReads(game), *at) == OptionalBool::True;
  }
  std::uint64_t tick_stamp() const { return game.driver.ticks_completed + 1; }
  void breathe() {}
};

}  // namespace

void walk_bob(PlayerState& player, float health, bool swimming) {
  PlayerView& v = player.view;
  // The previous values must be taken before the bob moves, or both would hold the same tick's
  // value.
  v.previous_walk = v.current_walk;
  v.previous_bob = v.current_bob;
  const float target = player.on_ground != 0 && health > 0.0f && !swimming
                           ? std::min(0.1f, static_cast<float>(std::sqrt(player.motion[0] * player.motion[0] +
                                                                         player.motion[2] * player.motion[2])))
                           : 0.0f;
  // Closes 40% of the gap each tick: from 0 at full speed the bob goes to 0.04, then 0.064; in the
  // air it falls from 0.1 to 0.06.
  v.current_bob += (target - v.current_bob) * 0.4f;
}

void flight(PlayerState& player, PlayerPhaseState& player_phases, const FlightRules& rules) {
  const MovementInput& input = player.actions.movement_input;
  if (player.game_mode == GameMode::Creative) {
    if (input.jump != 0 && player_phases.jump_key_previous == 0) {
      if (player_phases.jump_tap_ticks == 0) {
        // The first press opens the window and the decrement at the end already makes it 6. A new
        // press up to six ticks later still finds at least 1 and toggles; on the seventh it finds
        // 0 and opens a new window.
        player_phases.jump_tap_ticks = 7;
      } else if (player_phases.swimming == 0) {
        player.flying = player.flying != 0 ? 0 : 1;
        // The early return skips the bookkeeping at the end, so the key is marked as held here;
        // otherwise holding it would look like a fresh press next tick.
        player_phases.jump_key_previous = 1;
        player_phases.jump_tap_ticks = 0;
        const double lift =
            rules.lift_from_travel ? static_cast<double>(player_phases.travel.jump_velocity) : kFixedFlightLift;
        if (player.on_ground != 0 && player.flying != 0 && lift > static_cast<double>(0.00001f)) {
          player.motion[1] = std::max(player.motion[1], lift);
          if (player.sprinting != 0 && rules.push_from_travel_heading) {
            const double yaw =
                static_cast<double>(player_phases.travel.input.yaw_degrees) * static_cast<double>(0.017453292f);
            player.motion[0] -= static_cast<double>(sine_table::sin_f64(yaw)) * 0.2;
            player.motion[2] += static_cast<double>(sine_table::cos_f64(yaw)) * 0.2;
          } else if (player.sprinting != 0) {
            // The body's yaw looks the other way from the heading (a yaw of 0 looks north), so the
            // facing's sine and cosine are the yaw's negated: the push goes where the player looks.
            player.motion[0] += static_cast<double>(sine_table::sin(player.yaw) * 0.2f);
            player.motion[2] -= static_cast<double>(sine_table::cos(player.yaw) * 0.2f);
          }
        }
        return;
      }
    }
  } else {
    // Outside creative this is forced on every call, so flying left over from another mode ends
    // here.
    player.flying = player.game_mode == GameMode::Spectator ? 1 : 0;
  }
  player_phases.jump_key_previous = input.jump;
  if (player_phases.jump_tap_ticks > 0) --player_phases.jump_tap_ticks;
}

// The conditions are those stored in the phase state, so they must be refreshed before this call.
// The flags are read by position: their order has to match the slots of `SprintTrigger`.
void sprint(PlayerState& player, PlayerPhaseState& phases) {
  SprintTrigger trigger;
  const SprintConditions& c = phases.sprint_conditions;
  trigger.flags = {player.actions.key_states[0],
                   player.actions.key_states[1],
                   c.shift_key_down,
                   c.moving_slowly,
                   c.in_water,
                   c.eyes_were_under_water,
                   c.swimming,
                   c.on_ground,
                   c.sneaking,
                   c.too_hungry,
                   c.using_item,
                   player.sprinting,
                   phases.forward_held,
                   phases.hard_collision,
                   phases.double_tap_countdown};
  player.sprinting = sprint_trigger_step(trigger, player.actions.movement_input.forward, player.sprint_window) ? 1 : 0;
  // The step works on its own copy of the flags; these two slots are carried back for the next
  // tick.
  phases.forward_held = trigger.flags[SprintTrigger::ForwardBefore];
  phases.double_tap_countdown = trigger.flags[SprintTrigger::Countdown];
}

void slipperiness(LoadedGame& game) {
  // Stays at 0.6 when no block is found or its chunk is not fully loaded.
  float value = 0.6f;
  if (const std::optional<IVec3> under = block_under(game)) {
    const auto [loaded, id] = BlockReads(game).full_chunk_block_at(*under);
    if (loaded) value = items::block_slipperiness(game.world.world->traits(id));
  }
  game.player_phases.travel.slipperiness = value;
}

void run(LoadedGame& game) {
  SavedPreparation world{game};
  // The records refer to the same game that `world` reads, so changes through either are seen by
  // the other.
  run(PreparationRecords{game.player, game.player_phases, game.survival, game.opening_rules.food_rules}, world,
      PreparationRules{});
}

}  // namespace loam::movement_prep
