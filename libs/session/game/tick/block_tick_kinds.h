#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/position.h"
#include "core/random.h"
#include "gamedata/tags/block_tags.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/growth/frosted_ice.h"
#include "session/blocks/redstone/redstone_signal.h"
#include "session/entities/falling_block.h"
#include "session/game/state/frame_driver.h"
#include "session/game/state/resident_entities.h"
#include "session/game/state/world_phase_state.h"
#include "session/game/tick/tick.h"
#include "session/game/world/block_rule_calls.h"
#include "session/game/world/block_tick_scheduling.h"
#include "session/game/world/game_event_emission.h"
#include "session/items/event_queues.h"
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

// What the due block ticks of one drain touch: the block reads and the writes with their hooks, the
// tick queues, the falling blocks and the entities a block turning solid lifts, and what of the
// driver, the world random, the queues and the messages the kinds use. The drain builds one and
// hands it to every tick it runs; the writes' loot check and hooks live in it, so it never moves.
struct DueTickContext {
  explicit DueTickContext(LoadedGame& game);
  DueTickContext(const DueTickContext&) = delete;
  DueTickContext& operator=(const DueTickContext&) = delete;

  BlockChangeContext change;
  BlockWrites& writes;
  const BlockReads reads;
  const SignalReads signals;
  const IceReads ice;
  const StateTables tables;
  const TickSchedule schedule;
  const GameEventContext events;
  const PushedEntities pushed;
  const DriverState& driver;
  TickState& ticks;
  FallingBlockStore& falling;
  EventQueues& queues;
  WorldPhaseState& phases;
  BlockChangeState& changes;
  Lcg48Random& world_random;
  std::vector<std::string>& diagnostics;
  const std::uint8_t& fast_lava;
};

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

TickOutcome run_air(DueTickContext& context, const DueTick& tick);
TickOutcome run_falling_block(DueTickContext& context, const DueTick& tick);
TickOutcome run_button(DueTickContext& context, const DueTick& tick);
TickOutcome run_farmland_or_path(DueTickContext& context, const DueTick& tick);
TickOutcome run_redstone_lamp(DueTickContext& context, const DueTick& tick);
TickOutcome run_leaves(DueTickContext& context, const DueTick& tick);

}  // namespace block_tick_kinds
}  // namespace loam
