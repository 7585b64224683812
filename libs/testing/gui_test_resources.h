/*
 * Turns a builder's folder and packs into opened resources, reporting failures to the running
 * GoogleTest test rather than to the caller.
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

inline GameResources open_resources(const testing::TempDir& dir, const testing::GameFolderBuilder& game,
                                    const std::vector<std::filesystem::path>& packs = {}) {
  const auto root = game.write(dir / "game");
  auto resources = GameResources::open(GameFolder{root});
  if (!resources) ADD_FAILURE() << resources.error().to_string();
  // Packs are opened in the order given; one that fails is reported and the rest are still tried.
  for (const auto& pack : packs) {
    if (auto added = resources->open_pack(pack); !added) ADD_FAILURE() << added.error().to_string();
  }
  return std::move(*resources);
}

// Views the text without copying it, so the text must outlive the span.
inline std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace loam::test_support
