#include "app/tests/program_no_gpu.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

#include "app/tests/program_messages.h"
#include "app/tests/program_script.h"
#include "gui/settings.h"
#include "models/demo_atlas.h"
#include "platform/testing/process.h"
#include "testing/play_installation.h"
#include "testing/png.h"
#include "testing/result_text.h"

namespace loam::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::int32_t kWidth = 1280, kHeight = 720;

// At scale 3 (GUI 427 by 240): Singleplayer under (400, 340) on the title; the world icons under
// x 230 on the list, Play Demo World under (402, 666), Cancel under (876, 666); Quit Game under
// (792, 606) on the title. Standard error holds one "could not initialize a graphics backend:" line
// for each play window that could not start; the list is captured after each.
constexpr std::string_view kSteps = R"SH(
title() { wait_for 400 340 'srgb(255,0,0)' 'srgb(0,0,255)'; }
# Until standard error holds $1 reports of a play window that could not start.
wait_reports() { wait_lines "$DIR/stderr" 'could not initialize a graphics backend:' "$1" "report $1" 4; }

title
xdotool mousemove 400 340 click 1
wait_for 230 140 'srgb(0,255,0)'
xdotool mousemove 500 140 click --repeat 2 --delay 120 1
wait_reports 1
# The list again, with the first row's icon, once the menu has drawn it.
wait_for 230 140 'srgb(0,255,0)'
sleep 1
shot saved_world
xdotool mousemove 402 666 click 1
wait_reports 2
wait_for 230 140 'srgb(0,255,0)'
sleep 1
shot demo_world
xdotool mousemove 876 666 click 1
title
xdotool mousemove 792 606 click 1
wait $P
echo $? >"$DIR/exit_code"
P=
)SH";

}  // namespace

NoDriverRun run_without_a_vulkan_driver(const TempDir& dir, const fs::path& program, int limit_seconds) {
  const fs::path root = dir.path();
  const fs::path game = root / "game";
  const fs::path pack = root / "pack";
  rich_play_installation().write(game);
  write_play_world(game / "saves" / "Outdoors");
  write_file(game / "saves" / "Outdoors" / "icon.png", solid_png(64, 64, {0, 255, 0, 255}));
  write_file(pack / "pack.tdmeta", R"({"pack": {"description": "No driver"}})");
  write_file(pack / "assets/voxelmoor/textures/gui/sprites/widget/button.png", solid_png(1, 1, {255, 0, 0, 255}));
  write_file(pack / "assets/voxelmoor/textures/gui/sprites/widget/button_highlighted.png",
             solid_png(1, 1, {0, 0, 255, 255}));
  // The demo world's block textures, so that the demo opens and reaches its window.
  for (const std::string& name : resources::demo_texture_names()) {
    write_file(pack / "assets/voxelmoor/textures/block" / name, solid_png(16, 16, {120, 120, 120, 255}));
  }
  Settings settings;
  settings.video.render_distance = 2;
  settings.video.panorama_speed = 0;
  write_file(root / "appdata" / "VoxelmoorLoam" / "options.json", settings.to_json()->dump());
  write_file(root / "drive.sh", own_display_script(kSteps));

  // The whole run is bounded: `timeout` ends its process group, the display server and the program
  // included.
  const std::string command = fmt::format(
      "env VK_ICD_FILENAMES='{}' PROGRAM='{}' GAME='{}' PACK='{}' DIR='{}' APPDATA='{}' LIMIT={} timeout -k 10 {} "
      "sh '{}' >'{}' 2>&1",
      (root / "no-driver.json").string(), program.string(), game.string(), pack.string(), root.string(),
      (root / "appdata").string(), limit_seconds, limit_seconds, (root / "drive.sh").string(),
      (root / "driver.log").string());
  NoDriverRun run;
  run.status = run_shell(command);
  run.log = read_text(root / "driver.log");
  run.err = read_text(root / "stderr");
  if (const std::string code = read_text(root / "exit_code"); !code.empty()) run.exit_code = std::stoi(code);
  for (const std::string name : {"saved_world", "demo_world"}) {
    const std::string bytes = read_text(root / (name + ".png"));
    Result<GuiImage> image =
        decode_png_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (image && image->width == kWidth && image->height == kHeight) run.captures[name] = std::move(*image);
  }
  return run;
}

void expect_the_list_shows_why_play_could_not_start(const NoDriverRun& run, std::string_view direct3d12_reason) {
  // One report for each window, whole: the reason of every back end tried.
  std::vector<std::string> reports;
  for (const std::string& line : lines_of(run.err)) {
    if (line.starts_with("could not initialize")) reports.push_back(line);
  }
  ASSERT_EQ(reports.size(), 2u) << run.describe();
  for (const std::string& report : reports)
    EXPECT_EQ(report, "could not initialize a graphics backend:") << run.describe();
  EXPECT_NE(run.err.find("\nVulkan: "), std::string::npos) << run.describe();

  // The list shows the whole reason, one back end's attempt a line, not the menu's own notice that it
  // draws in software, which goes to standard error while the band is taken.
  std::vector<std::string> reason;
  for (const std::string& line : lines_of(run.err)) {
    if (reason.empty()) {
      if (const std::size_t at = line.find("could not initialize a graphics backend:"); at != std::string::npos)
        reason.push_back(line.substr(at));
    } else if (line.starts_with("DirectX 12: ") || line.starts_with("Vulkan: ")) {
      reason.push_back(line);
    } else {
      break;
    }
  }
  ASSERT_GE(reason.size(), 2u) << run.describe();
  for (const std::string name : {"saved_world", "demo_world"}) {
    const auto found = run.captures.find(name);
    ASSERT_NE(found, run.captures.end()) << name << "\n" << run.describe();
    const std::vector<std::string> shown = status_band_lines(found->second, StatusFont::Play);
    EXPECT_EQ(joined_lines(shown), as_play_font_reads(joined_lines(reason)))
        << name << ": " << fmt::format("{}", fmt::join(shown, " | "));
    EXPECT_NE(joined_lines(shown).find(fmt::format("DIRECTX 12: {}", direct3d12_reason)), std::string::npos)
        << name << ": " << fmt::format("{}", fmt::join(shown, " | "));
  }
  EXPECT_NE(run.err.find("Graphics device unavailable; using software rendering: "), std::string::npos);
}

}  // namespace loam::testing
