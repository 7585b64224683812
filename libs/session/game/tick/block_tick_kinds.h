#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/position.h"
#include "gamedata/tags/block_tags.h"
#include "session/blocks/changes/block_reads.h"
#include "session/game/tick/tick.h"
#include "session/residency/game_world.h"
#include "session/residency/tick_queues.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

// What a block tick names besides its kind: the absolute position and, by kind, a variant byte or the
// canonical button or leaves identifier.
struct BlockTickPayload {
  IVec3 position;
  std::uint8_t variant = 0;
  std::string id;
  friend bool operator==(const BlockTickPayload&, const BlockTickPayload&) = default;
};

// One tick chosen to run in this call.
struct DueTick {
  TickKey key;
  BlockTickKind kind = BlockTickKind::Air;
  BlockTickPayload payload;
};

enum class TickOutcome : std::uint8_t { Consumed, Deferred };

namespace block_tick_kinds {

// Whether simulation may touch the absolute position now: the trip through local coordinates does not
// overflow and its chunk is resident with status "voxelmoor:full".
bool runnable(const BlockReads& reads, const IVec3& absolute);
// The chunk of the position joins the chunks with scheduled ticks.
void mark_chunk(TickState& ticks, const IVec3& absolute);
// The state there, air outside the world bounds; none when the id is not in the registry.
const BlockState* state_at(const BlockReads& reads, const IVec3& absolute);
// The traits of the state `state_at` reads; no block's where it reads none.
BlockTraits traits_at(const BlockReads& reads, const IVec3& absolute);

// The leaves distance a neighbour contributes: 0 in the leaf support tag, a leaves state's own
// distance, 7 for other blocks; none while it cannot be told.
std::optional<std::uint8_t> update_leaves_distance(const BlockReads& reads, BlockStateId state);

TickOutcome run_air(LoadedGame& game, const DueTick& tick);
TickOutcome run_falling_block(LoadedGame& game, const DueTick& tick);
TickOutcome run_button(LoadedGame& game, const DueTick& tick);
TickOutcome run_farmland_or_path(LoadedGame& game, const DueTick& tick);
TickOutcome run_redstone_lamp(LoadedGame& game, const DueTick& tick);
TickOutcome run_leaves(LoadedGame& game, const DueTick& tick);

}  // namespace block_tick_kinds
}  // namespace loam
