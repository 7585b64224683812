/*
 * Checks how `opening::sky_environment` combines optional environment data, optional lightmap
 * tracks and the bottom level into one `SkyEnvironment`.
 */
#include "app/saved_world/opening.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace loam {
namespace {

TEST(SavedWorldOpening, SkyEnvironmentTakesTheDimensionsPieces) {
  // Without data or tracks the bottom level still arrives and the optional pieces stay empty.
  const SkyEnvironment none = opening::sky_environment(std::nullopt, std::nullopt, -64);
  EXPECT_EQ(none.bottom_level, -64);
  EXPECT_FALSE(none.sky_light_timeline);
  EXPECT_FALSE(none.lightmap_tracks);

  EnvironmentData end;
  end.skybox_end = true;
  // A quarter is exact in binary, so the comparison below can be exact too.
  end.ambient_light = 0.25f;
  end.sky_light.emplace();
  // The horizon follows the fog generator, and Other has none.
  const std::vector<std::pair<GeneratorKind, HorizonKind>> horizons = {
      {GeneratorKind::Normal, HorizonKind::Normal},
      {GeneratorKind::Flat, HorizonKind::Flat},
      {GeneratorKind::Other, HorizonKind::None},
  };
  for (const auto& [generator, horizon] : horizons) {
    end.fog_generator = generator;
    const SkyEnvironment sky = opening::sky_environment(end, LightmapTracks{}, 0);
    EXPECT_EQ(sky.horizon, horizon);
    EXPECT_TRUE(sky.skybox_end);
    EXPECT_FALSE(sky.skybox_none);
    EXPECT_EQ(sky.ambient_light, 0.25f);
    EXPECT_TRUE(sky.sky_light_timeline);
    EXPECT_TRUE(sky.lightmap_tracks);
  }
}

}  // namespace
}  // namespace loam
