// The real program on a virtual X display, driven by synthetic input and watched through window
// captures: what a player would see, with nothing of the program faked.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/tests/program_frames.h"
#include "app/tests/program_lifetime.h"
#include "app/tests/program_script.h"
#include "platform/testing/process.h"
#include "testing/gui_asset_fixture.h"
#include "testing/png.h"
#include "testing/temp_dir.h"
#include "testing/world_builder.h"

namespace loam {
namespace {

void write_bytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

// At scale 3: Singleplayer is under window (400, 340), the first world's icon under (230, 140), and
// (1059, 450) lies on the world list's panel but beside every title button.
constexpr std::string_view kWorldListScript = R"SH(
"$PROGRAM" --voxelmoor-dir "$GAME" >"$DIR/stdout" 2>"$DIR/stderr" &
P=$!
trap 'kill $P 2>/dev/null' EXIT
# The window layer may make and drop a window while it starts, so the search is repeated.
W=
until [ -n "$W" ]; do
  alive || { echo "the program ended without a window"; exit 2; }
  in_time || { echo "no window yet"; exit 2; }
  sleep 0.25
  W=$(timeout 10 xdotool search --name "Voxelmoor 26.3" 2>/dev/null | tail -n 1)
done
probe() { timeout 10 import -window "$W" "$DIR/shot.png" 2>/dev/null && timeout 10 convert "$DIR/shot.png" -format "%[pixel:p{$1,$2}]" info:; }
wait_for() {
  v=
  while in_time; do
    v=$(probe $1 $2)
    { [ "$v" = "$3" ] || [ "$v" = "${4:-$3}" ]; } && return 0
    alive || { echo "the program ended while waiting for $3 at $1,$2"; exit 3; }
    sleep 0.25
  done
  echo "timed out waiting for $3 at $1,$2, saw $v"; exit 3
}
wait_for 400 340 'srgb(255,0,0)' 'srgb(0,0,255)'
xdotool mousemove --window "$W" 400 340 click 1
wait_for 230 140 'srgb(0,255,0)'
panel=$(probe 1059 450)
xdotool key Escape
wait_for 400 340 'srgb(255,0,0)' 'srgb(0,0,255)'
beside=$(probe 1059 450)
[ "$panel" != "$beside" ] || { echo "no list panel: $panel"; exit 4; }
xdotool key Tab Return
wait_for 230 140 'srgb(0,255,0)'
)SH";

// The bound of the whole run, the display server's start included.
constexpr int kLimitSeconds = 240;

TEST(ProgramWindow, TheTitleAndTheWorldListAnswerThePointerAndTheKeyboard) {
  // The pointer, the keys and the screen captures come from X tools that the set-up does not install.
  LOAM_NEED_PROGRAM_TOOLS();
  testing::TempDir dir;
  testing::GuiAssetFixture fixture;
  fixture.client("assets/voxelmoor/textures/gui/sprites/widget/button.png", testing::solid_png(1, 1, {255, 0, 0, 255}));
  fixture.client("assets/voxelmoor/textures/gui/sprites/widget/button_highlighted.png",
                 testing::solid_png(1, 1, {0, 0, 255, 255}));
  const std::filesystem::path game = fixture.write(dir / "game");
  testing::WorldBuilder(game / "saves" / "World").level(testing::WorldBuilder::level_data());
  write_bytes(game / "saves" / "World" / "icon.png", testing::solid_png(64, 64, {0, 255, 0, 255}));
  std::filesystem::create_directories(dir / "appdata");
  {
    std::ofstream script(dir / "drive.sh");
    script << testing::kScriptDeadline << kWorldListScript;
  }
  // The whole run is bounded: `timeout` ends its process group, the display server and the program
  // included, so a stalled capture cannot hold up the suite.
  const std::string command =
      fmt::format("env PROGRAM='{}' GAME='{}' DIR='{}' APPDATA='{}' LIMIT={} timeout -k 10 {} {} >'{}' 2>&1",
                  LOAM_PROGRAM_PATH, game.string(), dir.path().string(), (dir / "appdata").string(), kLimitSeconds,
                  kLimitSeconds, testing::script_on_own_display(dir / "drive.sh"), (dir / "driver.log").string());
  const int code = testing::run_shell(command);
  EXPECT_EQ(code, 0) << testing::read_text(dir / "driver.log") << testing::read_text(dir / "stderr");
}

}  // namespace
}  // namespace loam
