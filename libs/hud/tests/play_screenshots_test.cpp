#include "hud/play_screenshots.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hud/chat_submit.h"
#include "hud/game_gui.h"
#include "hud/tests/hud_fakes.h"

namespace loam {
namespace {

// Every glyph 6 wide and the space 4, so chat text positions can be counted.
Shared<GuiAssets> play_screenshots_fixed_width_assets() {
  GuiAssets assets;
  assets.force_unicode_font = true;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  // RequestScreenshot at the end expects this very folder in the renderer's queue.
  assets.game_folder = "/games/loam";
  return Shared<GuiAssets>::make(std::move(assets));
}

GameGui gui_1280x720() {
  GameGui gui = GameGui::make(play_screenshots_fixed_width_assets(), SoundSettings{}, std::nullopt);
  gui.resize(1280, 720);  // scale 3: a 427 by 240 GUI
  return gui;
}

// Holds only for scale 3: GUI x 125 becomes pixel 376, the middle of its block of three. The test
// at scale 4 moves the cursor itself.
void point(GameGui& gui, std::int32_t gx, std::int32_t gy) { gui.cursor_moved(gx * 3.0 + 1, gy * 3.0 + 1); }

class PlayScreenshotsFakeClipboard final : public ChatClipboard {
 public:
  std::vector<std::string> written;
  // While this is set, a write fails with this text and records nothing.
  std::optional<std::string> fail;
  Result<std::string> read_text() override { return std::string(); }
  Result<void> write_text(std::string_view text) override {
    if (fail) return std::unexpected(Error::msg(*fail));
    written.emplace_back(text);
    return {};
  }
};

// Only a component of exactly two dots counts. Names such as "..b" and "b.." and the single dot do
// not, so a plain search for ".." would fail here.
TEST(PathHasParentComponent, FindsParentSteps) {
  struct Case {
    const char* path;
    bool parent;
  };
  for (const Case& c : {Case{"screenshots/a.png", false}, Case{"/g/screenshots/../a.png", true}, Case{"..", true},
                        Case{"a/..b/c", false}, Case{"a/b../c", false}, Case{"./a", false}}) {
    EXPECT_EQ(path_has_parent_component(c.path), c.parent) << c.path;
  }
}

// The stamp is the tick plus 200, less the whole 50 millisecond ticks that went by, and not below
// the tick itself. 40 milliseconds are no whole tick, so 1000 gives 1200; just under a second is
// 19 ticks and gives 1181; ten seconds are 200 ticks and give 1000, as does an hour. At the top of
// the range the sum stops at the maximum instead of wrapping, and a huge duration must not
// overflow either.
TEST(ScreenshotMessage, StampsOutcomesBackByTheirDuration) {
  struct Case {
    std::uint64_t tick;
    FrameDuration elapsed;
    std::uint64_t stamp;
  };
  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  for (const Case& c :
       {Case{1000, {10, 0}, 1000}, Case{1000, {0, 40'000'000}, 1200}, Case{1000, {3600, 0}, 1000},
        Case{1000, {0, 999'999'999}, 1181}, Case{max - 5, {0, 0}, max}, Case{1000, {max, 999'999'999}, 1000}}) {
    GameGui gui = gui_1280x720();
    gui.post_screenshot_message(std::filesystem::path("/g/screenshots/a.png"), c.tick, c.elapsed);
    ASSERT_EQ(gui.chat_history.size(), 1u);
    EXPECT_EQ(gui.chat_history.back().stamp, c.stamp) << c.tick << " " << c.elapsed.seconds;
  }
}

TEST(ScreenshotMessage, SuccessCarriesThePathAndFailureTheWholeChain) {
  GameGui gui = gui_1280x720();
  gui.post_screenshot_message(std::filesystem::path("/g/screenshots/a.png"), 5, {});
  const Result<std::filesystem::path> failed = std::unexpected(Error::msg("disk full").context("cannot write a.png"));
  gui.post_screenshot_message(failed, 5, {});
  ASSERT_EQ(gui.chat_view->size(), 2u);
  EXPECT_EQ((*gui.chat_view)[0].kind, ChatKind::ScreenshotSaved);
  EXPECT_EQ(*(*gui.chat_view)[0].path, "/g/screenshots/a.png");
  EXPECT_EQ((*gui.chat_view)[1].kind, ChatKind::ScreenshotFailed);
  // The chat line keeps the error with its added context, so both the cause and the step that
  // failed can be read there.
  EXPECT_EQ(*(*gui.chat_view)[1].error, failed.error().to_string());
  EXPECT_NE((*gui.chat_view)[1].error->find("disk full"), std::string::npos);
  EXPECT_NE((*gui.chat_view)[1].error->find("cannot write a.png"), std::string::npos);

  // Two lines are there already, so 102 are posted in all. The history keeps the newest 100, and
  // the oldest one left is a b.png.
  for (int i = 0; i < 100; ++i) gui.post_screenshot_message(std::filesystem::path("/g/screenshots/b.png"), 6, {});
  EXPECT_EQ(gui.chat_history.size(), 100u);
  EXPECT_EQ(*gui.chat_history.front().path, "/g/screenshots/b.png");
}

TEST(ElementAtCursor, ChestPanelEdges) {
  GameGui gui = gui_1280x720();
  gui.screen_state = ChestScreen{};
  // A 427 by 240 GUI: the 176 by 168 chest panel starts at (125, 36).
  point(gui, 124, 100);
  EXPECT_EQ(gui.element_at_cursor(), (ContainerHit{kOutsideScreen, 0}));
  // The left edge belongs to the panel: x 125 is its first column and x 124 is still outside.
  point(gui, 125, 100);
  EXPECT_EQ(gui.element_at_cursor(), (ContainerHit{kOnScreenNoElement, 0}));
  point(gui, 125 + 8, 36 + 18);  // the first chest slot
  EXPECT_EQ(gui.element_at_cursor(), (ContainerHit{5, 0}));
  // The lower edge does not: 36 + 168 = 204 is the first row below the panel.
  point(gui, 200, 36 + 168);
  EXPECT_EQ(gui.element_at_cursor().kind, kOutsideScreen);
}

TEST(ElementAtCursor, RecipeBookPanelAndTabs) {
  // A 380 by 240 GUI: 1140 by 720 pixels at scale 3.
  GameGui gui = GameGui::make(play_screenshots_fixed_width_assets(), SoundSettings{}, std::nullopt);
  gui.resize(1140, 720);
  gui.screen_state = InventoryOwnScreen{};
  gui.recipe_book.open = true;
  // Three tabs cover 81 rows together, from top + 3 up to but not including top + 84. Another
  // number of tabs would move the lower edge checked below.
  gui.recipe_book.tabs = {0, 1, 2};
  // The inventory panel is 166 high, so top is 37.
  const std::int32_t top = (240 - 166) / 2;
  // The cases come in pairs on either side of an edge. The panel's 176 columns from 179 end with
  // 354, so 355 is outside.
  struct Case {
    std::int32_t x;
    std::int32_t y;
    std::uint8_t kind;
  };
  // The book (30 to 176) and the panel (179 to 354) leave a two-pixel gap.
  for (const Case& c : {Case{179, top + 1, kOnScreenNoElement}, Case{178, top + 1, kOutsideScreen},
                        Case{176, top + 1, kOnScreenNoElement}, Case{177, top + 1, kOutsideScreen},
                        Case{30, top + 1, kOnScreenNoElement}, Case{29, top + 1, kOutsideScreen},
                        Case{0, top + 3, kOnScreenNoElement}, Case{0, top + 2, kOutsideScreen},
                        Case{0, top + 3 + 81 - 1, kOnScreenNoElement}, Case{0, top + 3 + 81, kOutsideScreen},
                        Case{354, top + 1, kOnScreenNoElement}, Case{355, top + 1, kOutsideScreen}}) {
    point(gui, c.x, c.y);
    EXPECT_EQ(gui.element_at_cursor().kind, c.kind) << c.x << "," << c.y;
  }
  // With the book closed the panel is centred again, from 102.
  gui.recipe_book.open = false;
  point(gui, 101, top + 1);
  EXPECT_EQ(gui.element_at_cursor().kind, kOutsideScreen);
  point(gui, 102, top + 1);
  EXPECT_EQ(gui.element_at_cursor().kind, kOnScreenNoElement);

  // This GUI was given no size, so there is no layout to hit. The question must still be answered,
  // and the answer is on the screen without an element.
  GameGui zero = GameGui::make(play_screenshots_fixed_width_assets(), SoundSettings{}, std::nullopt);
  zero.screen_state = InventoryOwnScreen{};
  EXPECT_EQ(zero.element_at_cursor().kind, kOnScreenNoElement);
}

// Scale 3 is odd and becomes 4 with the forced font. That makes the GUI 1280 / 4 = 320 wide, and
// the chest panel starts at (320 - 176) / 2 = 72.
TEST(ElementAtCursor, ForcedUnicodeFontDoublesAnOddScale) {
  GameGui gui = gui_1280x720();
  gui.video.force_unicode_font = true;  // scale 4: a 320 by 180 GUI, chest panel from x 72
  gui.screen_state = ChestScreen{};
  gui.cursor_moved(71 * 4 + 1, 90 * 4 + 1);
  EXPECT_EQ(gui.element_at_cursor().kind, kOutsideScreen);
  gui.cursor_moved(72 * 4 + 1, 90 * 4 + 1);
  EXPECT_EQ(gui.element_at_cursor().kind, kOnScreenNoElement);
}

// The chat's one line sits at GUI y 192 to 200 on a 240-high GUI; text starts at x 4.
struct ChatRig {
  GameGui gui = gui_1280x720();
  std::vector<std::filesystem::path> opened;
  PlayScreenshotsFakeClipboard clipboard;

  // The opener keeps a pointer to this rig, so a rig must not be copied or moved. Links count as
  // opened when their path lands in the list; no viewer is started.
  ChatRig() {
    gui.open_screenshot = [this](const std::filesystem::path& path) -> Result<void> {
      opened.push_back(path);
      return {};
    };
    gui.chat_line.open = true;
  }
  // Overwrites the entry's stamp, so all lines of a rig carry the same one.
  void add(ChatEntry entry) {
    entry.stamp = 1200;
    gui.append_chat(std::move(entry));
  }
  void seed() {
    ChatEntry entry;
    entry.kind = ChatKind::Seed;
    entry.number = 42;
    add(entry);
  }
  void shot(const std::filesystem::path& path) {
    ChatEntry entry;
    entry.kind = ChatKind::ScreenshotSaved;
    entry.path = Shared<std::filesystem::path>::make(path);
    add(entry);
  }
  // "Seed: [" is 40 wide; "Saved screenshot as " 114.
  void click(std::int32_t gx, std::int32_t gy, bool shift) {
    // The click is judged by where the cursor stands, so the move has to come first.
    point(gui, gx, gy);
    gui.finish_chat_click(shift, clipboard);
  }
};

TEST(ChatClickInPlay, ShiftInsertsAndAPlainClickCopies) {
  ChatRig rig;
  rig.seed();
  rig.gui.chat_line.insert_text("seed ", 256);
  // Text starts at x 4 and "Seed: [" is 40 wide, so x 45 is just inside the number.
  rig.click(4 + 41, 194, true);
  EXPECT_EQ(rig.gui.chat_line.text, "seed 42");
  EXPECT_TRUE(rig.clipboard.written.empty());
  EXPECT_TRUE(rig.gui.chat_line.last_click.has_value());

  // Without Shift the number goes to the clipboard and the line stays as it was. The text waiting
  // to be copied is cleared once it is handled.
  rig.click(4 + 41, 194, false);
  EXPECT_EQ(rig.gui.chat_line.text, "seed 42");
  EXPECT_EQ(rig.clipboard.written, std::vector<std::string>{"42"});
  EXPECT_FALSE(rig.gui.chat_click_copy.has_value());
}

TEST(ChatClickInPlay, OnlyScreenshotFolderLinksOpen) {
  struct Case {
    const char* path;
    bool opens;
  };
  // The file must lie directly in a folder named exactly "screenshots", in lower case. A path with
  // a parent step is refused even where it would lead back into such a folder.
  for (const Case& c : {Case{"/g/screenshots/shot.png", true}, Case{"/g/screenshots/../shot.png", false},
                        Case{"/g/screenshots/../screenshots/shot.png", false}, Case{"/g/Screenshots/shot.png", false},
                        Case{"/g/other/shot.png", false}}) {
    ChatRig rig;
    rig.shot(c.path);
    rig.click(4 + 114 + 1, 194, false);
    EXPECT_EQ(rig.opened.size(), c.opens ? 1u : 0u) << c.path;
  }
  // Shift is for inserting text, so it opens nothing even on a good link.
  ChatRig shifted;
  shifted.shot("/g/screenshots/shot.png");
  shifted.click(4 + 114 + 1, 194, true);
  EXPECT_TRUE(shifted.opened.empty());
}

TEST(ChatClickInPlay, TheInputLineStartsPastX3) {
  ChatRig rig;
  rig.gui.chat_line.insert_text("hello", 256);
  // A click at x 3 misses the line: the text cursor stays behind the fifth letter and no drag
  // starts. One pixel further, the click sets it to 0 and starts a drag.
  rig.click(3, 235, false);
  EXPECT_FALSE(rig.gui.chat_line.dragging);
  EXPECT_EQ(rig.gui.chat_line.cursor, 5u);
  rig.click(4, 235, false);
  EXPECT_TRUE(rig.gui.chat_line.dragging);
  EXPECT_EQ(rig.gui.chat_line.cursor, 0u);
  // Reset by hand, so that the next check shows that this click starts no drag.
  rig.gui.chat_line.dragging = false;
  rig.click(4, 227, false);  // above the input line
  EXPECT_FALSE(rig.gui.chat_line.dragging);
}

TEST(ChatClickInPlay, FailuresGoToStandardErrorAndPlayGoesOn) {
  ChatRig rig;
  rig.gui.open_screenshot = [](const std::filesystem::path&) -> Result<void> {
    return std::unexpected(Error::msg("no viewer"));
  };
  rig.clipboard.fail = "clipboard busy";
  rig.shot("/g/screenshots/shot.png");
  rig.seed();
  ::testing::internal::CaptureStderr();
  // A chat line is 9 high, so the line above y 194 is hit at 185.
  rig.click(4 + 114 + 1, 185, false);  // the screenshot, now the second line from the bottom
  rig.click(4 + 41, 194, false);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("Cannot open screenshot: no viewer\n"), std::string::npos) << err;
  EXPECT_NE(err.find("Cannot copy chat text: clipboard busy\n"), std::string::npos) << err;
  EXPECT_TRUE(rig.gui.chat_line.open);
  // The waiting text is dropped although the write failed, so it is not tried again later.
  EXPECT_FALSE(rig.gui.chat_click_copy.has_value());
}

TEST(RequestScreenshot, HandsTheGameFolderToTheRenderer) {
  GameGui gui = gui_1280x720();
  testing::RecordingRenderTarget target;
  // Without a renderer the request does nothing; the one entry in the queue is from the second
  // call.
  gui.request_screenshot(nullptr);
  gui.request_screenshot(&target);
  EXPECT_EQ(target.screenshot_queue, std::vector<std::filesystem::path>{"/games/loam"});
}

}  // namespace
}  // namespace loam
