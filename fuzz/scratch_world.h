#pragma once

#include <filesystem>

#include "fuzz/fuzz_support.h"
#include "testing/world_builder.h"

namespace loam::fuzz {

// A world folder in the scratch folder holding a minimal level.dat, written on first use; harnesses
// put the input into it as one of the world's files and open it as play start does.
inline const std::filesystem::path& scratch_world() {
  static const std::filesystem::path folder = [] {
    const auto path = scratch() / "world";
    testing::WorldBuilder(path).level(testing::WorldBuilder::level_data());
    return path;
  }();
  return folder;
}

}  // namespace loam::fuzz
