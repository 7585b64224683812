/*
 * Draws menu frames on one worker thread, so that posting a request does not wait for the drawing.
 * A request goes into the single request slot of the shared state; serve_one() takes it out, draws
 * or reuses the background, lays the overlay on top and leaves the frame in the single result
 * slot, which take_frame() empties. A newer request or frame replaces the one still in its slot,
 * so nothing queues up. The mutex is held for these hand-overs but not while drawing, and the
 * generation number decides whether a finished frame is still wanted.
 */
#include "gui/menu_software_worker.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <exception>
#include <string>
#include <system_error>

#include "gui/menu_background.h"
#include "platform/thread.h"

namespace loam {
namespace {

constexpr const char* kThreadName = "menu-software-renderer";

// The background (panorama plus blur, before the overlay) of the last still frame, with its key.
struct BackgroundCache {
  std::vector<std::uint32_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  // The angle is keyed by its bits, so matching is exact: 0.0 and -0.0 count as different angles,
  // which costs a redraw and nothing else.
  std::uint32_t angle_bits = 0;
  bool blur_background = false;
  std::uint8_t menu_blur = 0;
  std::optional<Shared<GuiAssets>> assets;
  // Keeps the default key of an empty cache from matching a request.
  bool filled = false;

  static bool same_assets(const std::optional<Shared<GuiAssets>>& a, const std::optional<Shared<GuiAssets>>& b) {
    if (a.has_value() != b.has_value()) return false;
    return !a || Shared<GuiAssets>::same(*a, *b);
  }

  // The overlay, its scale and the generation are not part of the key, because the cached pixels
  // are taken before the overlay is laid on. A changed overlay over a still panorama therefore
  // reuses the background.
  bool matches(const MenuFrameRequest& request) const {
    return filled && width == request.width && height == request.height &&
           angle_bits == std::bit_cast<std::uint32_t>(request.panorama_angle) &&
           blur_background == request.blur_background && menu_blur == request.menu_blur &&
           same_assets(assets, request.assets);
  }

  // Copies the pixels, since the caller goes on to blend the overlay into its own buffer.
  void store(const std::vector<std::uint32_t>& background, const MenuFrameRequest& request) {
    pixels = background;
    width = request.width;
    height = request.height;
    angle_bits = std::bit_cast<std::uint32_t>(request.panorama_angle);
    blur_background = request.blur_background;
    menu_blur = request.menu_blur;
    assets = request.assets;
    filled = true;
  }

  void clear() { *this = BackgroundCache{}; }
};

enum class Step : std::uint8_t { Continue, End };

// The background of one request; none when the request was cancelled while drawing.
Result<std::optional<std::vector<std::uint32_t>>> draw_background(const MenuFrameRequest& request,
                                                                  const FrameCancelCheck& cancel,
                                                                  frame_bands::Crew& crew) {
  Canvas canvas(request.width, request.height);
  if (request.assets) {
    const GuiAssets& assets = **request.assets;
    const bool finished = LOAM_TRY(menu_draw::draw_panorama(canvas, assets.panorama_faces, assets.panorama_overlay,
                                                            request.panorama_angle, cancel, crew));
    if (!finished) return std::nullopt;
    if (request.blur_background && !menu_draw::blur_canvas(canvas, request.menu_blur, cancel, crew))
      return std::nullopt;
  }
  // Also covers a request without assets, which reaches this point without any earlier cancel
  // check.
  if (cancel.is_cancelled()) return std::nullopt;
  return std::move(canvas.pixels);
}

// Serves one request from wait to published frame. A cancelled request returns Continue and
// publishes nothing, stopping returns End, and a drawing error goes back to run() as a failed
// Result.
Result<Step> serve_one(const SoftwareRendererState& state, const RequestRedraw& request_redraw, BackgroundCache& cache,
                       frame_bands::Crew& crew) {
  MenuFrameRequest request;
  {
    std::unique_lock lock(state.mutex);
    // The predicate is tested before sleeping as well, so a request posted while the worker was
    // busy is picked up without a further notification.
    state.wake.wait(lock, [&] { return state.stopped || state.request.has_value(); });
    // Must come before the request is read: stopping wakes the worker with an empty slot.
    if (state.stopped) return Step::End;
    request = std::move(*state.request);
    // Moving the value out leaves the optional engaged, so without this reset the worker would
    // serve the emptied request again.
    state.request.reset();
  }
  const FrameCancelCheck cancel{&state.cancelled, &state.latest_generation, request.generation};
  if (cancel.is_cancelled()) return Step::Continue;

  std::vector<std::uint32_t> pixels;
  if (request.panorama_still && cache.matches(request)) {
    pixels = cache.pixels;
  } else {
    auto background = LOAM_TRY(draw_background(request, cancel, crew));
    if (!background) return Step::Continue;
    pixels = std::move(*background);
    if (request.panorama_still) {
      cache.store(pixels, request);
    } else {
      // A moving panorama has no use for the cached picture, so its memory is released.
      cache.clear();
    }
  }

  Shared<Canvas> overlay = request.overlay;
  {
    std::lock_guard lock(state.mutex);
    // A request of the same generation may have arrived while the background was drawn. Its newer
    // overlay goes into this frame already; the request itself stays in the slot and is served
    // next.
    if (state.request && state.request->generation == request.generation) overlay = state.request->overlay;
  }
  if (overlay)
    software_menu_worker::composite_overlay(pixels, request.width, request.height, *overlay, request.gui_scale, crew);
  if (cancel.is_cancelled()) return Step::Continue;

  {
    std::lock_guard lock(state.mutex);
    if (state.stopped) return Step::End;
    // Checked again under the mutex, because a request of another generation can be posted between
    // the cancel check above and this lock.
    if (state.posted_generation == request.generation) {
      state.result = MenuFrame{std::move(pixels), request.width, request.height, request.generation};
    }
  }
  // Called with the mutex released, so a callback that goes straight into take_frame() does not
  // deadlock.
  request_redraw();
  return Step::Continue;
}

// Marks the state both stopped and failed: the first makes request_frame() refuse, the second
// makes take_frame() return an error. The redraw request gives the UI thread an occasion to
// notice.
void enter_failure(const SoftwareRendererState& state, const RequestRedraw& request_redraw) {
  {
    std::lock_guard lock(state.mutex);
    state.stopped = true;
    state.cancelled.store(true, std::memory_order_release);
    state.failed = true;
    state.request.reset();
  }
  state.wake.notify_all();
  request_redraw();
}

}  // namespace

namespace software_menu_worker {

void run(const Shared<SoftwareRendererState>& state, const RequestRedraw& request_redraw) {
  BackgroundCache cache;
  // The frames' helper threads, joined here on the worker's own thread as the loop returns.
  frame_bands::Crew crew;
  try {
    for (;;) {
      const Result<Step> step = serve_one(*state, request_redraw, cache, crew);
      if (!step) {
        enter_failure(*state, request_redraw);
        break;
      }
      if (*step == Step::End) break;
    }
  } catch (const std::exception&) {
    // Out of memory, or a library failure inside drawing: the renderer reports itself failed.
    enter_failure(*state, request_redraw);
  }
}

void composite_overlay(std::span<std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                       const Canvas& overlay, std::uint32_t gui_scale, frame_bands::Crew& crew) {
  // An empty overlay must leave here, since overlay_height - 1 below would wrap around at zero.
  if (overlay.width <= 0 || overlay.height <= 0 || width == 0) return;
  const std::uint64_t scale = std::max<std::uint32_t>(gui_scale, 1);
  const auto overlay_width = static_cast<std::uint64_t>(overlay.width);
  const auto overlay_height = static_cast<std::uint64_t>(overlay.height);
  const auto composite_rows = [&](frame_bands::Band rows) {
    for (std::size_t y = rows.begin; y < rows.end; ++y) {
      // Window rows past the scaled overlay repeat its last row. With scale 3 and 100 overlay
      // rows, window rows 297 to 299 read row 99, and so do 300 and 301.
      const std::uint64_t overlay_row = std::min<std::uint64_t>(y / scale, overlay_height - 1);
      const std::uint32_t* source = overlay.pixels.data() + overlay_row * overlay_width;
      std::uint32_t* row = pixels.data() + y * width;
      // A run of equal overlay pixels (a translucent bar, the space around a button) is laid in one go.
      for (std::uint64_t ox = 0, next = 0; ox < overlay_width; ox = next) {
        const std::uint64_t begin = ox * scale;
        if (begin >= width) break;
        const std::uint32_t o = source[ox];
        for (next = ox + 1; next < overlay_width && source[next] == o;) ++next;
        const std::uint32_t a = o >> 24;
        if (a == 0) continue;
        // The run that reaches the overlay's right edge is stretched to the window's edge. With
        // width 7, scale 2 and three overlay pixels, a last run of one pixel covers columns 4 to 6
        // instead of stopping after 5.
        const std::uint64_t end = next == overlay_width ? width : std::min<std::uint64_t>(width, next * scale);
        if (a == 255) {
          std::fill(row + begin, row + end, o);
        } else {
          // Each channel (d * (255 - a) + o * a) / 255, alpha 0xFF.
          menu_draw::blend_run_over(row + begin, end - begin, o, a);
        }
      }
    }
  };
  // Window rows are composited independently of one another, a few at a time.
  constexpr std::size_t kRowsPerItem = 16;
  const std::array<std::size_t, 1> items{frame_bands::items_over(height, kRowsPerItem)};
  crew.run(menu_draw::frame_threads_for(width, height, crew.threads()), items,
           [&](std::uint32_t, std::size_t item, std::uint32_t) {
             composite_rows(frame_bands::item_of(height, kRowsPerItem, item));
           });
}

void composite_overlay(std::span<std::uint32_t> pixels, std::uint32_t width, std::uint32_t height,
                       const Canvas& overlay, std::uint32_t gui_scale) {
  frame_bands::Crew crew;
  composite_overlay(pixels, width, height, overlay, gui_scale, crew);
}

bool present_frame(FramebufferPresenter& presenter, const MenuFrame& frame, std::uint32_t window_width,
                   std::uint32_t window_height, std::uint64_t generation) {
  if (frame.width != window_width || frame.height != window_height || frame.generation != generation) return false;
  // Resizing comes before buffer() is asked for, so the span belongs to the new size.
  if (presenter.width() != frame.width || presenter.height() != frame.height)
    presenter.resize(frame.width, frame.height);
  const std::span<std::uint32_t> buffer = presenter.buffer();
  const std::size_t count = std::min(frame.pixels.size(), buffer.size());
  // Clears the top byte: 0xFF102030 is stored as 0x00102030.
  for (std::size_t i = 0; i < count; ++i) buffer[i] = frame.pixels[i] & 0xFFFFFFu;
  presenter.present();
  return true;
}

}  // namespace software_menu_worker

Result<SoftwareMenuRenderer> SoftwareMenuRenderer::start(RequestRedraw request_redraw) {
  Shared<SoftwareRendererState> state = Shared<SoftwareRendererState>::make();
  try {
    std::jthread thread =
        platform::spawn_named(kThreadName, [worker_state = state, redraw = std::move(request_redraw)](std::stop_token) {
          software_menu_worker::run(worker_state, redraw);
          worker_state->worker_finished.store(true, std::memory_order_release);
        });
    return SoftwareMenuRenderer(std::move(state), std::move(thread));
  } catch (const std::system_error& error) {
    return fail(std::string("cannot start thread ") + kThreadName + ": " + error.what());
  }
}

SoftwareMenuRenderer& SoftwareMenuRenderer::operator=(SoftwareMenuRenderer&& other) noexcept {
  if (this != &other) {
    // Stops the current worker first. Assigning over a joinable std::jthread joins it, which would
    // wait for a frame in progress.
    stop();
    state_ = std::move(other.state_);
    thread_ = std::move(other.thread_);
  }
  return *this;
}

SoftwareMenuRenderer::~SoftwareMenuRenderer() { stop(); }

Result<void> SoftwareMenuRenderer::request_frame(MenuFrameRequest request) {
  const SoftwareRendererState& state = *state_;
  {
    std::lock_guard lock(state.mutex);
    if (state.stopped) return fail("software menu renderer stopped");
    state.posted_generation = request.generation;
    // The drawing code reads this without the mutex, through the FrameCancelCheck that serve_one()
    // builds.
    state.latest_generation.store(request.generation, std::memory_order_release);
    state.request.reset();
    state.request = std::move(request);
  }
  state.wake.notify_one();
  return {};
}

Result<std::optional<MenuFrame>> SoftwareMenuRenderer::take_frame() {
  const SoftwareRendererState& state = *state_;
  std::lock_guard lock(state.mutex);
  if (state.failed) return fail("software menu renderer stopped unexpectedly");
  std::optional<MenuFrame> frame = std::move(state.result);
  // The moved-from optional stays engaged; without the reset the next call would return an emptied
  // frame.
  state.result.reset();
  return frame;
}

// Can be called repeatedly: after the first call the thread is joined or handed over, so it is no
// longer joinable. The destructor and move assignment rely on this.
void SoftwareMenuRenderer::stop() {
  if (!state_) return;
  const SoftwareRendererState& state = *state_;
  {
    std::lock_guard lock(state.mutex);
    state.stopped = true;
    state.cancelled.store(true, std::memory_order_release);
    state.request.reset();
  }
  state.wake.notify_one();
  if (thread_.joinable()) {
    // The acquire load pairs with the worker's release store after run() has returned, so the join
    // has next to nothing left to wait for.
    if (state.worker_finished.load(std::memory_order_acquire)) {
      thread_.join();
    } else {
      // A frame in progress is not waited for here; the program's end joins the thread.
      platform::leave_to_program_end(std::move(thread_));
    }
  }
}

}  // namespace loam
