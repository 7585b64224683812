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

namespace loam {
namespace {

constexpr double kSoundListContent = sound_ui::kContentHeight;
constexpr double kVideoListContent = video_ui::kContentHeight;
constexpr double kAccessibilityListContent = accessibility_ui::kContentHeight;
constexpr std::int32_t kListChrome = 66;

}  // namespace

namespace menu {

Result<void> start_gpu_renderer(const platform::WindowHandle&, bool) { return fail("no GPU device available"); }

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
  Result<platform::WindowHandle> created = loop.create_window(attributes);
  if (!created) return fail(loop, std::move(created.error()));
  platform::WindowHandle new_window = std::move(*created);

  std::unique_ptr<platform::SoftwareSurface> surface;
  if (Result<void> gpu = menu::start_gpu_renderer(new_window, model.video.vsync); !gpu) {
    platform::write_stderr_line(fmt::format("{}{}", menu::kGpuFallbackWarning, gpu.error().to_string()));
    Result<std::unique_ptr<platform::SoftwareSurface>> made = platform::create_software_surface(new_window);
    if (!made) return fail(loop, std::move(made.error()));
    surface = std::move(*made);
  }

  window_size = new_window->inner_size();
  update_gui_metrics();

  // The worker cannot touch the window from its thread; it wakes the loop, whose wake-up redraws.
  Result<SoftwareMenuRenderer> renderer = SoftwareMenuRenderer::start([ready = frame_ready, wake = waker] {
    ready->ready.store(true);
    wake.wake_up();
  });
  if (!renderer) return fail(loop, std::move(renderer.error()));

  window = std::move(new_window);
  software_surface = std::move(surface);
  software_renderer = std::move(*renderer);
  overlay.reset();
  software_frame_key.reset();
  needs_redraw = true;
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

void MenuApp::close() {
  model.panorama_angle = panorama_angle;
  if (window) (*window)->set_visible(false);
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
  window.reset();
}

void MenuApp::open_file_chooser(std::uint64_t kind) {
  if (file_chooser || !window) return;
  auto [sender, receiver] = unbounded_channel<FileChooserAnswer>();
  try {
    std::thread([shell = file_chooser_shell, kind, sender = std::move(sender)]() mutable {
      Result<std::optional<std::filesystem::path>> chosen = shell(kind);
      // A chooser that cannot be shown sends nothing; the menu reports the closed channel.
      if (chosen) (void)sender.send({kind, std::move(*chosen)});
    }).detach();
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

}  // namespace menu
}  // namespace loam

namespace loam {

FileChooser default_file_chooser() {
  return [](std::uint64_t kind) -> Result<std::optional<std::filesystem::path>> {
    switch (kind) {
      case 11: return platform::choose_folder("Select the Voxelmoor game folder");
      case 71: return platform::choose_folder("Select a copied Voxelmoor world folder");
      case 73: return platform::choose_file("Select a resource pack", {"Resource pack", "zip"});
      case 74: return platform::choose_folder("Select a resource pack folder");
      default: return std::nullopt;
    }
  };
}

}  // namespace loam
