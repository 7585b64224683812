/*
 * Checks that spawn heightmaps are accepted for a world only when they are complete and fit it,
 * with each refusal told apart by its message.
 */
#include "session/residency/spawn_heightmaps.h"

#include <gtest/gtest.h>

#include <string>

#include "session/residency/game_world.h"

namespace loam {
namespace {

// A column counts as primed once it holds a value, so default contents are enough here.
SpawnHeightmaps primed_maps(std::int32_t min_y, std::int32_t max_y) {
  SpawnHeightmaps maps;
  maps.min_y = min_y;
  maps.max_y = max_y;
  for (auto& column : maps.columns) column.emplace();
  return maps;
}

TEST(SpawnHeightmaps, FiledOnlyWithTagsAllThreeMapsAndTheWorldsRange) {
  GameWorld world;
  world.min_y = -64;
  world.top = 320;
  HeightmapState installed;
  installed.tags = Shared<HeightmapBlockTags>::make();
  SpawnHeightmaps two_maps = primed_maps(-64, 320);
  // One missing map is enough to refuse the whole set.
  two_maps.columns[1].reset();

  struct Case {
    const HeightmapState* state;
    SpawnHeightmaps maps;
    std::string expected;  // empty: accepted
  };
  const HeightmapState no_tags;
  // Each refused case spoils a single thing, so its message can come from one check only. The
  // range must match exactly at both ends: 319 fails against a top of 320.
  const Case cases[] = {
      {&installed, primed_maps(-64, 320), ""},
      {&no_tags, primed_maps(-64, 320), "heightmap tags are unavailable"},
      {&installed, two_maps, "spawn heightmaps have not been primed"},
      {&installed, primed_maps(0, 320), "heightmap bounds differ from the dimension"},
      {&installed, primed_maps(-64, 319), "heightmap bounds differ from the dimension"},
  };
  for (const Case& c : cases) {
    const Result<void> checked = spawn_heightmaps::check_for_world(c.maps, *c.state, world);
    EXPECT_EQ(checked ? std::string() : checked.error().to_string(), c.expected);
  }
}

}  // namespace
}  // namespace loam
