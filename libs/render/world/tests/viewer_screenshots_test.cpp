#include "render/world/viewer_screenshots.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "testing/fake_window.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

// Saves a one-pixel software frame and waits for its outcome.
std::optional<gpu::TakenScreenshotResult> shoot(ViewerScreenshotService& service, const std::filesystem::path& folder) {
  const Result<void> sent = gpu::save_software_screenshot(service.channels(), {0x102030u}, 1, 1, folder);
  EXPECT_TRUE(sent) << sent.error().to_string();
  std::optional<gpu::TakenScreenshotResult> taken;
  testing::wait_until([&] { return (taken = viewer_screenshots::take_finished(service)).has_value(); });
  return taken;
}

TEST(ViewerScreenshots, EachResultWakesTheLoopOnlyWhileTheWindowLives) {
  testing::TempDir dir;
  auto wakes = std::make_shared<std::atomic<int>>(0);
  Result<ViewerScreenshotService> service = viewer_screenshots::start_service(platform::Waker([wakes] { ++*wakes; }));
  ASSERT_TRUE(service) << service.error().to_string();

  // No window yet: the file is written, nobody is woken.
  std::optional<gpu::TakenScreenshotResult> first = shoot(*service, dir.path());
  ASSERT_TRUE(first && first->result.outcome) << (first ? first->result.outcome.error().to_string() : "no result");
  EXPECT_TRUE(std::filesystem::exists(*first->result.outcome));
  EXPECT_EQ(first->result.outcome->parent_path(), dir / "screenshots");
  EXPECT_EQ(*wakes, 0);

  testing::FakeEventLoop loop;
  std::optional<platform::WindowHandle> window = *loop.create_window({});
  viewer_screenshots::set_window(*service, *window);
  ASSERT_TRUE(shoot(*service, dir.path()));
  EXPECT_EQ(*wakes, 1);

  // The service holds the window only weakly: once the viewer lets it go, results wake nothing.
  window.reset();
  ASSERT_TRUE(shoot(*service, dir.path()));
  EXPECT_EQ(*wakes, 1);
}

}  // namespace
}  // namespace loam
