// The Windows build's program under Wine, on a virtual X display of its own with the software Vulkan
// driver, driven from outside Wine as the Linux program's whole-program tests drive it. Built with the
// Linux tests, run by the Windows build's tests (which name the program, Wine and the test prefix).
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <span>

#include "app/tests/program_lifetime.h"
#include "app/tests/program_messages.h"
#include "app/tests/program_no_gpu.h"
#include "app/tests/program_script.h"
#include "app/tests/program_title.h"
#include "gui/gui_image.h"
#include "gui/settings.h"
#include "models/demo_atlas.h"
#include "platform/testing/process.h"
#include "resources/zip_archive.h"
#include "testing/play_installation.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

// The tools of the Linux tests and the Windows program: missing, the test fails where the
// whole-program tests are required and is skipped elsewhere.
#define LOAM_NEED_WINE_PROGRAM(launcher)                                           \
  LOAM_NEED_PROGRAM_TOOLS();                                                       \
  const Result<std::filesystem::path> launcher = write_launcher(dir);              \
  if (!launcher) {                                                                 \
    if (testing::program_tests_required()) FAIL() << launcher.error().to_string(); \
    GTEST_SKIP() << launcher.error().to_string();                                  \
  }

// Drive Z: of the Wine prefix shows the Linux file system.
std::string windows_path(const std::filesystem::path& path) {
  std::string out = "Z:" + path.lexically_normal().string();
  for (char& c : out)
    if (c == '/') c = '\\';
  return out;
}

// The launcher, once the prefix is ready: made on its first use.
Result<std::filesystem::path> write_launcher(const testing::TempDir& dir) {
  std::filesystem::path launcher = LOAM_TRY(testing::write_wine_launcher(dir));
  const char* prefix = std::getenv("WINEPREFIX");
  if (prefix == nullptr) return fail("WINEPREFIX names no Wine prefix for the program tests");
  if (!std::filesystem::exists(std::filesystem::path(prefix) / "system.reg")) {
    const int made = testing::run_shell(fmt::format("env -u DISPLAY timeout 600 setarch -R '{}' wineboot -i >'{}' 2>&1",
                                                    std::getenv("LOAM_WINE"), (dir / "wineboot.log").string()));
    if (made != 0) return fail(fmt::format("wineboot -i failed: {}", testing::read_text(dir / "wineboot.log")));
    // wineboot returns while the prefix's server and services still write it: a program started then
    // cannot make its window. The prefix is whole once its server has ended.
    const std::filesystem::path server = std::filesystem::path(std::getenv("LOAM_WINE")).parent_path() / "wineserver";
    if (testing::run_shell(fmt::format("timeout 600 '{}' -w", server.string())) != 0) {
      return fail("the Wine server of the new prefix did not end");
    }
  }
  return launcher;
}

// Ends the prefix's Wine server and whatever it still runs (a handler left open), for the next test.
struct WineServerEnd {
  ~WineServerEnd() {
    const char* wine = std::getenv("LOAM_WINE");
    if (wine == nullptr) return;
    const std::filesystem::path server = std::filesystem::path(wine).parent_path() / "wineserver";
    (void)testing::run_shell(fmt::format("'{}' -k >/dev/null 2>&1", server.string()));
  }
};

// The lavapipe that Wine's Direct3D 12 draws on (Debian 12's backports, which the Windows build's tests
// name), for the program's environment.
std::string direct3d12_driver() {
  const char* lavapipe = std::getenv("LOAM_WINE_LAVAPIPE");
  if (lavapipe == nullptr) return "LOAM_WINE_LAVAPIPE=unset";
  return fmt::format("VK_ICD_FILENAMES='{0}/lvp_icd.json' LD_LIBRARY_PATH='{0}/lib'", lavapipe);
}

// The menu's notice when neither back end gives it a device (on standard error when its status line
// already holds a message).
constexpr std::string_view kSoftwareMenu = "Graphics device unavailable; using software rendering";

// The title screen drawn by the Windows program over the lavapipe of Debian 12's backports, where its
// first back end, Direct3D 12, takes the menu, and over Debian 12's own lavapipe, where the Direct3D 12
// device draws nothing through its descriptor tables and is refused, so that Vulkan takes it: each the
// same as the Linux program's.
TEST(ProgramWine, TheWindowsProgramDrawsTheSameTitleScreenAsTheLinuxOne) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  ASSERT_NE(std::getenv("LOAM_WINE_LAVAPIPE"), nullptr) << "the Windows build's tests name the lavapipe";
  const WineServerEnd end;
  const std::string icd = fmt::format("VK_ICD_FILENAMES='{}'", testing::kLavapipe);
  const testing::TitleRun linux_run = testing::run_title_program(dir, "linux", icd);
  ASSERT_EQ(linux_run.exit_code, 0) << linux_run.log << linux_run.err;
  ASSERT_TRUE(linux_run.screenshot);
  const struct {
    std::string_view name;
    std::string env;
  } runs[] = {
      {"direct3d12", direct3d12_driver()},
      {"vulkan", icd},
  };
  for (const auto& run : runs) {
    SCOPED_TRACE(run.name);
    const testing::TitleRun windows_run = testing::run_title_program(dir, run.name, run.env, *launcher);
    ASSERT_EQ(windows_run.exit_code, 0) << windows_run.log << windows_run.err;
    EXPECT_EQ(testing::exit_fault(windows_run.err), std::nullopt);
    EXPECT_EQ(windows_run.err.find(kSoftwareMenu), std::string::npos) << windows_run.err;
    ASSERT_TRUE(windows_run.screenshot);
    ASSERT_EQ(windows_run.screenshot->width, 1280u);
    ASSERT_EQ(windows_run.screenshot->height, 720u);
    testing::expect_same_title(*linux_run.screenshot, *windows_run.screenshot);
  }
}

// One start of the program drawing an options screen and the meadow, each captured from its window
// ("$DIR/options.png", "meadow.png"), then Quit Game. At scale 3 the title's Options button is under
// (345, 585), Singleplayer under (400, 340) and Quit Game under (792, 606); the world list's icons
// under x 230; the game menu's Quit to Title under (640, 548). The pointer rests in the window's corner for every
// capture.
constexpr std::string_view kPicturesScript = R"SH(
title() { wait_for 400 340 'srgb(255,0,0)' 'srgb(0,0,255)'; }
rest() { xdotool mousemove --window "$(window)" 4 5; sleep 0.5; }
to_title() {
  xdotool key Escape
  sleep 1
  xdotool mousemove --window "$(window)" 640 548 click 1
  title
}
title
xdotool mousemove --window "$(window)" 345 585 click 1
sleep 2
rest
sleep 1
shot options
xdotool key Escape
title
xdotool mousemove --window "$(window)" 400 340 click 1
found=
while [ -z "$found" ]; do
  in_time || { echo "no meadow in the world list"; exit 5; }
  for y in 140 248 356; do
    [ "$(pixel 230 $y)" = 'srgb(255,255,0)' ] && found=$y && break
  done
  sleep 0.25
done
xdotool mousemove --window "$(window)" 500 $found click --repeat 2 --delay 120 1
wait_lines "$DIR/stdout" 'Experimental unsaved world play' 1 "the meadow settled" 4
rest
# A click captures the cursor (nothing is in reach); then one of the two sand blocks in the hand is
# thrown ahead, where it lies past the reach of a pickup.
xdotool click 1
sleep 0.5
xdotool key q
sleep 3
shot meadow
to_title
# The demo world, from the world list: its sky comes once the play window draws it.
xdotool mousemove --window "$(window)" 400 340 click 1
wait_for 190 645 'srgb(255,0,0)' 'srgb(0,0,255)'
xdotool mousemove --window "$(window)" 190 645 click 1
wait_for 640 100 'srgb(160,200,237)'
rest
sleep 3
shot demo
to_title
# Where the run names a removal marker ($REMOVAL): the meadow opened with a play window whose device the
# system removes once the marker is gone, the list back with the reason, and the meadow played again.
if [ -n "${REMOVAL:-}" ]; then
  play_meadow() {
    opened=$(grep -c '^Experimental unsaved world play' "$DIR/stdout")
    xdotool mousemove --window "$(window)" 500 $found click --repeat 2 --delay 120 1
    wait_lines "$DIR/stdout" 'Experimental unsaved world play' $((opened + 1)) "the meadow opened again" 6
    sleep 2
  }
  : >"$REMOVAL"
  xdotool mousemove --window "$(window)" 400 340 click 1
  wait_for 230 $found 'srgb(255,255,0)'
  play_meadow
  rm -f "$REMOVAL"
  wait_lines "$DIR/stderr" 'GPU device lost' 1 "a lost device" 6
  wait_for 230 $found 'srgb(255,255,0)'
  rest
  sleep 1
  shot removed
  play_meadow
  rest
  sleep 1
  shot replayed
  to_title
fi
xdotool mousemove --window "$(window)" 792 606 click 1
wait $P
echo $? >"$DIR/exit_code"
P=
)SH";

struct PicturesRun {
  int status = -1;
  std::string log;
  std::string err;
  std::string exit_code;
  std::map<std::string, GuiImage> captures;
};

void write_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

// The meadow's player stands before its wall facing north, the chest ahead on the left and the pond
// on the right, two sand blocks in hand, in creative mode so that nothing in the world harms them.
PicturesRun run_pictures(const testing::TempDir& dir, std::string_view name, std::string_view env,
                         const std::filesystem::path& launcher) {
  const std::filesystem::path root = dir / name;
  const std::filesystem::path game = root / "game";
  const std::filesystem::path pack = root / "pack";
  testing::rich_play_installation(testing::meadow::kBuildHeight).write(game);
  // The demo world draws block textures that the meadow's installation lacks, and without them it
  // does not start: the pack gives the missing ones, each a checker of two shades so that its texels
  // show, and leaves the meadow's own as they are.
  Result<ZipArchive> jar = ZipArchive::open(game / "versions" / "26.3" / "26.3.jar");
  const std::vector<std::string> own = jar ? jar->entry_names() : std::vector<std::string>{};
  const std::vector<std::string> demo = resources::demo_texture_names();
  for (std::size_t i = 0; i < demo.size(); ++i) {
    const std::string name = "assets/voxelmoor/textures/block/" + demo[i];
    if (std::ranges::find(own, name) != own.end()) continue;
    const std::array<std::uint8_t, 3> light = {static_cast<std::uint8_t>(60 + i * 53 % 180),
                                               static_cast<std::uint8_t>(60 + i * 97 % 180),
                                               static_cast<std::uint8_t>(60 + i * 31 % 180)};
    std::vector<std::uint8_t> rgba;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        const bool dark = (x / 4 + y / 4) % 2 == 1;
        for (const std::uint8_t c : light) rgba.push_back(dark ? static_cast<std::uint8_t>(c * 3 / 5) : c);
        rgba.push_back(255);
      }
    }
    write_file(pack / name, testing::encode_png(16, 16, rgba));
  }
  testing::PlayWorldOptions meadow = testing::meadow_world();
  meadow.game_mode = 1;
  meadow.position = {2.5, testing::meadow::kStandY, 3.5};
  meadow.yaw = 180.0f;
  meadow.pitch = 25.0f;
  meadow.inventory = {{0, "voxelmoor:sand", 2}};
  testing::write_play_world(game / "saves" / "Meadow", meadow);
  write_file(game / "saves" / "Meadow" / "icon.png", testing::solid_png(64, 64, {255, 255, 0, 255}));
  const std::string meta = R"({"pack": {"description": "Pictures"}})";
  write_file(pack / "pack.tdmeta", std::span(reinterpret_cast<const std::uint8_t*>(meta.data()), meta.size()));
  write_file(pack / "assets/voxelmoor/textures/gui/sprites/widget/button.png",
             testing::solid_png(1, 1, {255, 0, 0, 255}));
  write_file(pack / "assets/voxelmoor/textures/gui/sprites/widget/button_highlighted.png",
             testing::solid_png(1, 1, {0, 0, 255, 255}));
  // The sand's item model is its block's, for the stack in the hand, the hotbar and on the ground.
  const std::string sand = R"({"model": {"type": "voxelmoor:model", "model": "voxelmoor:block/sand"}})";
  write_file(pack / "assets/voxelmoor/items/sand.json",
             std::span(reinterpret_cast<const std::uint8_t*>(sand.data()), sand.size()));
  Settings settings;
  settings.video.render_distance = 2;
  settings.video.panorama_speed = 0;
  settings.video.pause_on_lost_focus = false;
  const std::string json = settings.to_json()->dump();
  write_file(root / "appdata" / "VoxelmoorLoam" / "options.json",
             std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()));
  {
    std::ofstream script(root / "drive.sh");
    script << testing::own_display_script(kPicturesScript);
  }
  constexpr int kLimitSeconds = 300;
  PicturesRun run;
  run.status = testing::run_shell(fmt::format(
      "env {} PROGRAM='{}' GAME='{}' PACK='{}' DIR='{}' APPDATA='{}' LIMIT={} timeout -k 10 {} sh '{}' >'{}' 2>&1", env,
      launcher.string(), game.string(), pack.string(), root.string(), (root / "appdata").string(), kLimitSeconds,
      kLimitSeconds, (root / "drive.sh").string(), (root / "driver.log").string()));
  run.log = testing::read_text(root / "driver.log");
  run.err = testing::read_text(root / "stderr");
  run.exit_code = testing::read_text(root / "exit_code");
  for (const char* capture : {"options", "meadow", "demo", "removed", "replayed"}) {
    if (!std::filesystem::exists(root / (std::string(capture) + ".png"))) continue;
    const std::string bytes = testing::read_text(root / (std::string(capture) + ".png"));
    Result<GuiImage> image =
        decode_png_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (image) run.captures.emplace(capture, std::move(*image));
  }
  return run;
}

// A rectangle of window pixels, right and bottom excluded.
struct Box {
  std::uint32_t left = 0, top = 0, right = 0, bottom = 0;
  bool contains(std::uint32_t x, std::uint32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// Where two captures differ outside `skip`: how many pixels by more than `tolerance` in some channel,
// and the rectangle holding them.
struct Difference {
  std::size_t pixels = 0;
  std::uint32_t left = ~0u, top = ~0u, right = 0, bottom = 0;
  std::string describe() const {
    if (pixels == 0) return "no pixel differs";
    return fmt::format("{} pixels differ, within x {}..{}, y {}..{}", pixels, left, right, top, bottom);
  }
};

Difference difference(const GuiImage& a, const GuiImage& b, int tolerance, Box skip = {}) {
  Difference d;
  for (std::uint32_t y = 0; y < a.height; ++y) {
    for (std::uint32_t x = 0; x < a.width; ++x) {
      if (skip.contains(x, y)) continue;
      const std::uint32_t p = a.rgba_at(x, y);
      const std::uint32_t q = b.rgba_at(x, y);
      int most = 0;
      for (int shift = 0; shift < 24; shift += 8) {
        most = std::max(most, std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF)));
      }
      if (most <= tolerance) continue;
      ++d.pixels;
      d.left = std::min(d.left, x);
      d.top = std::min(d.top, y);
      d.right = std::max(d.right, x);
      d.bottom = std::max(d.bottom, y);
    }
  }
  return d;
}

// Where the thrown stack lies, ahead under the crosshair: its faces spin within x 480 to 800 and y 210
// to 540, and the box leaves it 80 pixels more each side. Its left part, clear of the hand, has the
// stack's sand.
constexpr Box kThrownStack{400, 130, 880, 620};

// The count of the hotbar's first slot, at its bottom right.
constexpr Box kFirstSlotCount{400, 680, 434, 720};

std::size_t sand_pixels(const GuiImage& image, const Box& box) {
  std::size_t n = 0;
  for (std::uint32_t y = box.top; y < box.bottom; ++y) {
    for (std::uint32_t x = box.left; x < 660; ++x) {
      const std::uint32_t p = image.rgba_at(x, y);
      const int r = p & 0xFF, g = (p >> 8) & 0xFF, b = (p >> 16) & 0xFF;
      n += r > 150 && g > 140 && b > 100 && r > b + 30 && g > b + 20;
    }
  }
  return n;
}

// The options screen, the meadow (terrain, sky, water, a chest, a thrown stack, the hand and the HUD)
// and then the demo world in the same start, drawn by Direct3D 12 over the lavapipe of Debian 12's
// backports and by Vulkan over Debian 12's own lavapipe, where the Direct3D 12 device is refused.
// The Direct3D 12 start has the program's own Vulkan loader refused (SDL's, which its windows and its
// Vulkan attempts use; Wine's Direct3D 12 opens its own): it plays on Direct3D 12 alone. It then goes
// on with a play window whose device the system removes (DXGI_ERROR_DEVICE_REMOVED): the device is
// reported lost, the list comes back with the reason, and the world plays again on a new device.
TEST(ProgramWine, Direct3D12AndVulkanDrawTheSameOptionsScreenMeadowAndDemoWorld) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  ASSERT_NE(std::getenv("LOAM_WINE_LAVAPIPE"), nullptr) << "the Windows build's tests name the lavapipe";
  const WineServerEnd end;
  const std::filesystem::path removal = dir / "removal";
  const PicturesRun direct3d12 = run_pictures(
      dir, "direct3d12",
      fmt::format("{} SDL_VULKAN_LIBRARY=loam-refused-vulkan-1.dll REMOVAL='{}' LOAM_TEST_DIRECT3D12_REMOVAL='{}'",
                  direct3d12_driver(), removal.string(), windows_path(removal)),
      *launcher);
  const PicturesRun vulkan =
      run_pictures(dir, "vulkan", fmt::format("VK_ICD_FILENAMES='{}'", testing::kLavapipe), *launcher);
  for (const PicturesRun* run : {&direct3d12, &vulkan}) {
    ASSERT_EQ(run->status, 0) << run->log << run->err;
    ASSERT_EQ(run->exit_code, "0\n") << run->log << run->err;
    EXPECT_EQ(run->err.find(kSoftwareMenu), std::string::npos) << run->err;
  }
  // Each play window on the back end it was meant for: Direct3D 12 first, and Vulkan only once the
  // Direct3D 12 device was refused.
  constexpr std::string_view kDirect3D12Refused = "DirectX 12 initialization failed: ";
  EXPECT_EQ(direct3d12.err.find(kDirect3D12Refused), std::string::npos) << direct3d12.err;
  EXPECT_NE(vulkan.err.find(kDirect3D12Refused), std::string::npos) << vulkan.err;
  for (const char* capture : {"options", "meadow", "demo"}) {
    SCOPED_TRACE(capture);
    ASSERT_TRUE(direct3d12.captures.contains(capture) && vulkan.captures.contains(capture));
    const GuiImage& a = direct3d12.captures.at(capture);
    const GuiImage& b = vulkan.captures.at(capture);
    ASSERT_EQ(a.width, 1280u);
    ASSERT_EQ(a.height, 720u);
    ASSERT_EQ(b.width, a.width);
    ASSERT_EQ(b.height, a.height);
    // The thrown stack spins with its age, and each run's capture comes at a moment of its own: its
    // box alone may differ, and holds the stack in both. Everything else is the same to the bit.
    const bool meadow = std::string_view(capture) == "meadow";
    const Box stack = meadow ? kThrownStack : Box{};
    const Difference d = difference(a, b, 0, stack);
    EXPECT_EQ(d.pixels, 0u) << d.describe();
    if (meadow) {
      EXPECT_GT(sand_pixels(a, kThrownStack), 10000u);
      EXPECT_GT(sand_pixels(b, kThrownStack), 10000u);
    }
    // The demo world's own field, not the world list it was started from.
    if (std::string_view(capture) == "demo") {
      for (const auto& [x, y] : {std::pair{640u, 500u}, std::pair{100u, 600u}}) {
        const std::uint32_t p = a.rgba_at(x, y);
        const int r = p & 0xFF, g = (p >> 8) & 0xFF, blue = (p >> 16) & 0xFF;
        EXPECT_TRUE(g > r + 30 && g > blue + 60) << fmt::format("{:#x} at {}, {}", p, x, y);
      }
    }
  }

  // The removed device: reported once, with the runtime's result; the list shows why play ended.
  std::size_t reports = 0;
  for (const std::string& line : testing::lines_of(direct3d12.err)) {
    if (!line.starts_with("GPU device lost")) continue;
    ++reports;
    EXPECT_TRUE(
        line.starts_with("GPU device lost (Unknown): the Direct3D 12 device was removed (HRESULT 0x887A0005, reason "))
        << line;
  }
  EXPECT_EQ(reports, 1u) << direct3d12.err;
  EXPECT_EQ(vulkan.err.find("GPU device lost"), std::string::npos) << vulkan.err;
  ASSERT_TRUE(direct3d12.captures.contains("removed") && direct3d12.captures.contains("replayed"));
  const std::vector<std::string> band =
      testing::status_band_lines(direct3d12.captures.at("removed"), testing::StatusFont::Play);
  EXPECT_NE(testing::joined_lines(band).find(
                testing::as_play_font_reads("graphics device was lost; restart the application")),
            std::string::npos)
      << fmt::format("{}", fmt::join(band, " | "));
  // The world again on a device of its own: the meadow's view, without the stack thrown in the first
  // play (nothing of it was saved), so that the hand's slot holds both blocks and shows their count.
  const Difference replayed =
      difference(direct3d12.captures.at("meadow"), direct3d12.captures.at("replayed"), 0, kThrownStack);
  EXPECT_GT(replayed.pixels, 0u);
  EXPECT_TRUE(kFirstSlotCount.contains(replayed.left, replayed.top) &&
              kFirstSlotCount.contains(replayed.right, replayed.bottom))
      << replayed.describe();
}

TEST(ProgramWine, EachStartEndsCleanlyByQuitGame) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  const WineServerEnd end;
  const testing::ProgramRuns runs =
      testing::run_program_script(dir, testing::kQuitLoopScript, "RUNS=5", 600, false, *launcher);
  EXPECT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log << runs.times;
}

// The system's folder chooser (IFileOpenDialog) opened from the game-folder screen: a folder chosen
// there is loaded and saved in the settings, a cancel changes nothing, and Quit Game with the chooser
// still open closes it and ends the program with its chooser thread joined.
TEST(ProgramWine, TheFolderChooserChoosesCancelsAndClosesAtQuitGame) {
  for (const char* way : {"quit", "cancel", "choose"}) {
    SCOPED_TRACE(way);
    testing::TempDir dir;
    LOAM_NEED_WINE_PROGRAM(launcher);
    const WineServerEnd end;
    const std::string env = fmt::format("CHOOSER_TITLE='Select the Voxelmoor game folder' CHOOSE={} CHOSEN='{}'", way,
                                        windows_path(dir / "game"));
    const testing::ProgramRuns runs =
        testing::run_program_script(dir, testing::kChooserScript, env, 300, false, *launcher);
    ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log;
    const std::string settings = testing::read_text(dir / "appdata" / "VoxelmoorLoam" / "options.json");
    const auto saved = nlohmann::json::parse(settings, nullptr, false);
    ASSERT_TRUE(saved.is_object()) << settings;
    const nlohmann::json folder = saved.value("voxelmoor_dir", nlohmann::json());
    if (std::string_view(way) == "choose") {
      ASSERT_TRUE(folder.is_string()) << settings;
      EXPECT_EQ(folder.get<std::string>(), windows_path(dir / "game")) << settings;
    } else {
      EXPECT_TRUE(folder.is_null()) << settings;
    }
  }
}

// A click on the chat's link to a screenshot opens it through the system's shell (ShellExecuteExW),
// which runs the viewer the test prefix registers for PNG files; Quit Game then does not wait for it.
TEST(ProgramWine, AScreenshotLinkOpensThroughTheRegisteredViewer) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  const WineServerEnd end;
  const char* viewer = std::getenv("LOAM_OPEN_MARKER");
  ASSERT_NE(viewer, nullptr) << "LOAM_OPEN_MARKER names no viewer (the Windows build's tests set it)";
  // Registered without its program, the viewer fails every open with "file not found" and the link
  // is clicked until the test's time is up: a build of the program alone leaves it out.
  ASSERT_TRUE(std::filesystem::exists(viewer)) << "no viewer at " << viewer << " (the Windows build's open_marker)";
  // The association, as an installer writes it: PNG files open with the viewer, which writes the
  // marker.
  const std::string quoted_viewer = windows_path(viewer);
  const std::string marker = windows_path(dir / "opened");
  const auto escaped = [](std::string text) {
    std::string out;
    for (const char c : text) {
      if (c == '\\' || c == '"') out.push_back('\\');
      out.push_back(c);
    }
    return out;
  };
  {
    std::ofstream reg(dir / "viewer.reg", std::ios::binary);
    reg << "REGEDIT4\r\n\r\n[HKEY_CLASSES_ROOT\\.png]\r\n@=\"LoamTestScreenshot\"\r\n\r\n"
        << "[HKEY_CLASSES_ROOT\\LoamTestScreenshot\\shell\\open\\command]\r\n@=\""
        << escaped(fmt::format("\"{}\" \"%1\" \"{}\"", quoted_viewer, marker)) << "\"\r\n";
  }
  ASSERT_EQ(testing::run_shell(fmt::format("env -u DISPLAY timeout 120 setarch -R '{}' regedit /S '{}' >'{}' 2>&1",
                                           std::getenv("LOAM_WINE"), windows_path(dir / "viewer.reg"),
                                           (dir / "regedit.log").string())),
            0)
      << testing::read_text(dir / "regedit.log");
  const std::string env = fmt::format("PLAY_SECONDS=8 MARKER='{}'", (dir / "opened").string());
  const testing::ProgramRuns runs =
      testing::run_program_script(dir, testing::kScreenshotLinkScript, env, 600, true, *launcher);
  ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log << testing::read_text(dir / "stderr");
  const std::string opened = testing::read_text(dir / "opened");
  EXPECT_TRUE(opened.starts_with(windows_path(dir / "game" / "screenshots") + "\\")) << opened;
  EXPECT_NE(opened.find(".png"), std::string::npos) << opened;
}

// Without a Vulkan driver the Windows program's menu draws in software, and a play window that cannot
// start its graphics device brings the world list back with its reason, as the Linux program does:
// Wine's Direct3D 12 draws through Vulkan, so no adapter takes a Direct3D 12 device either.
TEST(ProgramWine, APlayWindowWithoutAVulkanDriverBringsTheListBackWithItsReason) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  const WineServerEnd end;
  const testing::NoDriverRun run = testing::run_without_a_vulkan_driver(dir, *launcher, 400);
  ASSERT_EQ(run.status, 0) << run.describe();
  EXPECT_EQ(run.exit_code, 0) << run.describe();
  testing::expect_the_list_shows_why_play_could_not_start(run, "NO COMPATIBLE GPU ADAPTER");
}

// A game folder that does not exist: the game-folder screen names it whole, with the reason the
// Windows program found, and standard error tells the same.
TEST(ProgramWine, TheMissingFolderScreenNamesTheFolderAndTellsTheWholeReason) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  const WineServerEnd end;
  const std::string folder = (dir / "no-game-here").string();
  const testing::ProgramRuns runs = testing::run_program_script(dir, testing::kMissingFolderScript,
                                                                "MISSING='" + folder + "'", 300, false, *launcher);
  ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log;
  testing::expect_the_missing_folder_told_whole(dir, folder);
}

TEST(ProgramWine, ABadCommandLinePackTellsItsOwnReason) {
  testing::TempDir dir;
  LOAM_NEED_WINE_PROGRAM(launcher);
  const WineServerEnd end;
  const std::filesystem::path pack = testing::write_bad_pack(dir);
  const testing::ProgramRuns runs = testing::run_program_script(dir, testing::kCommandLinePackScript,
                                                                "PACK='" + pack.string() + "'", 300, false, *launcher);
  ASSERT_EQ(runs.exit_code, 0) << runs.last_screen << "\n" << runs.log;
  testing::expect_the_bad_pack_told_whole(dir, pack);
}

}  // namespace
}  // namespace loam
