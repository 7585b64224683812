#pragma once

// The menu's lasting state and its screens: which screen shows, the settings being edited, the
// loaded GUI asset set and the pending workers, and the pure layout that turns them into widgets.

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "audio/audio_thread.h"
#include "core/error.h"
#include "core/shared.h"
#include "gui/gui_scale.h"
#include "gui/menu_assets.h"
#include "gui/settings.h"
#include "gui/text_drawing.h"
#include "menu/menu_gpu.h"
#include "menu/menu_screenshots.h"
#include "menu/menu_workers.h"
#include "menu/world_creation.h"

namespace loam {

enum class MenuScreen : std::uint8_t {
  LoadingResources = 0,
  JoiningWorld = 1,
  RecoveryPrompt = 2,
  RecoveryWorking = 3,
  GameFolderMissing = 4,
  Title = 5,
  SelectWorld = 6,
  CreateWorld = 7,
  Options = 8,
  Language = 9,
  Font = 10,
  Controls = 11,
  Mouse = 12,
  MusicAndSounds = 13,
  Video = 14,
  Accessibility = 15,
  ResourcePacks = 16,
};

// One laid-out control. Its id is also its action: ids 0 to 10 are the volume sliders, every
// other id is action code id - 11, and id 79 is a feature that is not offered.
struct MenuWidget {
  std::uint64_t id = 0;
  std::string label;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool enabled = true;
  friend bool operator==(const MenuWidget&, const MenuWidget&) = default;
};

namespace menu_widget {
inline constexpr std::uint64_t kChooseGameFolder = 11;
inline constexpr std::uint64_t kSingleplayer = 12;
inline constexpr std::uint64_t kMultiplayer = 13;
inline constexpr std::uint64_t kOnline = 14;
inline constexpr std::uint64_t kOptions = 15;
inline constexpr std::uint64_t kLanguageSearch = 17;
inline constexpr std::uint64_t kSprintWindow = 23;
inline constexpr std::uint64_t kFov = 35;
inline constexpr std::uint64_t kGameTab = 58;
inline constexpr std::uint64_t kWorldName = 61;
inline constexpr std::uint64_t kSeed = 62;
inline constexpr std::uint64_t kQuit = 54;
inline constexpr std::uint64_t kPlaySelectedWorld = 55;
inline constexpr std::uint64_t kPlayDemoWorld = 70;
inline constexpr std::uint64_t kRestore = 56;
inline constexpr std::uint64_t kCreateNewWorld = 57;
inline constexpr std::uint64_t kOpenWorldFolder = 71;
inline constexpr std::uint64_t kResourcePacks = 72;
inline constexpr std::uint64_t kAddPackZip = 73;
inline constexpr std::uint64_t kAddPackFolder = 74;
inline constexpr std::uint64_t kRemovePack = 75;
inline constexpr std::uint64_t kMovePackUp = 76;
inline constexpr std::uint64_t kMovePackDown = 77;
inline constexpr std::uint64_t kDone = 78;
inline constexpr std::uint64_t kUnavailable = 79;
}  // namespace menu_widget

namespace menu {
// Starts "audio-resources" serving the request end of the returned handle; `on_end` is dropped when
// the thread has ended.
Result<AudioHandle> start_audio_thread(Sender<std::monostate> on_end);
}  // namespace menu

// Starts the menu's audio thread; replaceable so that tests watch the requests it would serve.
using AudioStarter = std::function<Result<AudioHandle>(Sender<std::monostate> on_end)>;
// Starts the menu's screenshot writer; replaceable so that tests see a writer that cannot start.
using ScreenshotWriterStarter = std::function<Result<Shared<MenuScreenshotWriter>>()>;

// The menu's state, kept by the driver across every menu run and play run. Main thread only.
struct MenuModel {
  // Out of line: compiled once rather than in every file that holds one.
  MenuModel();
  ~MenuModel();
  MenuModel(MenuModel&&) noexcept;
  MenuModel& operator=(MenuModel&&) noexcept;

  MenuScreen screen = MenuScreen::LoadingResources;
  std::uint8_t create_world_tab = 0;
  bool settings_dirty = false;
  std::optional<std::string> status_message;
  // The folder a failed start-up load looked for the game in: its screen's status line keeps it whole.
  std::optional<std::filesystem::path> status_folder;
  std::optional<Shared<GuiAssets>> gui_assets;
  std::filesystem::path game_folder;
  std::optional<std::string> language;
  std::vector<std::filesystem::path> selected_packs;
  std::optional<std::size_t> selected_pack;
  std::vector<std::filesystem::path> available_packs;
  std::vector<WorldEntry> worlds;
  std::optional<std::size_t> selected_world;
  std::uint64_t world_scroll = 0;
  std::uint64_t available_pack_scroll = 0;
  std::uint64_t selected_pack_scroll = 0;
  // What the wheel turned short of a whole row, per list.
  double world_wheel = 0;
  double available_pack_wheel = 0;
  double selected_pack_wheel = 0;
  VideoSettings video;
  std::array<double, kSoundCategoryCount> volumes = SoundSettings{}.volumes;
  bool hud_hidden = false;
  WorldCreation world_creation = WorldCreation::make("New World");
  std::optional<FolderProposal> folder_proposal;
  std::optional<PendingAssetLoad> asset_load;
  std::optional<PendingScan<WorldListMessage>> world_scan;
  std::optional<PendingScan<PackList>> pack_scan;
  // Runs one GUI asset load on the loader thread; replaceable so that tests load synthetic sets.
  AssetLoader asset_loader = asset_loader::run_menu_load;
  WorldPreparer world_preparer;
  // The sound of the menu: started with the first asset set or click, kept across menu runs.
  std::optional<AudioHandle> audio;
  AudioStarter audio_starter = menu::start_audio_thread;
  // Closes when the audio thread has ended, so that the driver can wait for it before SDL goes.
  std::optional<Receiver<std::monostate>> audio_thread_done;
  // Started by the first menu window and reused by later menu runs and the play windows.
  std::optional<Shared<MenuScreenshotWriter>> screenshot_writer;
  ScreenshotWriterStarter screenshot_writer_starter = menu::start_menu_screenshot_writer;
  // Starts the GPU menu renderer; the program sets it, and without it the menu draws in software.
  GpuRendererStarter gpu_renderer_starter;
  // Writes the whole settings file; set by the application driver (`save_all_settings`).
  std::function<Result<void>(const Settings&)> settings_saver;
  double panorama_angle = 0.0;

  const GuiAssets* assets() const { return gui_assets ? gui_assets->get() : nullptr; }
};

// What layout reads besides the model: the window in physical pixels, the GUI scale and the scroll
// offsets of the three scrolling option lists (GUI pixels).
struct MenuGeometry {
  std::uint32_t window_width = 0;
  std::uint32_t window_height = 0;
  std::uint32_t scale = 1;
  double sound_scroll = 0;
  double video_scroll = 0;
  double accessibility_scroll = 0;
};

namespace menu {

// The UI volume cell's value: master times UI volume in 32-bit floats, within 0..1.
float ui_volume(const MenuModel& model);
// The name a new world is offered.
std::string default_world_name(const GuiAssets* assets);

// The whole settings record of what the model holds.
Settings settings_record(const MenuModel& model);

// The translation of `key` with `fallback` as its default; the fallback without an asset set.
std::string label(const GuiAssets* assets, std::string_view key, std::string_view fallback);
// The widgets of the current screen in hit-test and drawing order. Pure.
std::vector<MenuWidget> layout_screen(const MenuModel& model, const MenuGeometry& geometry);

}  // namespace menu

namespace menu_text {
std::string on_off_label(const GuiAssets* assets, bool value);
}

}  // namespace loam
