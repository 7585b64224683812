#pragma once

#include <string_view>
#include <vector>

#include "core/error.h"
#include "resources/game_resources.h"

namespace loam::registry_ids {

// Every entry of one registry folder, each canonical and unique, ordered by (path + ".json", namespace):
// a-b, a, a_b, since "-" sorts below "." and "_" above it.
Result<std::vector<ResourceId>> collect(const GameResources& resources, std::string_view folder);

}  // namespace loam::registry_ids
