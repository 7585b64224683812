#pragma once

#include "core/error.h"
#include "gamedata/tags/tags.h"
#include "resources/game_resources.h"

namespace loam {

// The block tags the respawn search reads, beside the known blocks they were resolved against.
struct RespawnBlockTags {
  IdTextSet block_ids;
  IdTextSet climbable;
  IdTextSet invalid_spawn_inside;
  IdTextSet default_immune_to;
  IdTextSet fire;
};

namespace respawn_tags {

// The four tags share their loaded tags and cache; one failing tag fails all four.
Result<RespawnBlockTags> resolve(const BlockTagFiles& files, IdTextSet block_ids);

}  // namespace respawn_tags
}  // namespace loam
