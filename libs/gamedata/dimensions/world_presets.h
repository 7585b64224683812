#pragma once

#include <vector>

#include "core/error.h"
#include "resources/game_resources.h"

namespace loam {

// The presets the create-world screen offers, in its normal and its extended list.
struct WorldPresets {
  std::vector<ResourceId> normal;
  std::vector<ResourceId> extended;

  friend bool operator==(const WorldPresets&, const WorldPresets&) = default;
};

namespace world_presets {

// Without a tag, or with an empty one, the normal list is the whole registry in id order and the
// extended list a copy of the normal one.
Result<WorldPresets> load(const GameResources& resources);

}  // namespace world_presets
}  // namespace loam
