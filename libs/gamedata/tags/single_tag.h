#pragma once

#include <string_view>

#include "core/error.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

// The resolvers of one named block tag each: fresh collections, the tag loaded and expanded against the
// known block ids, a failure inside the resolver's own context.
namespace loam::single_tag {

Result<IdTextSet> resolve(const BlockTagFiles& files, const IdTextSet& block_ids, std::string_view tag_text,
                          std::string_view context);

Result<IdTextSet> resolve_grows_crops(const BlockTagFiles& files, const IdTextSet& block_ids);
Result<IdTextSet> resolve_climbable(const BlockTagFiles& files, const IdTextSet& block_ids);
Result<IdTextSet> resolve_supports_crops(const BlockTagFiles& files, const IdTextSet& block_ids);
Result<IdTextSet> resolve_maintains_farmland(const BlockTagFiles& files, const IdTextSet& block_ids);
Result<IdTextSet> resolve_suppresses_bounce(const BlockTagFiles& files, const IdTextSet& block_ids);

}  // namespace loam::single_tag

namespace loam::fluid_tags {
Result<IdTextSet> resolve_washed_away(const BlockTagFiles& files, const IdTextSet& block_ids);
}

namespace loam::fire_tags {
Result<IdTextSet> resolve(const BlockTagFiles& files, const IdTextSet& block_ids);
}
