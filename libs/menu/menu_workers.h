#pragma once

// The menu's worker threads and what they send back: the GUI asset load with the reason it runs
// for, and the world preparation whose success becomes the launch request for the driver.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/shared.h"
#include "gamedata/blocks/block_transformer.h"
#include "gamedata/enchantments/enchantment_registry.h"
#include "gamedata/loot/block_loot.h"
#include "gamedata/recipes/recipes.h"
#include "gui/menu_assets.h"
#include "gui/settings.h"
#include "menu/world_list.h"
#include "models/demo_atlas.h"

namespace loam {

enum class AssetLoadReasonKind : std::uint8_t {
  StartUp = 0,
  RetryWithoutPacks = 1,
  GameFolderChosen = 2,
  PackListChanged = 3,
  LanguageChosen = 4,
  FontOptionsChanged = 5,
};

// Why a GUI asset load runs, with what each kind carries.
struct AssetLoadReason {
  AssetLoadReasonKind kind = AssetLoadReasonKind::StartUp;
  std::string failure_text;                   // RetryWithoutPacks: the first load's error
  std::optional<std::size_t> pack_selection;  // PackListChanged: the row to restore
  std::string language_code;                  // LanguageChosen
  bool force_unicode_font = false;            // FontOptionsChanged
  bool japanese_glyph_variants = false;       // FontOptionsChanged
  // StartUp and RetryWithoutPacks: the packs came from "--resource-pack", not from the settings.
  bool packs_from_command_line = false;

  static AssetLoadReason start_up() { return {}; }
  static AssetLoadReason retry_without_packs(std::string failure_text, bool packs_from_command_line = false) {
    AssetLoadReason reason;
    reason.kind = AssetLoadReasonKind::RetryWithoutPacks;
    reason.failure_text = std::move(failure_text);
    reason.packs_from_command_line = packs_from_command_line;
    return reason;
  }
  static AssetLoadReason game_folder_chosen() {
    AssetLoadReason reason;
    reason.kind = AssetLoadReasonKind::GameFolderChosen;
    return reason;
  }
};

// Runs one GUI asset load on the loader thread and sends its one result; replaceable so that tests
// load synthetic sets.
using AssetLoader = std::function<void(AssetLoadRequest request)>;

struct PendingAssetLoad {
  Receiver<Result<GuiAssets>> receiver;
  std::filesystem::path game_folder;
  std::vector<std::filesystem::path> resource_packs;
  AssetLoadReason reason;
};

// The candidate pack paths of one pack scan.
using PackList = std::vector<std::filesystem::path>;

// A scan awaited, with the game folder it lists: a result for a folder no longer current is dropped.
template <typename T>
struct PendingScan {
  Receiver<T> receiver;
  std::filesystem::path game_folder;
};

// The prepared saved world belongs to the play application; the menu only carries it, so the box brings
// its own destroyer and the menu can drop a launch it never opened.
struct PreparedPlaySession;
struct PreparedSessionDeleter {
  void (*destroy)(PreparedPlaySession*) = nullptr;
  void operator()(PreparedPlaySession* session) const {
    if (destroy) destroy(session);
  }
};
using PreparedSessionBox = std::unique_ptr<PreparedPlaySession, PreparedSessionDeleter>;

struct SavedWorldLaunch {
  PreparedSessionBox session;
};

// What the demo game window is started with; every shared table may be absent, and its setter is then
// skipped.
struct DemoLaunch {
  demo_atlas::Image atlas;
  VideoSettings video;
  std::optional<Shared<RecipeSet>> recipes;
  std::optional<Shared<BlockLootTables>> block_interaction_loot;
  std::optional<Shared<EnchantmentRegistry>> enchantments;
  // Axe, shovel, hoe.
  std::array<std::optional<Shared<BlockTransformer>>, 3> tool_transformers;
  std::optional<Shared<GuiAssets>> gui_assets;
};

// How a saved world is opened for play.
struct PlaySessionRequest {
  std::optional<std::string> dimension;  // absent: the overworld
  std::optional<std::string> block_report_folder;
  VideoSettings video;
  std::optional<std::pair<std::int32_t, std::int32_t>> selected_chunk;
  std::uint32_t preload_radius = 0;
  bool first_flag = false;
  bool second_flag = false;
};

// What the "world-preparation" worker is given; it owns copies, never the model.
struct SavedWorldJob {
  std::filesystem::path world_folder;
  std::filesystem::path game_folder;
  std::vector<std::filesystem::path> resource_packs;
  PlaySessionRequest options;
  std::optional<Shared<GuiAssets>> gui_assets;
};
struct DemoJob {
  std::filesystem::path game_folder;
  std::vector<std::filesystem::path> resource_packs;
  VideoSettings video;
  std::optional<Shared<GuiAssets>> gui_assets;
};
using PreparationJob = std::variant<SavedWorldJob, DemoJob>;

struct MenuModel;

namespace menu {
// Starts the GUI asset load on an unnamed thread and makes it the model's pending load; an earlier
// pending load is dropped, so its result never arrives. Clears the status line.
void start_asset_load(MenuModel& model, std::filesystem::path game_folder,
                      std::vector<std::filesystem::path> resource_packs, AssetLoadReason reason);
// Starts the pack scan of the game folder; the available list empties until its result arrives.
void start_pack_scan(MenuModel& model);
// Starts the saves scan; the world list, its selection and its scroll start afresh.
void start_saves_scan(MenuModel& model);
// Reads a folder picked in the chooser on its own thread, in place of any pending world scan.
void start_chosen_world(MenuModel& model, std::filesystem::path folder);
}  // namespace menu

// A prepared game handed from the "world-preparation" worker through the menu to the driver.
struct LaunchRequest {
  std::variant<SavedWorldLaunch, DemoLaunch> kind;
};

// One message of the world-preparation channel: a launch or the error.
using PreparationResult = std::variant<SavedWorldLaunch, DemoLaunch, Error>;

// Prepares a world for play on the "world-preparation" thread. The play applications own the work,
// so the driver hands it in; without one the worker ends without an answer.
using WorldPreparer = std::function<PreparationResult(PreparationJob job)>;

inline constexpr std::string_view kPreparationThreadName = "world-preparation";
inline constexpr std::string_view kRecoveryThreadName = "world-recovery";
inline constexpr std::string_view kAudioThreadName = "audio-resources";
inline constexpr std::uint8_t kPrepareSavedWorld = 1;
inline constexpr std::uint8_t kPrepareDemo = 2;
// The status line after a start-up load failed for its packs and the load without them succeeded;
// the first load's error follows, after the names of the packs when the command line gave them.
inline constexpr std::string_view kSavedPacksFailed = "Could not load the saved resource packs: ";
inline constexpr std::string_view kCommandLinePacksFailed =
    "Could not load the resource packs given with --resource-pack: ";

}  // namespace loam
