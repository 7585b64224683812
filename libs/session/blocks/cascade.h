#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/block_tags.h"
#include "gamedata/bubble_column_tags.h"
#include "session/blocks/bubble_column.h"
#include "session/blocks/fluid_ticks.h"
#include "world/block_state.h"

namespace loam {

struct LoadedGame;

inline constexpr std::int32_t kBubbleColumnDelay = 5;

// Runs the consequences of one committed change at `position` (relative to the origin).
void apply_block_change(LoadedGame& game, const IVec3& position, BlockStateId old_id, BlockStateId new_id);

// The offset from a lever or button to the block that carries it; none for anything else.
std::optional<IVec3> attached_switch_support(const LoadedGame& game, BlockStateId id);

// Whether `state` (none: beyond the registry) covers soil of `kind` (0 dirt path, 1 farmland):
// 0 no, 1 yes, 2 cannot tell.
std::uint8_t covers_soil(const std::optional<Shared<BlockTagSet>>& maintenance_tag,
                         const std::optional<Shared<IdTextSet>>& known_block_ids, std::uint8_t kind,
                         const BlockState* state);
// 1 the ground below `name` turns snowy, 0 it turns bare, 2 cannot tell.
std::uint8_t snowy_cover(const std::optional<Shared<IdTextSet>>& known_block_ids,
                         const std::optional<Shared<BlockTagSet>>& snowy_block_tag, std::string_view name);

// A single-tag set holds `name`.
bool tag_holds(const BlockTagSet& set, std::string_view name);

}  // namespace loam
