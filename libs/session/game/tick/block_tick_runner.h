#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "session/game/tick/block_tick_kinds.h"
#include "session/residency/tick_queues.h"

namespace loam {

struct LoadedGame;

inline constexpr std::size_t kBlockTicksPerCall = 0x10000;

// Moves deferred ticks into a put-back map in list order; a key already there takes the new payload.
template <typename Payload>
void merge_deferred_ticks(std::vector<std::pair<TickKey, Payload>>& deferred, std::map<TickKey, Payload>& put_back) {
  for (auto& [key, payload] : deferred) put_back.insert_or_assign(key, std::move(payload));
  deferred.clear();
}

namespace block_tick_runner {

// The ticks each kind deferred in one call, by kind number.
using Deferrals = std::array<std::vector<std::pair<TickKey, BlockTickPayload>>, kBlockTickKinds>;

// The kinds in the order the merge path offers their first ticks.
inline constexpr std::array<BlockTickKind, kBlockTickKinds> kCandidateOrder = {
    BlockTickKind::FallingBlock, BlockTickKind::Button,     BlockTickKind::FarmlandOrPath,
    BlockTickKind::RedstoneLamp, BlockTickKind::FrostedIce, BlockTickKind::WaterOrBubbleColumn,
    BlockTickKind::SculkSensor,  BlockTickKind::Leaves,     BlockTickKind::Air};

// Runs one due tick through its kind's handler.
TickOutcome run_due_tick(DueTickContext& context, const DueTick& tick);

// Runs the due scheduled block ticks, at most 65,536.
void run_block_ticks(LoadedGame& game);

}  // namespace block_tick_runner
}  // namespace loam
