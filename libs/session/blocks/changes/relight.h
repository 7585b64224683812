#pragma once

#include <cstdint>

#include "core/position.h"
#include "session/blocks/changes/pipeline.h"
#include "session/residency/game_world.h"

namespace loam {

// |a - b| summed over the axes, without overflow.
std::int64_t manhattan_distance(const IVec3& a, const IVec3& b);

// Block light after block changes: a change files its light request, and the requests within reach
// of one another are relit together over the chunks they can touch, or wait for a later try.
namespace relight {

// `kind` 1 when the change darkens; `level` bounds the region it reaches. `absolute` in world coordinates.
void record_block_light(GameWorld& world, BlockChangeState& changes, const IVec3& absolute, std::uint8_t kind,
                        std::uint8_t level);
void relight_captured_range(GameWorld& world, BlockChangeState& changes, const IVec3& absolute);
// The tick's step: relights the waiting clusters that may succeed now.
void relight_pending_block_light(GameWorld& world, BlockChangeState& changes);

}  // namespace relight

}  // namespace loam
