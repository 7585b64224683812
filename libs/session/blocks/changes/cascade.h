#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/blocks/bubble_column_tags.h"
#include "gamedata/tags/block_tags.h"
#include "session/residency/probe_records.h"
#include "session/residency/tick_queues.h"
#include "world/block_state.h"
#include "world/collision.h"

namespace loam {

struct BlockReads;

inline constexpr std::int32_t kBubbleColumnDelay = 5;

// The offset from a lever or button to the block that carries it; none for anything else.
std::optional<IVec3> attached_switch_support(const BlockReads& reads, BlockStateId id);

// Whether `state` (none: beyond the registry) with its `traits` covers soil of `kind`; an undecided
// answer ends the cascade for a dirt path but not for farmland.
OptionalBool covers_soil(const std::optional<Shared<BlockTagSet>>& maintenance_tag,
                         const std::optional<Shared<IdTextSet>>& known_block_ids, SoilKind kind,
                         const BlockState* state, const BlockTraits& traits);
// Whether the ground below `name` turns snowy (false: bare); undecided without the tag or for an
// unknown block, and then the ground is left as it is.
OptionalBool snowy_cover(const std::optional<Shared<IdTextSet>>& known_block_ids,
                         const std::optional<Shared<BlockTagSet>>& snowy_block_tag, std::string_view name);

// A single-tag set holds `name`.
bool tag_holds(const BlockTagSet& set, std::string_view name);

namespace cascade {

// Undecided where the soil, the light or the block below cannot be read: the crop or snow then stays
// rather than breaking on a guess. `light` is the light test of the crop's own position at level 8.
OptionalBool crop_can_survive(const BlockReads& reads, const IVec3& position, const LightAnswer& light);
OptionalBool snow_layer_can_survive(const BlockReads& reads, const IVec3& position);

}  // namespace cascade

}  // namespace loam
