#include "app/tests/program_lifetime.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/tests/program_frames.h"
#include "app/tests/saved_player.h"
#include "gui/settings.h"
#include "models/demo_atlas.h"
#include "platform/testing/process.h"
#include "resources/png.h"
#include "testing/gui_asset_fixture.h"
#include "testing/play_installation.h"
#include "testing/png.h"

namespace loam::testing {
namespace {

constexpr std::string_view kLavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";

// Shell helpers of both scripts. At scale 3 in 1280 x 720: the title's Options button is under
// (345, 585) and its Quit Game under (792, 600); the world list's Play Demo World under (190, 645);
// the game menu's Quit to Title under (350, 530). Buttons are red, highlighted ones blue; each point
// lies beside the button's text, whose glyphs are white. A dead program is told from a live one by /proc, since a
// child that has ended stays a zombie for `kill -0` until it is waited for.
constexpr std::string_view kHelpers = R"SH(
window() { timeout 10 xdotool search --name "Voxelmoor 26.3" 2>/dev/null | tail -n 1; }
probe() {
  W=$(window)
  [ -n "$W" ] && timeout 10 import -window "$W" "$DIR/shot.png" 2>/dev/null &&
    timeout 10 convert "$DIR/shot.png" -format "%[pixel:p{$1,$2}]" info:
}
alive() { [ -n "$P" ] && s=$(cut -d' ' -f3 "/proc/$P/stat" 2>/dev/null) && [ -n "$s" ] && [ "$s" != Z ]; }
# A program still running is shown with its threads' stacks, for a hang.
report() {
  echo "run $RUN: $1 (the last probe saw '$v' in window $W of: $(timeout 5 xdotool search --name "Voxelmoor 26.3" 2>/dev/null | tr '\n' ' '))"
  cat "$DIR/stderr"
  if alive && command -v gdb >/dev/null 2>&1; then timeout 60 gdb -p $P -batch -ex "thread apply all bt" 2>&1 | tail -n 200; fi
  exit "${2:-3}"
}
wait_button() {
  END=$(( $(date +%s) + 60 ))
  while [ "$(date +%s)" -lt "$END" ]; do
    v=$(probe $1 $2)
    { [ "$v" = 'srgb(255,0,0)' ] || [ "$v" = 'srgb(0,0,255)' ]; } && return 0
    alive || report "the program ended before $3" 2
    sleep 0.1
  done
  report "no $3"
}
click() { xdotool mousemove --window "$(window)" $1 $2 sleep 0.1 click 1; }
start() {
  # The last screen reported is this run's.
  rm -f "$DIR/shot.png"
  S0=$(date +%s%N)
  "$PROGRAM" --voxelmoor-dir "$GAME" >"$DIR/stdout" 2>"$DIR/stderr" &
  P=$!
}
# Quit Game, then the exit code: 0, soon, and nothing from the sanitizers. An ended child stays a
# zombie until it is waited for, so its number cannot be taken by another process meanwhile.
quit_game() {
  wait_button 345 585 "title screen"
  xdotool mousemove --window "$(window)" 792 600
  sleep 0.1
  T0=$(date +%s%N)
  xdotool click 1
  for i in $(seq 1 1000); do alive || break; sleep 0.01; done
  T1=$(date +%s%N)
  if alive; then kill -9 $P; wait $P; P=; report "still running after Quit Game" 4; fi
  wait $P
  rc=$?
  P=
  echo "run $RUN: title at $(( (T0 - S0) / 1000000 )) ms, exit $rc after $(( (T1 - T0) / 1000000 )) ms" >>"$DIR/times"
  [ $rc -eq 0 ] || report "exit code $rc" 5
  ! grep -q -e "Sanitizer" -e "runtime error" "$DIR/stderr" || report "a sanitizer report" 6
}
trap '[ -n "$P" ] && kill -9 $P 2>/dev/null' EXIT
)SH";

void write_text(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The game folder: the menu's red buttons and the coded font, and with `playable` the play installation, the demo
// world's block textures and one saved world on stone; without, only the menu's assets, which start
// far sooner.
std::filesystem::path write_game(const std::filesystem::path& root, bool playable) {
  GuiAssetFixture fixture = program_fixture();
  if (!playable) return fixture.write(root / "game");
  GameFolderBuilder game =
      play_installation().client_entry("data/voxelmoor/dimension_type/overworld.json",
                                       R"({"has_skylight":true,"has_ceiling":false,"min_y":0,"height":64})");
  for (const std::string& name : resources::demo_texture_names())
    game.client_entry("assets/voxelmoor/textures/block/" + name, solid_png(16, 16, {9, 99, 199, 255}),
                      ZipMethod::Stored);
  fixture.add_to(game);
  const std::filesystem::path folder = game.write(root / "game");
  write_saved_world_on_stone(folder / "saves" / "World");
  return folder;
}

// The texts of the last window the script looked at: a status line tells why a screen never came.
std::string texts_of_screenshot(const std::filesystem::path& path) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) return "no screenshot";
  const std::vector<std::uint8_t> bytes = read_file(path);
  Result<RgbaImage> image = png::decode_rgba(bytes, 8192, std::uint64_t{1} << 28);
  if (!image) return image.error().to_string();
  PresentedFrame frame;
  frame.width = image->width;
  frame.height = image->height;
  frame.pixels.reserve(std::size_t{image->width} * image->height);
  for (std::size_t at = 0; at + 3 < image->pixels.size(); at += 4)
    frame.pixels.push_back(std::uint32_t{image->pixels[at]} << 16 | std::uint32_t{image->pixels[at + 1]} << 8 |
                           image->pixels[at + 2]);
  return "last screen: " + describe_texts(frame);
}

}  // namespace

const std::string_view kQuitLoopScript = R"SH(
for RUN in $(seq 1 $RUNS); do
  start
  quit_game
done
)SH";

const std::string_view kQuitBaselineScript = R"SH(
for RUN in $(seq 1 $RUNS); do
  sleep 100 &
  P=$!
  T0=$(date +%s%N)
  kill $P
  for i in $(seq 1 1000); do alive || break; sleep 0.01; done
  T1=$(date +%s%N)
  wait $P
  P=
  echo "run $RUN: exit 0 after $(( (T1 - T0) / 1000000 )) ms" >>"$DIR/times"
done
)SH";

// The saved world by a double click on its row, the demo world by its button, each played for a
// few seconds and left through the game menu's Quit to Title.
const std::string_view kPlayThenQuitScript = R"SH(
RUN=1
start
wait_button 345 585 "title screen"
click 400 340
wait_button 190 645 "world list"
xdotool mousemove --window "$(window)" 400 140 click --repeat 2 --delay 60 1
sleep "$PLAY_SECONDS"
alive || report "the program ended while playing the saved world" 2
xdotool key Escape
wait_button 350 530 "game menu of the saved world"
click 350 530
wait_button 345 585 "title screen after the saved world"
click 400 340
wait_button 190 645 "world list"
click 190 645
sleep "$PLAY_SECONDS"
alive || report "the program ended while playing the demo world" 2
xdotool key Escape
wait_button 350 530 "game menu of the demo world"
click 350 530
quit_game
)SH";

std::vector<std::int64_t> quit_milliseconds(std::string_view times) {
  std::vector<std::int64_t> out;
  for (std::size_t at = times.find(" after "); at != std::string_view::npos; at = times.find(" after ", at + 1))
    out.push_back(std::strtoll(std::string(times.substr(at + 7, 20)).c_str(), nullptr, 10));
  return out;
}

std::optional<std::string> missing_program_tools() {
  if (run_shell("command -v xdotool >/dev/null 2>&1 && command -v import >/dev/null 2>&1 && "
                "command -v xvfb-run >/dev/null 2>&1") != 0)
    return "xdotool, ImageMagick or xvfb-run is not installed";
  if (!std::filesystem::exists(kLavapipe)) return "the software Vulkan driver is not installed";
  return std::nullopt;
}

bool program_tests_required() {
  const char* value = std::getenv("LOAM_REQUIRE_PROGRAM_TESTS");
  return value != nullptr && std::string_view(value) == "1";
}

ProgramRuns run_program_script(const TempDir& dir, std::string_view script, std::string_view env, int limit_seconds,
                               bool playable) {
  const std::filesystem::path game = write_game(dir.path(), playable);
  Settings settings;
  settings.video.panorama_speed = 0;
  write_text(dir / "appdata" / "VoxelmoorLoam" / "options.json", settings.to_json()->dump());
  write_text(dir / "drive.sh", std::string(kHelpers) + std::string(script));
  // The virtual display has no desktop session: without a session bus of its own, D-Bus would start
  // one through the display for every start of the program, and one such start in a hundred or so
  // never answers, leaving the program waiting in its window system's start-up. A bus address that
  // refuses at once lets the program go on without one, as it does on a desktop without D-Bus.
  const std::string command = fmt::format(
      "env {} DBUS_SESSION_BUS_ADDRESS='unix:path={}' VK_ICD_FILENAMES='{}' PROGRAM='{}' GAME='{}' DIR='{}' "
      "APPDATA='{}' timeout -k 10 {} xvfb-run -a -n {} -s '-screen 0 1280x720x24' sh '{}' >'{}' 2>&1",
      env, (dir / "no-session-bus").string(), kLavapipe, LOAM_PROGRAM_PATH, game.string(), dir.path().string(),
      (dir / "appdata").string(), limit_seconds, first_display_to_try(), (dir / "drive.sh").string(),
      (dir / "driver.log").string());
  ProgramRuns runs;
  runs.exit_code = run_shell(command);
  runs.log = read_text(dir / "driver.log");
  runs.times = read_text(dir / "times");
  if (runs.exit_code != 0) runs.last_screen = texts_of_screenshot(dir / "shot.png");
  return runs;
}

}  // namespace loam::testing
