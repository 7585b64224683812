#include "menu/menu_app.h"

#include <fmt/format.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <system_error>
#include <thread>

#include "core/error.h"
#include "core/saturating.h"
#include "platform/file_chooser.h"
#include "platform/fs.h"
#include "platform/thread.h"

namespace loam {
namespace {

constexpr double kSoundListContent = sound_ui::kContentHeight;
constexpr double kVideoListContent = video_ui::kContentHeight;
constexpr double kAccessibilityListContent = accessibility_ui::kContentHeight;
constexpr std::int32_t kListChrome = 66;

}  // namespace

namespace menu {

Result<void> switch_to_software(MenuApp& app) {
  if (!app.window) return fail("Menu window unavailable");
  app.gpu_renderer.reset();
  app.software_surface = LOAM_TRY(platform::create_software_surface(*app.window));
  app.software_renderer.reset();
  app.software_renderer.emplace(LOAM_TRY(app.start_software_renderer()));
  app.overlay.reset();
  app.software_frame_key.reset();
  app.needs_redraw = true;
  return {};
}

GuiPoint gui_pointer(platform::PhysicalPosition position, platform::PhysicalSize size, std::uint32_t scale) {
  if (size.width == 0 || size.height == 0 || scale == 0) return {};
  const auto [gw, gh] = gui_scale::scaled_size(size.width, size.height, scale);
  return {saturating_cast<std::int32_t>(position.x * gw / size.width),
          saturating_cast<std::int32_t>(position.y * gh / size.height)};
}

std::optional<std::pair<GuiPoint, platform::PhysicalPosition>> pointer_from_cursor(const platform::Window& window,
                                                                                   platform::PhysicalSize size,
                                                                                   std::uint32_t scale) {
  const std::optional<platform::PhysicalPosition> cursor = window.cursor_screen_position();
  if (!cursor) return std::nullopt;
  const platform::PhysicalPosition origin = window.inner_position();
  const platform::PhysicalPosition client{cursor->x - origin.x, cursor->y - origin.y};
  if (!(client.x >= 0 && client.x < size.width && client.y >= 0 && client.y < size.height) || scale == 0)
    return std::nullopt;
  return std::pair{gui_pointer(client, size, scale), client};
}

}  // namespace menu

MenuApp::MenuApp(MenuModel& model_ref, platform::Waker waker_value, platform::Instant now)
    : model(model_ref),
      waker(std::move(waker_value)),
      frame_deadline(now),
      last_input(now),
      panorama_angle(model_ref.panorama_angle),
      panorama_speed(model_ref.video.panorama_speed),
      last_frame_time(now),
      video_screen(VideoOptionsScreen::from_settings(model_ref.video)) {
  fov_slider.position = options_ui::fov_position(model_ref.video.fov);
}

MenuApp::~MenuApp() { close(); }

void MenuApp::resumed(platform::ActiveEventLoop& loop) {
  platform::WindowAttributes attributes;
  attributes.title = std::string(kMenuWindowTitle);
  attributes.fullscreen =
      model.video.fullscreen ? platform::FullscreenMode::Borderless : platform::FullscreenMode::None;
  attributes.inner_size = kMenuWindowSize;
  attributes.min_inner_size = kMenuWindowMinSize;
  attributes.gpu = static_cast<bool>(model.gpu_renderer_starter);
  Result<platform::WindowHandle> created = loop.create_window(attributes);
  if (!created) return fail(loop, std::move(created.error()));
  platform::WindowHandle new_window = std::move(*created);

  // A writer that cannot start only costs the screenshots, which then say so.
  if (!model.screenshot_writer && model.screenshot_writer_starter) {
    if (Result<Shared<MenuScreenshotWriter>> started = model.screenshot_writer_starter(); started)
      model.screenshot_writer = std::move(*started);
  }
  if (model.screenshot_writer) menu::wake_screenshots_into(**model.screenshot_writer, waker);

  window_size = new_window->inner_size();
  gpu_window_size->store(window_size.width, window_size.height);

  std::unique_ptr<platform::SoftwareSurface> surface;
  std::optional<GpuMenuRendererHandle> gpu;
  Result<GpuMenuRendererHandle> started =
      model.gpu_renderer_starter ? model.gpu_renderer_starter({model.video.vsync, gpu_window_size, wake_for_redraw()})
                                 : Result<GpuMenuRendererHandle>(loam::fail("no GPU device available"));
  if (started) {
    gpu.emplace(std::move(*started));
  } else {
    platform::write_stderr_line(fmt::format("{}{}", menu::kGpuFallbackWarning, started.error().to_string()));
    Result<std::unique_ptr<platform::SoftwareSurface>> made = platform::create_software_surface(new_window);
    if (!made) return fail(loop, std::move(made.error()));
    surface = std::move(*made);
  }

  update_gui_metrics();

  std::optional<SoftwareMenuRenderer> renderer;
  if (!gpu) {
    Result<SoftwareMenuRenderer> made = start_software_renderer();
    if (!made) return fail(loop, std::move(made.error()));
    renderer.emplace(std::move(*made));
  }

  window = std::move(new_window);
  software_surface = std::move(surface);
  gpu_renderer.reset();
  if (gpu) gpu_renderer.emplace(std::move(*gpu));
  software_renderer = std::move(renderer);
  screenshot_writer = model.screenshot_writer;
  overlay.reset();
  software_frame_key.reset();
  needs_redraw = true;
}

std::function<void()> MenuApp::wake_for_redraw() const {
  // The renderers cannot touch the window from their threads; they wake the loop, whose wake-up redraws.
  return [ready = frame_ready, wake = waker] {
    ready->ready.store(true);
    wake.wake_up();
  };
}

Result<SoftwareMenuRenderer> MenuApp::start_software_renderer() const {
  return SoftwareMenuRenderer::start(wake_for_redraw());
}

void MenuApp::user_event(platform::ActiveEventLoop&) { redraw_finished_frame(); }

void MenuApp::redraw_finished_frame() {
  if (frame_ready->ready.exchange(false) && window) (*window)->request_redraw();
}

void MenuApp::update_gui_metrics() {
  scale = gui_scale::auto_scale(window_size.width, window_size.height, model.video.gui_scale,
                                model.video.force_unicode_font);
  if (pointer) pointer_gui = menu::gui_pointer(*pointer, window_size, scale);
  const std::uint32_t gh = gui_size().second;
  const double viewport = std::max<std::int64_t>(std::int64_t{gh} - kListChrome, 0);
  const auto clamp = [viewport](double offset, double content) {
    return std::min(std::max(offset, 0.0), std::max(content - viewport, 0.0));
  };
  sound_list.scroll = clamp(sound_list.scroll, kSoundListContent);
  video_screen.scroll = clamp(video_screen.scroll, kVideoListContent);
  accessibility_list.scroll = clamp(accessibility_list.scroll, kAccessibilityListContent);
}

std::pair<std::uint32_t, std::uint32_t> MenuApp::gui_size() const {
  return gui_scale::scaled_size(window_size.width, window_size.height, scale);
}

MenuGeometry MenuApp::geometry() const {
  return {window_size.width, window_size.height,  scale,
          sound_list.scroll, video_screen.scroll, accessibility_list.scroll};
}

const std::vector<MenuWidget>& MenuApp::cached_widgets() {
  if (!widget_cache) widget_cache = menu::layout_screen(model, geometry());
  return *widget_cache;
}

bool MenuApp::live() const {
  return model.gui_assets.has_value() && !occluded && window_size.width != 0 && window_size.height != 0;
}

void MenuApp::invalidate_overlay() {
  widget_cache.reset();
  needs_redraw = true;
  if (!live() && window) (*window)->request_redraw();
}

void MenuApp::fail(platform::ActiveEventLoop& loop, Error failure) {
  error = std::move(failure);
  loop.exit();
}

void MenuApp::gpu_failed(platform::ActiveEventLoop& loop, const Error& cause) {
  if (Result<void> switched = menu::switch_to_software(*this); !switched) {
    return fail(loop, std::move(switched.error()).context(fmt::format("Menu GPU failed: {}", cause.to_string())));
  }
  // The renderer fails whenever it finds out, often after the start-up load has reported its packs or
  // after a play run came back with its error; the menu goes on drawing either way, so whatever the
  // status line holds for the player stays there, and the notice goes to standard error instead.
  std::string notice = fmt::format("Graphics device unavailable; using software rendering: {}", cause.to_string());
  if (model.status_message) {
    platform::write_stderr_line(notice);
  } else {
    model.status_message = std::move(notice);
  }
  invalidate_overlay();
}

void MenuApp::close() {
  model.panorama_angle = panorama_angle;
  if (screenshot_writer) {
    menu::answer_queued_screenshots(**screenshot_writer, screenshot_queue, "menu closed before taking screenshot");
    // This run's loop is going; later results wake the next menu window, if any.
    menu::wake_screenshots_into(**screenshot_writer, std::nullopt);
  }
  if (window) (*window)->set_visible(false);
  gpu_renderer.reset();
  software_renderer.reset();
  software_surface.reset();
  overlay.reset();
  software_frame_key.reset();
  widget_cache.reset();
  launch_request.reset();
  error.reset();
  file_chooser.reset();
  world_preparation.reset();
  focused.reset();
  screenshot_writer.reset();
  screenshot_queue.clear();
  window.reset();
}

void MenuApp::open_file_chooser(std::uint64_t kind) {
  if (file_chooser || !window) return;
  auto [sender, receiver] = unbounded_channel<FileChooserAnswer>();
  try {
    // The program's end closes a chooser still open as if it was cancelled, and joins its thread.
    platform::spawn_program_worker(
        {}, [shell = file_chooser_shell, kind, sender = std::move(sender)](std::stop_token stop) mutable {
          Result<std::optional<std::filesystem::path>> chosen = shell(kind, std::move(stop));
          // A chooser that cannot be shown sends nothing; the menu reports the closed channel.
          if (chosen) (void)sender.send({kind, std::move(*chosen)});
        });
  } catch (const std::system_error&) {
    fatal("failed to spawn thread");
  }
  file_chooser = std::move(receiver);
}

namespace menu {

void save_settings(MenuModel& model) {
  if (!model.settings_saver) return;
  if (Result<void> saved = model.settings_saver(settings_record(model)); !saved) {
    model.status_message = saved.error().to_string();
    return;
  }
  model.settings_dirty = false;
}

std::string world_locked_message(const MenuModel& model, const Error& error) {
  if (error.is(ErrorKind::WorldInUse)) return label(model.assets(), "selectWorld.locked", "World is already in use.");
  return error.to_string();
}

void report_failure(const Error& error) { platform::write_stderr_line(error.to_string()); }

}  // namespace menu
}  // namespace loam

namespace loam {

FileChooser default_file_chooser() {
  return [](std::uint64_t kind, std::stop_token stop) -> Result<std::optional<std::filesystem::path>> {
    switch (kind) {
      case 11: return platform::choose_folder("Select the Voxelmoor game folder", stop);
      case 71: return platform::choose_folder("Select a copied Voxelmoor world folder", stop);
      case 73: return platform::choose_file("Select a resource pack", {"Resource pack", "zip"}, stop);
      case 74: return platform::choose_folder("Select a resource pack folder", stop);
      default: return std::nullopt;
    }
  };
}

}  // namespace loam
