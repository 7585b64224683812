#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <utility>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/changes/block_writes.h"
#include "session/blocks/placement/placement.h"
#include "session/blocks/records/block_uses.h"
#include "session/entities/falling_block.h"
#include "session/entities/player_state.h"
#include "session/game/world/game_event_emission.h"
#include "world/block_state.h"

namespace loam {

struct PlayerInventory;
struct PushedEntities;

namespace placement {

// The held stack a place handler works with; none when the hand is empty, the id does not fit or the
// count is 0.
std::optional<HeldStack> held_stack(const PlayerInventory& inventory, bool (*accepts)(std::string_view));
// The new state's shape is free of falling blocks and of the player at the target. A handler interns
// the state it built once and asks by id, so the shape reads the traits the state was interned with.
bool shape_unobstructed(const BlockReads& reads, const FallingBlockStore& falling, const PlayerState& player,
                        const IVec3& target, BlockStateId state);
// Places the interned state with the place event; the hand's answer when placed.
PlaceAnswer place_with_event(BlockWrites& writes, const GameEventContext& events, const IVec3& target,
                             BlockStateId state, const HandChoice& hand);

// The sculk sensors hear the player place the block now standing at `relative`.
void emit_block_place_event(const GameEventContext& events, const IVec3& relative);
// The block a plain block `name` is placed as: a dirt path or farmland under a block that covers it
// becomes dirt; none while undecided.
std::optional<std::string_view> placed_soil_block(const BlockReads& reads, const PushedEntities& pushed,
                                                  const IVec3& target, std::string_view name);

void emit_player_block_event(const GameEventContext& events, std::string_view event, const IVec3& relative,
                             BlockStateId affected);

}  // namespace placement
}  // namespace loam
