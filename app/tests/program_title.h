#pragma once

// The real program's title screen on a virtual X display with the software Vulkan driver, shown and
// saved with F2 as a player would, then left by "Quit Game": the GPU tests of the Linux program and
// of the Windows one under Wine compare these screenshots.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "gui/gui_image.h"
#include "testing/temp_dir.h"

namespace loam::testing {

inline constexpr std::string_view kLavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";

struct TitleRun {
  // The driving script's: 0 once the screenshot was taken and the program ended with exit code 0.
  int exit_code = -1;
  std::string log;
  std::string err;
  std::optional<GuiImage> screenshot;
};

// One run of the program on a fresh copy of the game folder and settings in `dir / name`; `env` is put
// in front, `program` starts it (empty: the Linux build's).
TitleRun run_title_program(const TempDir& dir, std::string_view name, std::string_view env,
                           const std::filesystem::path& program = {});

// Compares two title screens of the same installation pixel by pixel, the band of status lines at the
// foot left out.
void expect_same_title(const GuiImage& want_frame, const GuiImage& got_frame);

}  // namespace loam::testing
