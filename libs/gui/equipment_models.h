#pragma once

// Armour equipment: the trim registry read from the data packs.

#include <string>
#include <unordered_map>

#include "core/error.h"
#include "resources/game_resources.h"

namespace loam {

struct TrimPattern {
  std::string asset_id;  // canonical "namespace:path"
  bool decal = false;
};

// The trim materials and patterns that exist, keyed by their "namespace:path" as listed.
struct TrimRegistry {
  std::unordered_map<std::string, std::string> materials;  // to the palette's canonical id
  std::unordered_map<std::string, TrimPattern> patterns;
};

// Reads every "trim_material" and "trim_pattern" document of the data layers. A file that is absent,
// not JSON or without a usable identifier is passed over; a listing or read error fails the load.
Result<TrimRegistry> load_trim_definitions(const GameResources& resources);

}  // namespace loam
