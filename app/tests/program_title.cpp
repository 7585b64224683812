#include "app/tests/program_title.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <span>

#include "app/tests/program_frames.h"
#include "app/tests/program_script.h"
#include "gui/settings.h"
#include "platform/testing/process.h"
#include "testing/gui_asset_fixture.h"
#include "testing/png.h"

namespace loam::testing {
namespace {

// The bound of a whole run, the display server's start included.
constexpr int kLimitSeconds = 200;

// Waits for the title (the red Options button under window (345, 585)), puts the pointer beside
// every button until Singleplayer (under (400, 340)) is drawn unhovered, presses F2, waits for the
// file and quits by "Quit Game" (under (792, 600)): the program must then end by itself with exit code 0.
constexpr std::string_view kTitleScript = R"SH(
"$PROGRAM" --voxelmoor-dir "$GAME" >"$DIR/stdout" 2>"$DIR/stderr" &
P=$!
trap '[ -n "$P" ] && kill $P 2>/dev/null' EXIT
# The window layer may make and drop a window while it starts (the software run first makes one for
# the GPU), so the window is looked up again for every probe: a dropped one would never answer.
window() { timeout 10 xdotool search --name "Voxelmoor 26.3" 2>/dev/null | tail -n 1; }
probe() {
  W=$(window)
  [ -n "$W" ] && timeout 10 import -window "$W" "$DIR/shot.png" 2>/dev/null &&
    timeout 10 convert "$DIR/shot.png" -format "%[pixel:p{$1,$2}]" info:
}
until [ "$(probe 345 585)" = 'srgb(255,0,0)' ]; do
  alive || { echo "the program ended before its title screen"; exit 2; }
  in_time || { [ -n "$(window)" ] && echo "no title screen" || echo "no window"; exit 3; }
  sleep 0.25
done
# The pointer starts in the middle of the screen, over Singleplayer, and cannot be moved before a
# window is there. Each try moves it to another spot of the window's corner, so that every try is a
# real move for the program to see.
i=0
until [ "$(probe 400 340)" = 'srgb(255,0,0)' ]; do
  in_time || { echo "Singleplayer stays highlighted"; exit 3; }
  i=$((i + 1))
  xdotool mousemove --window "$(window)" $((4 + i % 2)) 5
  sleep 0.25
done
# Time for the frames to settle.
sleep 3
xdotool key F2
until ls "$GAME"/screenshots/*.png >/dev/null 2>&1; do
  in_time || { echo "no screenshot"; exit 4; }
  sleep 0.25
done
sleep 1
xdotool mousemove --window "$(window)" 792 600 sleep 0.1 click 1
while alive; do
  in_time || { echo "still running after Quit Game"; exit 5; }
  sleep 0.1
done
wait $P
rc=$?
P=
[ $rc -eq 0 ] || { echo "exit code $rc after Quit Game"; exit 6; }
)SH";

void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

// A face of smooth gradients in its own hue, so that a misplaced or wrongly sampled face shows.
std::vector<std::uint8_t> panorama_face(int face) {
  constexpr std::uint32_t kSide = 64;
  std::vector<std::uint8_t> pixels(kSide * kSide * 4);
  for (std::uint32_t y = 0; y < kSide; ++y) {
    for (std::uint32_t x = 0; x < kSide; ++x) {
      std::uint8_t* p = &pixels[(y * kSide + x) * 4];
      p[0] = static_cast<std::uint8_t>(40 * face + 3 * x);
      p[1] = static_cast<std::uint8_t>(255 - 2 * y);
      // Blue stays in the upper half, so the logo's blend (blue 0) can be told apart.
      p[2] = static_cast<std::uint8_t>(128 + (30 * face + x + y) % 128);
      p[3] = 255;
    }
  }
  return encode_png(kSide, kSide, pixels);
}

}  // namespace

TitleRun run_title_program(const TempDir& dir, std::string_view name, std::string_view env,
                           const std::filesystem::path& program) {
  const std::filesystem::path root = dir / name;
  GuiAssetFixture fixture;
  fixture.client("assets/voxelmoor/textures/gui/sprites/widget/button.png", solid_png(1, 1, {255, 0, 0, 255}));
  // The title's logo is laid over the panorama half transparent.
  fixture.client("assets/voxelmoor/textures/gui/title/voxelmoor.png", solid_png(1, 1, {255, 255, 0, 128}));
  for (int face = 0; face < 6; ++face) {
    fixture.asset(fmt::format("voxelmoor/textures/gui/title/background/panorama_{}.png", face), panorama_face(face));
  }
  fixture.asset("voxelmoor/textures/gui/title/background/panorama_overlay.png", solid_png(1, 1, {0, 0, 0, 0}));
  const std::filesystem::path game = fixture.write(root / "game");
  // A still panorama: both runs draw it at the same angle.
  Settings settings;
  settings.video.panorama_speed = 0;
  const std::string json = settings.to_json()->dump();
  write_bytes(root / "appdata" / "VoxelmoorLoam" / "options.json",
              std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
  {
    std::ofstream script(root / "drive.sh");
    script << kScriptDeadline << kTitleScript;
  }
  // A session bus address that refuses at once, as the other program tests give: D-Bus starting a bus
  // through the virtual display now and then never answers.
  const std::string command = fmt::format(
      "env {} DBUS_SESSION_BUS_ADDRESS='unix:path={}' PROGRAM='{}' GAME='{}' DIR='{}' APPDATA='{}' LIMIT={} "
      "timeout -k 10 {} {} >'{}' 2>&1",
      env, (root / "no-session-bus").string(), program.empty() ? LOAM_PROGRAM_PATH : program.string(), game.string(),
      root.string(), (root / "appdata").string(), kLimitSeconds, kLimitSeconds,
      script_on_own_display(root / "drive.sh"), (root / "driver.log").string());
  TitleRun run;
  run.exit_code = run_shell(command);
  run.log = read_text(root / "driver.log");
  run.err = read_text(root / "stderr");
  if (std::filesystem::is_directory(game / "screenshots")) {
    for (const auto& entry : std::filesystem::directory_iterator(game / "screenshots")) {
      const std::string bytes = read_text(entry.path());
      Result<GuiImage> image =
          decode_png_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
      if (image) run.screenshot = std::move(*image);
    }
  }
  return run;
}

namespace {

int channel_difference(std::uint32_t a, std::uint32_t b) {
  int most = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)));
  }
  return most;
}

}  // namespace

void expect_same_title(const GuiImage& want_frame, const GuiImage& got_frame) {
  // Whether a fallback notice in the status band is still shown depends on whether the failure
  // came before the assets had loaded (loading them clears it), so the band's rows are not compared.
  // On the title a notice of one line sits above the version text's line, two lines up from the foot;
  // a longer one takes the stretch between the logo and "Singleplayer" (gui rows 84 to 108, at scale 3).
  constexpr std::uint32_t kStatusBandTop = 720 - 24 * 3;
  constexpr std::uint32_t kUpperBandTop = 84 * 3;
  constexpr std::uint32_t kUpperBandBottom = 108 * 3;
  std::size_t opaque = 0, opaque_wrong = 0, translucent = 0, translucent_wrong = 0, panorama = 0, panorama_close = 0;
  // Where the wrong pixels lie, for the failure messages: a band, a shift and scattered noise each
  // point at a different cause.
  std::uint32_t wrong_left = 1280, wrong_top = 720, wrong_right = 0, wrong_bottom = 0;
  const auto note_wrong = [&](std::uint32_t x, std::uint32_t y) {
    wrong_left = std::min(wrong_left, x);
    wrong_top = std::min(wrong_top, y);
    wrong_right = std::max(wrong_right, x);
    wrong_bottom = std::max(wrong_bottom, y);
  };
  for (std::uint32_t y = 0; y < kStatusBandTop; ++y) {
    if (y >= kUpperBandTop && y < kUpperBandBottom) continue;
    for (std::uint32_t x = 0; x < 1280; ++x) {
      const std::uint32_t want = want_frame.rgba_at(x, y) & 0xFFFFFFu;
      const std::uint32_t got = got_frame.rgba_at(x, y) & 0xFFFFFFu;
      const int difference = channel_difference(want, got);
      // Words hold red in the low byte.
      if (want == 0x0000FFu || want == 0xFFFFFFu) {  // a button or a text: opaque overlay
        ++opaque;
        opaque_wrong += difference != 0;
        if (difference != 0) note_wrong(x, y);
      } else if ((want >> 16) < 128) {
        // The logo over the panorama: the blend's own rounding, plus half of what the panorama
        // beneath may differ.
        ++translucent;
        translucent_wrong += difference > 1 + 2;
        if (difference > 1 + 2) note_wrong(x, y);
      } else {
        ++panorama;
        panorama_close += difference <= 4;
        if (difference > 4) note_wrong(x, y);
      }
    }
  }
  const std::string wrong_area =
      fmt::format(" (wrong pixels within x {}..{}, y {}..{})", wrong_left, wrong_right, wrong_top, wrong_bottom);
  EXPECT_GT(opaque, 1000u);
  EXPECT_GT(translucent, 1000u);
  EXPECT_EQ(opaque_wrong, 0u) << "of " << opaque << wrong_area;
  EXPECT_EQ(translucent_wrong, 0u) << "of " << translucent << wrong_area;
  ASSERT_GT(panorama, 0u);
  EXPECT_GE(static_cast<double>(panorama_close), 0.99 * static_cast<double>(panorama))
      << panorama_close << " of " << panorama << wrong_area;
}

}  // namespace loam::testing
