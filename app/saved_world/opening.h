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

#include "app/saved_world/opening_services.h"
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

namespace opening {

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

// The renderer's sky inputs from the dimension's environment pieces.
SkyEnvironment sky_environment(const std::optional<EnvironmentData>& environment,
                               const std::optional<LightmapTracks>& lightmap_tracks, std::int32_t min_y);

}  // namespace opening
}  // namespace loam
