#include "app/tests/program_no_gpu.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <span>
#include <string_view>
#include <vector>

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
// (792, 606) on the title. Standard error holds one "Voxelmoor Loam: " line for each play window
// that could not start; the list is captured after each.
constexpr std::string_view kSteps = R"SH(
title() { wait_for 400 340 'srgb(255,0,0)' 'srgb(0,0,255)'; }
# Until standard error holds $1 reports of a play window that could not start.
wait_reports() { wait_lines "$DIR/stderr" 'Voxelmoor Loam: ' "$1" "report $1" 4; }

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

// The status line at the foot of the list (GUI rows 228 to 239, its glyphs from row 232), read at
// scale 3 from the pixels of the status text's own colour: 0x8282FF as the canvas takes its colour
// words, red in the low byte.
std::string status_line(const GuiImage& image) {
  const auto inked = [&](std::int32_t gx, std::int32_t gy) {
    if (gx < 0 || gy < 0 || gx >= kWidth / 3 || gy >= kHeight / 3) return false;
    return (image.rgba_at(static_cast<std::uint32_t>(gx * 3 + 1), static_cast<std::uint32_t>(gy * 3 + 1)) &
            0xFFFFFFu) == 0x8282FFu;
  };
  constexpr std::int32_t kGlyphTop = 240 - 12 + 4;
  for (std::int32_t left = 0; left < kWidth / 3; ++left) {
    for (std::int32_t row = 0; row < 5; ++row) {
      if (inked(left, kGlyphTop + row)) return read_play_text(inked, left, kGlyphTop, kWidth / 3 - left);
    }
  }
  return {};
}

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

void expect_the_list_shows_why_play_could_not_start(const NoDriverRun& run) {
  // One report for each window, whole: the reason of every back end tried.
  std::vector<std::string> reports;
  for (const std::string& line : lines_of(run.err)) {
    if (line.starts_with("Voxelmoor Loam: ")) reports.push_back(line);
  }
  ASSERT_EQ(reports.size(), 2u) << run.describe();
  for (const std::string& report : reports)
    EXPECT_EQ(report, "Voxelmoor Loam: could not initialize a graphics backend:") << run.describe();
  EXPECT_NE(run.err.find("\nVulkan: "), std::string::npos) << run.describe();

  // The list shows the start of the reason, not the menu's own notice that it draws in software,
  // which goes to standard error while the line is taken.
  for (const std::string name : {"saved_world", "demo_world"}) {
    const auto found = run.captures.find(name);
    ASSERT_NE(found, run.captures.end()) << name << "\n" << run.describe();
    const std::string shown = status_line(found->second);
    EXPECT_TRUE(
        shown.starts_with("COULD NOT INITIALIZE A GRAPHICS BACKEND: DIRECTX 12: DIRECT3D 12 IS NOT AVAILABLE "
                          "IN THIS BUILD VULKAN"))
        << name << ": " << shown;
  }
  EXPECT_NE(run.err.find("Graphics device unavailable; using software rendering: "), std::string::npos);
}

}  // namespace loam::testing
