#pragma once

// What the dimension's timelines mean for the running game: the sky light level and the respawn
// environment (bed and anchor rules of the dimension and of each biome, with their tracks).

#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "gamedata/environment/respawn_rules.h"
#include "gamedata/environment/sky_light.h"
#include "resources/game_resources.h"

namespace loam {

struct RespawnEnvironment {
  bool fixed_time = false;
  // None with a fixed time, and when the dimension's sky light tracks cannot be read.
  std::optional<SkyLightLevel> sky_light;
  std::vector<RespawnTrack> respawn_tracks;  // in reading order
  RespawnRules dimension_rules;
  std::map<ResourceId, RespawnRules> biome_rules;  // every listed biome

  friend bool operator==(const RespawnEnvironment&, const RespawnEnvironment&) = default;
};

namespace dimension_timelines {

// The base level from the dimension's attributes and one track per timeline that has one. The moon
// tracks are read by the sky loader itself.
Result<SkyLightLevel> parse(const GameResources& resources, const nlohmann::json& dimension_type);

Result<RespawnEnvironment> load(const GameResources& resources, const nlohmann::json& dimension_type);
Result<RespawnEnvironment> load_for_dimension(const GameResources& resources, std::string_view type_id);

}  // namespace dimension_timelines
}  // namespace loam
