/*
 * Writes the built game folder to "game" under the given directory, opens it and puts the packs on
 * top in the order given. One function hands an error back, the other reports it as a test
 * failure.
 */
#pragma once

// Game resources over a synthetic client archive, optionally with resource packs above it.

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "resources/game_resources.h"
#include "testing/game_folder.h"
#include "testing/temp_dir.h"

namespace loam::test_support {

// The folder name is fixed, so two calls with the same dir write to the same place. Use a separate
// TempDir while earlier resources are still open.
inline Result<GameResources> try_open_resources(const testing::TempDir& dir, const testing::GameFolderBuilder& game,
                                                const std::vector<std::filesystem::path>& packs = {}) {
  GameResources resources = LOAM_TRY(GameResources::open(GameFolder{game.write(dir / "game")}));
  // Stops at the first pack that fails to open and returns its error.
  for (const auto& pack : packs) LOAM_TRY(resources.open_pack(pack));
  return resources;
}

inline GameResources open_resources(const testing::TempDir& dir, const testing::GameFolderBuilder& game,
                                    const std::vector<std::filesystem::path>& packs = {}) {
  auto resources = try_open_resources(dir, game, packs);
  if (!resources) ADD_FAILURE() << resources.error().to_string();
  return std::move(*resources);
}

}  // namespace loam::test_support
