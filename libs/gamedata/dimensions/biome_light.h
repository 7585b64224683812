#pragma once

// The lightmap values that follow the dimension's timelines: sky light colour and factor tracks.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/dimensions/dimension_type.h"
#include "gamedata/environment/timeline_track.h"
#include "persistence/world_clocks.h"
#include "resources/game_resources.h"

namespace loam {

// In reading order; float tracks drive the sky light factor, colour tracks the sky light colour.
using LightmapTracks = std::vector<TimelineTrack>;

namespace biome_light {

// Refuses lightmap attributes in biomes and the lightmap tracks that are not supported.
Result<LightmapTracks> load(const GameResources& resources, const nlohmann::json& dimension_type);
Result<LightmapTracks> load_for_dimension(const GameResources& resources, std::string_view type_id);

// The lighting for this frame; none (the clock is unavailable) when a track's clock is not among the
// world's clocks. Allocates nothing.
std::optional<DimensionLighting> evaluate(const LightmapTracks& tracks, const DimensionLighting& base,
                                          const ClockStates& clocks);

}  // namespace biome_light
}  // namespace loam
