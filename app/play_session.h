#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/opening_services.h"
#include "core/error.h"
#include "core/position.h"
#include "core/shared.h"
#include "gamedata/enchantments/enchantment_tooltips.h"
#include "gui/equipment_models.h"
#include "gui/menu_assets.h"
#include "gui/player_skin.h"
#include "gui/settings.h"
#include "menu/menu_workers.h"
#include "persistence/dimension_id.h"
#include "persistence/nbt_tag.h"
#include "render/world/sky_frame_view.h"
#include "resources/game_resources.h"
#include "session/entities/published_view.h"
#include "session/game/setup/world_opening.h"
#include "session/game/state/loaded_game.h"
#include "session/residency/chunk_stream.h"
#include "session/residency/game_mode.h"

namespace loam {

// The opening reads the menu's `PlaySessionRequest` for its video settings and, as the render
// distance, its preload radius.

// Everything the world viewer needs to play one opened saved world.
struct PreparedPlaySession {
  InitialWorldMeshes meshes;
  LoadedGame game;
  std::unique_ptr<ChunkReader> chunk_reader;
  GameResources resources;
  std::optional<LightmapTracks> sky_light_timeline;
  std::optional<EnvironmentData> environment;
  std::optional<EndSkyTexture> end_sky;
  std::optional<CelestialAtlas> sun;
  std::optional<CelestialAtlas> moon;
  VideoSettings video;
  Shared<TrimRegistry> trims;
  Shared<EnchantmentTooltips> tooltip_order;
  std::optional<Shared<GuiAssets>> gui_assets;
  std::optional<Shared<PlayerSkin>> skins;
  std::uint8_t request_flag = 0;
  // Opening: the renderer's sky inputs of the dimension.
  SkyEnvironment sky;
};

// Opens the saved world read-only and builds its game, resources, sky data and first meshes; a failure
// prints nothing and releases the lock and everything built so far.
Result<std::unique_ptr<PreparedPlaySession>> start_play_session(const std::filesystem::path& world_folder,
                                                                const std::filesystem::path& game_folder,
                                                                std::span<const std::filesystem::path> packs,
                                                                const PlaySessionRequest& request,
                                                                std::optional<Shared<GuiAssets>> gui_assets);
Result<std::unique_ptr<PreparedPlaySession>> start_play_session(const std::filesystem::path& world_folder,
                                                                const std::filesystem::path& game_folder,
                                                                std::span<const std::filesystem::path> packs,
                                                                const PlaySessionRequest& request,
                                                                std::optional<Shared<GuiAssets>> gui_assets,
                                                                const OpeningServices& services);

namespace play_session {

inline constexpr std::string_view kOpeningDimension = "voxelmoor:overworld";
inline constexpr std::string_view kSummaryLine =
    "Experimental unsaved world play: {} loaded chunks, {} missing; changes are discarded on exit";

// The summary of the opening once the first streaming round has settled: every chunk of the square
// round the player is held by the game, known to be absent from the world, or failed to read. None
// while any is still on its way. Printed then rather than at preparation, where no chunk has been
// read yet and the count would say 0 of a world that shows them all. Missing are the chunks that could
// not be read: a place the world never had a chunk for is not missing from it, or a whole world that
// is smaller than the view would read as a broken one.
std::optional<std::string> settled_summary(const ChunkStream& stream, const LoadedGame& game);

// Yaw and pitch in degrees, as saved.
struct SavedRotation {
  float yaw = 0.0f;
  float pitch = 0.0f;
};

// The player's "Rotation": absent is yaw 0 and pitch 0.
Result<SavedRotation> read_rotation(const NbtTag& player);
// The player's "Dimension": none when absent.
Result<std::optional<DimensionId>> read_dimension(const NbtTag& player);

// The chunk coordinate of a position: the floor saturated to 32 bits (NaN as 0), shifted right by 4.
std::int32_t origin_chunk_coordinate(double value);

// The start handed to the game's constructor, relative to `origin`; the feet height goes through the
// eye height so that it lands where a standing player's eyes put it.
PlayerPlacement player_start(double x, double y, double z, SavedRotation rotation, IVec3 origin);

// The weather mode of steps that the game is given, and whether a topology's order is used.
struct WeatherDecision {
  std::uint8_t mode = 2;
  bool use_topology = false;
};
// `outside_end_mode` is the dimension's own mode; `topology` is what the weather topology loader gave
// (none when it failed, answered none, or was not asked).
WeatherDecision decide_weather(OutsideEndMode outside_end_mode, bool advance_weather,
                               const std::optional<std::vector<DimensionId>>& topology, const DimensionId& opened);
// One byte per listed dimension: 1 for the opened one.
std::vector<std::uint8_t> weather_tick_order(const std::vector<DimensionId>& topology, const DimensionId& opened);

// A saved "Score" of any numeric tag as a 32-bit integer; 0 when absent or not numeric.
std::int32_t read_score(const NbtTag& player);

// 32 lower-case hexadecimal digits, most significant word first, in groups of 8-4-4-4-12.
std::string uuid_text(const std::array<std::uint32_t, 4>& words);

// The renderer's sky inputs from the dimension's environment pieces.
SkyEnvironment sky_environment(const std::optional<EnvironmentData>& environment,
                               const std::optional<LightmapTracks>& lightmap_tracks, std::int32_t min_y);

// The player's saved mode where it has one, else the world's game type (outside 0..=3 survival).
GameMode game_mode_of(std::int32_t level_game_type, std::optional<GameMode> player_game_mode);

}  // namespace play_session
}  // namespace loam
