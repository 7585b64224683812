#pragma once

#include <cstdint>
#include <string_view>

#include "core/error.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

namespace loam {

// The snow-support pair: blocks that never hold a snow layer, and blocks that always do.
struct SnowTags {
  IdTextSet cannot_support;
  IdTextSet support_override;
};

namespace snow_tags {

Result<SnowTags> resolve(const BlockTagFiles& files, const IdTextSet& block_ids);
// The snowy blocks ("voxelmoor:snow").
Result<IdTextSet> resolve_snowy(const BlockTagFiles& files, const IdTextSet& block_ids);

}  // namespace snow_tags

namespace snow_support {

// 0: cannot hold snow, 1: always holds it, 2: the block itself decides.
std::uint8_t classify(const SnowTags& tags, std::string_view block_id);

}  // namespace snow_support
}  // namespace loam
