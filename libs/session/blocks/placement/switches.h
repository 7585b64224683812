#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "session/blocks/changes/block_reads.h"
#include "session/blocks/placement/placement.h"
#include "world/block_state.h"

namespace loam {

// Ticks from a press to the release: the stone buttons spring back sooner than the others.
std::int32_t button_release_delay(std::string_view button);

// The lever or button state attached toward `from_support` (the direction from the support to the
// switch), facing from the yaw on a floor or ceiling; "powered" "false". None for a non-finite yaw or
// a direction that is no unit axis vector.
std::optional<BlockState> attached_switch_state(std::string_view name, const IVec3& from_support, float yaw);

// The block at `relative` when it reads in a full chunk with a known outline shape.
std::optional<ReadBlock> read_switch(const BlockReads& reads, const IVec3& relative);

}  // namespace loam
