#include "app/driver/app_driver.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "app/demo/game_window.h"
#include "app/driver/menu_model.h"
#include "app/driver/world_tasks.h"
#include "app/saved_world/preview_app.h"
#include "app/shell/settings_store.h"
#include "menu/menu_app.h"
#include "platform/fs.h"
#include "platform/heap.h"
#include "platform/repeated_lines.h"
#include "platform/thread.h"
#include "resources/client_archive.h"

namespace loam {
namespace menu {

GameFolderChoice resolve_game_folder(LaunchOptions options, const Settings& settings) {
  GameFolderChoice choice;
  choice.packs_from_command_line = options.resource_packs.has_value();
  if (options.game_folder) {
    choice.game_folder = std::move(*options.game_folder);
    if (options.resource_packs) choice.resource_packs = std::move(*options.resource_packs);
    return choice;
  }
  if (settings.voxelmoor_dir) {
    choice.game_folder = *settings.voxelmoor_dir;
  } else if (auto fallback = GameFolder::default_path()) {
    choice.game_folder = std::move(fallback->path);
  }  // else: no APPDATA; the menu asks for the folder
  choice.resource_packs = options.resource_packs ? std::move(*options.resource_packs) : settings.resource_packs;
  return choice;
}

}  // namespace menu

namespace {

// A value's slider step: 0 at the low end, 1 at the high end, else the middle of its step.
double step_middle(unsigned clamped, unsigned low, unsigned high, double position) {
  if (clamped == low) return 0.0;
  if (clamped == high) return 1.0;
  return position;
}

// Runs the menu's handler with the loop waiting for events, as every menu run starts.
class MenuRunHandler final : public platform::ApplicationHandler {
 public:
  explicit MenuRunHandler(platform::ApplicationHandler& inner) : inner_(inner) {}
  void resumed(platform::ActiveEventLoop& loop) override {
    loop.set_control_flow(platform::ControlFlow::wait());
    inner_.resumed(loop);
  }
  void window_event(platform::ActiveEventLoop& loop, platform::WindowId window,
                    const platform::WindowEvent& event) override {
    inner_.window_event(loop, window, event);
  }
  void device_event(platform::ActiveEventLoop& loop, const platform::DeviceMouseMotion& motion) override {
    inner_.device_event(loop, motion);
  }
  void user_event(platform::ActiveEventLoop& loop) override { inner_.user_event(loop); }
  void about_to_wait(platform::ActiveEventLoop& loop) override { inner_.about_to_wait(loop); }

 private:
  platform::ApplicationHandler& inner_;
};

// How the menu comes back after a play run; false when the program ends.
bool return_from_play(MenuModelHandle& menu, ViewerOutcome outcome, const LaunchSlot& launch) {
  switch (outcome.code) {
    case ViewerOutcome::Code::BackToMenu: {
      menu.set_video(outcome.video);
      menu.set_hud_hidden(outcome.hud_hidden);
      // Play saved its own groups; only the volumes and the language are taken from the file again.
      Settings reread = load_settings();
      menu.set_volumes(reread.sound.volumes);
      menu.set_language(std::move(reread.language));
      if (outcome.gui_assets) menu.set_gui_assets(std::move(*outcome.gui_assets));
      menu.set_ui_sound_volume(ui_sound_volume(reread.sound));
      menu.set_screen(kMenuScreenTitle);
      return true;
    }
    case ViewerOutcome::Code::MenuWithError: {
      const Error error = outcome.error ? std::move(*outcome.error) : Error::msg("the play window ended with an error");
      menu.set_screen(launch.return_screen);
      menu::report_failure(error);
      menu.set_status_line(error.to_string());
      return true;
    }
    case ViewerOutcome::Code::EndProgram: return false;
  }
  return false;
}

}  // namespace

SliderPositions slider_positions(const VideoSettings& video) {
  SliderPositions p;
  const unsigned fps_step = video.max_fps < 10 ? 1 : std::min(video.max_fps / 10u, 26u);
  p.max_fps = step_middle(fps_step, 1, 26, (fps_step + 0.5 - 1) / 26);
  const unsigned distance = video.render_distance < 3 ? 2 : std::min<unsigned>(video.render_distance, 32);
  p.render_distance = step_middle(distance, 2, 32, (distance - 2 + 0.5) / 31);
  const unsigned blend = std::min<unsigned>(video.biome_blend, 7);
  p.biome_blend = step_middle(blend, 0, 7, (blend + 0.5) * 0.125);
  const unsigned weather = video.weather_radius < 4 ? 3 : std::min<unsigned>(video.weather_radius, 10);
  p.weather_radius = step_middle(weather, 3, 10, (weather - 3 + 0.5) * 0.125);
  const unsigned blur = std::min<unsigned>(video.menu_blur, 10);
  p.menu_blur = step_middle(blur, 0, 10, (blur + 0.5) / 11);
  const unsigned fov = video.fov < 31 ? 30 : std::min<unsigned>(video.fov, 110);
  p.fov = step_middle(fov, 30, 110, (fov + 0.5 - 30) / 81);
  return p;
}

float ui_sound_volume(const SoundSettings& sound) {
  const float product =
      static_cast<float>(sound.volume(SoundCategory::Master)) * static_cast<float>(sound.volume(SoundCategory::Ui));
  // NaN cannot reach here: loaded volumes are reset to 1 when not within 0 to 1.
  return std::clamp(product, 0.0f, 1.0f);
}

ViewerOutcome run_play(platform::EventLoop& loop, LaunchSlot& launch, MenuModelHandle& menu) {
  if (launch.request) {
    if (SavedWorldLaunch* saved = std::get_if<SavedWorldLaunch>(&launch.request->kind)) {
      return start_world_from_menu(loop, world_tasks::unbox_session(std::move(saved->session)), menu.audio_handle(),
                                   menu.hud_hidden(), menu.screenshot_writer());
    }
  }
  return play_launch(loop, launch, menu, play_services::real());
}

Result<void> run_application(LaunchOptions options, const DriverParts& parts) {
  Settings settings = load_settings();
  GameFolderChoice folder = menu::resolve_game_folder(std::move(options), settings);

  MenuModelStart start;
  start.folder = folder;
  start.language = std::move(settings.language);
  start.video = settings.video;
  start.volumes = settings.sound.volumes;
  start.world_name = "New World";
  std::unique_ptr<MenuModelHandle> menu = parts.create_menu(std::move(start));
  menu->start_asset_load(folder.game_folder, folder.resource_packs);
  settings = {};

  std::unique_ptr<platform::EventLoop> loop =
      LOAM_TRY(with_context(parts.create_event_loop(), "Cannot create the Voxelmoor window"));
  // Whatever way the runs end, the menu and every thread go before the loop does: SDL's audio start
  // and stop are not locked against its shut-down, a worker may still wake the loop, and the menu's
  // renderers hold devices and surfaces of its windows.
  struct Teardown {
    std::unique_ptr<MenuModelHandle>& menu;
    const std::function<void()>& before_loop_ends;
    ~Teardown() {
      menu->stop_audio();
      menu.reset();
      if (before_loop_ends) before_loop_ends();
    }
  } teardown{menu, parts.before_loop_ends};

  for (;;) {
    MenuRunStart run_start;
    run_start.sliders = slider_positions(menu->video());
    run_start.now = parts.clock();
    run_start.clock = parts.clock;
    run_start.waker = loop->waker();
    std::unique_ptr<MenuRun> run = menu->new_run(run_start);
    MenuRunHandler handler(run->handler());
    if (auto ran = loop->run_app_on_demand(handler); !ran) {
      run->close();
      return std::unexpected(std::move(ran).error().context("Voxelmoor menu event loop failed"));
    }
    if (auto fatal_error = run->take_fatal_error()) {
      run->close();
      return std::unexpected(std::move(*fatal_error));
    }
    LaunchSlot launch = run->take_launch_slot();
    run->close();
    run.reset();
    if (launch.presence != LaunchSlot::kPresent) return {};
    ViewerOutcome outcome = parts.run_play(*loop, launch, *menu);
    launch.request.reset();
    // The play run's counts of repeated lines are told before the title's own lines, and the memory
    // its world held goes back to the system: left in the allocator, the next world only adds to it.
    platform::flush_stderr_lines();
    platform::give_back_free_heap();
    if (!return_from_play(*menu, std::move(outcome), launch)) return {};
  }
}

void join_worker_threads(std::chrono::milliseconds limit) {
  if (platform::join_program_workers(limit)) return;
  // A fault: every worker is asked to stop, and one that has not ended by now (a world still being
  // prepared, a stalled read) would run on while the window system, the loader and the program's
  // static objects go. Ending the process here drops nothing under it; there is nothing left to save,
  // but the end is a failure and its exit code says so.
  platform::flush_stderr_lines();
  platform::write_stderr_line(fmt::format("{} {}", platform::running_worker_threads(), kWorkersStillRunning));
  std::fflush(nullptr);
  std::_Exit(kWorkersStillRunningExitCode);
}

Result<void> menu_app_main(LaunchOptions options) {
  DriverParts parts;
  parts.create_event_loop = platform::create_event_loop;
  parts.create_menu = create_menu_model;
  parts.before_loop_ends = [] { join_worker_threads(kWorkerJoinLimit); };
  return run_application(std::move(options), parts);
}

}  // namespace loam
