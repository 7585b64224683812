#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "session/blocks/records/block_uses.h"
#include "world/block_state.h"

namespace loam {

struct BlockReads;

// The ladder for `target`, hung on the first sturdy wall in the view order; none in front of a
// ladder's face, without such a wall or when a wall cannot be read.
std::optional<BlockState> ladder_placement_state(const std::array<IVec3, 6>& directions, const IVec3& face,
                                                 PlaceKind clicked_kind, const BlockState& clicked, bool waterlogged,
                                                 const BlockReads& reads, const IVec3& target);
// A standing banner turned by the yaw, or a wall banner on the first supporting side in view order.
std::optional<BlockState> banner_placement_state(std::string_view item_id, float yaw, float pitch, const IVec3& face,
                                                 PlaceKind clicked_kind, const IVec3& target, const BlockReads& reads);

}  // namespace loam
