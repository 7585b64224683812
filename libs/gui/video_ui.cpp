/*
 * Draws the scrolling list of video settings, finds the control under the pointer and turns drags
 * and key steps into changes of VideoSettings. Handle positions live in VideoOptionsScreen as
 * fractions from 0 to 1, and value_from_position and position_from_value convert between them and
 * the settings. Most sliders write their setting during the drag, but render distance and biome
 * blend only set a commit time, and commit_delayed must run later to store them. Drawing walks
 * kRows while hit tests, drags and focus scrolling use kPlaces, so both tables have to describe
 * the same layout.
 */
#include "gui/video_ui.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "core/saturating.h"
#include "gui/accessibility_ui.h"
#include "gui/option_widgets.h"
#include "gui/options_ui.h"
#include "gui/text_component.h"

namespace loam::video_ui {
namespace {

namespace ow = option_widgets;
using text_component::translate;

// The top step of the framerate slider and also the stored value that value_text shows as
// "Unlimited" instead of a number.
constexpr std::int32_t kUnlimitedFps = 260;
constexpr std::int32_t kMinFps = 10;
constexpr std::int32_t kFpsStep = 10;
constexpr std::int32_t kMinRenderDistance = 2;
constexpr std::int32_t kMaxRenderDistance = 32;
constexpr std::int32_t kMaxBiomeBlend = 7;
constexpr std::int32_t kMinWeatherRadius = 3;
constexpr std::int32_t kMaxWeatherRadius = 10;
// Sizes kPlaces and kLabels, which are both indexed by the VideoControl value. A new control needs
// an entry in each of them, a cell in kRows and, if it is a slider, a case in is_slider and in the
// slider switches.
constexpr std::uint8_t kControlCount = 10;

// Where a working control sits on screen before scrolling. These are fixed numbers that must agree
// with the heights draw_rows adds up: controls 0 and 1 are drawn at list y 2 + 18 + 25 + 2 = 47
// and stand here at 80, and the same distance of 33 holds for all ten entries. Adding, removing or
// moving a row in kRows shifts the tops of the controls below it.
struct ControlPlace {
  bool right;
  std::int32_t top;
};
// By kind: the column and the top y at scroll 0.
constexpr std::array<ControlPlace, kControlCount> kPlaces = {{{false, 80},
                                                              {true, 80},
                                                              {false, 130},
                                                              {true, 105},
                                                              {false, 105},
                                                              {false, 366},
                                                              {true, 241},
                                                              {false, 241},
                                                              {false, 441},
                                                              {false, 527}}};

// The two columns start 155 left and 5 right of the centre, the same offsets that draw_rows uses.
// A width of 427 has its centre at 213, giving 58 and 218.
std::int32_t column_left(std::int32_t gui_width, bool right) { return gui_width / 2 + (right ? 5 : -155); }

enum class RowKind : std::uint8_t { Heading, Single, Pair };
// One half of a row. A cell with a kind takes its label from kLabels, so key and fallback stay
// blank; a cell without one is drawn as a disabled button with its own text.
struct Cell {
  std::string_view key;
  std::string_view fallback;
  std::uint8_t kind = VideoOptionsScreen::kNone;  // a working control, else disabled
  bool empty = false;
};
// Heading and Single rows use only the left cell; the right one is ignored by draw_rows.
struct Row {
  RowKind kind;
  Cell left;
  Cell right;
};

constexpr Cell control(std::uint8_t kind) { return {{}, {}, kind, false}; }
// Leaves its half of the row blank, unlike a plain cell of kind kNone, which still draws a
// disabled button.
constexpr Cell empty_cell() { return {{}, {}, VideoOptionsScreen::kNone, true}; }

// The order here is the order on screen, and the row kinds decide the heights: 25 for Single and
// Pair, 18 for the first heading and 36 for later ones. Together with the starting 2 they reach
// 517, and kContentHeight is 2 more, so that constant has to follow a change of rows.
constexpr std::array<Row, 20> kRows = {{
    {RowKind::Heading, {"options.video.display.header", "Display"}, {}},
    {RowKind::Single, {"options.fullscreen.exclusive.mode", "Exclusive Fullscreen Mode"}, {}},
    {RowKind::Pair, control(0), control(1)},
    {RowKind::Pair, control(4), control(3)},
    {RowKind::Pair, control(2), {"options.exclusiveFullscreen", "Exclusive Fullscreen"}},
    {RowKind::Pair, {"options.gamma", "Brightness"}, {"options.graphicsApi", "Graphics API"}},
    {RowKind::Heading, {"options.video.quality.header", "Quality & Performance"}, {}},
    {RowKind::Single, {"options.graphics.preset", "Preset"}, {}},
    {RowKind::Pair, control(7), control(6)},
    {RowKind::Pair,
     {"options.prioritizeChunkUpdates", "Prioritize Chunk Updates"},
     {"options.simulationDistance", "Simulation Distance"}},
    {RowKind::Pair, {"options.ao", "Smooth Lighting"}, {"options.renderClouds", "Clouds"}},
    {RowKind::Pair, {"options.particles", "Particles"}, {"options.mipmapLevels", "Mipmap Levels"}},
    {RowKind::Pair, {"options.entityShadows", "Entity Shadows"}, {"options.entityDistanceScaling", "Entity Distance"}},
    {RowKind::Pair, control(5), {"options.renderCloudsDistance", "Cloud Distance"}},
    {RowKind::Pair,
     {"options.cutoutLeaves", "See-Through Leaves"},
     {"options.improvedTransparency", "Improved Transparency"}},
    {RowKind::Pair,
     {"options.textureFiltering", "Texture Filtering"},
     {"options.maxAnisotropy", "Anisotropic Filtering"}},
    {RowKind::Pair, control(8), empty_cell()},
    {RowKind::Heading, {"options.video.preferences.header", "Preferences"}, {}},
    {RowKind::Pair, {"options.autosaveIndicator", "Autosave Indicator"}, {"options.vignette", "Show Vignette"}},
    {RowKind::Pair, control(9), {"options.chunkFade", "Chunk Section Fade In"}},
}};

struct Label {
  std::string_view key;
  std::string_view fallback;
};
// Indexed by the VideoControl value, so the entries must stay in the order of the enum.
constexpr std::array<Label, kControlCount> kLabels = {{
    {"options.framerateLimit", "Max Framerate"},
    {"options.vsync", "VSync"},
    {"options.fullscreen", "Fullscreen"},
    {"options.guiScale", "GUI Scale"},
    {"options.inactivityFpsLimit", "Reduce fps when"},
    {"options.accessibility.menu_background_blurriness", "Menu Background Blurriness"},
    {"options.renderDistance", "Render Distance"},
    {"options.biomeBlendRadius", "Biome Blend"},
    {"options.weatherRadius", "Weather Effect Radius"},
    {"options.attackIndicator", "Attack Indicator"},
}};

// The handle position of a slider kind, const or not as the state is; null for the other controls.
template <typename State>
auto slider_position(State& state, VideoControl slider) -> decltype(&state.framerate_pos) {
  switch (slider) {
    case VideoControl::MaxFramerate: return &state.framerate_pos;
    case VideoControl::MenuBlur: return &state.menu_blur_pos;
    case VideoControl::RenderDistance: return &state.render_distance_pos;
    case VideoControl::BiomeBlend: return &state.biome_blend_pos;
    case VideoControl::WeatherRadius: return &state.weather_radius_pos;
    default: return nullptr;
  }
}

// Reads the setting itself, which for a delayed slider can still be the old value while its handle
// already shows a new one.
std::int32_t stored_value(const VideoSettings& video, VideoControl slider) {
  switch (slider) {
    case VideoControl::MaxFramerate: return video.max_fps;
    case VideoControl::MenuBlur: return video.menu_blur;
    case VideoControl::RenderDistance: return video.render_distance;
    case VideoControl::BiomeBlend: return video.biome_blend;
    case VideoControl::WeatherRadius: return video.weather_radius;
    default: return 0;
  }
}

// Writes a slider's setting at once; false when it already held the value.
bool write_value(VideoSettings& video, VideoControl slider, std::int32_t value) {
  const auto store = [value](auto& field) {
    using Field = std::remove_reference_t<decltype(field)>;
    // The cast comes before the comparison so that the value is compared in the form in which the
    // field will hold it.
    const auto next = static_cast<Field>(value);
    const bool changed = field != next;
    field = next;
    return changed;
  };
  switch (slider) {
    case VideoControl::MaxFramerate: return store(video.max_fps);
    case VideoControl::MenuBlur: return store(video.menu_blur);
    case VideoControl::RenderDistance: return store(video.render_distance);
    case VideoControl::BiomeBlend: return store(video.biome_blend);
    case VideoControl::WeatherRadius: return store(video.weather_radius);
    default: return false;
  }
}

// Sliders whose setting is not written while the handle moves. Their handle position is the only
// record of the chosen value until commit_delayed runs.
bool is_delayed(VideoControl slider) {
  return slider == VideoControl::RenderDistance || slider == VideoControl::BiomeBlend;
}

// Must accept exactly the kinds for which slider_position returns a pointer, because drag_slider
// and end_drag dereference that pointer after this check alone.
bool is_slider(std::uint8_t kind) { return kind == 0 || (kind >= 5 && kind <= 8); }

// The kind has to be a real control, since it indexes kLabels unchecked; draw_rows filters out
// kNone beforehand.
void draw_control(Canvas& list, const GuiAssets& assets, const VideoOptionsScreen& state, const VideoSettings& video,
                  VideoControl kind, PixelRect rect, bool highlighted) {
  const auto index = static_cast<std::size_t>(kind);
  const std::string_view label = translate(&assets, kLabels[index].key, kLabels[index].fallback);
  switch (kind) {
    case VideoControl::Vsync:
    case VideoControl::Fullscreen: {
      const bool on = kind == VideoControl::Vsync ? video.vsync : video.fullscreen;
      list.draw_button(&assets, rect, true, highlighted, ow::on_off_value(&assets, label, on, rect.width));
      return;
    }
    case VideoControl::GuiScale:
    case VideoControl::InactivityFpsLimit:
    case VideoControl::AttackIndicator:
      list.draw_button(&assets, rect, true, highlighted,
                       ow::generic_value(&assets, label, value_text(&assets, state, video, kind), rect.width));
      return;
    // Outside a drag the handle is derived from the setting rather than from menu_blur_pos, so it
    // also follows a value that was changed elsewhere. During a drag the raw position is used, so
    // the handle stays with the pointer instead of jumping between steps.
    case VideoControl::MenuBlur: {
      const double position = state.dragging == static_cast<std::uint8_t>(VideoControl::MenuBlur)
                                  ? state.menu_blur_pos
                                  : position_from_value(kind, video.menu_blur);
      options_ui::draw_menu_blur_row(list, assets, rect, video.menu_blur, position, highlighted);
      return;
    }
    // Only the framerate, render distance, biome blend and weather sliders get here, and
    // slider_position has a position for each of them, so the dereference never meets null.
    default:
      ow::draw_slider(list, assets, rect, ow::handle_offset(*slider_position(state, kind)), {highlighted, highlighted},
                      ow::generic_value(&assets, label, value_text(&assets, state, video, kind), rect.width));
      return;
  }
}

}  // namespace

std::int32_t value_from_position(VideoControl slider, double position) {
  const double p = ow::unit_clamp(position);
  const auto whole = [](double v) { return static_cast<std::int32_t>(std::trunc(v)); };
  switch (slider) {
    // The right end needs its own case here and in the next two sliders: at exactly 1.0 the
    // formula would give 27 * 10 = 270, one step past the maximum.
    case VideoControl::MaxFramerate: return p >= 1.0 ? kUnlimitedFps : whole(26.0 * p + 1.0) * kFpsStep;
    case VideoControl::MenuBlur: return p >= 1.0 ? 10 : whole(11.0 * p);
    case VideoControl::RenderDistance: return p >= 1.0 ? kMaxRenderDistance : whole(31.0 * p) + kMinRenderDistance;
    // Without the cap a handle at the right end would give 8, one above kMaxBiomeBlend; the
    // weather radius below would likewise reach 11 instead of 10.
    case VideoControl::BiomeBlend: return whole(std::min(p, ow::kPositionCap) * 8.0);
    case VideoControl::WeatherRadius: return whole(std::min(p, ow::kPositionCap) * 8.0) + kMinWeatherRadius;
    default: return 0;
  }
}

// Lowest and highest values map to exactly 0 and 1 so that the handle touches the ends. The values
// between get the middle of their step, which keeps rounding from tipping them into a neighbour:
// render distance 12 gives 10.5 / 31, which reads back as 10 + 2 = 12.
double position_from_value(VideoControl slider, std::int32_t v) {
  switch (slider) {
    case VideoControl::MaxFramerate: {
      // A setting that is not a multiple of ten is rounded down for the handle: 144 becomes step
      // 14 at 13.5 / 26, which reads back as 140. Values under 10 count as the first step and
      // values over 260 as the last.
      const std::int32_t c = v >= kMinFps ? std::min(v / kFpsStep, 26) : 1;
      if (c == 1) return 0.0;
      if (c == 26) return 1.0;
      return (c - 0.5) / 26.0;
    }
    case VideoControl::MenuBlur:
      return accessibility_ui::menu_blur_position(static_cast<std::uint8_t>(std::clamp(v, 0, 255)));
    case VideoControl::RenderDistance: {
      const std::int32_t r = std::max(v, kMinRenderDistance);
      if (r < 3) return 0.0;
      if (r >= kMaxRenderDistance) return 1.0;
      return (r - 2 + 0.5) / 31.0;
    }
    case VideoControl::BiomeBlend:
      if (v <= 0) return 0.0;
      if (v >= kMaxBiomeBlend) return 1.0;
      return (v + 0.5) * 0.125;
    case VideoControl::WeatherRadius:
      if (v < 4) return 0.0;
      if (v >= kMaxWeatherRadius) return 1.0;
      return (v - 3 + 0.5) * 0.125;
    default: return 0.0;
  }
}

// Render distance, biome blend and weather radius are read from the handle position, so the text
// follows the handle even before a delayed value is stored. The other kinds read the setting;
// MenuBlur, Vsync and Fullscreen have no text here and return an empty string.
std::string value_text(const GuiAssets* assets, const VideoOptionsScreen& state, const VideoSettings& video,
                       VideoControl kind) {
  switch (kind) {
    case VideoControl::MaxFramerate:
      if (video.max_fps == kUnlimitedFps)
        return std::string(translate(assets, "options.framerateLimit.max", "Unlimited"));
      return text_component::format_args(translate(assets, "options.framerate", "%s fps"),
                                         {fmt::format("{}", video.max_fps)});
    case VideoControl::RenderDistance:
      return text_component::format_args(translate(assets, "options.chunks", "%s Chunks"),
                                         {fmt::format("{}", value_from_position(kind, state.render_distance_pos))});
    case VideoControl::BiomeBlend: {
      // The radius becomes the side of a square around the centre: radius 2 gives 5, shown as
      // "5x5" and looked up under the key ending in ".5", while radius 0 gives 1 and means off.
      const std::int32_t n = 2 * value_from_position(kind, state.biome_blend_pos) + 1;
      const std::string fallback = n == 1 ? std::string("OFF (Fastest)") : fmt::format("{}x{}", n, n);
      return std::string(translate(assets, fmt::format("options.biomeBlendRadius.{}", n), fallback));
    }
    case VideoControl::WeatherRadius:
      return text_component::format_args(translate(assets, "options.blocks", "%s Blocks"),
                                         {fmt::format("{}", value_from_position(kind, state.weather_radius_pos))});
    case VideoControl::GuiScale:
      if (video.gui_scale == 0) return std::string(translate(assets, "options.guiScale.auto", "Auto"));
      return fmt::format("{}", video.gui_scale);
    case VideoControl::InactivityFpsLimit:
      return std::string(video.inactivity_fps_limit == InactivityFpsLimit::Afk
                             ? translate(assets, "options.inactivityFpsLimit.afk", "AFK")
                             : translate(assets, "options.inactivityFpsLimit.minimized", "Minimized"));
    case VideoControl::AttackIndicator:
      switch (video.attack_indicator) {
        case AttackIndicator::Off: return std::string(translate(assets, "options.off", "OFF"));
        case AttackIndicator::Crosshair: return std::string(translate(assets, "options.attack.crosshair", "Crosshair"));
        case AttackIndicator::Hotbar: return std::string(translate(assets, "options.attack.hotbar", "Hotbar"));
      }
      return {};
    default: return {};
  }
}

// Rows go onto a canvas of their own that is only as high as the list, so a row scrolled half out
// is cut at the list's edges instead of covering what lies above or below.
void draw_rows(const VideoOptionsScreen& state, Canvas& canvas, const GuiAssets& assets, const VideoSettings& video,
               std::int32_t pointer_x, std::int32_t pointer_y, std::uint8_t focused) {
  const std::int32_t gw = canvas.width;
  const std::int32_t gh = canvas.height;
  const std::int32_t h = gh - ow::kListChrome;
  if (h <= 0) return;
  const std::int32_t c = gw / 2;
  // control_at rounds the scroll with the same function, which keeps the drawn rows and the
  // clickable areas on the same pixel.
  const std::int32_t m = ow::whole_pixels(state.scroll);
  const bool pointer_in_list = pointer_y >= ow::kListTop && pointer_y < gh - ow::kListTop;
  Canvas list(static_cast<std::uint32_t>(gw), static_cast<std::uint32_t>(h));

  const auto draw_cell = [&](const Cell& cell, std::int32_t x, std::int32_t list_y) {
    if (cell.empty) return;
    const PixelRect rect{x, list_y, ow::kControlWidth, ow::kControlHeight};
    // This test has to come before draw_control, because kNone is 255 and would index far past the
    // end of kLabels.
    if (cell.kind == VideoOptionsScreen::kNone) {
      list.draw_button(&assets, rect, false, false, translate(&assets, cell.key, cell.fallback));
      return;
    }
    // Rectangles in the list canvas start at its top, while the pointer is in screen coordinates,
    // so the hover test needs the rectangle moved down by the list's top.
    const PixelRect screen_rect{x, menu_draw::saturating_add(list_y, ow::kListTop), rect.width, rect.height};
    const bool hovered = pointer_in_list && ow::inside(screen_rect, pointer_x, pointer_y);
    draw_control(list, assets, state, video, static_cast<VideoControl>(cell.kind), rect,
                 hovered || focused == cell.kind);
  };

  std::int64_t y = 2 - std::int64_t{m};
  bool first_heading = true;
  for (const Row& row : kRows) {
    // Halving the limits leaves room for the small offsets added to top below, so that even an
    // extreme scroll value can't overflow them.
    const auto top = static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN / 2, INT32_MAX / 2));
    switch (row.kind) {
      case RowKind::Heading:
        // Later headings get 18 more pixels above them. Both variants leave 16 from the text's y
        // to the next row: 18 - 2 and 36 - 20.
        list.draw_centered_text(&assets, c, top + (first_heading ? 2 : 20),
                                translate(&assets, row.left.key, row.left.fallback), ow::kLiveLabel);
        y += first_heading ? 18 : 36;
        first_heading = false;
        break;
      case RowKind::Single:
        // The width of 310 spans both columns, from 155 left of the centre to 155 right of it.
        list.draw_button(&assets, {c - 155, top + 2, 310, ow::kControlHeight}, false, false,
                         translate(&assets, row.left.key, row.left.fallback));
        y += 25;
        break;
      case RowKind::Pair:
        draw_cell(row.left, c - 155, top + 2);
        draw_cell(row.right, c + 5, top + 2);
        y += 25;
        break;
    }
  }
  canvas.draw_canvas(list, 0, ow::kListTop);

  // The scrollbar goes on the outer canvas after the list, and only if the rows don't all fit.
  if (h < kContentHeight) {
    const std::int32_t thumb = ow::thumb_height(h, kContentHeight);
    ow::draw_scrollbar(canvas, assets, c + ow::kScrollbarOffset, h, thumb, ow::thumb_top(h, kContentHeight, thumb, m));
  }
}

// Finds only the ten working controls; headings, gaps and disabled buttons give kNone. A pointer
// outside the list's rows is turned away first, since a control scrolled out of view still has a
// place there. Right and bottom edges don't belong to a control.
std::uint8_t control_at(std::int32_t gui_width, std::int32_t gui_height, std::int32_t pointer_x, std::int32_t pointer_y,
                        double scroll) {
  if (pointer_y < ow::kListTop || pointer_y >= gui_height - ow::kListTop) return VideoOptionsScreen::kNone;
  const std::int64_t s = ow::whole_pixels(scroll);
  for (std::uint8_t kind = 0; kind < kControlCount; ++kind) {
    const std::int64_t left = column_left(gui_width, kPlaces[kind].right);
    const std::int64_t top = kPlaces[kind].top - s;
    if (pointer_x >= left && pointer_x < left + ow::kControlWidth && pointer_y >= top &&
        pointer_y < top + ow::kControlHeight)
      return kind;
  }
  return VideoOptionsScreen::kNone;
}

// Takes the handle to the pointer at once, so a click without any movement already changes the
// framerate. Returns whether the setting changed.
bool begin_framerate_drag(VideoOptionsScreen& state, std::int32_t gui_width, std::int32_t pointer_x,
                          VideoSettings& video) {
  state.slider_selected = true;
  state.dragging = static_cast<std::uint8_t>(VideoControl::MaxFramerate);
  return drag_slider(state, gui_width, pointer_x, state.dragging, video);
}

// Returns true only if a setting was written. Kinds that are not sliders, kNone included, are
// refused before they can index kPlaces or yield a null position.
bool drag_slider(VideoOptionsScreen& state, std::int32_t gui_width, std::int32_t pointer_x, std::uint8_t kind,
                 VideoSettings& video, Clock::time_point now) {
  if (!is_slider(kind)) return false;
  const auto slider = static_cast<VideoControl>(kind);
  const double p = ow::pointer_position(pointer_x, column_left(gui_width, kPlaces[kind].right));
  *slider_position(state, slider) = p;
  // Each move sets the commit time anew, so the value is stored only once the handle has rested
  // for kCommitDelay, not for every step it passes.
  if (is_delayed(slider)) {
    (slider == VideoControl::RenderDistance ? state.render_distance_commit_at : state.biome_blend_commit_at) =
        now + kCommitDelay;
    return false;
  }
  return write_value(video, slider, value_from_position(slider, p));
}

std::pair<bool, bool> pointer_moved(VideoOptionsScreen& state, std::int32_t gui_width, std::int32_t gui_height,
                                    std::int32_t pointer_x, std::int32_t pointer_y, VideoSettings& video,
                                    Clock::time_point now) {
  // A held slider takes precedence over the scrollbar and consumes the movement even when its
  // value stays the same.
  if (state.dragging != VideoOptionsScreen::kNone) {
    return {true, drag_slider(state, gui_width, pointer_x, state.dragging, video, now)};
  }
  if (!state.scrollbar_held) return {false, false};
  // Beyond either end of the list the scroll jumps to its limit, so a fast drag that skips the
  // last pixels still arrives there.
  if (pointer_y < ow::kListTop) {
    state.scroll = 0;
  } else if (pointer_y > gui_height - ow::kListTop) {
    state.scroll = ow::max_scroll(gui_height, kContentHeight);
  } else {
    std::int32_t last = state.drag_last_y;
    ow::drag_scrollbar(state.scroll, last, pointer_y, gui_height, kContentHeight);
  }
  state.drag_last_y = pointer_y;
  return {true, false};
}

// Moves the released handle to the middle of the step that was stored. Delayed sliders are left
// where they are: their setting may still be old, and a handle released at 12 chunks would spring
// back to the earlier 8 and lose the choice.
void end_drag(VideoOptionsScreen& state, const VideoSettings& video) {
  if (state.dragging != VideoOptionsScreen::kNone && is_slider(state.dragging)) {
    const auto slider = static_cast<VideoControl>(state.dragging);
    if (!is_delayed(slider)) *slider_position(state, slider) = position_from_value(slider, stored_value(video, slider));
  }
  state.dragging = VideoOptionsScreen::kNone;
  state.scrollbar_held = false;
}

// Steps from the value the handle shows, not from the stored one: with 144 stored, the handle
// stands for 140 and a step up gives 150. At either end the value stays put and, if already
// stored, the result is false.
bool step_framerate(VideoOptionsScreen& state, bool up, VideoSettings& video) {
  const std::int32_t v = value_from_position(VideoControl::MaxFramerate, state.framerate_pos);
  const std::int32_t next = up ? std::min(v + kFpsStep, kUnlimitedFps) : std::max(v - kFpsStep, kMinFps);
  state.framerate_pos = position_from_value(VideoControl::MaxFramerate, next);
  return write_value(video, VideoControl::MaxFramerate, next);
}

// Steps from the stored setting, which is up to date because this slider is written without delay.
bool step_weather_radius(VideoOptionsScreen& state, bool up, VideoSettings& video) {
  const std::int32_t v = video.weather_radius;
  const std::int32_t next = up ? std::min(v + 1, kMaxWeatherRadius) : std::max(v - 1, kMinWeatherRadius);
  state.weather_radius_pos = position_from_value(VideoControl::WeatherRadius, next);
  return write_value(video, VideoControl::WeatherRadius, next);
}

// Starts from the handle, because after a quick earlier step the setting is still old; stepping
// from it would lose all but the last key press. Each step also restarts the delay.
void step_render_distance(VideoOptionsScreen& state, bool up, Clock::time_point now) {
  const std::int32_t v = value_from_position(VideoControl::RenderDistance, state.render_distance_pos);
  const std::int32_t next = std::clamp(v + (up ? 1 : -1), kMinRenderDistance, kMaxRenderDistance);
  state.render_distance_pos = position_from_value(VideoControl::RenderDistance, next);
  state.render_distance_commit_at = now + kCommitDelay;
}

void step_biome_blend(VideoOptionsScreen& state, bool up, Clock::time_point now) {
  const std::int32_t v = value_from_position(VideoControl::BiomeBlend, state.biome_blend_pos);
  const std::int32_t next = std::clamp(v + (up ? 1 : -1), 0, kMaxBiomeBlend);
  state.biome_blend_pos = position_from_value(VideoControl::BiomeBlend, next);
  state.biome_blend_commit_at = now + kCommitDelay;
}

// Has to be called repeatedly for delayed values to be stored. With force a waiting value is
// written before its time, which keeps it from being lost when the screen state is dropped.
// Without a waiting time nothing is written, forced or not.
bool commit_delayed(VideoOptionsScreen& state, VideoSettings& video, Clock::time_point now, bool force) {
  bool changed = false;
  const auto commit = [&](std::optional<Clock::time_point>& at, VideoControl slider, double position) {
    if (!at || (!force && now < *at)) return;
    // Clearing the time makes each change commit once; otherwise later calls would go on writing
    // the handle's value over the setting.
    at.reset();
    changed |= write_value(video, slider, value_from_position(slider, position));
  };
  commit(state.biome_blend_commit_at, VideoControl::BiomeBlend, state.biome_blend_pos);
  commit(state.render_distance_commit_at, VideoControl::RenderDistance, state.render_distance_pos);
  return changed;
}

void reveal_control(VideoOptionsScreen& state, std::int32_t gui_height, std::uint8_t kind) {
  // Also covers kNone, so a caller may pass it when no control has the focus.
  if (kind >= kControlCount) return;
  ow::scroll_into_view(state.scroll, kPlaces[kind].top, gui_height, kContentHeight);
}

}  // namespace loam::video_ui

namespace loam {

// Commit times stay empty and nothing is held, so commit_delayed writes nothing until a delayed
// slider is moved. Later changes to the settings from elsewhere don't reach these positions.
VideoOptionsScreen VideoOptionsScreen::from_settings(const VideoSettings& video) {
  using video_ui::position_from_value;
  VideoOptionsScreen state;
  state.framerate_pos = position_from_value(VideoControl::MaxFramerate, video.max_fps);
  state.menu_blur_pos = position_from_value(VideoControl::MenuBlur, video.menu_blur);
  state.render_distance_pos = position_from_value(VideoControl::RenderDistance, video.render_distance);
  state.biome_blend_pos = position_from_value(VideoControl::BiomeBlend, video.biome_blend);
  state.weather_radius_pos = position_from_value(VideoControl::WeatherRadius, video.weather_radius);
  return state;
}

}  // namespace loam
