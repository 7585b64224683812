#pragma once

#include <cstdint>
#include <set>
#include <span>

#include "core/error.h"
#include "resources/game_resources.h"

namespace loam::world_clocks {

// The registered world clocks: every document of the "world_clock" folder, each an object.
Result<std::set<ResourceId>> load(const GameResources& resources);
// Any object, an empty one included, is a valid world clock; no member is read.
Result<void> parse(std::span<const std::uint8_t> bytes);

}  // namespace loam::world_clocks
