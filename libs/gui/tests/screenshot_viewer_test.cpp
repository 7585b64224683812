#include "gui/screenshot_viewer.h"

#include <gtest/gtest.h>

#include <string>

namespace loam {
namespace {

TEST(ScreenshotViewer, APathWithANullCharacterIsRefusedBeforeAnyThread) {
  // The length 9 keeps the null and ".png"; a bare literal would end at "shot".
  const std::filesystem::path path(std::string("shot\0.png", 9));
  const Result<void> opened = screenshot_viewer::open(path);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().to_string(), "screenshot path contains a null character");
}

TEST(ScreenshotViewer, TheTaskReportsAFailedOpenWithItsCode) {
  std::filesystem::path seen;
  ::testing::internal::CaptureStderr();
  screenshot_viewer::run("/shots/a b.png", [&](const std::filesystem::path& p) {
    seen = p;
    return 3;
  });
  // Code 0 means success and adds nothing to stderr.
  screenshot_viewer::run("/shots/ok.png", [](const std::filesystem::path&) { return 0; });
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Windows could not open screenshot (error 3)\n");
  EXPECT_EQ(seen, "/shots/a b.png");
}

}  // namespace
}  // namespace loam
