/*
 * Decides whether the tick's movement makes a step or a swim event and emits at most one. It finds
 * the block under the player, classifies that block and the one the input names as stood on, and
 * packs both with the movement and the player's flags into a record. The step accumulator in the
 * player's phase state turns that record into an event kind, so it carries the count from one tick
 * to the next. The event goes out at the player's world position.
 */
#include "session/game/player/movement_events.h"

#include <cmath>
#include <optional>

#include "core/saturating.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/game_events.h"
#include "session/blocks/movement/movement_queries.h"
#include "session/entities/movement_attributes.h"
#include "session/entities/player_phase_state.h"
#include "session/entities/player_presence.h"
#include "session/game/player/bubble_push.h"
#include "session/game/world/game_event_emission.h"

namespace loam {

void movement_game_events(const GameEventContext& events, PlayerPhaseState& player_phases,
                          const MovementEventInput& input) {
  const PlayerState& p = events.player;
  const BlockReads& reads = events.signals;
  StepAccumulator& steps = player_phases.step_events;
  // Returning here leaves the accumulator untouched, so flying, or sneaking on the ground, neither
  // adds to the step count nor resets it. Sneaking in the air still goes on.
  if (input.flying || !steps.enabled || (p.on_ground != 0 && p.actions.sneaking != 0)) return;

  std::optional<IVec3> at;
  if (input.supporting_block) {
    at = reads.relative_position(*input.supporting_block);
  } else {
    const std::optional<std::int32_t> x = checked_floor_i32(p.position[0]);
    // The small drop picks the block under the feet when they rest exactly on a boundary: a y of
    // 64.0 floors to 63, not 64. A coordinate whose checked floor gives no value leaves `at`
    // empty.
    const std::optional<std::int32_t> y = checked_floor_i32(p.position[1] - static_cast<double>(1e-5f));
    const std::optional<std::int32_t> z = checked_floor_i32(p.position[2]);
    if (x && y && z) at = IVec3{*x, *y, *z};
  }
  const MovementQueryContext context = movement_query_context(reads);
  const WorldTables& installed = reads.installed;
  const IdTextSet* known = installed.blockstate_asset_ids ? &**installed.blockstate_asset_ids : nullptr;
  const BlockTagSet* climbable = installed.climbable_tag ? &**installed.climbable_tag : nullptr;
  const auto classify = [&](const std::optional<IVec3>& position) -> std::optional<MovementBlockClass> {
    if (!position) return std::nullopt;
    return movement_block_class(context, *position, known, climbable);
  };
  const std::optional<MovementBlockClass> here = classify(at);
  // When both positions are the same cell, the first classification is reused and the block is not
  // looked up twice.
  const bool same = at && input.on_block && *at == *input.on_block;
  const std::optional<MovementBlockClass> on = same ? here : classify(input.on_block);

  MovementRecord record;
  record.dx = input.movement[0];
  record.dy = input.movement[1];
  record.dz = input.movement[2];
  // Without a classification the record keeps its own default for this field; the climbable flags
  // become false instead.
  if (here) record.support_air = here->air;
  record.support_climbable = here && here->climbable;
  if (on) record.on_block_air = on->air;
  record.on_ground = p.on_ground != 0;
  record.valid = true;
  record.on_block_is_support = same;
  record.on_block_climbable = on && on->climbable;
  record.crouching = p.pose == Pose::Crouching;
  record.on_rails = false;  // no rails in single play
  record.swimming = player_phases.swimming != 0;
  record.in_water = input.in_water;

  const MovementEvent kind = bubble_push::movement_event_kind(steps, record);
  if (kind == MovementEvent::None) return;
  // Player positions are relative to the world's origin, so the origin is added back for the
  // event.
  const IVec3& origin = reads.world.origin;
  const DVec3 position{p.position[0] + origin.x, p.position[1] + origin.y, p.position[2] + origin.z};
  std::optional<std::string_view> block;
  // Only a step names a block; a swim, or a step whose state has no entry, is sent without one.
  if (kind == MovementEvent::Step && here) {
    if (const BlockState* state = reads.world.world->state(here->state)) block = state->name;
  }
  game_events::emit_game_event(events, kind == MovementEvent::Step ? "voxelmoor:step" : "voxelmoor:swim", position,
                               game_events::player_entity(p), game_events::player_source(p), block);
}

}  // namespace loam
