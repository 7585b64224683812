#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>

#include "gui/gui_image.h"
#include "testing/temp_dir.h"

namespace loam::testing {

// A run of the program (the Linux one, or the Windows one through a Wine launcher) on a virtual X
// display of its own without any Vulkan driver: the menu draws in software, and a saved world and the
// demo world, whose play windows cannot start their graphics device, bring the world list back.
struct NoDriverRun {
  int status = -1;
  int exit_code = -1;
  std::string log, err;
  std::map<std::string, GuiImage> captures;  // "saved_world" and "demo_world": the list after each
  std::string describe() const { return log + "\n--- stderr\n" + err; }
};

// The whole run is bounded by `limit_seconds`.
NoDriverRun run_without_a_vulkan_driver(const TempDir& dir, const std::filesystem::path& program, int limit_seconds);

// Each play window's failure is on standard error once, whole, and the list shows all of its reason,
// each back end's attempt, on the status band, the Direct3D 12 attempt's reason (as the band shows it)
// among them.
void expect_the_list_shows_why_play_could_not_start(const NoDriverRun& run, std::string_view direct3d12_reason);

}  // namespace loam::testing
