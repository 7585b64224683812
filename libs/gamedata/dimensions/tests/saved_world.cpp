/*
 * Opens a world folder for play and reads its saved dimension types and generators, returning both
 * or neither.
 */
#include "saved_world.h"

#include <gtest/gtest.h>

#include "persistence/world.h"

namespace loam::gamedata_test {

SavedDefinitions read_saved_definitions(const std::filesystem::path& folder) {
  Result<WorldHandle> world = WorldHandle::open_for_play(folder, DimensionId{"voxelmoor", "overworld"});
  EXPECT_TRUE(world) << world.error().to_string();
  // EXPECT_TRUE records a failure but does not stop the function, so this return keeps the failed
  // result from being dereferenced.
  if (!world) return {};
  auto types = world_gen::read_dimension_types(*world);
  auto generators = world_gen::read_dimension_generators(*world);
  EXPECT_TRUE(types && generators);
  if (!types || !generators) return {};
  return {std::move(*types), std::move(*generators)};
}

}  // namespace loam::gamedata_test
