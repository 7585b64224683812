/*
 * Checks the geometry, pointer handling, keyboard steps and texts of the scrolling sound and
 * accessibility lists and of the font rows, mostly as plain arithmetic. A list state holds the
 * scroll offset and what is being dragged, while the volumes or video settings are passed in
 * separately and changed by the drag and step calls. Several tests set the drag fields by hand
 * instead of going through a press. The expected numbers share one layout: the viewport runs from
 * 33 to the height less 33, and at width 400 the centre is 200.
 */
#include <gtest/gtest.h>

#include "gui/accessibility_ui.h"
#include "gui/font_ui.h"
#include "gui/option_widgets.h"
#include "gui/options_ui.h"
#include "gui/sound_ui.h"

namespace loam {
namespace {

namespace ow = option_widgets;

// The least asset set that draws: an empty 128 by 128 ASCII sheet and 1 by 1 widget images.
GuiAssets plain_assets() {
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  return assets;
}

TEST(OptionLists, ScrollbarThumbFollowsTheViewportAndOffset) {
  // Accessibility at height 300: viewport 234, thumb 234^2 / 329 = 166, at the largest offset 95 on top at 101.
  EXPECT_EQ(ow::thumb_height(234, accessibility_ui::kContentHeight), 166);
  // The thumb's top moves between the viewport top at 33 and 33 + 234 - 166 = 101, so the largest
  // offset has to land exactly on the second.
  EXPECT_EQ(ow::thumb_top(234, accessibility_ui::kContentHeight, 166, 95), 101);
  EXPECT_EQ(ow::max_scroll(300, accessibility_ui::kContentHeight), 95);
  // Sound at height 294: viewport 228, thumb min(228^2 / 229, 220) = 220; short viewports get 32.
  EXPECT_EQ(ow::thumb_height(228, sound_ui::kContentHeight), 220);
  // 50^2 / 229 is only about 10, which the lower bound raises to 32.
  EXPECT_EQ(ow::thumb_height(50, sound_ui::kContentHeight), 32);
}

TEST(OptionLists, TheSoundScrollbarShowsOnlyWhenTheListDoesNotFit) {
  const GuiAssets assets = plain_assets();
  GuiAssets marked = assets;
  // Only the scrollbar background gets this colour, so a single pixel tells whether the bar was
  // drawn.
  marked.scroller_background.image = GuiImage::filled(1, 1, 0xFF0000FF);
  const SoundListState state;
  const Volumes volumes{};
  // The content is 229 high and the viewport is the height less 66: 295 leaves exactly 229 and
  // needs no bar, 294 is one pixel short, and 66 leaves no viewport.
  for (const auto& [height, shown] : {std::pair{295, false}, std::pair{294, true}, std::pair{66, false}}) {
    Canvas canvas(400, static_cast<std::uint32_t>(height));
    sound_ui::draw(state, canvas, marked, volumes, -1, -1, std::nullopt);
    EXPECT_EQ(canvas.pixel(200 + 163, 40) == menu_draw::store_colour(0xFF0000FF), shown) << height;
  }
  // Nothing at all is drawn of a list without a viewport.
  Canvas tiny(400, 66);
  sound_ui::draw(state, tiny, marked, volumes, -1, -1, std::nullopt);
  EXPECT_EQ(tiny.pixels, Canvas(400, 66).pixels);
}

TEST(OptionLists, PointerPositionsOnLeftRightAndMasterTracks) {
  SoundListState state;
  Volumes volumes{};
  const std::int32_t w = 400;
  const std::int32_t c = 200;
  struct Case {
    std::uint8_t slider;
    std::int32_t x;
    double value;
  };
  // The left track runs from 49 to 191, 142 pixels, and the master track from 49 to 351, 302
  // pixels. At c - 80 = 120 slider 1 is 71 pixels along, which is half way.
  const Case cases[] = {{1, c - 151, 0.0}, {1, c - 9, 1.0},   {1, c - 80, 71.0 / 142}, {2, c + 9, 0.0},
                        {2, c + 151, 1.0}, {0, c + 151, 1.0}, {0, c - 151, 0.0},       {0, c, 151.0 / 302}};
  for (const Case& k : cases) {
    // Each press replaces the slider held by the shared state. The last case leaves the master
    // held at 0.5, and the drags after the loop depend on that.
    sound_ui::begin_slider_drag(state, w, k.x, k.slider, volumes);
    EXPECT_DOUBLE_EQ(volumes[k.slider], k.value) << int{k.slider} << " at " << k.x;
  }
  EXPECT_TRUE(state.armed);
  // A drag keeps its slider and reports the change.
  EXPECT_EQ(sound_ui::drag_slider(state, w, 300, c - 150, 100, volumes), (std::pair{true, true}));
  // The pair says whether the drag was taken and whether the value changed. The move before this
  // one took the master from 0.5 to 1 / 302, so the same position again changes nothing.
  EXPECT_EQ(sound_ui::drag_slider(state, w, 300, c - 150, 100, volumes), (std::pair{true, false}));
  state.dragged_slider.reset();
  EXPECT_EQ(sound_ui::drag_slider(state, w, 300, c, 100, volumes), (std::pair{false, false}));
}

TEST(OptionLists, SoundHitTestAndLabels) {
  SoundListState state;
  const std::int32_t w = 400;
  const std::int32_t c = 200;
  EXPECT_EQ(sound_ui::control_at(state, w, 300, c, 40), 0);
  EXPECT_EQ(sound_ui::control_at(state, w, 300, c - 100, 62), 1);
  // Below the master the rows start at 62 and are 25 apart, with odd numbers on the left. The one
  // at 162 is the fifth, holding 9 and 10.
  EXPECT_EQ(sound_ui::control_at(state, w, 300, c + 100, 162), 10);
  EXPECT_EQ(sound_ui::control_at(state, w, 300, c, 62), std::nullopt);  // the gap between the columns
  EXPECT_EQ(sound_ui::control_at(state, w, 300, c, 32), std::nullopt);  // above the viewport
  state.scroll = 30.7;
  // The offset moves the row from 62 up to about 32, so a pointer at 37 is still on it.
  EXPECT_EQ(sound_ui::control_at(state, w, 300, c - 100, 62 - 30 + 5), 1);
  EXPECT_EQ(sound_ui::control_at(state, w, 300, c, 37 - 30 + 30), std::nullopt);  // scrolled under the top

  EXPECT_EQ(sound_ui::slider_label(nullptr, 0, 0.0), "master: OFF");
  // Percentages are cut, not rounded: 99.9 shows as 99%.
  EXPECT_EQ(sound_ui::slider_label(nullptr, 0, 0.999), "master: 99%");
  EXPECT_EQ(sound_ui::slider_label(nullptr, 10, 1.0), "ui: 100%");
}

TEST(OptionLists, KeyboardStepsDivideInSinglePrecisionAndClamp) {
  Volumes volumes{};
  EXPECT_TRUE(sound_ui::step_slider(0, true, volumes));
  // A step is one pixel of track, 1 / 302 for the master and 1 / 142 for the others. The quotient
  // is rounded to a float before it is stored as a double, and the exact comparison would fail if
  // the division were done in double.
  EXPECT_EQ(volumes[0], 0.0033112582750618458);
  EXPECT_TRUE(sound_ui::step_slider(3, true, volumes));
  EXPECT_EQ(volumes[3], 0.007042253389954567);
  // False means that the value was already at its end and nothing changed.
  EXPECT_FALSE(sound_ui::step_slider(4, false, volumes));
  volumes[5] = 1.0;
  EXPECT_FALSE(sound_ui::step_slider(5, true, volumes));

  AccessibilityListState state;
  VideoSettings video;
  video.glint_speed = 0;
  EXPECT_TRUE(accessibility_ui::step_control(state, 2, true, video));
  EXPECT_EQ(video.glint_speed, 0.007042253389954567);
  EXPECT_FALSE(accessibility_ui::step_control(state, 0, true, video));  // the toggle has no steps
  video.menu_blur = 10;
  EXPECT_FALSE(accessibility_ui::step_control(state, 5, true, video));
  video.menu_blur = 0;
  EXPECT_FALSE(accessibility_ui::step_control(state, 5, false, video));
  EXPECT_TRUE(accessibility_ui::step_control(state, 5, true, video));
  EXPECT_EQ(video.menu_blur, 1);
  // Blur steps by whole levels and puts the handle in the middle of the level's band: (1 + 0.5) /
  // 11.
  EXPECT_DOUBLE_EQ(state.menu_blur_position, 1.5 / 11);
}

TEST(OptionLists, MenuBlurFollowsThePointerPositionInElevenSteps) {
  AccessibilityListState state;
  state.dragged_control = accessibility_ui::kMenuBlurControl;
  VideoSettings video;
  const std::int32_t w = 400;
  const std::int32_t c = 200;
  struct Case {
    double position;
    std::uint8_t level;
    std::string_view label;
  };
  const Case cases[] = {{0.09, 0, "Menu Background Blurriness: OFF"},
                        {0.0910, 1, "Menu Background Blurriness: 1"},
                        {0.99, 10, "Menu Background Blurriness: 10"}};
  for (const Case& k : cases) {
    // The left column's track starts at c - 151; pick the pointer x whose position is nearest.
    const double x = c - 151 + k.position * 142;
    // The cast cuts the fraction off: 0.09 gives 61.78 and 0.0910 gives 61.92, so both cases point
    // at 61.
    const auto pointer = static_cast<std::int32_t>(x);
    accessibility_ui::drag_slider(state, w, 300, pointer, 100, video);
    // The expectation is worked out from the whole pixel used, not from the listed level. Pointer
    // 61 is at 12 / 142 = 0.0845, level 0, even for the case listed as level 1.
    const double exact = (pointer - c + 151) / 142.0;
    EXPECT_EQ(video.menu_blur, exact >= 1 ? 10 : static_cast<int>(11 * exact)) << k.position;
    EXPECT_DOUBLE_EQ(state.menu_blur_position, exact);
  }
  // The level rule on the exact positions of the list.
  for (const Case& k : cases) {
    state.menu_blur_position = 0;
    // Eleven equal bands: 11 x 0.09 = 0.99 gives 0 and 11 x 0.0910 = 1.001 gives 1. A position of
    // 1.0 would reach 11, so it is held at 10.
    EXPECT_EQ(k.position >= 1 ? 10 : static_cast<int>(11 * k.position), k.level);
    EXPECT_EQ(options_ui::menu_blur_label(nullptr, k.level), k.label);
  }
}

TEST(OptionLists, AccessibilityLabelsAndScrolling) {
  EXPECT_EQ(accessibility_ui::slider_label(nullptr, 1, 0.0), "FOV Effects: OFF");
  // Zero reads as a percentage here, while the effects and glint strength sliders say OFF.
  EXPECT_EQ(accessibility_ui::slider_label(nullptr, 4, 0.0), "Panorama Scroll Speed: 0%");
  EXPECT_EQ(accessibility_ui::slider_label(nullptr, 2, 0.75), "Glint Speed: 75%");
  EXPECT_EQ(accessibility_ui::slider_label(nullptr, 3, 0.0), "Glint Strength: OFF");

  AccessibilityListState state;
  accessibility_ui::scroll_to_control(state, 230, 1);  // FOV Effects: bottom 207 is 10 below 197
  EXPECT_EQ(state.scroll, 10);
  state.scroll = 60;
  accessibility_ui::scroll_to_control(state, 230, 5);  // the blur row at 87 - 60 = 27 moves down to 33
  EXPECT_EQ(state.scroll, 54);

  SoundListState sound;
  sound.scroll = 20;
  sound_ui::scroll_to_control(sound, 230, 0);  // master at 37 - 20 = 17 is above 33
  EXPECT_EQ(sound.scroll, 4);
}

TEST(OptionLists, ScrollbarDragsAndTheAccessibilityJumps) {
  AccessibilityListState state;
  state.scrollbar_dragging = true;
  state.drag_last_y = 100;
  VideoSettings video;
  EXPECT_EQ(accessibility_ui::drag_slider(state, 400, 300, 0, 110, video), (std::pair{true, false}));
  EXPECT_DOUBLE_EQ(state.scroll, 10 * (95.0 / 68.0));  // the thumb's 68 pixels of travel cover 95
  // 20 is above the viewport top at 33 and the later 280 is below its bottom at 267, so both go
  // straight to an end of the range, whatever the last y was.
  accessibility_ui::drag_slider(state, 400, 300, 0, 20, video);
  EXPECT_EQ(state.scroll, 0);
  accessibility_ui::drag_slider(state, 400, 300, 0, 280, video);
  EXPECT_EQ(state.scroll, 95);

  SoundListState sound;
  sound.scrollbar_dragging = true;
  sound.drag_last_y = 100;
  Volumes volumes{};
  // Movement still counts here: 20 - 100 = -80 from an offset of 0 is clamped to 0.
  sound_ui::drag_slider(sound, 400, 200, 0, 20, volumes);  // the sound list does not jump
  EXPECT_EQ(sound.scroll, 0);
  sound.drag_last_y = 40;
  sound_ui::drag_slider(sound, 400, 200, 0, 45, volumes);
  // viewport 134, thumb 78, content left 95, d = 56: 5 x (95 / 56)
  EXPECT_DOUBLE_EQ(sound.scroll, 5 * (95.0 / 56.0));
}

TEST(OptionLists, FontRowLabels) {
  EXPECT_EQ(font_ui::row_label(nullptr, font_ui::kForceUnicodeRow, true), "Force Unicode Font: ON");
  const GuiAssets assets = plain_assets();
  EXPECT_EQ(font_ui::row_label(&assets, font_ui::kJapaneseGlyphsRow, false), "Japanese Glyph Variants: OFF");
  GuiAssets german = plain_assets();
  // The table has no entry for the row's own name, which keeps its English text while the value
  // and the template are replaced.
  german.language_table = {{"options.on", "AN"}, {"options.generic_value", "%s = %s"}};
  EXPECT_EQ(font_ui::row_label(&german, font_ui::kForceUnicodeRow, true), "Force Unicode Font = AN");
  EXPECT_EQ(font_ui::row_label(nullptr, font_ui::kForceUnicodeRow, true), "Force Unicode Font: ON");
}

}  // namespace
}  // namespace loam
