#pragma once

// The saved dimension definitions of a synthetic world. Kept apart from the tests: the world header
// and the client archive header cannot share a translation unit.

#include <filesystem>
#include <map>
#include <optional>

#include "persistence/world_gen.h"

namespace loam::gamedata_test {

struct SavedDefinitions {
  std::optional<std::map<DimensionId, SavedDimensionType>> types;
  std::optional<std::map<DimensionId, NbtTag>> generators;
};

// Opens the world for play in the overworld; a failure fails the test and gives no definitions.
SavedDefinitions read_saved_definitions(const std::filesystem::path& folder);

}  // namespace loam::gamedata_test
