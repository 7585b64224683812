#pragma once

// The narrow inputs of the sky, weather and light stage: what it reads of the game's newest
// published tick (`SkyFrameView`), what the game's owner read of the running game for the frame
// (`GameFrameValues`) and the sky environment of the world's dimension (`SkyEnvironment`), filled
// when play starts.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/dimensions/biome_light.h"
#include "gamedata/dimensions/biome_list.h"
#include "gamedata/environment/sky_light.h"
#include "persistence/world_clocks.h"
#include "resources/resource_id.h"
#include "session/blocks/records/pose.h"
#include "session/entities/published_view.h"
#include "session/residency/game_mode.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

inline constexpr std::uint32_t kWeatherTopologyUnavailable = 2;

struct SkyFrameView {
  std::uint64_t tick = 0;
  std::uint64_t revision = 0;
  std::uint32_t world_kind_mismatch = 0;  // non-zero: no saved-world `LoadedWorld` in the view
  Shared<LoadedWorld> world;
  IVec3 origin;
  PlayerView player_view;
  std::optional<WeatherLevels> weather;
  std::optional<std::int32_t> night_vision;  // remaining ticks, -1 unlimited
  std::vector<std::string> status_effects;   // names without namespace
  float underwater_visibility = 0.0f;
  std::array<double, 3> feet{};
  float yaw = 0.0f;  // radians
  float pitch = 0.0f;
  Pose pose = Pose::Standing;
  bool eyes_in_water = false;
  bool on_fire = false;
  bool dark_disc_hidden = false;
  GameMode game_mode = GameMode::Survival;
  bool has_sky_light = false;
  std::uint8_t sky_light_kind = 0;
  std::uint64_t game_time = 0;
  // For the weather columns.
  Shared<HeightmapMap> heightmaps;
  Shared<PrecipitationBiomes> biomes;
  std::uint32_t weather_topology = kWeatherTopologyUnavailable;  // bit 0: precipitation can fall
  std::int32_t sea_level = 63;
  std::int32_t min_y = 0;
  std::int32_t max_y = 0;  // exclusive
};

enum class HorizonKind : std::uint8_t { Normal = 0, Flat = 1, None = 2 };

struct SkyEnvironment {
  std::optional<SkyLightLevel> sky_light_timeline;
  std::optional<LightmapTracks> lightmap_tracks;
  float ambient_light = 0.0f;
  HorizonKind horizon = HorizonKind::Normal;
  std::int32_t bottom_level = 0;
  // Set in dimensions whose sky shows no celestial bodies.
  bool skybox_end = false;
  bool skybox_none = false;
};

}  // namespace loam
