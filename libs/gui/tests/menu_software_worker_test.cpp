/*
 * Drives the software menu renderer with its real worker thread, along with the helpers that blend
 * an overlay and present a finished frame. A request goes in, the worker draws it and calls the
 * redraw callback, and the test collects the frame by polling. RedrawProbe can be that callback:
 * holding it stops the worker at a known point, so a waiting request can be replaced without
 * relying on timing. The tests build the probe before the renderer, because the callback points
 * into it.
 */
#include "gui/menu_software_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "testing/wait.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

// Counts redraw requests and can hold the worker inside one of them.
class RedrawProbe {
 public:
  RequestRedraw callback() {
    return [this] {
      std::unique_lock lock(mutex_);
      // Counted before the wait, so that wait_for sees the worker arrive while it is held. Waiting
      // gives up the mutex, which lets the other methods in.
      ++count_;
      changed_.notify_all();
      changed_.wait(lock, [&] { return !holding_; });
    };
  }
  void hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex_);
      holding_ = false;
    }
    // The held worker and a waiting test may sleep on the same condition variable, so all are
    // woken and recheck their own condition.
    changed_.notify_all();
  }
  bool wait_for(int count) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, 10s, [&] { return count_ >= count; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
  bool holding_ = false;
};

Shared<Canvas> overlay_of(std::uint32_t width, std::uint32_t height, std::uint32_t stored) {
  Canvas canvas(width, height);
  std::fill(canvas.pixels.begin(), canvas.pixels.end(), stored);
  return Shared<Canvas>::make(std::move(canvas));
}

MenuFrameRequest request(std::uint64_t generation, Shared<Canvas> overlay, std::uint32_t size = 4) {
  MenuFrameRequest r;
  r.width = size;
  r.height = size;
  r.generation = generation;
  r.overlay = std::move(overlay);
  return r;
}

Shared<GuiAssets> panorama_assets(std::uint32_t shade) {
  GuiAssets assets;
  for (int f = 0; f < 6; ++f) {
    GuiImage face = GuiImage::blank(4, 4);
    // With shade 0 the pixels climb from 0xFF000000 to 0xFF00F000, so a face is not flat and a
    // blur has something to change.
    for (std::uint32_t i = 0; i < 16; ++i) face.set_rgba(i % 4, i / 4, 0xFF000000u | (i * 16 + shade) << 8 | shade);
    assets.panorama_faces.push_back(std::move(face));
  }
  assets.panorama_overlay = GuiImage::filled(1, 1, 0x00000000);
  return Shared<GuiAssets>::make(std::move(assets));
}

MenuFrame wait_frame(SoftwareMenuRenderer& renderer) {
  MenuFrame arrived;
  const bool taken = testing::wait_until([&] {
    auto frame = renderer.take_frame();
    EXPECT_TRUE(frame.has_value());
    // An error ends the wait, with the failure already recorded, and the caller gets a default
    // MenuFrame. A good result without a frame keeps polling.
    if (!frame || !*frame) return !frame.has_value();
    arrived = std::move(**frame);
    return true;
  });
  if (!taken) ADD_FAILURE() << "no frame arrived";
  return arrived;
}

TEST(OverlayComposite, ScalesRunsAndBlendsTranslucentPixels) {
  Canvas overlay(2, 2);
  overlay.pixels = {0x80FFFFFF, 0xFF00FF00, 0x00FFFFFF, 0xFF0000FF};
  std::vector<std::uint32_t> frame(5 * 5, 0x00000000);
  // At scale 2 the overlay spans 4 of the 5 pixels on a side, so row and column 4 test the
  // leftover. White at alpha 0x80 over black gives 0x80 in each channel, and the blended pixel is
  // opaque.
  software_menu_worker::composite_overlay(frame, 5, 5, overlay, 2);
  // Rows and columns 0-1 read overlay (0, 0); the last run of each row and column covers the rest.
  EXPECT_EQ(frame[0], 0xFF808080u);
  EXPECT_EQ(frame[1 * 5 + 1], 0xFF808080u);
  EXPECT_EQ(frame[2], 0xFF00FF00u);
  EXPECT_EQ(frame[4], 0xFF00FF00u);
  EXPECT_EQ(frame[2 * 5 + 0], 0x00000000u);  // alpha 0 leaves the background
  EXPECT_EQ(frame[4 * 5 + 4], 0xFF0000FFu);
}

TEST(Presentation, OnlyMatchingFramesAreShownWithoutAlpha) {
  class FakePresenter : public FramebufferPresenter {
   public:
    std::uint32_t width() const override { return w; }
    std::uint32_t height() const override { return h; }
    void resize(std::uint32_t width, std::uint32_t height) override {
      w = width;
      h = height;
      // Filled with a value the frame does not hold, so a pixel left unwritten would show in the
      // comparison.
      pixels.assign(std::size_t{w} * h, 0xDEADBEEF);
      ++resizes;
    }
    std::span<std::uint32_t> buffer() override { return pixels; }
    void present() override { ++presents; }
    std::uint32_t w = 0, h = 0;
    std::vector<std::uint32_t> pixels;
    int resizes = 0, presents = 0;
  } presenter;
  const MenuFrame frame{{0x80112233, 0xFF445566}, 2, 1, 7};
  // First only the width differs, 3 against 2, then only the generation, 8 against 7. Either one
  // keeps the frame off the window.
  EXPECT_FALSE(software_menu_worker::present_frame(presenter, frame, 3, 1, 7));
  EXPECT_FALSE(software_menu_worker::present_frame(presenter, frame, 2, 1, 8));
  EXPECT_EQ(presenter.presents, 0);
  EXPECT_TRUE(software_menu_worker::present_frame(presenter, frame, 2, 1, 7));
  // The buffer is already 2x1, so this call presents again without a resize.
  EXPECT_TRUE(software_menu_worker::present_frame(presenter, frame, 2, 1, 7));
  EXPECT_EQ(presenter.pixels, (std::vector<std::uint32_t>{0x112233, 0x445566}));
  EXPECT_EQ(presenter.resizes, 1);
  EXPECT_EQ(presenter.presents, 2);
}

TEST(SoftwareMenuRenderer, DrawsOverlayOverABlackBackgroundWithoutAssets) {
  RedrawProbe probe;
  auto renderer = SoftwareMenuRenderer::start(probe.callback());
  ASSERT_TRUE(renderer.has_value());
  Canvas overlay(2, 2);
  overlay.pixels = {0xFFFF0000, 0, 0, 0x80FFFFFF};
  ASSERT_TRUE(renderer->request_frame(request(1, Shared<Canvas>::make(std::move(overlay)))));
  const MenuFrame frame = wait_frame(*renderer);
  EXPECT_EQ(frame.generation, 1u);
  EXPECT_EQ(frame.width, 4u);
  ASSERT_EQ(frame.pixels.size(), 16u);
  EXPECT_EQ(frame.pixels[0], 0xFFFF0000u);
  EXPECT_EQ(frame.pixels[2], 0u);
  EXPECT_EQ(frame.pixels[15], 0xFF808080u);
  // Taking a frame hands it over, so the next take succeeds with nothing in it.
  auto again = renderer->take_frame();
  ASSERT_TRUE(again.has_value());
  EXPECT_FALSE(again->has_value());
}

TEST(SoftwareMenuRenderer, TwoPostsBeforeTheWorkerWakesGiveOneFrameOfTheLater) {
  RedrawProbe probe;
  auto renderer = SoftwareMenuRenderer::start(probe.callback());
  ASSERT_TRUE(renderer.has_value());
  probe.hold();
  ASSERT_TRUE(renderer->request_frame(request(1, overlay_of(1, 1, 0xFF000001))));
  ASSERT_TRUE(probe.wait_for(1));  // the worker now waits inside its redraw request
  (void)wait_frame(*renderer);
  const Shared<Canvas> first = overlay_of(1, 1, 0xFF000002);
  ASSERT_TRUE(renderer->request_frame(request(2, first)));
  ASSERT_TRUE(renderer->request_frame(request(3, overlay_of(1, 1, 0xFF000003))));
  EXPECT_EQ(first.use_count(), 1u);  // the replaced request let go of its overlay
  probe.release();
  const MenuFrame frame = wait_frame(*renderer);
  EXPECT_EQ(frame.generation, 3u);
  EXPECT_EQ(frame.pixels[0], 0xFF000003u);
  ASSERT_TRUE(probe.wait_for(2));
  // Gives an unwanted extra frame time to appear before the check that there is none.
  std::this_thread::sleep_for(20ms);
  auto none = renderer->take_frame();
  ASSERT_TRUE(none.has_value());
  EXPECT_FALSE(none->has_value());
}

TEST(SoftwareMenuRenderer, StillBackgroundCacheFollowsItsKey) {
  RedrawProbe probe;
  auto renderer = SoftwareMenuRenderer::start(probe.callback());
  ASSERT_TRUE(renderer.has_value());
  // Fully transparent, so the compared pixels are background alone.
  const Shared<Canvas> clear = overlay_of(1, 1, 0);
  auto post = [&](std::uint64_t generation, Shared<GuiAssets> assets, std::uint8_t blur) {
    MenuFrameRequest r = request(generation, clear, 8);
    r.assets = std::move(assets);
    r.panorama_still = true;
    r.blur_background = true;
    r.menu_blur = blur;
    EXPECT_TRUE(renderer->request_frame(std::move(r)));
    return wait_frame(*renderer).pixels;
  };
  const Shared<GuiAssets> dark = panorama_assets(0);
  const auto sharp = post(1, dark, 0);
  // A new generation alone leaves the picture as it was. After this, blur and assets change one at
  // a time, and a cache that ignored either would return the old background.
  EXPECT_EQ(post(2, dark, 0), sharp);
  const auto blurred = post(3, dark, 3);
  EXPECT_NE(blurred, sharp);
  EXPECT_NE(post(4, panorama_assets(90), 3), blurred);
  for (std::uint32_t p : sharp) EXPECT_EQ(p >> 24, 0xFFu);
}

TEST(SoftwareMenuRenderer, StoppedRendererRefusesPosts) {
  RedrawProbe probe;
  auto renderer = SoftwareMenuRenderer::start(probe.callback());
  ASSERT_TRUE(renderer.has_value());
  renderer->stop();
  auto refused = renderer->request_frame(request(1, overlay_of(1, 1, 0)));
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "software menu renderer stopped");
}

TEST(SoftwareMenuRenderer, WorkerFailureIsReportedOnTake) {
  std::atomic<int> calls{0};
  auto renderer = SoftwareMenuRenderer::start([&calls] {
    if (calls.fetch_add(1) == 0) throw std::runtime_error("window gone");
  });
  ASSERT_TRUE(renderer.has_value());
  ASSERT_TRUE(renderer->request_frame(request(1, overlay_of(1, 1, 0))));
  // The first call throws on the worker and a second follows that failure. Waiting for it keeps
  // the takes below from running too early.
  ASSERT_TRUE(testing::wait_until([&] { return calls.load() >= 2; }));
  // Taken twice because the error has to stay, not be used up by the first reader.
  for (int take = 0; take < 2; ++take) {
    auto frame = renderer->take_frame();
    ASSERT_FALSE(frame.has_value());
    EXPECT_EQ(frame.error().message(), "software menu renderer stopped unexpectedly");
  }
  EXPECT_FALSE(renderer->request_frame(request(2, overlay_of(1, 1, 0))).has_value());
}

}  // namespace
}  // namespace loam
