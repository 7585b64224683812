#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/tags.h"
#include "world/block_state.h"

namespace loam {

bool is_wooden_fence_gate(std::string_view name);
// 0 offers no support (air, cave air, void air, water, lava), 1 supports, 2 cannot tell.
std::uint8_t support_class(std::string_view name);
std::uint8_t support_class_of_state(const BlockState& state, const std::optional<Shared<IdTextSet>>& known_block_ids);
bool may_hold_attachments(const BlockState& state);
// The unit vector from a hanging block to the block that holds it.
std::optional<IVec3> banner_support_direction(const BlockState& state);
std::optional<IVec3> ladder_support_direction(const BlockState& state);

}  // namespace loam
