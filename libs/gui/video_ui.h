#pragma once

// The video settings list: twenty rows of which ten controls work, the slider mappings between
// handle position and setting, dragging, keyboard steps and the delayed writing of render distance
// and biome blend. The menu and the in-game option page each keep their own state.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "gui/settings.h"

namespace loam {

enum class VideoControl : std::uint8_t {
  MaxFramerate = 0,
  Vsync = 1,
  Fullscreen = 2,
  GuiScale = 3,
  InactivityFpsLimit = 4,
  MenuBlur = 5,
  RenderDistance = 6,
  BiomeBlend = 7,
  WeatherRadius = 8,
  AttackIndicator = 9,
};

struct VideoOptionsScreen {
  using Clock = std::chrono::steady_clock;
  static constexpr std::uint8_t kNone = 255;

  bool scrollbar_held = false;
  std::int32_t drag_last_y = 0;
  std::optional<Clock::time_point> render_distance_commit_at;
  std::optional<Clock::time_point> biome_blend_commit_at;
  double scroll = 0;
  double framerate_pos = 0;
  double menu_blur_pos = 0;
  double render_distance_pos = 0;
  double biome_blend_pos = 0;
  double weather_radius_pos = 0;
  bool slider_selected = false;
  std::uint8_t dragging = kNone;

  static VideoOptionsScreen from_settings(const VideoSettings& video);
};

namespace video_ui {

using Clock = VideoOptionsScreen::Clock;

inline constexpr std::int32_t kContentHeight = 519;
inline constexpr std::chrono::milliseconds kCommitDelay{600};

// The value a handle position stands for, and the position that shows a value (the middle of its
// step), for the five sliders (kinds 0, 5, 6, 7, 8).
std::int32_t value_from_position(VideoControl slider, double position);
double position_from_value(VideoControl slider, std::int32_t value);

// The value shown after a control's label ("Unlimited", "12 Chunks", "OFF (Fastest)").
std::string value_text(const GuiAssets* assets, const VideoOptionsScreen& state, const VideoSettings& video,
                       VideoControl kind);

void draw_rows(const VideoOptionsScreen& state, Canvas& canvas, const GuiAssets& assets, const VideoSettings& video,
               std::int32_t pointer_x, std::int32_t pointer_y, std::uint8_t focused);
std::uint8_t control_at(std::int32_t gui_width, std::int32_t gui_height, std::int32_t pointer_x, std::int32_t pointer_y,
                        double scroll);
bool begin_framerate_drag(VideoOptionsScreen& state, std::int32_t gui_width, std::int32_t pointer_x,
                          VideoSettings& video);
bool drag_slider(VideoOptionsScreen& state, std::int32_t gui_width, std::int32_t pointer_x, std::uint8_t kind,
                 VideoSettings& video, Clock::time_point now = Clock::now());
// (consumed, changed)
std::pair<bool, bool> pointer_moved(VideoOptionsScreen& state, std::int32_t gui_width, std::int32_t gui_height,
                                    std::int32_t pointer_x, std::int32_t pointer_y, VideoSettings& video,
                                    Clock::time_point now = Clock::now());
void end_drag(VideoOptionsScreen& state, const VideoSettings& video);
bool step_framerate(VideoOptionsScreen& state, bool up, VideoSettings& video);
bool step_weather_radius(VideoOptionsScreen& state, bool up, VideoSettings& video);
void step_render_distance(VideoOptionsScreen& state, bool up, Clock::time_point now = Clock::now());
void step_biome_blend(VideoOptionsScreen& state, bool up, Clock::time_point now = Clock::now());
bool commit_delayed(VideoOptionsScreen& state, VideoSettings& video, Clock::time_point now, bool force);
void reveal_control(VideoOptionsScreen& state, std::int32_t gui_height, std::uint8_t kind);

}  // namespace video_ui
}  // namespace loam
