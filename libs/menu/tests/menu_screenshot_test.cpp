/*
 * Follows a screenshot request through MenuApp on a fake event loop: a key or take_screenshot puts
 * it in the app's queue, a presented frame fulfils it, and collect_screenshot_results brings the
 * writer's outcomes into its log. The writer is shared by the app and the model, so it outlasts
 * the app. Besides saved files, the tests cover a full queue, closing with requests left and a
 * writer that fails to start.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "menu_fixture.h"
#include "resources/png.h"
#include "testing/result_text.h"

namespace loam::menu_test {
namespace {

using platform::KeyCode;
using ::testing::ElementsAre;
namespace ev = platform::event;

// Turns each logged result into one string, the bare file name on success or the error text on
// failure, in log order, so that both kinds compare as plain text.
std::vector<std::string> outcomes(const MenuScreenshotWriter& writer) {
  std::vector<std::string> texts;
  for (const gpu::ScreenshotResult& result : writer.log.results) {
    texts.push_back(result.outcome ? result.outcome->filename().string() : result.outcome.error().to_string());
  }
  return texts;
}

// Sends the release as well, so two calls in a row are two separate presses and not one held key.
void menu_screenshot_press(FakeEventLoop& loop, KeyCode code) {
  loop.push(ev::KeyboardInput{code, platform::ElementState::Pressed, false, std::nullopt});
  loop.push(ev::KeyboardInput{code, platform::ElementState::Released, false, std::nullopt});
}

TEST_F(MenuAppTest, F2InSoftwareDrawingSavesConsecutivePresentedFrames) {
  model.gui_assets = minimal_assets();
  model.screen = MenuScreen::Title;
  model.game_folder = dir / "game";
  MenuApp app(model, loop.waker());
  bool pressed = false;
  std::size_t frames_at_press = 0;
  const Result<void> ran = run_until(loop, app, [&] {
    // The condition runs again and again while the loop turns; the flag makes the keys go in only
    // once, after a first frame is up and the writer exists.
    if (!pressed && last_frame(loop) && app.screenshot_writer) {
      pressed = true;
      // Taken before the keys are queued: the pixel search below starts here, so an older frame
      // cannot count as a match.
      frames_at_press = loop.window().frames.size();
      menu_screenshot_press(loop, KeyCode::F2);
      menu_screenshot_press(loop, KeyCode::F2);
    }
    // Outcomes reach the log through this call, so it has to be repeated until both are in.
    if (app.screenshot_writer) menu::collect_screenshot_results(**app.screenshot_writer);
    return pressed && app.screenshot_writer && (*app.screenshot_writer)->log.results.size() == 2;
  });
  ASSERT_TRUE(ran) << ran.error().to_string();
  ASSERT_TRUE(model.screenshot_writer);
  EXPECT_TRUE(Shared<MenuScreenshotWriter>::same(*model.screenshot_writer, *app.screenshot_writer));
  const MenuScreenshotWriter& writer = **app.screenshot_writer;
  const std::vector<std::string> names = outcomes(writer);
  ASSERT_EQ(names.size(), 2u);
  EXPECT_TRUE(names[0].ends_with(".png")) << names[0];
  EXPECT_NE(names[0], names[1]);
  EXPECT_TRUE(app.screenshot_queue.empty());

  // Each file holds a frame that was presented after the key, pixel for pixel.
  for (const gpu::ScreenshotResult& result : writer.log.results) {
    EXPECT_EQ(result.outcome->parent_path(), dir / "game" / "screenshots");
    const RgbaImage image = png::decode_rgba(testing::read_file(*result.outcome), 4096, 1 << 26).value();
    // The picture has the window's full size, not the 427 by 240 of the GUI.
    ASSERT_EQ(image.width, 1280u);
    ASSERT_EQ(image.height, 720u);
    bool found = false;
    for (std::size_t f = frames_at_press; f < loop.window().frames.size() && !found; ++f) {
      const PresentedFrame& frame = loop.window().frames[f];
      bool same = true;
      for (std::size_t i = 0; i < frame.pixels.size() && same; ++i) {
        // A presented pixel is packed as 0xRRGGBB while the decoded image holds separate R, G, B,
        // A bytes: 0x123456 must match 0x12, 0x34, 0x56 and an alpha of 255.
        const std::uint32_t p = frame.pixels[i];
        same = image.pixels[i * 4] == ((p >> 16) & 0xFF) && image.pixels[i * 4 + 1] == ((p >> 8) & 0xFF) &&
               image.pixels[i * 4 + 2] == (p & 0xFF) && image.pixels[i * 4 + 3] == 255;
      }
      found = same;
    }
    EXPECT_TRUE(found) << result.outcome->string();
  }
  app.close();
}

TEST_F(MenuAppTest, TheQueueHoldsFourAndClosingAnswersWhatIsLeft) {
  model.gui_assets = minimal_assets();
  MenuApp app(model, loop.waker());
  ::testing::internal::CaptureStderr();
  // Called directly instead of running the loop, so no frame is presented and the requests below
  // stay in the queue.
  app.resumed(loop);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(app.screenshot_writer);
  for (int i = 0; i < 3; ++i) menu::take_screenshot(app);
  EXPECT_EQ(app.screenshot_queue.size(), 3u);
  EXPECT_FALSE(model.status_message);
  menu::take_screenshot(app);
  EXPECT_EQ(app.screenshot_queue.size(), 4u);
  EXPECT_TRUE(app.frame_wanted);
  // The fifth request is refused with a message and leaves the four queued ones alone.
  menu::take_screenshot(app);
  EXPECT_EQ(model.status_message, "Screenshot queue is full");
  EXPECT_EQ(app.screenshot_queue.size(), 4u);

  app.screenshot_queue.resize(2);
  // A handle of the test's own, taken before closing, through which the log can be read
  // afterwards.
  const Shared<MenuScreenshotWriter> writer = *app.screenshot_writer;
  app.close();
  menu::collect_screenshot_results(*writer);
  EXPECT_THAT(outcomes(*writer),
              ElementsAre("menu closed before taking screenshot", "menu closed before taking screenshot"));
  // The model keeps the writer for the next menu run.
  EXPECT_TRUE(model.screenshot_writer);
}

TEST_F(MenuAppTest, AWriterThatCannotStartLeavesTheMenuRunning) {
  model.gui_assets = minimal_assets();
  // Replaces the way the writer is started with one that fails, as if no thread could be created.
  model.screenshot_writer_starter = [] {
    return Result<Shared<MenuScreenshotWriter>>(
        std::unexpected(Error::msg("no threads").context("cannot start screenshot writer")));
  };
  MenuApp app(model, loop.waker());
  ::testing::internal::CaptureStderr();
  app.resumed(loop);
  ::testing::internal::GetCapturedStderr();
  ASSERT_TRUE(app.window);
  // The failed start is not treated as an error of the app: the window is there and only
  // screenshots are refused.
  EXPECT_FALSE(app.error);
  menu::take_screenshot(app);
  EXPECT_EQ(model.status_message, "Screenshot writer unavailable");
  EXPECT_TRUE(app.screenshot_queue.empty());
  app.close();
}

}  // namespace
}  // namespace loam::menu_test
