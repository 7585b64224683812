#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/tags/tags.h"
#include "persistence/nbt_tag.h"
#include "resources/resource_id.h"
#include "session/blocks/changes/block_reads.h"
#include "world/block_state.h"
#include "world/block_traits.h"
#include "world/collision.h"

namespace loam {

// A block state from its name and (property, value) pairs; a repeated property keeps its last value.
BlockState block_state_from_pairs(std::string_view name,
                                  std::span<const std::pair<std::string_view, std::string_view>> pairs);

// Decimal digits with an optional leading plus sign, at most 255.
std::optional<std::uint8_t> parse_u8(std::string_view text);

// The half a single slab fills; neither for a double slab or a state that is no known, well-formed slab.
enum class SlabHalf : std::uint8_t { Bottom = 0, Top = 1, Neither = 2 };
SlabHalf slab_half(const std::optional<Shared<IdTextSet>>& known_block_ids, const BlockState& state,
                   const BlockTraits& traits);
// Whether the block at base + offset supports an attached block; undecided where the chunk or the
// block cannot be read.
OptionalBool support_class_at(const IVec3& offset, const BlockReads& reads, const IVec3& base);
// True when `key` names another component than `id`; a key without a namespace is in "voxelmoor".
bool component_key_differs(const ResourceId& id, const TarnString& key);
std::vector<std::string> namespaced_ids(const std::vector<std::string>& names);

}  // namespace loam
