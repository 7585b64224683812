#pragma once

// The menu application of one menu run: the window, the software drawing back end, the pointer
// and the worker slots, driven by the window event loop through its one handler. Main thread only,
// except the wake-up flag that the software renderer's worker raises.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "core/channel.h"
#include "core/error.h"
#include "core/shared.h"
#include "gui/accessibility_ui.h"
#include "gui/canvas.h"
#include "gui/controls_ui.h"
#include "gui/language_ui.h"
#include "gui/menu_software_worker.h"
#include "gui/mouse_ui.h"
#include "gui/options_ui.h"
#include "gui/sound_ui.h"
#include "gui/video_ui.h"
#include "menu/menu_gpu.h"
#include "menu/menu_screens.h"
#include "menu/menu_screenshots.h"
#include "menu/menu_workers.h"
#include "persistence/recovery.h"
#include "platform/window.h"

namespace loam {

// The inputs of the last posted software frame; a change raises the frame generation.
struct SoftwareFrameKey {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  const GuiAssets* assets = nullptr;  // identity only; `assets_ref` keeps it alive
  std::optional<Shared<GuiAssets>> assets_ref;
  std::uint32_t scale = 1;
  std::uint8_t menu_blur = 0;
  MenuScreen screen = MenuScreen::LoadingResources;

  bool same_inputs(const SoftwareFrameKey& other) const {
    return width == other.width && height == other.height && assets == other.assets && scale == other.scale &&
           menu_blur == other.menu_blur && screen == other.screen;
  }
};

struct PendingWorldPreparation {
  Receiver<PreparationResult> receiver;
  std::optional<std::filesystem::path> world_folder;
  MenuScreen previous_screen = MenuScreen::Title;
};

// The launch slot's contents: the prepared game and the screen its preparation started from.
struct HeldLaunch {
  std::unique_ptr<LaunchRequest> request;
  MenuScreen previous_screen = MenuScreen::Title;
};

// The answer of a file chooser: the kind it was opened for (the widget id) and the path, if any.
struct FileChooserAnswer {
  std::uint64_t kind = 0;
  std::optional<std::filesystem::path> path;
};

// Shows the system chooser of `kind` and returns the chosen path, none when cancelled, or an error
// when no chooser can be shown; `stop` closes a chooser still open as if it was cancelled. Runs on the
// chooser thread, which holds no window handle: the last handle of a window must be released on the
// main thread.
using FileChooser =
    std::function<Result<std::optional<std::filesystem::path>>(std::uint64_t kind, std::stop_token stop)>;
FileChooser default_file_chooser();

// Written by the renderer's worker, read by the main thread.
struct FrameReadyFlag {
  mutable std::atomic<bool> ready{false};
};

struct GuiPoint {
  std::int32_t x = -1;
  std::int32_t y = -1;
  friend bool operator==(const GuiPoint&, const GuiPoint&) = default;
};

inline constexpr std::string_view kMenuWindowTitle = "Voxelmoor 26.3";
inline constexpr platform::LogicalSize kMenuWindowSize{1280, 720};
inline constexpr platform::LogicalSize kMenuWindowMinSize{320, 240};

struct MenuApp final : platform::ApplicationHandler {
  MenuApp(MenuModel& model, platform::Waker waker, platform::Instant now = std::chrono::steady_clock::now());
  ~MenuApp() override;
  MenuApp(const MenuApp&) = delete;
  MenuApp& operator=(const MenuApp&) = delete;

  // platform::ApplicationHandler
  void resumed(platform::ActiveEventLoop& loop) override;
  void window_event(platform::ActiveEventLoop& loop, platform::WindowId id,
                    const platform::WindowEvent& event) override;
  void user_event(platform::ActiveEventLoop& loop) override;
  void about_to_wait(platform::ActiveEventLoop& loop) override;

  void update_gui_metrics();
  std::pair<std::uint32_t, std::uint32_t> gui_size() const;
  MenuGeometry geometry() const;
  const std::vector<MenuWidget>& cached_widgets();
  // Drops the widget list and marks the overlay dirty; asks for a redraw at once when not live.
  void invalidate_overlay();
  // Live: assets loaded, not occluded, a window of non-zero size; the frame pacing then redraws.
  bool live() const;
  void fail(platform::ActiveEventLoop& loop, Error error);
  // Ends the menu application after its loop: releases the window, renderers and worker slots.
  void close();

  // Parts of one handler step, public for the tests of each.
  void redraw(platform::ActiveEventLoop& loop);
  // Hands one frame to the GPU renderer.
  Result<void> post_gpu_frame(float panorama_angle, bool blur);
  // A GPU drawing failure: software drawing takes over and says why, or the menu ends.
  void gpu_failed(platform::ActiveEventLoop& loop, const Error& cause);
  std::function<void()> wake_for_redraw() const;
  Result<SoftwareMenuRenderer> start_software_renderer() const;
  // After a software frame is shown: the oldest queued screenshot is saved from its pixels.
  void serve_software_screenshot(const MenuFrame& frame);
  void poll_workers(platform::ActiveEventLoop& loop);
  void apply_action(platform::ActiveEventLoop& loop, std::uint64_t id);
  Result<void> post_software_frame(float panorama_angle, bool blur);
  Canvas draw_overlay() const;
  // Commits a finished GUI asset load to the model.
  void apply_loaded_assets(PendingAssetLoad load, GuiAssets assets);
  // Asks for the redraw that presents a frame the renderer has finished.
  void redraw_finished_frame();
  void left_button_pressed(platform::ActiveEventLoop& loop);
  // Opens the system chooser of `kind` on its own thread, unless one is open already.
  void open_file_chooser(std::uint64_t kind);
  // Inverts the fullscreen setting and applies it to the window.
  void toggle_fullscreen();
  void create_new_world();
  void apply_done();

  MenuModel& model;
  platform::Waker waker;
  FileChooser file_chooser_shell = default_file_chooser();

  // Window and drawing.
  std::optional<platform::WindowHandle> window;
  std::optional<GpuMenuRendererHandle> gpu_renderer;
  // The window size the GPU renderer thread reads.
  Shared<MenuWindowSize> gpu_window_size = Shared<MenuWindowSize>::make();
  std::unique_ptr<platform::SoftwareSurface> software_surface;
  std::optional<SoftwareMenuRenderer> software_renderer;
  std::optional<Shared<Canvas>> overlay;
  std::uint64_t frame_generation = 0;
  std::optional<SoftwareFrameKey> software_frame_key;
  std::optional<std::vector<MenuWidget>> widget_cache;
  bool needs_redraw = true;
  bool frame_wanted = false;
  // A software frame was posted and has not come back yet; the loop keeps waking until it does.
  bool frame_in_flight = false;
  bool occluded = false;
  // Raised by the renderer's worker when a frame is finished; the loop's wake-up then redraws.
  Shared<FrameReadyFlag> frame_ready = Shared<FrameReadyFlag>::make();

  // Geometry and pointer.
  platform::PhysicalSize window_size;
  std::uint32_t scale = 1;
  std::optional<platform::PhysicalPosition> pointer;
  GuiPoint pointer_gui;
  std::uint32_t modifiers = 0;

  // Where every time window of the menu (double clicks, delayed commits, frame pacing, the
  // panorama) reads the time; a test sets its own.
  std::function<platform::Instant()> clock = [] { return std::chrono::steady_clock::now(); };

  // Frame pacing and panorama.
  platform::Instant frame_deadline;
  platform::Instant last_input;
  double panorama_angle = 0;
  double panorama_speed = 0;
  platform::Instant last_frame_time;

  // Worker slots.
  std::optional<Receiver<FileChooserAnswer>> file_chooser;
  std::optional<PendingWorldPreparation> world_preparation;
  std::optional<Receiver<Result<RecoveryOutcome>>> world_recovery;
  // The world waiting for the "Restore interrupted save?" answer, and where the recovery returns to.
  std::optional<std::filesystem::path> pending_recovery;
  MenuScreen recovery_return_screen = MenuScreen::SelectWorld;

  // Launch and errors.
  std::optional<HeldLaunch> launch_request;
  std::optional<Error> error;

  // Screenshots: each queued request holds the game folder at the time it was asked for.
  std::optional<Shared<MenuScreenshotWriter>> screenshot_writer;
  std::deque<std::filesystem::path> screenshot_queue;

  // Screen-local interaction state; the three list states hold the scroll offsets layout reads.
  std::optional<std::uint64_t> focused;
  bool slider_click_pending = false;
  SoundListState sound_list;
  VideoOptionsScreen video_screen;
  AccessibilityListState accessibility_list;
  FovSliderState fov_slider;
  MouseSliderState mouse_slider;
  SprintWindowSliderState sprint_slider;
  std::optional<LanguageScreen> language_screen;
  // The last press on a world row and on a language entry, for their double clicks; kept across
  // screen changes, since a double click counts only on the same row or language anyway.
  std::optional<std::pair<std::uint64_t, platform::Instant>> last_world_click;
  std::optional<menu::LastClick> last_language_click;
};

namespace menu {

inline constexpr std::string_view kGpuFallbackWarning = "Menu GPU unavailable; using software drawing: ";

// Replaces GPU drawing by software drawing; the GPU renderer is released even when this fails.
Result<void> switch_to_software(MenuApp& app);
// The menu's frame rate while in use; lowered after a long time without input when the limit is afk.
inline constexpr std::uint16_t kMenuFrameRate = 60;
std::chrono::nanoseconds frame_interval(const VideoSettings& video, platform::Instant now,
                                        platform::Instant last_input);
// The GUI position of the system cursor when it lies over the client area.
std::optional<std::pair<GuiPoint, platform::PhysicalPosition>> pointer_from_cursor(const platform::Window& window,
                                                                                   platform::PhysicalSize size,
                                                                                   std::uint32_t scale);
// The GUI pointer of a client position: truncated, saturated, NaN as 0; (-1, -1) without a size.
GuiPoint gui_pointer(platform::PhysicalPosition position, platform::PhysicalSize size, std::uint32_t scale);
// Shows a screenshot of the next frame; without a writer the status line says so.
void take_screenshot(MenuApp& app);
// Prepares the selected saved world (kind 1) or the demo (kind 2) on its own thread; the error of a
// missing selection or a thread that cannot start comes back. A second start while one runs does nothing.
Result<void> start_world_preparation(MenuApp& app, std::uint8_t kind);
// Restores the world awaiting recovery on its own thread.
Result<void> start_world_recovery(MenuApp& app);
// The interface click, once assets are loaded; starts the audio thread first when none runs.
void restart_audio(MenuModel& model);
// After an asset load: the click is resolved and decoded in advance, silently.
void preload_audio(MenuModel& model);
// Ends the audio thread and waits for its end: its output must close before the event loop's SDL does.
void stop_audio(MenuModel& model);
// Saves the settings through the model's saver; a failure becomes the status line.
void save_settings(MenuModel& model);
// The status text of a failed world open: "World is already in use." for a locked world, else the error.
std::string world_locked_message(const MenuModel& model, const Error& error);
// Writes an error that ended a world's opening or its play to standard error, whole: the status line
// has room for its start only. It is no fatal start-up error and has no prefix of the program's.
void report_failure(const Error& error);

}  // namespace menu
}  // namespace loam
