// The real program on a virtual X display with the software Vulkan driver: the menu is drawn on the
// GPU, and its F2 screenshot matches what the software drawing shows for the same frame.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "app/tests/program_lifetime.h"
#include "app/tests/program_title.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

TEST(ProgramGpu, TheMenuIsDrawnOnTheGpuAndItsScreenshotMatchesTheSoftwareFrame) {
  LOAM_NEED_PROGRAM_TOOLS();
  testing::TempDir dir;
  const testing::TitleRun gpu =
      testing::run_title_program(dir, "gpu", fmt::format("VK_ICD_FILENAMES='{}'", testing::kLavapipe));
  ASSERT_EQ(gpu.exit_code, 0) << gpu.log << gpu.err;
  EXPECT_EQ(testing::exit_fault(gpu.err), std::nullopt);
  EXPECT_EQ(gpu.err.find("Menu GPU unavailable"), std::string::npos) << gpu.err;
  // Without a Vulkan driver the menu falls back to drawing in software.
  const testing::TitleRun software =
      testing::run_title_program(dir, "software", "VK_ICD_FILENAMES=/nonexistent/icd.json");
  ASSERT_EQ(software.exit_code, 0) << software.log << software.err << testing::read_text(dir / "software" / "stdout");
  EXPECT_EQ(testing::exit_fault(software.err), std::nullopt);
  ASSERT_TRUE(gpu.screenshot && software.screenshot);
  ASSERT_EQ(gpu.screenshot->width, 1280u);
  ASSERT_EQ(gpu.screenshot->height, 720u);
  ASSERT_EQ(software.screenshot->width, 1280u);
  ASSERT_EQ(software.screenshot->height, 720u);

  testing::expect_same_title(*software.screenshot, *gpu.screenshot);
}

}  // namespace
}  // namespace loam
