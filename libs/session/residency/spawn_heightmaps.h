#pragma once

#include <map>
#include <optional>
#include <vector>

#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "gamedata/tags/block_tags.h"
#include "persistence/heightmap.h"

namespace loam {

struct GameWorld;

// One chunk's three heightmaps with the y range they were built for; usable once all three are there.
using SpawnHeightmaps = Heightmaps;

using HeightmapMap = std::map<ChunkPos, Shared<SpawnHeightmaps>>;

// What a block state means to the heightmaps.
struct HeightmapBehavior {
  bool is_air = false;
  bool blocks_motion = false;
  bool has_fluid = false;
  friend bool operator==(const HeightmapBehavior&, const HeightmapBehavior&) = default;
};

// The installed heightmap tags with the behaviour of every state under them; a state whose behaviour
// cannot be computed holds none.
struct HeightmapState {
  std::optional<Shared<HeightmapBlockTags>> tags;
  std::optional<HeightmapBehavior> air;  // none: not available
  std::vector<std::optional<HeightmapBehavior>> behaviors;
};

namespace spawn_heightmaps {

bool primed(const SpawnHeightmaps& heightmaps);
// Whether a chunk's heightmaps may be filed: the tags are installed, all three maps are there and they
// were built for the world's y range.
Result<void> check_for_world(const SpawnHeightmaps& heightmaps, const HeightmapState& state, const GameWorld& world);

}  // namespace spawn_heightmaps
}  // namespace loam
