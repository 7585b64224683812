#include "app/tests/program_lifetime.h"

#include <fmt/format.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/driver/app_driver.h"
#include "app/saved_world/tests/saved_player.h"
#include "app/tests/program_frames.h"
#include "app/tests/program_script.h"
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
//
// Every wait lasts until what it waits for has come (a colour on the screen, a window, a file) or the
// program has ended, against the script's deadline (`kScriptDeadline`), which leaves time for a report
// of the program's state.
constexpr std::string_view kHelpers = R"SH(
# The tools get a bound of their own, a guard against one that hangs;
# one that gives up is tried again.
window() { timeout 30 xdotool search --name "Voxelmoor 26.3" 2>/dev/null | tail -n 1; }
probe() {
  W=$(window)
  [ -n "$W" ] && timeout 30 import -window "$W" "$DIR/shot.png" 2>/dev/null &&
    timeout 30 convert "$DIR/shot.png" -format "%[pixel:p{$1,$2}]" info:
}
# A program still running is shown with its threads' stacks, for a hang.
report() {
  echo "run $RUN: $1 (the last probe saw '$v' in window $W of: $(timeout 5 xdotool search --name "Voxelmoor 26.3" 2>/dev/null | tr '\n' ' '))"
  cat "$DIR/stderr"
  if alive && command -v gdb >/dev/null 2>&1; then timeout 25 gdb -p $P -batch -ex "thread apply all bt" 2>&1 | tail -n 200; fi
  exit "${2:-3}"
}
wait_button() {
  while in_time; do
    v=$(probe $1 $2)
    { [ "$v" = 'srgb(255,0,0)' ] || [ "$v" = 'srgb(0,0,255)' ] || { [ -n "$v" ] && { [ "$v" = "${4:-}" ] || [ "$v" = "${5:-}" ]; }; }; } && return 0
    alive || report "the program ended before $3" 2
    sleep 0.1
  done
  report "no $3"
}
click() { xdotool mousemove --window "$(window)" $1 $2 sleep 0.1 click 1; }
# Until $1 (a shell condition) holds; $2 names it in the report, $3 is the report's exit code.
wait_for() {
  until eval "$1"; do
    in_time || report "$2" "${3:-3}"
    sleep 0.2
  done
}
# Starts the program with the arguments given.
start() {
  # The last screen reported is this run's.
  rm -f "$DIR/shot.png"
  S0=$(date +%s%N)
  "$PROGRAM" "$@" >"$DIR/stdout" 2>"$DIR/stderr" &
  P=$!
}
# The window named $1 (another program's too), once it is there.
wait_window() {
  while in_time; do
    D=$(timeout 30 xdotool search --name "$1" 2>/dev/null | tail -n 1)
    [ -n "$D" ] && return 0
    alive || report "the program ended before the window $1 came" 2
    sleep 0.2
  done
  report "no window $1"
}
# Quit Game, then the exit code: 0, soon, with every worker joined and nothing from the sanitizers. An
# ended child stays a zombie until it is waited for, so its number cannot be taken by another process
# meanwhile.
quit_game() {
  wait_button 345 585 "title screen"
  quit_at 792 600
}
# The same by the Quit Game button under ($1, $2) of whatever screen is shown.
quit_at() {
  xdotool mousemove --window "$(window)" $1 $2
  sleep 0.1
  click_marked
  watch_end
  if alive; then kill -9 $P; wait $P; P=; report "still running after Quit Game" 4; fi
  wait $P
  rc=$?
  P=
  echo "run $RUN: title at $(( (T0 - S0) / 1000000 )) ms, exit $rc after $(( (T1 - T0) / 1000000 )) ms" >>"$DIR/times"
  ! grep -qF "$STILL_RUNNING" "$DIR/stderr" || report "it gave up on its workers at exit" 7
  [ $rc -eq 0 ] || report "exit code $rc" 5
  ! grep -q -e "Sanitizer" -e "runtime error" "$DIR/stderr" || report "a sanitizer report" 6
}
# Escape until the game menu is there (named $1 in a report): a world still loading takes no Escape,
# and a window that lost the keyboard's focus pauses into the menu by itself, where Escape closes it.
game_menu() {
  while in_time; do
    xdotool key Escape
    for k in 1 2 3 4 5; do
      v=$(probe 350 530)
      { [ "$v" = 'srgb(255,0,0)' ] || [ "$v" = 'srgb(0,0,255)' ]; } && return 0
      alive || report "the program ended before $1" 2
      sleep 0.2
    done
  done
  report "no $1"
}
# Clicks, with the click's time (T0) taken by xdotool itself just before it clicks, $1 run first: the
# start of an xdotool takes tens of milliseconds, and its end as long again after the click. Its end is
# not waited for, so that the program's end is watched while xdotool finishes.
click_marked() {
  rm -f "$DIR/clicked"
  # A script, one command a line: given on the command line, exec takes every word after it.
  printf '%s\n' "exec --sync sh -c \"${1:-:}; date +%s%N >'$DIR/clicked.new' && mv '$DIR/clicked.new' '$DIR/clicked'\"" \
    "click 1" >"$DIR/click.xdo"
  xdotool "$DIR/click.xdo" &
  X=$!
  until [ -s "$DIR/clicked" ]; do
    in_time || report "xdotool did not click" 3
    sleep 0.005
  done
  T0=$(cat "$DIR/clicked")
}
# Until the program has ended (T1), or the test's time is up; the program itself gives up on a worker
# that will not end long before that, which fails the run below.
watch_end() {
  i=0
  while alive; do
    i=$((i + 1))
    [ $((i % 100)) -ne 0 ] || in_time || break
    sleep 0.01
  done
  T1=$(date +%s%N)
  wait $X 2>/dev/null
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
  start --voxelmoor-dir "$GAME"
  quit_game
done
)SH";

// Without a game folder the program shows the game-folder screen: "Choose Voxelmoor Folder..." under
// (345, 390), Quit Game under (345, 462). Once the chooser's window is up, $CHOOSE says what happens:
// "quit" clicks the menu's Quit Game with the chooser still open, which must close it; "cancel" presses
// Escape in the chooser; "choose" types $CHOSEN into it after the keys $CHOOSER_KEYS and presses
// Return, and the chosen folder's title screen must come.
const std::string_view kChooserScript = R"SH(
RUN=1
start
# Without a game folder there are no button sprites: the plain button's face is dark grey (a screen of
# greys only is read as one).
wait_button 345 390 "game-folder screen" 'srgb(55,55,55)' 'gray(55)'
click 345 390
wait_window "$CHOOSER_TITLE"
sleep 1
case $CHOOSE in
  quit)
    # The chooser lies over the program's window and is the active window. The program's window comes
    # up again, and is made the active one by a click on an empty spot of it outside the chooser, before
    # Quit Game is clicked: a click that activates a window counts only if its button is already up by
    # the time the window takes the focus, which a loaded machine often does not give.
    xdotool windowraise "$(window)"
    sleep 0.5
    click 20 700
    sleep 0.5
    quit_at 345 462
    [ -z "$(timeout 30 xdotool search --name "$CHOOSER_TITLE" 2>/dev/null)" ] || report "the chooser stayed open" 8
    ;;
  cancel)
    xdotool windowfocus --sync "$D" 2>/dev/null
    xdotool key Escape
    wait_for '[ -z "$(timeout 30 xdotool search --name "$CHOOSER_TITLE" 2>/dev/null)" ]' "the chooser stayed open after Escape"
    sleep 1
    wait_button 345 390 "game-folder screen after the cancel" 'srgb(55,55,55)' 'gray(55)'
    quit_at 345 462
    ;;
  choose)
    xdotool windowfocus --sync "$D" 2>/dev/null
    [ -z "$CHOOSER_KEYS" ] || xdotool key $CHOOSER_KEYS
    sleep 0.5
    xdotool type --delay 30 "$CHOSEN"
    sleep 0.5
    xdotool key Return
    # A typed folder ending in a separator is first opened, then chosen by a second Return.
    sleep 1
    if [ -n "$(timeout 30 xdotool search --name "$CHOOSER_TITLE" 2>/dev/null)" ]; then
      xdotool windowfocus --sync "$D" 2>/dev/null
      xdotool key Return
    fi
    quit_game
    ;;
esac
)SH";

// The same click, marked the same way, with the sleeping child ended by a signal at the mark.
const std::string_view kQuitBaselineScript = R"SH(
for RUN in $(seq 1 $RUNS); do
  sleep 100 &
  P=$!
  click_marked "kill $P"
  watch_end
  wait $P
  P=
  echo "run $RUN: exit 0 after $(( (T1 - T0) / 1000000 )) ms" >>"$DIR/times"
done
)SH";

// The saved world by a double click on its row, the demo world by its button, each played for a
// few seconds and left through the game menu's Quit to Title.
const std::string_view kPlayThenQuitScript = R"SH(
RUN=1
start --voxelmoor-dir "$GAME"
wait_button 345 585 "title screen"
click 400 340
wait_button 190 645 "world list"
xdotool mousemove --window "$(window)" 400 140 click --repeat 2 --delay 60 1
sleep "$PLAY_SECONDS"
alive || report "the program ended while playing the saved world" 2
game_menu "game menu of the saved world"
click 350 530
wait_button 345 585 "title screen after the saved world"
click 400 340
wait_button 190 645 "world list"
click 190 645
sleep "$PLAY_SECONDS"
alive || report "the program ended while playing the demo world" 2
game_menu "game menu of the demo world"
click 350 530
quit_game
)SH";

// The demo world played for $PLAY_SECONDS, a screenshot taken with F2, and the chat opened: the newest
// line ends with the screenshot's name, a link (the chat's newest line has its text in window rows
// 576 to 603). The line is clicked along until the opener has written $MARKER; then back to the title
// and Quit Game, with the opener still open.
const std::string_view kScreenshotLinkScript = R"SH(
RUN=1
start --voxelmoor-dir "$GAME"
wait_button 345 585 "title screen"
click 400 340
wait_button 190 645 "world list"
click 190 645
sleep "$PLAY_SECONDS"
alive || report "the program ended while playing the demo world" 2
# F2 again until a screenshot is there: a world still loading takes none.
until ls "$GAME"/screenshots/*.png >/dev/null 2>&1; do
  in_time || report "no screenshot"
  xdotool key F2
  for k in 1 2 3 4 5 6 7 8 9 10; do ls "$GAME"/screenshots/*.png >/dev/null 2>&1 && break; sleep 0.2; done
done
sleep 1
xdotool key t
sleep 1
# Along the line again until the opener has run: a chat that was not open yet took no click.
until [ -s "$MARKER" ]; do
  for x in $(seq 15 9 1200); do
    click $x 590
    sleep 0.1
    [ -s "$MARKER" ] && break
  done
  in_time || report "no opener ran for the screenshot link" 9
done
# The opener may have taken the keyboard's focus, and a window that loses it pauses into the game
# menu: Escape closes the chat and then opens or closes the game menu, so it is pressed until the menu
# is there.
xdotool windowfocus --sync "$(window)" 2>/dev/null
game_menu "game menu of the demo world"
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
                "command -v convert >/dev/null 2>&1 && command -v Xvfb >/dev/null 2>&1") != 0)
    return "xdotool, ImageMagick or Xvfb is not installed";
  if (!std::filesystem::exists(kLavapipe)) return "the software Vulkan driver is not installed";
  return std::nullopt;
}

std::optional<std::string> exit_fault(std::string_view standard_error) {
  const std::size_t at = standard_error.find(kWorkersStillRunning);
  if (at == std::string_view::npos) return std::nullopt;
  const std::size_t line = standard_error.rfind('\n', at);
  const std::size_t start = line == std::string_view::npos ? 0 : line + 1;
  return std::string(standard_error.substr(start, at + kWorkersStillRunning.size() - start));
}

Result<std::filesystem::path> write_wine_launcher(const TempDir& dir) {
  const char* windows_program = std::getenv("LOAM_WINDOWS_PROGRAM");
  const char* wine = std::getenv("LOAM_WINE");
  if (windows_program == nullptr || wine == nullptr)
    return fail("LOAM_WINDOWS_PROGRAM and LOAM_WINE name no Windows build (the Windows build's tests set them)");
  if (!std::filesystem::exists(windows_program)) return fail(fmt::format("no Windows program at {}", windows_program));
  // Wine reads the Linux paths of the arguments through its drive Z:. It gives a program the APPDATA
  // of its prefix's user, whatever the environment says, so a cmd sets the run's own (as a Z: path)
  // and starts the program with it. Wine starts without address randomization, as the Windows build's
  // tests do (cmake/mingw-w64.cmake says why).
  const std::filesystem::path launcher = dir / "wine-program";
  write_text(launcher, fmt::format(R"(#!/bin/sh
exec setarch -R '{}' cmd /c "set APPDATA=Z:$(printf %s "$APPDATA" | tr / '\\')&& Z:$(printf %s '{}' | tr / '\\') $*"
)",
                                   wine, windows_program));
  std::filesystem::permissions(launcher, std::filesystem::perms::owner_all);
  return launcher;
}

bool program_tests_required() {
  const char* value = std::getenv("LOAM_REQUIRE_PROGRAM_TESTS");
  return value != nullptr && std::string_view(value) == "1";
}

ProgramRuns run_program_script(const TempDir& dir, std::string_view script, std::string_view env, int limit_seconds,
                               bool playable, const std::filesystem::path& program) {
  const std::filesystem::path game = write_game(dir.path(), playable);
  Settings settings;
  settings.video.panorama_speed = 0;
  write_text(dir / "appdata" / "VoxelmoorLoam" / "options.json", settings.to_json()->dump());
  write_text(dir / "drive.sh",
             "REPORT_SECONDS=40" + std::string(kScriptDeadline) + std::string(kHelpers) + std::string(script));
  // The virtual display has no desktop session: without a session bus of its own, D-Bus would start
  // one through the display for every start of the program, and one such start in a hundred or so
  // never answers, leaving the program waiting in its window system's start-up. A bus address that
  // refuses at once lets the program go on without one, as it does on a desktop without D-Bus.
  const std::string command = fmt::format(
      "env {} DBUS_SESSION_BUS_ADDRESS='unix:path={}' VK_ICD_FILENAMES='{}' PROGRAM='{}' GAME='{}' DIR='{}' "
      "APPDATA='{}' STILL_RUNNING='{}' LIMIT={} timeout -k 10 {} {} >'{}' 2>&1",
      env, (dir / "no-session-bus").string(), kLavapipe, program.empty() ? LOAM_PROGRAM_PATH : program.string(),
      game.string(), dir.path().string(), (dir / "appdata").string(), kWorkersStillRunning, limit_seconds,
      limit_seconds, script_on_own_display(dir / "drive.sh"), (dir / "driver.log").string());
  ProgramRuns runs;
  runs.exit_code = run_shell(command);
  runs.log = read_text(dir / "driver.log");
  runs.times = read_text(dir / "times");
  if (runs.exit_code != 0) runs.last_screen = texts_of_screenshot(dir / "shot.png");
  return runs;
}

}  // namespace loam::testing
