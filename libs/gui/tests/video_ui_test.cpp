/*
 * The tests drive the video options list as a user would: dragging and stepping sliders, hitting
 * rows and scrolling, with no window needed. Screen state is built from the settings, changed by
 * pointer calls and written back to the settings, at once for some sliders and after a delay for
 * render distance. Calls that depend on time take the moment as an argument, so no test has to
 * wait. Pointer positions are written as sums from the middle of a 400-wide screen.
 */
#include "gui/video_ui.h"

#include <gtest/gtest.h>

namespace loam {
namespace {

using namespace std::chrono_literals;
using Clock = VideoOptionsScreen::Clock;

// A slider with n values cuts its track into n equal steps. A position falls in step
// floor(position * n), while a value maps back to the middle of its step, except that the lowest
// and highest map to exactly 0 and 1. Frame rate has 26 values: 0.5 * 26 = 13 gives the
// fourteenth, 140, and 120 is step 11, so 11.5 / 26. Values outside the range, such as 5 fps or a
// blur of 12, are clamped to an end.
TEST(VideoRows, SliderMappingsBetweenPositionAndValue) {
  struct Case {
    VideoControl slider;
    double position;
    std::int32_t value;        // value_from_position
    std::int32_t from;         // a value ...
    double position_of_value;  // ... and its position
  };
  const Case cases[] = {
      {VideoControl::MaxFramerate, 1.0, 260, 260, 1.0},       {VideoControl::MaxFramerate, 0.0, 10, 10, 0.0},
      {VideoControl::MaxFramerate, 0.5, 140, 120, 11.5 / 26}, {VideoControl::MaxFramerate, 0.999, 260, 5, 0.0},
      {VideoControl::MenuBlur, 0.5, 5, 5, 5.5 / 11},          {VideoControl::MenuBlur, 1.0, 10, 12, 1.0},
      {VideoControl::RenderDistance, 0.0, 2, 2, 0.0},         {VideoControl::RenderDistance, 0.999, 32, 12, 10.5 / 31},
      {VideoControl::RenderDistance, 1.0, 32, 0, 0.0},        {VideoControl::BiomeBlend, 1.0, 7, 7, 1.0},
      {VideoControl::BiomeBlend, 0.3, 2, 2, 2.5 * 0.125},     {VideoControl::WeatherRadius, 1.0, 10, 10, 1.0},
      {VideoControl::WeatherRadius, 0.0, 3, 3, 0.0},          {VideoControl::WeatherRadius, 0.5, 7, 5, 2.5 * 0.125},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(video_ui::value_from_position(c.slider, c.position), c.value)
        << static_cast<int>(c.slider) << " at " << c.position;
    EXPECT_DOUBLE_EQ(video_ui::position_from_value(c.slider, c.from), c.position_of_value)
        << static_cast<int>(c.slider) << " of " << c.from;
  }
}

TEST(VideoRows, MaxFramerateAtTheRightEndIsUnlimitedAndStepsDownTo250) {
  VideoSettings video;
  VideoOptionsScreen state = VideoOptionsScreen::from_settings(video);
  const std::int32_t gw = 400;
  // The pointer is far right of the track, so the position is held at 1.0, which gives 260.
  EXPECT_TRUE(video_ui::begin_framerate_drag(state, gw, 400, video));
  EXPECT_EQ(video.max_fps, 260);
  EXPECT_EQ(state.dragging, 0);
  EXPECT_EQ(video_ui::value_text(nullptr, state, video, VideoControl::MaxFramerate), "Unlimited");
  video_ui::end_drag(state, video);
  EXPECT_EQ(state.dragging, VideoOptionsScreen::kNone);
  // The highest value stands for no limit, yet it is stepped like any other: one step down is 10
  // less.
  EXPECT_TRUE(video_ui::step_framerate(state, false, video));
  EXPECT_EQ(video.max_fps, 250);
  EXPECT_EQ(video_ui::value_text(nullptr, state, video, VideoControl::MaxFramerate), "250 fps");
}

TEST(VideoRows, BiomeBlendTextsAndWeatherSnap) {
  VideoSettings video;
  video.biome_blend = 0;
  VideoOptionsScreen state = VideoOptionsScreen::from_settings(video);
  EXPECT_EQ(video_ui::value_text(nullptr, state, video, VideoControl::BiomeBlend), "OFF (Fastest)");
  // Only the position is changed here while the setting stays 0, so the text must follow the
  // slider. A blend of 2 reads as 2 * 2 + 1 = 5 blocks across.
  state.biome_blend_pos = video_ui::position_from_value(VideoControl::BiomeBlend, 2);
  EXPECT_EQ(video_ui::value_text(nullptr, state, video, VideoControl::BiomeBlend), "5x5");

  // Releasing the weather slider snaps its handle to the middle of its step; biome blend stays.
  const std::int32_t gw = 400;
  state.dragging = static_cast<std::uint8_t>(VideoControl::WeatherRadius);
  // The track starts at 200 - 155 + 4 and is 142 long, so the pointer is at 30 / 142 = 0.211.
  // Times 8 steps that is 1.69, which is step 1 and a radius of 3 + 1 = 4.
  video_ui::drag_slider(state, gw, 200 - 155 + 4 + 30, state.dragging, video);
  EXPECT_EQ(video.weather_radius, 4);
  video_ui::end_drag(state, video);
  EXPECT_DOUBLE_EQ(state.weather_radius_pos, 1.5 * 0.125);
  state.dragging = static_cast<std::uint8_t>(VideoControl::BiomeBlend);
  video_ui::drag_slider(state, gw, 200 - 155 + 4 + 30, state.dragging, video);
  video_ui::end_drag(state, video);
  EXPECT_DOUBLE_EQ(state.biome_blend_pos, 30.0 / 142);
}

TEST(VideoRows, RenderDistanceIsWrittenSixHundredMillisecondsAfterTheLastMove) {
  VideoSettings video;
  VideoOptionsScreen state = VideoOptionsScreen::from_settings(video);
  const auto t0 = Clock::time_point{} + 1h;
  const std::int32_t gw = 400;
  state.dragging = static_cast<std::uint8_t>(VideoControl::RenderDistance);
  // The handle moves to the end at once, but nothing is written yet, so the call returns false.
  EXPECT_FALSE(video_ui::drag_slider(state, gw, 200 + 5 + 4 + 142, state.dragging, video, t0));
  // This later move restarts the wait: 300 ms + 600 ms makes the value due at 900 ms, not at 600.
  // Position 141 / 142 still falls in the last step, 32.
  EXPECT_EQ(video_ui::pointer_moved(state, gw, 240, 200 + 5 + 4 + 141, 100, video, t0 + 300ms),
            (std::pair{true, false}));
  EXPECT_EQ(video.render_distance, 12);
  EXPECT_FALSE(video_ui::commit_delayed(state, video, t0 + 899ms, false));
  EXPECT_TRUE(video_ui::commit_delayed(state, video, t0 + 900ms, false));
  EXPECT_EQ(video.render_distance, 32);
  EXPECT_FALSE(state.render_distance_commit_at);

  // A step is delayed in the same way as a drag, so the setting keeps 32 until the commit.
  video_ui::step_render_distance(state, false, t0 + 1s);
  EXPECT_EQ(video.render_distance, 32);
  EXPECT_TRUE(video_ui::commit_delayed(state, video, t0 + 1s, true));  // Done forces it at once
  EXPECT_EQ(video.render_distance, 31);
}

TEST(VideoRows, HitTestScrollbarAndReveal) {
  const std::int32_t gw = 400;
  EXPECT_EQ(video_ui::control_at(gw, 240, 200 - 100, 85, 0), 0);
  EXPECT_EQ(video_ui::control_at(gw, 240, 200 + 100, 85, 0), 1);
  // The fraction of the scroll must not shift the hit: 130 + 400 = 530 falls in control 9, which
  // starts at 527.
  EXPECT_EQ(video_ui::control_at(gw, 240, 200 - 100, 530 - 400, 400.9), 9);
  EXPECT_EQ(video_ui::control_at(gw, 240, 200 - 100, 30, 50), VideoOptionsScreen::kNone);  // above the list
  EXPECT_EQ(video_ui::control_at(gw, 240, 200 - 100, 207, 0), VideoOptionsScreen::kNone);  // at gh - 33
  EXPECT_EQ(video_ui::control_at(gw, 240, 200, 85, 0), VideoOptionsScreen::kNone);         // between the columns

  VideoSettings video;
  VideoOptionsScreen state = VideoOptionsScreen::from_settings(video);
  // Control 9 lies below the view, so the list scrolls by 547 - 207 = 340. Going back to control 0
  // scrolls up only as far as needed, to 47 and not to 0.
  video_ui::reveal_control(state, 240, 9);  // top 527, bottom 547 must end at 207
  EXPECT_EQ(state.scroll, 340);
  video_ui::reveal_control(state, 240, 0);
  EXPECT_EQ(state.scroll, 47);

  state.scrollbar_held = true;
  state.drag_last_y = 100;
  // A pointer beyond either end of the list pins the scroll to its limit: 0 at the top, and at the
  // bottom the content height of 519 less the 174 visible, which is 345.
  video_ui::pointer_moved(state, gw, 240, 0, 20, video);
  EXPECT_EQ(state.scroll, 0);
  video_ui::pointer_moved(state, gw, 240, 0, 230, video);
  EXPECT_EQ(state.scroll, 519 - 174);
  EXPECT_EQ(state.drag_last_y, 230);
  video_ui::end_drag(state, video);
  EXPECT_FALSE(state.scrollbar_held);
}

TEST(VideoRows, NothingIsDrawnWithoutAListArea) {
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  VideoSettings video;
  const VideoOptionsScreen state = VideoOptionsScreen::from_settings(video);
  // A height of 66 leaves nothing between the top and bottom margins of 33 each, so the canvas
  // must stay as it was created.
  Canvas canvas(400, 66);
  video_ui::draw_rows(state, canvas, assets, video, -1, -1, VideoOptionsScreen::kNone);
  EXPECT_EQ(canvas.pixels, Canvas(400, 66).pixels);
}

}  // namespace
}  // namespace loam
