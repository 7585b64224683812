#pragma once

#include <string_view>

#include "core/error.h"
#include "gamedata/blocks/respawn_tags.h"
#include "gamedata/tags/block_tags.h"
#include "world/block_properties.h"

namespace loam {

// What touching or standing in a block means for an entity.
struct BlockContact {
  bool damaging = false;
  bool climbable = false;
  bool invalid_spawn_inside = false;

  friend bool operator==(const BlockContact&, const BlockContact&) = default;
};

namespace contact_damage {

Result<BlockContact> classify_block(const RespawnBlockTags& tags, std::string_view block,
                                    const PropertyMap& properties);

}  // namespace contact_damage

// Whether a block blocks motion for the heightmaps, with and without leaves.
struct HeightmapClass {
  bool blocks_motion = false;
  bool blocks_motion_no_leaves = false;

  friend bool operator==(const HeightmapClass&, const HeightmapClass&) = default;
};

namespace heightmap_tags {

Result<HeightmapClass> classify(const HeightmapBlockTags& tags, std::string_view block);

}  // namespace heightmap_tags
}  // namespace loam
