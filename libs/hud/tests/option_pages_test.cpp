/*
 * Drives the option pages through a rig that points, clicks and presses keys in GUI pixels, then
 * checks the state this leaves in the GUI. Input is resolved to a control id from the page, the
 * cursor and the list scroll; the control then changes a setting and marks video or sound as
 * unsaved. Saving is a separate step, asked for by the action returned on leaving a page or done
 * by the save calls. The last test covers how changed video settings reach the window.
 */
#include "hud/option_pages.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "hud/game_gui.h"
#include "hud/tests/game_menu_fixture.h"

namespace loam {
namespace {

using option_pages::kAccessibilityPage;
using option_pages::kControlsPage;
using option_pages::kGameMenuPage;
using option_pages::kOptionsPage;
using option_pages::kSoundPage;
using option_pages::kVideoPage;
using platform::KeyCode;
using testing::MenuRig;
using namespace std::chrono_literals;

constexpr std::int32_t centre = MenuRig::kCentre;

TEST(OptionPages, ControlHitAreasKeepTheirEdges) {
  struct Case {
    std::uint8_t page;
    std::int32_t x;
    std::int32_t y;
    std::optional<std::uint64_t> id;
  };
  const std::optional<std::uint64_t> none;
  // Coordinates are GUI pixels at scale 3, with the centre at 213. Neighbouring rows pin an edge
  // to the pixel: on page 1 at y 54, centre - 6 still hits control 34 and centre - 5 hits nothing.
  // Id 35 is the button that leaves a page, which is why it returns on so many of them.
  const std::vector<Case> cases = {
      // Game menu: h / 4 = 60; "Options..." stops 2 pixels short of the centre.
      {0, 113, 68, 11},
      {0, 112, 68, none},
      {0, 312, 87, 11},
      {0, 313, 87, none},
      {0, 150, 88, none},
      {0, centre - 3, 140, 12},
      {0, centre - 2, 140, none},
      {0, 150, 172, 32},
      {0, 150, 192, none},
      // Options: the FOV row is open at its top and closed at its bottom, the rows below open at both.
      {1, centre - 155, 34, none},
      {1, centre - 155, 35, 34},
      {1, centre - 6, 54, 34},
      {1, centre - 5, 54, none},
      {1, 100, 55, none},
      {1, centre + 5, 58, none},
      {1, centre + 154, 78, 30},
      {1, 100, 82, none},
      {1, 100, 83, 33},
      {1, 100, 103, none},
      {1, centre + 5, 102, 18},
      {1, 100, 127, none},
      {1, 100, 126, 13},
      {1, centre + 5, 151, none},
      {1, centre + 5, 131, 42},
      {1, 113, 212, 35},
      {1, 113, 232, none},
      // Language: the search field is open at both ends; Font Settings and Done share the bottom row.
      {2, 113, 16, none},
      {2, 113, 17, 14},
      {2, 113, 31, 14},
      {2, 113, 32, none},
      {2, centre - 154, 213, 15},
      {2, centre - 4, 213, none},
      {2, centre + 4, 232, 35},
      {2, centre + 4, 233, none},
      // Font Settings: the Japanese row is closed at both ends.
      {3, centre + 5, 34, none},
      {3, centre + 5, 35, 17},
      {3, centre + 5, 54, 17},
      {3, 100, 35, 16},
      {3, 113, 213, 35},
      {3, 113, 212, none},
      // Controls.
      {4, 100, 54, 19},
      {4, 100, 70, 21},
      {4, 300, 70, 22},
      {4, 100, 90, 23},
      {4, 300, 90, 24},
      {4, 300, 107, 20},
      {4, 300, 127, none},
      {4, 300, 106, none},
      // Mouse settings: three different edges on three rows.
      {5, 300, 58, none},
      {5, 300, 59, 28},
      {5, 100, 58, none},
      {5, 100, 59, 27},
      {5, 100, 83, 29},
      {5, 100, 102, 29},
      {5, 100, 103, none},
      {5, 300, 54, 26},
      {5, 150, 220, 35},
      // Accessibility: Done on the right only; rows only inside the list.
      {8, centre + 5, 213, 35},
      {8, 150, 220, none},
      {8, 100, 87, 48},
      {8, 100, 86, none},
      {8, 300, 162, 43},
      {8, 300, 206, 44},
      {8, 300, 207, none},
      // A page byte past the last page has no controls.
      {9, 113, 213, none},
  };
  MenuRig rig;
  for (const Case& k : cases) {
    rig.gui.page = k.page;
    rig.point(k.x, k.y);
    // The page is widened to int because a uint8_t would be streamed as a character.
    EXPECT_EQ(rig.gui.control_at_cursor(), k.id) << "page " << int{k.page} << " at " << k.x << ", " << k.y;
  }

  rig.gui.page = kAccessibilityPage;
  // The scroll of 10.7 counts as 10, so y 77 meets the row that starts at y 87 in the table above.
  rig.gui.accessibility_list.scroll = 10.7;  // rows move up by the whole pixels
  rig.point(100, 77);
  EXPECT_EQ(rig.gui.control_at_cursor(), 48u);
  rig.gui.menu_open = false;
  EXPECT_EQ(rig.gui.control_at_cursor(), std::nullopt);
  rig.gui.menu_open = true;
  // A window of no height, as when minimised, must give no control even though the menu is open
  // again.
  rig.gui.resize(1280, 0);
  EXPECT_EQ(rig.gui.control_at_cursor(), std::nullopt);
}

TEST(OptionPages, RenderDistanceCommitsAfterTheDelayOrOnLeaving) {
  MenuRig rig(kOptionsPage);
  rig.click(100, 90);  // Video Settings...
  ASSERT_EQ(rig.gui.page, kVideoPage);
  rig.gui.video_list.scroll = 200;  // the render distance row now starts at y 41
  EXPECT_EQ(rig.gui.video.render_distance, 12);

  const auto moved_at = std::chrono::steady_clock::now();
  // Holds the GUI's clock at moved_at, so the delay is counted from a known time.
  rig.gui.clock = [&] { return moved_at; };
  // The track starts 9 pixels right of the centre and is 142 long, so this click is at its right
  // end. Moving to 71 gives p = 71 / 142 = 0.5, and 2 + 0.5 * 30 = 17 chunks.
  rig.click(centre + 9 + 142, 45);
  rig.point(centre + 9 + 71, 45);  // p = 0.5: 17 chunks
  rig.gui.end_drag();
  // Cleared so that the mark seen later can come only from the delayed commit.
  rig.gui.video_dirty = false;
  // One millisecond early changes nothing; at exactly 600 ms the value is taken over.
  rig.gui.commit_delayed_sliders(moved_at + 599ms);
  EXPECT_EQ(rig.gui.video.render_distance, 12);
  EXPECT_FALSE(rig.gui.video_dirty);
  rig.gui.commit_delayed_sliders(moved_at + 600ms);
  EXPECT_EQ(rig.gui.video.render_distance, 17);
  EXPECT_TRUE(rig.gui.video_dirty);

  rig.gui.video_dirty = false;
  rig.click(centre + 9 + 142, 45);
  rig.gui.end_drag();
  // The slider is at its right end, but the setting keeps 17 until the delay is over or the page
  // is left.
  EXPECT_EQ(rig.gui.video.render_distance, 17);
  // Leaving commits the waiting value at once. It has to do so before choosing its result, or the
  // change to 32 would not be reported for saving.
  EXPECT_EQ(rig.gui.options_back(), MenuAction::SaveVideo);
  EXPECT_EQ(rig.gui.video.render_distance, 32);
  EXPECT_EQ(rig.gui.page, kOptionsPage);
}

TEST(OptionPages, GuiScaleCyclesThroughTheFittingScales) {
  MenuRig rig(kVideoPage);
  rig.point(100, 100);
  // Scale 4 would leave 320 by 180, too low, so the step after 3 wraps round to 0.
  rig.gui.video.gui_scale = 3;  // the largest that leaves 320 by 240 of 1280 by 720
  rig.gui.activate_control(39, false);
  EXPECT_EQ(rig.gui.video.gui_scale, 0u);
  EXPECT_TRUE(rig.gui.video_dirty);
  rig.gui.activate_control(39, false);
  EXPECT_EQ(rig.gui.video.gui_scale, 1u);
  // The pointer is at window pixel 300 on both axes, which was 100 at scale 3 and is 300 at scale
  // 1.
  EXPECT_EQ(rig.gui.gui_cursor_x, 300);  // the cursor follows the new scale at once
  EXPECT_EQ(rig.gui.gui_cursor_y, 300);
}

TEST(OptionPages, SliderEndsAndMiddles) {
  MenuRig rig(kOptionsPage);
  // The track starts 4 pixels inside the row, at centre - 151, and is 142 long. At centre - 80, p
  // is 0.5 and the value 30 + 0.5 * 80 = 70. The other two points lie outside the track and are
  // clamped to its ends.
  for (const auto& [x, fov] : {std::pair{centre - 80, 70}, {centre - 155, 30}, {centre - 6, 110}}) {
    rig.click(x, 40);
    rig.gui.end_drag();
    EXPECT_EQ(rig.gui.video.fov, fov) << x;
  }

  rig.gui.page = kVideoPage;
  // The page is set directly here, so its list state has to be built from the current settings by
  // hand.
  rig.gui.video_list = VideoOptionsScreen::from_settings(rig.gui.video);
  rig.click(centre - 155, 85);
  EXPECT_EQ(rig.gui.video.max_fps, 10);
  // An arrow key at the end of the range must stop there and not wrap or go below it.
  rig.gui.screen_navigation_key(KeyCode::ArrowLeft, false);
  EXPECT_EQ(rig.gui.video.max_fps, 10);
  rig.click(centre - 6, 85);
  EXPECT_EQ(rig.gui.video.max_fps, 260);
  rig.gui.end_drag();
  rig.gui.screen_navigation_key(KeyCode::ArrowRight, false);
  EXPECT_EQ(rig.gui.video.max_fps, 260);
  rig.gui.screen_navigation_key(KeyCode::ArrowLeft, false);
  // One key press moves the limit by 10.
  EXPECT_EQ(rig.gui.video.max_fps, 250);
}

TEST(OptionPages, ClickSoundsAtOnceForButtonsAndOnReleaseForSliders) {
  MenuRig rig(kControlsPage);
  rig.click(100, 70);
  EXPECT_TRUE(rig.gui.video.toggle_sneak);
  // The count covers the time since it was last read, which is why the next read starts from 0.
  EXPECT_EQ(rig.clicks(), 1u);

  rig.click(300, 110);  // the sprint window slider
  // A slider stays silent on the press, and its sound comes when the drag ends.
  EXPECT_EQ(rig.clicks(), 0u);
  rig.gui.end_drag();
  EXPECT_EQ(rig.clicks(), 1u);

  rig.click(300, 110);
  // Cancelling ends the drag without a sound, so the later end_drag finds no drag to finish and
  // must stay silent too.
  rig.gui.cancel_drag();  // focus lost during the drag
  rig.gui.end_drag();
  EXPECT_EQ(rig.clicks(), 0u);
  EXPECT_FALSE(rig.gui.controls_page.dragging);
}

TEST(OptionPages, TabWalksThePageAndWraps) {
  MenuRig rig(kSoundPage);
  rig.gui.focused_control = 10;
  rig.gui.screen_navigation_key(KeyCode::Tab, false);
  // Control 35 is last in the order, so the next Tab wraps round to control 0.
  EXPECT_EQ(rig.gui.focused_control, 35u);
  rig.gui.screen_navigation_key(KeyCode::Tab, false);
  EXPECT_EQ(rig.gui.focused_control, 0u);
  // Reaching a slider with Tab also arms it; moving on to the button clears that again.
  EXPECT_TRUE(rig.gui.sound_list.armed);
  rig.gui.focused_control.reset();
  // Going backwards with no focus starts from the end of the order.
  rig.gui.screen_navigation_key(KeyCode::Tab, true);
  EXPECT_EQ(rig.gui.focused_control, 35u);
  EXPECT_FALSE(rig.gui.sound_list.armed);

  // Scrolled to the bottom, the video page's top rows are off screen and out of the order.
  rig.gui.page = kVideoPage;
  // The content is 519 pixels high and the list shows 240 - 66 = 174 of them, so this is the
  // largest scroll, 345.
  rig.gui.video_list.scroll = 519 - (MenuRig::kHeight - 66);
  rig.gui.focused_control.reset();
  rig.gui.screen_navigation_key(KeyCode::Tab, false);
  EXPECT_EQ(rig.gui.focused_control, 51u);
  rig.gui.video_list.scroll = 0;
  rig.gui.focused_control = 35;
  rig.gui.screen_navigation_key(KeyCode::Tab, false);
  EXPECT_EQ(rig.gui.focused_control, 36u);
  // Tabbing to the attack indicator row scrolls it into view.
  rig.gui.focused_control = 52;
  rig.gui.screen_navigation_key(KeyCode::Tab, false);
  EXPECT_EQ(rig.gui.focused_control, 41u);
  // Unscrolled, the row starts at y 527 and is 20 high, while the list ends at 240 - 33 = 207.
  // Showing its lower edge takes 527 + 20 - 207 = 340, just enough to bring the row in.
  EXPECT_EQ(rig.gui.video_list.scroll, 527 - (MenuRig::kHeight - 33) + 20);
}

TEST(OptionPages, LeavingPagesReportsWhatToSave) {
  struct Case {
    std::uint8_t page;
    bool video_dirty;
    bool sound_dirty;
    MenuAction action;
    std::uint8_t next;
  };
  // Both dirty flags are set apart or together to show which one a page looks at. Pages 2 to 4
  // report nothing even with unsaved video settings, since they lead back to a page that is left
  // later. Page 6 looks at the sound flag alone.
  const std::vector<Case> cases = {
      {0, true, true, MenuAction::Resume, 0},     {1, true, false, MenuAction::SaveVideo, 0},
      {1, false, true, MenuAction::None, 0},      {2, true, true, MenuAction::None, 1},
      {3, true, true, MenuAction::None, 2},       {4, true, true, MenuAction::None, 1},
      {5, true, false, MenuAction::SaveVideo, 4}, {6, true, false, MenuAction::None, 1},
      {6, false, true, MenuAction::SaveSound, 1}, {7, true, false, MenuAction::SaveVideo, 1},
      {8, true, false, MenuAction::SaveVideo, 1}, {8, false, true, MenuAction::None, 1},
  };
  for (const Case& k : cases) {
    MenuRig rig(k.page);
    rig.gui.focused_control = 35;
    rig.gui.video_dirty = k.video_dirty;
    rig.gui.sound_dirty = k.sound_dirty;
    // Escape must give the same result as leaving by the button, including Resume on the game
    // menu, where the page stays 0.
    EXPECT_EQ(rig.gui.screen_navigation_key(KeyCode::Escape, false), k.action) << int{k.page};
    EXPECT_EQ(rig.gui.page, k.next) << int{k.page};
    // Only Font Settings hands the focus back, to the search field.
    EXPECT_EQ(rig.gui.focused_control, k.page == 3 ? std::optional<std::uint64_t>(14) : std::nullopt);
  }

  // The change made on Controls stays marked while going back to Options, and is reported when
  // Options itself is left.
  MenuRig rig(kControlsPage);
  rig.click(100, 70);
  EXPECT_EQ(rig.gui.options_back(), MenuAction::None);
  EXPECT_EQ(rig.gui.options_back(), MenuAction::SaveVideo);
}

TEST(OptionPages, NothingHappensWhileAReloadIsPending) {
  MenuRig rig(kControlsPage);
  auto [sender, receiver] = unbounded_channel<Result<GuiAssets>>();
  // Nothing polls in this test, so the reload stays pending through every input below.
  rig.gui.reload = PendingReload{std::move(receiver), "en_us", PendingReload::kLanguageReload, 0};
  EXPECT_EQ(rig.click(100, 70), MenuAction::None);
  EXPECT_FALSE(rig.gui.video.toggle_sneak);
  EXPECT_EQ(rig.clicks(), 0u);
  EXPECT_EQ(rig.gui.screen_navigation_key(KeyCode::Escape, false), MenuAction::None);
  EXPECT_EQ(rig.gui.page, kControlsPage);
}

TEST(OptionPages, WheelScrollsTheListAndDropsAFocusThatLeaves) {
  MenuRig rig(kVideoPage);
  rig.gui.focused_control = 36;
  rig.gui.video_list.slider_selected = true;
  rig.gui.scroll_options_list(-1);
  // One notch is 12 pixels, and a negative amount scrolls down.
  EXPECT_EQ(rig.gui.video_list.scroll, 12);
  EXPECT_EQ(rig.gui.focused_control, 36u);
  // Six notches make 72 pixels. The row ends at 8 + 20 = 28, above the list's top at 33, so it can
  // no longer hold the focus, and its slider selection goes with it.
  rig.gui.scroll_options_list(-5);  // the row top now sits at 80 - 72 = 8
  EXPECT_EQ(rig.gui.focused_control, std::nullopt);
  EXPECT_FALSE(rig.gui.video_list.slider_selected);

  rig.gui.page = kSoundPage;
  rig.gui.scroll_options_list(-100);
  // Scrolling is clamped to the content: 229 - 174 = 55 pixels.
  EXPECT_EQ(rig.gui.sound_list.scroll, 229 - (MenuRig::kHeight - 66));
  // A NaN compares false with both limits, so a plain clamp would let it through and spoil the
  // scroll for good. The old value has to stay.
  rig.gui.scroll_options_list(std::numeric_limits<double>::quiet_NaN());
  EXPECT_EQ(rig.gui.sound_list.scroll, 229 - (MenuRig::kHeight - 66));
  rig.gui.scroll_options_list(100);
  EXPECT_EQ(rig.gui.sound_list.scroll, 0);
}

TEST(OptionPages, VolumesReachTheMixerCells) {
  MenuRig rig(kSoundPage);
  // Entry 0 is the master volume, which scales the others. The categories checked below have
  // values of their own among the 0.9s, so a cell that reads the wrong entry shows up.
  rig.gui.volumes.volumes = {0.5, 0.9, 0.9, 0.9, 0.3, 0.9, 0.7, 0.1, 0.6, 0.9, 0.8};
  rig.gui.push_volumes();
  const auto cell = [&](VolumeCellIndex index) {
    return rig.gui.volume_cells[static_cast<std::size_t>(index)]->load();
  };
  // The factors are floats before they are multiplied. The comparison is exact, so a product
  // rounded from double could fail it.
  EXPECT_EQ(cell(VolumeCellIndex::Ui), 0.8f * 0.5f);
  EXPECT_EQ(cell(VolumeCellIndex::Block), 0.3f * 0.5f);
  EXPECT_EQ(cell(VolumeCellIndex::Player), 0.1f * 0.5f);
  EXPECT_EQ(cell(VolumeCellIndex::Neutral), 0.7f * 0.5f);
  EXPECT_EQ(cell(VolumeCellIndex::Ambient), 0.6f * 0.5f);

  // A drag of the master slider moves every cell; the volume is marked unsaved.
  rig.gui.volumes.volumes[0] = 1.0;
  rig.click(centre - 155 + 4 + 151, 45);  // the middle of the master slider's 302-pixel track
  EXPECT_TRUE(rig.gui.sound_dirty);
  EXPECT_NEAR(rig.gui.volumes.volumes[0], 0.5, 1e-9);
  // Uses the volume the drag really set, because the check above accepts a value slightly off 0.5.
  EXPECT_EQ(cell(VolumeCellIndex::Ui), static_cast<float>(0.8) * static_cast<float>(rig.gui.volumes.volumes[0]));
}

TEST(OptionPages, SavesRecordTheirOutcomeAndCloseListsEveryFailure) {
  MenuRig rig(kGameMenuPage);
  std::vector<std::pair<std::string, std::string>> boxes;
  rig.gui.message_box = [&](const std::string& title, const std::string& text) { boxes.emplace_back(title, text); };
  int video_saves = 0;
  rig.gui.savers.video = [&](const VideoSettings&) -> Result<void> {
    ++video_saves;
    return std::unexpected(Error::msg("disk full").context("Cannot save settings to options.json"));
  };
  // An error with an empty message, which must be replaced by a general text or the box would show
  // a blank line.
  rig.gui.savers.sound = [](const SoundSettings&) -> Result<void> { return fail(""); };

  EXPECT_TRUE(rig.gui.save_video_settings_now());  // nothing unsaved: nothing tried
  EXPECT_EQ(video_saves, 0);
  rig.gui.video_dirty = true;
  rig.gui.sound_dirty = true;
  EXPECT_FALSE(rig.gui.save_video_settings_now());
  EXPECT_EQ(rig.gui.status_text, "Cannot save settings to options.json: disk full");
  // A failed save keeps the mark, so the settings are tried again later.
  EXPECT_TRUE(rig.gui.video_dirty);

  // Tries the sound settings even though the video save fails, then shows one box with a line for
  // each failure.
  rig.gui.save_pending_settings();
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].first, "Voxelmoor");
  EXPECT_EQ(boxes[0].second, "Cannot save settings to options.json: disk full\nCould not save sound settings");
  EXPECT_TRUE(rig.gui.video_dirty);
  EXPECT_TRUE(rig.gui.sound_dirty);

  rig.gui.savers.video = [](const VideoSettings&) -> Result<void> { return {}; };
  rig.gui.savers.sound = [](const SoundSettings&) -> Result<void> { return {}; };
  // Success clears both marks and the old error text, and opens no further box.
  rig.gui.save_pending_settings();
  EXPECT_EQ(boxes.size(), 1u);
  EXPECT_FALSE(rig.gui.video_dirty);
  EXPECT_FALSE(rig.gui.sound_dirty);
  EXPECT_EQ(rig.gui.status_text, std::nullopt);
}

// Writes each call down in order with its value, so one comparison checks what was called, what
// was left out and the sequence.
class RecordingVideo final : public PlayWindowVideo {
 public:
  bool renderer = true;
  std::vector<std::string> calls;

  bool has_renderer() const override { return renderer; }
  void restart_pacer(std::uint16_t max_fps) override { calls.push_back("pacer " + std::to_string(max_fps)); }
  void set_vsync(bool vsync) override { calls.push_back(vsync ? "vsync on" : "vsync off"); }
  void set_fov(std::uint16_t degrees) override { calls.push_back("fov " + std::to_string(degrees)); }
  void set_view_bobbing(bool enabled) override { calls.push_back(enabled ? "bob on" : "bob off"); }
};

TEST(OptionPages, ApplyingVideoSettingsTouchesOnlyWhatChanged) {
  MenuRig rig;
  RecordingVideo window;
  // Holds the settings last applied. apply_video_settings compares the GUI's settings with it and
  // brings it up to date, so equal settings lead to no calls.
  VideoSettings copy = rig.gui.video;
  apply_video_settings(&rig.gui, copy, window);
  EXPECT_TRUE(window.calls.empty());

  rig.gui.video.vsync = false;
  rig.gui.video.max_fps = 260;
  rig.gui.video.fov = 120;  // out of range in a hand-edited file
  rig.gui.video.view_bobbing = false;
  rig.gui.video.fullscreen = true;
  apply_video_settings(&rig.gui, copy, window);
  // The window gets 110 for a field of view of 120. The fullscreen change causes no call on this
  // interface, yet the copy takes it over.
  EXPECT_EQ(window.calls, (std::vector<std::string>{"vsync off", "pacer 260", "fov 110", "bob off"}));
  EXPECT_EQ(copy, rig.gui.video);

  RecordingVideo plain;
  // Without a renderer just the pacer is restarted. The changed vsync and field of view are
  // skipped, but the copy still follows the GUI.
  plain.renderer = false;
  rig.gui.video.vsync = true;
  rig.gui.video.max_fps = 30;
  rig.gui.video.fov = 80;
  apply_video_settings(&rig.gui, copy, plain);
  EXPECT_EQ(plain.calls, (std::vector<std::string>{"pacer 30"}));
  EXPECT_EQ(copy, rig.gui.video);

  VideoSettings untouched;
  // With no GUI there is nothing to compare with, so the copy has to keep its defaults.
  apply_video_settings(nullptr, untouched, plain);
  EXPECT_EQ(untouched, VideoSettings{});
}

}  // namespace
}  // namespace loam
