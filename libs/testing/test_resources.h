/*
 * Writes a built game folder to disk and opens it with the packs given, so a reader test goes
 * through `GameResources` as it opens a folder. One form hands an error back, the other adds a
 * test failure for it.
 */
#pragma once

// Game resources over a synthetic client archive, optionally with resource packs, for reader tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "resources/game_resources.h"
#include "testing/game_folder.h"
#include "testing/temp_dir.h"

namespace loam::test_support {

inline Result<GameResources> try_open_resources(const testing::TempDir& dir, const testing::GameFolderBuilder& game,
                                                const std::vector<std::filesystem::path>& packs = {}) {
  GameResources resources = LOAM_TRY(GameResources::open(GameFolder{game.write(dir / "game")}));
  // Packs open in the order given, and the first that fails ends the call with its error.
  for (const auto& pack : packs) LOAM_TRY(resources.open_pack(pack));
  return resources;
}

inline GameResources open_resources(const testing::TempDir& dir, const testing::GameFolderBuilder& game,
                                    const std::vector<std::filesystem::path>& packs = {}) {
  auto resources = try_open_resources(dir, game, packs);
  if (!resources) ADD_FAILURE() << resources.error().to_string();
  return std::move(*resources);
}

// Borrows the bytes, so the string behind `text` must outlive the span.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace loam::test_support
