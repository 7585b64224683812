#pragma once

// The narrow inputs of the sky, weather and light stage: what it reads of the game's newest
// published tick (`SkyFrameView`), the game queries it makes (`GamePort`) and the sky environment of
// the world's dimension (`SkyEnvironment`), filled when play starts.

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/position.h"
#include "core/shared.h"
#include "gamedata/biome_light.h"
#include "gamedata/biome_list.h"
#include "gamedata/sky_light.h"
#include "persistence/world_clocks.h"
#include "resources/resource_id.h"
#include "session/game/frame_driver.h"
#include "session/game/published_view.h"
#include "session/game/weather_levels.h"
#include "session/residency/chunk_slots.h"
#include "session/residency/spawn_heightmaps.h"
#include "world/loaded.h"

namespace loam {

inline constexpr std::uint32_t kWeatherTopologyUnavailable = 2;
inline constexpr std::uint8_t kSpectatorMode = 3;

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
  std::uint8_t pose = 0;
  bool eyes_in_water = false;
  bool on_fire = false;
  bool dark_disc_hidden = false;
  std::uint8_t game_mode = 0;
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

enum class SubmersionKind : std::uint8_t { None = 0, Water = 1, Lava = 2, PowderSnow = 3 };

// The renderer's view of the game's queries; the play window wires it to the running game.
class GamePort {
 public:
  virtual ~GamePort() = default;
  virtual float partial_tick() const = 0;
  virtual std::optional<ClockState> world_clock_state(const ResourceId& clock) const = 0;
  virtual SubmersionKind camera_submersion(const std::array<double, 3>& eye,
                                           const std::array<std::array<double, 3>, 5>& probes) const = 0;
  // Every world clock, for the sky sample.
  virtual const ClockStates& world_clocks() const = 0;
  // Chunk streaming. The defaults answer as a game that holds and wants no streamed chunk.
  virtual std::optional<ChunkPos> player_chunk() const { return std::nullopt; }
  virtual std::optional<ChunkWindow> respawn_stream_chunk() const { return std::nullopt; }
  virtual bool chunk_known(std::int32_t, std::int32_t) const { return false; }
  virtual bool chunk_known_or_queued(std::int32_t x, std::int32_t z) const { return chunk_known(x, z); }
  virtual const EntitySlot* chunk_entry_primary(std::int32_t, std::int32_t) const { return nullptr; }
  virtual const PoiSlot* chunk_entry_secondary(std::int32_t, std::int32_t) const { return nullptr; }
  virtual bool poi_source_unedited(std::int32_t, std::int32_t) const { return true; }
  virtual void queue_chunk_delivery(std::int32_t, std::int32_t, std::optional<LoadedWorld>, std::optional<EntitySlot>,
                                    std::optional<PoiSlot>, std::optional<SpawnHeightmaps>, std::optional<ReadTicket>) {
  }
  virtual std::set<ChunkPos> queued_delivery_chunks() const { return {}; }
  // Deliveries the game refused as read before a world write.
  virtual std::set<ChunkPos> take_stream_notices() { return {}; }
  // Problems found while streamed chunks became resident.
  virtual std::vector<std::string> take_diagnostics() { return {}; }
  // The game's pending resident window and pending respawn window (none clears it).
  virtual void set_stream_centre(ChunkWindow) {}
  virtual void set_secondary_stream_area(std::optional<ChunkWindow>) {}
  // The published world; null when the session plays no saved-world `LoadedWorld`.
  virtual const LoadedWorld* published_world() const { return nullptr; }
  // world viewer frame
  // Appends one record to the game's input ring.
  virtual void push_input(PlayerInput) {}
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
