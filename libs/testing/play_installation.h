#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "testing/game_folder.h"

namespace loam::testing {

// The path of a block, fluid or game-event tag file of the client archive's own data.
std::string data_tag_path(std::string_view registry, std::string_view path);

// A synthetic installation from which a saved world opens for play: the registry
// classes, blockstate assets of the blocks they name, every block, fluid, game-event and enchantment
// tag the opening resolves, and the three tools' block transformers. It holds no loot tables, so the
// opening reports its first twenty missing ones as "loot issue: " lines. Tests break one piece by leaving its
// archive entry out (and may add their own in its place).
GameFolderBuilder play_installation(const std::set<std::string, std::less<>>& left_out = {});

}  // namespace loam::testing
