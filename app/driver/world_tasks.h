#pragma once

// The "world-preparation" task bodies: opening a saved world for play and loading the demo world's
// launch data, each answered once over a channel that the menu polls.

#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "app/saved_world/opening.h"
#include "app/saved_world/opening_services.h"
#include "core/channel.h"
#include "core/shared.h"
#include "gui/menu_assets.h"
#include "gui/settings.h"
#include "menu/menu_workers.h"

namespace loam::world_tasks {

// The box the menu carries a prepared saved world in; dropping it anywhere deletes the whole session.
PreparedSessionBox box_session(std::unique_ptr<PreparedPlaySession> session);
// The play application takes the session out of the menu's box.
std::unique_ptr<PreparedPlaySession> unbox_session(PreparedSessionBox box);

// The bodies, run on the calling thread: the prepared session or the demo launch data, else the first
// error. Nothing is printed for a failure.
PreparationResult prepare_saved_world(SavedWorldJob job);
PreparationResult prepare_saved_world(SavedWorldJob job, const OpeningServices& services);
PreparationResult prepare_demo(DemoJob job);
// The menu's preparer: the body the job asks for.
PreparationResult prepare(PreparationJob job);

// Start the body on a "world-preparation" thread and return the channel of its one result. A thread
// that cannot start answers with that error.
Receiver<PreparationResult> start_saved_world_preparation(std::filesystem::path world_folder,
                                                          std::filesystem::path game_folder,
                                                          std::vector<std::filesystem::path> packs,
                                                          PlaySessionRequest request,
                                                          std::optional<Shared<GuiAssets>> gui_assets);
Receiver<PreparationResult> start_saved_world_preparation(
    std::filesystem::path world_folder, std::filesystem::path game_folder, std::vector<std::filesystem::path> packs,
    PlaySessionRequest request, std::optional<Shared<GuiAssets>> gui_assets, OpeningServices services);
Receiver<PreparationResult> start_demo_preparation(std::filesystem::path game_folder,
                                                   std::vector<std::filesystem::path> packs, VideoSettings video,
                                                   std::optional<Shared<GuiAssets>> gui_assets);

}  // namespace loam::world_tasks
