// The real program playing a saved world on a virtual X display of its own with the software Vulkan
// driver, driven as a player drives it (pointer, buttons, keys) and watched through window captures.
// One run plays two copies of the play world: one outdoors (mouse look, walking, throwing a stack,
// breaking a block, picking up what lies there), one in the roofed room facing the chest (opening
// it, taking a stack); each check below reads the captures that run left.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <optional>

#include "app/tests/program_lifetime.h"
#include "app/tests/program_script.h"
#include "gui/gui_image.h"
#include "gui/settings.h"
#include "hud/container_layout.h"
#include "platform/testing/process.h"
#include "testing/play_installation.h"
#include "testing/png.h"
#include "testing/result_text.h"
#include "testing/temp_dir.h"

namespace loam {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLavapipe = "/usr/share/vulkan/icd.d/lvp_icd.x86_64.json";
constexpr std::int32_t kWidth = 1280, kHeight = 720;
constexpr std::int32_t kGuiScale = 3;
constexpr std::uint32_t kGuiWidth = 427, kGuiHeight = 240;
// Right of the hotbar (182 GUI pixels wide, centred), whose fixture sprites are as white as the arm.
constexpr std::int32_t kBesideHotbar = (213 + 91) * kGuiScale + 8;
// The bound of a whole run.
constexpr int kLimitSeconds = 200;

// The window of each play step, at scale 3 (GUI 427 by 240):
// - title: Singleplayer under (400, 340), Quit Game under (792, 606);
// - world list: the world icons under x 230, one row below the other;
// - game menu: Quit to Title under (640, 548).
// Every capture goes to "$DIR/<name>.png"; the program's exit code to "$DIR/exit_code". The script
// runs after `own_display_script`'s start.
constexpr std::string_view kScript = R"SH(
# Until standard output holds $1 summary lines: the world's first chunks are in.
wait_opened() { wait_lines "$DIR/stdout" 'Experimental unsaved world play' "$1" "world $1 settled" 4; }
# Relative pointer motion in steps, as a hand moves a mouse.
turn() {
  for i in 1 2 3 4 5 6; do xdotool mousemove_relative -- $1 $2; sleep 0.05; done
}
title() { wait_for 400 340 'srgb(255,0,0)' 'srgb(0,0,255)'; }
# Opens the world whose list icon has the colour given.
open_world() {
  title
  xdotool mousemove 400 340 click 1
  while in_time; do
    for y in 140 248 356; do
      if [ "$(pixel 230 $y)" = "$1" ]; then
        xdotool mousemove 500 $y click --repeat 2 --delay 120 1
        return 0
      fi
    done
    alive || { echo "the program ended before the world list showed $1"; exit 5; }
    sleep 0.25
  done
  echo "no world row with $1"; exit 5
}
quit_to_title() {
  xdotool key Escape
  sleep 1
  xdotool mousemove 640 548 click 1
}

# Outdoors: the player stands on the grass facing south, the stone column 2.5 blocks west.
open_world 'srgb(0,255,0)'
wait_opened 1
W=$(window)
xdotool mousemove --window "$W" 640 360
sleep 2
shot start
# A click captures the cursor (the view looks over the plain: nothing in reach).
xdotool click 1
sleep 0.5
turn 100 0
sleep 1
shot turned
xdotool keydown w; sleep 1.2; xdotool keyup w
sleep 1
shot walked
turn -100 0
turn 0 66
sleep 1
shot looking_down
# The last hotbar slot holds two sand: one is thrown onto the grass ahead, where it lies until its
# pickup delay (two seconds) has passed; the walk into the hole below takes it back at the latest.
xdotool key 9
sleep 1
shot sand_held
xdotool key q
sleep 1
shot sand_thrown
xdotool key 1
sleep 0.5
xdotool mousedown 1; sleep 2.5; xdotool mouseup 1
sleep 1
shot broken
xdotool keydown w; sleep 0.7; xdotool keyup w
sleep 1.5
shot picked_up
quit_to_title

# The room: the player faces the chest in its corner.
open_world 'srgb(0,0,255)'
wait_opened 2
sleep 2
shot facing_chest
# The first click captures the cursor, the second opens the chest.
xdotool click 3
sleep 0.5
xdotool click 3
sleep 1.5
shot chest_open
xdotool mousemove $SLOT_X $SLOT_Y
sleep 0.5
xdotool click 1
sleep 0.3
xdotool mousemove 1100 120
sleep 1
shot slot_taken
xdotool key Escape
sleep 1
quit_to_title
title
xdotool mousemove 792 606 click 1
wait $P
echo $? >"$DIR/exit_code"
P=
)SH";

// The meadow in creative mode: the player faces the lawn two blocks ahead, with the stone wall beyond
// it; the first click captures the cursor, each later one breaks the block the view points at. The
// wait after each break leaves time for the mesh of the broken block and then the one with the light
// its sky-light job brought. The helpers and the program's start are those of `kScript`.
constexpr std::string_view kMeadowSteps = R"SH(
open_world 'srgb(255,255,0)'
wait_opened 1
sleep 2
xdotool click 1
sleep 1
shot lawn_before
xdotool click 1
sleep 4
shot lawn_broken
# 17 degrees up, onto the lower half of the wall's foot.
turn 0 -19
sleep 1
shot wall_before
xdotool click 1
sleep 4
shot wall_broken
)SH";

// By the meadow's furnace, in creative mode: the player faces north at the grass two blocks ahead,
// beside the furnace. It breaks that block, walks backwards (south) for 20 blocks without turning and
// breaks the grass then ahead. Each wait leaves time for the meshes of the break and of its light.
constexpr std::string_view kFurnaceSteps = R"SH(
open_world 'srgb(255,255,0)'
wait_opened 1
sleep 2
xdotool click 1
sleep 1
shot furnace_before
xdotool click 1
sleep 4
shot furnace_broken
xdotool keydown s; sleep 4.6; xdotool keyup s
sleep 2
shot far_before
xdotool click 1
sleep 4
shot far_broken
)SH";

// After a meadow's steps: back to the title, then "Quit Game", keeping the program's exit code.
constexpr std::string_view kMeadowQuit = R"SH(
quit_to_title
title
xdotool mousemove 792 606 click 1
wait $P
echo $? >"$DIR/exit_code"
P=
)SH";

// `kScript` up to its first world, the steps given, then `kMeadowQuit`.
std::string meadow_script(std::string_view steps) {
  const std::string_view script = kScript;
  return std::string(script.substr(0, script.find("\n# Outdoors:") + 1)) + std::string(steps) +
         std::string(kMeadowQuit.substr(1));
}

void write_bytes(const fs::path& path, std::span<const std::uint8_t> bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}
void write_text(const fs::path& path, std::string_view text) {
  write_bytes(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

struct Rgb {
  int r = 0, g = 0, b = 0;
  int brightest() const { return std::max({r, g, b}); }
};

struct Capture {
  GuiImage image;
  Rgb at(std::int32_t x, std::int32_t y) const {
    const std::uint32_t p = image.rgba_at(static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y));
    return {static_cast<int>(p & 0xFF), static_cast<int>((p >> 8) & 0xFF), static_cast<int>((p >> 16) & 0xFF)};
  }
  // Pixels of the rectangle for which `test` holds.
  std::int64_t count(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1,
                     const std::function<bool(Rgb)>& test) const {
    std::int64_t n = 0;
    for (std::int32_t y = y0; y < y1; ++y)
      for (std::int32_t x = x0; x < x1; ++x) n += test(at(x, y)) ? 1 : 0;
    return n;
  }
};

// Pixels of the rectangle whose colour differs between two captures by more than `tolerance` in
// some channel.
std::int64_t changed(const Capture& a, const Capture& b, std::int32_t x0, std::int32_t y0, std::int32_t x1,
                     std::int32_t y1, int tolerance = 24) {
  std::int64_t n = 0;
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t x = x0; x < x1; ++x) {
      const Rgb p = a.at(x, y), q = b.at(x, y);
      n += std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance || std::abs(p.b - q.b) > tolerance;
    }
  }
  return n;
}

// The stone of the play world (125 grey) under any face shading.
bool stone_grey(Rgb p) { return std::abs(p.r - p.g) <= 10 && std::abs(p.g - p.b) <= 10 && p.r >= 35 && p.r <= 140; }
// The player skin of the GUI fixture is white: the bare arm is a light grey.
bool arm_light(Rgb p) { return std::abs(p.r - p.g) <= 12 && std::abs(p.g - p.b) <= 12 && p.r >= 150; }
// The sand of the play world (219, 207, 163), however dimly lit: blue well above half of red, unlike
// the planks and the chest round it.
bool sand_pale(Rgb p) { return p.r >= 60 && p.r > p.b + 15 && p.b * 100 > p.r * 62; }
// The count of a stack is white text with a shadow a quarter as bright.
bool text_shadow(Rgb p) { return p.r == 0x3F && p.g == 0x3F && p.b == 0x3F; }
// The dirt of the play world (134, 96, 67), shaded.
bool dirt_brown(Rgb p) { return p.r > p.g + 15 && p.g > p.b + 10 && p.r >= 40; }

// The item cell of a slot of an open chest screen, in window pixels.
struct CellRect {
  std::int32_t x0, y0, x1, y1;
  std::int32_t centre_x() const { return (x0 + x1) / 2; }
  std::int32_t centre_y() const { return (y0 + y1) / 2; }
};
CellRect chest_cell(ItemSlotKind kind, std::uint8_t index) {
  const auto panel = container_layout::panel_placement(container_layout::kChest, kGuiWidth, kGuiHeight, false);
  const auto slot = container_layout::slot_position(kind, index, container_layout::kChest);
  if (!panel || !slot) return {0, 0, 0, 0};
  const std::int32_t x = (panel->left + slot->x) * kGuiScale, y = (panel->top + slot->y) * kGuiScale;
  return {x, y, x + 16 * kGuiScale, y + 16 * kGuiScale};
}

// A slot of the hotbar: the bar is 182 wide, centred, 22 above the bottom; slots start 3 in, 20 apart.
CellRect hotbar_cell(std::int32_t index = 0) {
  const std::int32_t x = (static_cast<std::int32_t>(kGuiWidth) / 2 - 91 + 3 + 20 * index) * kGuiScale;
  const std::int32_t y = (static_cast<std::int32_t>(kGuiHeight) - 22 + 3) * kGuiScale;
  return {x, y, x + 16 * kGuiScale, y + 16 * kGuiScale};
}

struct PlayRun {
  bool ran = false;
  std::string skipped;
  int exit_code = -1;
  std::string log, out, err;
  std::map<std::string, Capture> captures;

  const Capture* capture(const std::string& name) const {
    const auto found = captures.find(name);
    return found == captures.end() ? nullptr : &found->second;
  }
  std::string describe() const { return log + "\n--- stdout\n" + out + "\n--- stderr\n" + err; }
};

// The installation, the two worlds, a resource pack that colours the buttons and gives the dirt item
// its model, and the settings: a small render distance, no pause when the window loses the focus.
void set_up(const fs::path& root, const fs::path& game, const fs::path& pack) {
  testing::rich_play_installation().write(game);
  testing::PlayWorldOptions outdoors;
  outdoors.inventory = {{8, "voxelmoor:sand", 2}};
  testing::write_play_world(game / "saves" / "Outdoors", outdoors);
  write_bytes(game / "saves" / "Outdoors" / "icon.png", testing::solid_png(64, 64, {0, 255, 0, 255}));
  testing::PlayWorldOptions room;
  // In the room's middle, looking at the chest's centre (two blocks east and south, 1.1 below the eyes).
  room.position = {13.5, 13.0, 13.5};
  room.yaw = -45.0f;
  room.pitch = 21.6f;
  room.inventory = {{0, "voxelmoor:sand", 1}};
  testing::write_play_world(game / "saves" / "Room", room);
  write_bytes(game / "saves" / "Room" / "icon.png", testing::solid_png(64, 64, {0, 0, 255, 255}));

  write_text(pack / "pack.tdmeta", R"({"pack": {"description": "Play test"}})");
  write_bytes(pack / "assets/voxelmoor/textures/gui/sprites/widget/button.png",
              testing::solid_png(1, 1, {255, 0, 0, 255}));
  write_bytes(pack / "assets/voxelmoor/textures/gui/sprites/widget/button_highlighted.png",
              testing::solid_png(1, 1, {0, 0, 255, 255}));
  for (std::string_view item : {"dirt", "sand"}) {
    write_text(pack / fmt::format("assets/voxelmoor/items/{}.json", item),
               fmt::format(R"({{"model": {{"type": "voxelmoor:model", "model": "voxelmoor:block/{}"}}}})", item));
  }

  Settings settings;
  settings.video.render_distance = 2;
  settings.video.panorama_speed = 0;
  settings.video.pause_on_lost_focus = false;
  write_text(root / "appdata" / "VoxelmoorLoam" / "options.json", settings.to_json()->dump());
}

// The pack and settings of `set_up`, with the meadow alone in an installation of its build height, its
// player in creative mode looking down at the lawn two blocks ahead.
void set_up_meadow(const fs::path& root, const fs::path& game, const fs::path& pack) {
  set_up(root, game, pack);
  fs::remove_all(game / "saves");
  testing::rich_play_installation(testing::meadow::kBuildHeight).write(game);
  testing::PlayWorldOptions meadow = testing::meadow_world();
  meadow.game_mode = 1;
  const double drop = meadow.position[1] + 1.62 - (testing::meadow::kLawn.y + 1);
  meadow.pitch = static_cast<float>(std::atan2(drop, testing::meadow::kLawn.z + 0.5 - meadow.position[2]) * 180.0 /
                                    std::numbers::pi);
  testing::write_play_world(game / "saves" / "Meadow", meadow);
  write_bytes(game / "saves" / "Meadow" / "icon.png", testing::solid_png(64, 64, {255, 255, 0, 255}));
}

// The meadow of `set_up_meadow` with its player beside the furnace, east of it, facing north at the
// grass two blocks ahead: the block beside the furnace.
void set_up_meadow_by_the_furnace(const fs::path& root, const fs::path& game, const fs::path& pack) {
  set_up_meadow(root, game, pack);
  namespace meadow = testing::meadow;
  testing::PlayWorldOptions options = testing::meadow_world();
  options.game_mode = 1;
  options.position = {meadow::kFurnace.x + 1.5, meadow::kStandY, meadow::kFurnace.z + 2.5};
  options.yaw = 180.0f;
  options.pitch = static_cast<float>(std::atan2(1.62, 2.0) * 180.0 / std::numbers::pi);
  fs::remove_all(game / "saves" / "Meadow");
  testing::write_play_world(game / "saves" / "Meadow", options);
  write_bytes(game / "saves" / "Meadow" / "icon.png", testing::solid_png(64, 64, {255, 255, 0, 255}));
}

using SetUp = void (*)(const fs::path& root, const fs::path& game, const fs::path& pack);

PlayRun play(const testing::TempDir& dir, SetUp prepare = set_up, std::string_view script = kScript) {
  PlayRun run;
  if (const auto missing = testing::missing_program_tools()) {
    run.skipped = *missing;
    return run;
  }
  const fs::path root = dir.path();
  const fs::path game = root / "game";
  const fs::path pack = root / "pack";
  prepare(root, game, pack);
  write_text(root / "drive.sh", testing::own_display_script(script));
  const CellRect apple = chest_cell(ItemSlotKind::Container, 0);
  // The whole run is bounded: `timeout` ends its process group, the display server and the program
  // included, so a stalled capture cannot hold up the suite.
  const std::string command = fmt::format(
      "env VK_ICD_FILENAMES='{}' PROGRAM='{}' GAME='{}' PACK='{}' DIR='{}' APPDATA='{}' SLOT_X={} SLOT_Y={} "
      "LIMIT={} timeout -k 10 {} sh '{}' >'{}' 2>&1",
      kLavapipe, LOAM_PROGRAM_PATH, game.string(), pack.string(), root.string(), (root / "appdata").string(),
      apple.centre_x(), apple.centre_y(), kLimitSeconds, kLimitSeconds, (root / "drive.sh").string(),
      (root / "driver.log").string());
  const int status = testing::run_shell(command);
  run.ran = status == 0;
  run.log = testing::read_text(root / "driver.log");
  if (!run.ran) run.log += fmt::format("\ndriver status {}", status);
  run.out = testing::read_text(root / "stdout");
  run.err = testing::read_text(root / "stderr");
  if (const std::string code = testing::read_text(root / "exit_code"); !code.empty()) run.exit_code = std::stoi(code);
  for (const auto& entry : fs::directory_iterator(root)) {
    if (entry.path().extension() != ".png" || entry.path().stem() == "probe") continue;
    const std::string bytes = testing::read_text(entry.path());
    Result<GuiImage> image =
        decode_png_rgba(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
    if (image && image->width == kWidth && image->height == kHeight)
      run.captures[entry.path().stem().string()] = Capture{std::move(*image)};
  }
  return run;
}

class ProgramPlay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    run_ = new PlayRun(play(*dir_));
    // A run that did not end as the script ends leaves the checks skipped: its log is the whole story.
    if (!run_->ran && run_->skipped.empty()) ADD_FAILURE() << run_->describe();
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
  }
  void SetUp() override {
    if (run_->skipped.empty()) return;
    // Where the whole-program tests are asked for, a missing tool fails them.
    if (testing::program_tests_required()) FAIL() << run_->skipped;
    GTEST_SKIP() << run_->skipped;
  }
  // The captures a check reads; the check fails with the run's log when one is missing.
  static const Capture* shots(std::initializer_list<std::string> names) {
    for (const std::string& name : names) {
      if (run_->capture(name) == nullptr) {
        ADD_FAILURE() << "no capture " << name << "\n" << run_->describe();
        return nullptr;
      }
    }
    return run_->capture(*names.begin());
  }
  static const Capture& shot(const std::string& name) { return *run_->capture(name); }

  // The checks, each on the captures of the one run.
  static void BothWorldsOpenAndTheSummarySaysWhatTheStreamBroughtIn();
  static void TheFirstPersonArmIsDrawnInTheSavedWorld();
  static void TheHeldItemIsDrawnInTheSavedWorld();
  static void MouseLookTurnsTheViewAndWWalksTheWayItShows();
  static void ABrokenBlockLeavesAHoleThatIsNotBlack();
  static void TheDropOfABrokenBlockIsPickedUpIntoTheHotbar();
  static void AThrownStackIsDrawnWhereItLiesAndPickedUpAgain();
  static void TheChestOpensAndTakesAClickOnItsSlot();
  static void QuitGameEndsTheProgramWithExitCodeZero();

  static testing::TempDir* dir_;
  static PlayRun* run_;
};

testing::TempDir* ProgramPlay::dir_ = nullptr;
PlayRun* ProgramPlay::run_ = nullptr;

void ProgramPlay::BothWorldsOpenAndTheSummarySaysWhatTheStreamBroughtIn() {
  std::vector<std::string> summaries;
  for (const std::string& line : testing::lines_of(run_->out)) {
    if (line.starts_with("Experimental")) summaries.push_back(line);
  }
  // Radius 2 round chunk (0, 0): the world's 16 chunks; the 9 places it has nothing for are not missing.
  const std::string summary =
      "Experimental unsaved world play: 16 loaded chunks, 0 missing; changes are discarded on exit";
  EXPECT_EQ(summaries, (std::vector<std::string>{summary, summary})) << run_->describe();
}

void ProgramPlay::TheFirstPersonArmIsDrawnInTheSavedWorld() {
  if (!shots({"start"})) return;
  // Facing south over the plain, the lower right is grass but for the arm.
  const std::int64_t arm = shot("start").count(kBesideHotbar, 430, kWidth, kHeight, arm_light);
  EXPECT_GT(arm, 3000) << run_->describe();
}

void ProgramPlay::TheHeldItemIsDrawnInTheSavedWorld() {
  if (!shots({"facing_chest"})) return;
  // The room's player holds a sand block: it stands in the lower right, where the room shows only
  // the planks of the floor's edge and the dark.
  const std::int64_t held = shot("facing_chest").count(kBesideHotbar, 430, kWidth, kHeight, sand_pale);
  EXPECT_GT(held, 2000) << run_->describe();
}

void ProgramPlay::MouseLookTurnsTheViewAndWWalksTheWayItShows() {
  if (!shots({"start", "turned", "walked"})) return;
  const Capture& start = shot("start");
  const Capture& turned = shot("turned");
  const Capture& walked = shot("walked");
  // The quarter turn to the west brings the stone column into the middle of the picture (the
  // crosshair marks the very middle).
  const std::int64_t centre_changed = changed(start, turned, 340, 160, 940, 560);
  EXPECT_GT(centre_changed, 600 * 400 / 4) << run_->describe();
  const std::int64_t stone_before = turned.count(0, 0, kWidth, kHeight, stone_grey);
  const std::int64_t stone_after = walked.count(0, 0, kWidth, kHeight, stone_grey);
  EXPECT_TRUE(stone_grey(turned.at(640, 300))) << "the column is not ahead";
  // Walking the way the view shows ends against the column, which then fills most of it; walking
  // the old way (south) would have slid it out of the picture.
  EXPECT_GT(stone_after, 2 * stone_before) << stone_before << " then " << stone_after;
  EXPECT_GT(stone_after, std::int64_t{kWidth} * kHeight / 3);
}

void ProgramPlay::ABrokenBlockLeavesAHoleThatIsNotBlack() {
  if (!shots({"looking_down", "broken"})) return;
  const Capture& before = shot("looking_down");
  const Capture& after = shot("broken");
  // The grass block under the crosshair is gone: the middle now shows the dirt at the hole's foot,
  // lit by the sky above it like the grass round it.
  EXPECT_GT(changed(before, after, 600, 320, 680, 400), 40 * 40) << run_->describe();
  const Rgb hole = after.at(640, 380);
  const Rgb grass = after.at(200, 400);
  EXPECT_GE(hole.brightest(), grass.brightest() / 2) << "hole " << hole.r << "," << hole.g << "," << hole.b;
}

void ProgramPlay::TheDropOfABrokenBlockIsPickedUpIntoTheHotbar() {
  if (!shots({"looking_down", "picked_up"})) return;
  // The drop may jump into reach at once or wait for the step into the hole: by then it is in the
  // first slot, which was empty before the block broke.
  const CellRect cell = hotbar_cell();
  const std::int64_t before = shot("looking_down").count(cell.x0, cell.y0, cell.x1, cell.y1, dirt_brown);
  const std::int64_t after = shot("picked_up").count(cell.x0, cell.y0, cell.x1, cell.y1, dirt_brown);
  EXPECT_EQ(before, 0);
  EXPECT_GT(after, 16 * 16) << run_->describe();
}

void ProgramPlay::AThrownStackIsDrawnWhereItLiesAndPickedUpAgain() {
  if (!shots({"sand_held", "sand_thrown", "picked_up"})) return;
  // The world left of the hand and above the hotbar: the view over the grass, which holds no sand
  // until the stack lands on it, drawn as the item's model, a sand block.
  const auto sand_in_world = [](const Capture& capture) { return capture.count(0, 0, kBesideHotbar, 640, sand_pale); };
  const std::int64_t held = sand_in_world(shot("sand_held"));
  const std::int64_t thrown = sand_in_world(shot("sand_thrown"));
  EXPECT_GT(thrown, held + 3000) << held << " then " << thrown << "\n" << run_->describe();
  // The slot's count reads 2, is gone with one sand left, and is back once the thrown one was picked up.
  const CellRect cell = hotbar_cell(8);
  const auto count_shown = [&](const Capture& capture) {
    return capture.count(cell.x0, cell.y0, cell.x1 + 3, cell.y1 + 3, text_shadow) > 0;
  };
  EXPECT_TRUE(count_shown(shot("sand_held")));
  EXPECT_FALSE(count_shown(shot("sand_thrown")));
  EXPECT_TRUE(count_shown(shot("picked_up"))) << run_->describe();
}

void ProgramPlay::TheChestOpensAndTakesAClickOnItsSlot() {
  if (!shots({"facing_chest", "chest_open", "slot_taken"})) return;
  const CellRect apple = chest_cell(ItemSlotKind::Container, 0);
  // The panel covers the middle of the window (the fixture's container texture is white).
  const Rgb panel = shot("chest_open").at(640, (apple.y1 + chest_cell(ItemSlotKind::Main, 9).y0) / 2);
  EXPECT_GE(panel.brightest(), 200) << run_->describe();
  EXPECT_GT(changed(shot("facing_chest"), shot("chest_open"), 400, 200, 880, 520), 480 * 320 / 2);
  // The three apples' count sits in their cell until the click takes the stack onto the pointer.
  const auto shadow_in_cell = [&](const Capture& capture) {
    return capture.count(apple.x0, apple.y0, apple.x1 + 3, apple.y1 + 3, text_shadow);
  };
  EXPECT_GT(shadow_in_cell(shot("chest_open")), 0) << run_->describe();
  EXPECT_EQ(shadow_in_cell(shot("slot_taken")), 0) << run_->describe();
  // The stack follows the pointer.
  EXPECT_GT(shot("slot_taken").count(1100, 120, 1100 + 16 * kGuiScale + 3, 120 + 16 * kGuiScale + 3, text_shadow), 0);
}

void ProgramPlay::QuitGameEndsTheProgramWithExitCodeZero() {
  ASSERT_TRUE(run_->ran) << run_->describe();
  EXPECT_EQ(run_->exit_code, 0) << run_->describe();
  EXPECT_EQ(testing::exit_fault(run_->err), std::nullopt);
}

// One run of the program carries every check: starting it under the software driver costs most of
// the time, and each test of the suite runs in a process of its own.
TEST_F(ProgramPlay, APlayerPlaysBothSavedWorldsAsTheGameIsPlayed) {
  struct Check {
    const char* name;
    void (*check)();
  };
  const Check checks[] = {
      {"BothWorldsOpenAndTheSummarySaysWhatTheStreamBroughtIn", &BothWorldsOpenAndTheSummarySaysWhatTheStreamBroughtIn},
      {"TheFirstPersonArmIsDrawnInTheSavedWorld", &TheFirstPersonArmIsDrawnInTheSavedWorld},
      {"TheHeldItemIsDrawnInTheSavedWorld", &TheHeldItemIsDrawnInTheSavedWorld},
      {"MouseLookTurnsTheViewAndWWalksTheWayItShows", &MouseLookTurnsTheViewAndWWalksTheWayItShows},
      {"ABrokenBlockLeavesAHoleThatIsNotBlack", &ABrokenBlockLeavesAHoleThatIsNotBlack},
      {"TheDropOfABrokenBlockIsPickedUpIntoTheHotbar", &TheDropOfABrokenBlockIsPickedUpIntoTheHotbar},
      {"AThrownStackIsDrawnWhereItLiesAndPickedUpAgain", &AThrownStackIsDrawnWhereItLiesAndPickedUpAgain},
      {"TheChestOpensAndTakesAClickOnItsSlot", &TheChestOpensAndTakesAClickOnItsSlot},
      {"QuitGameEndsTheProgramWithExitCodeZero", &QuitGameEndsTheProgramWithExitCodeZero},
  };
  for (const Check& c : checks) {
    SCOPED_TRACE(c.name);
    c.check();
  }
}

// Pixels of the rectangle that changed between two captures (as `changed` counts them) and, of
// those, the ones left near black.
struct Opened {
  std::int64_t changed = 0;
  std::int64_t dark = 0;
};
Opened opened(const Capture& before, const Capture& after, std::int32_t x0, std::int32_t y0, std::int32_t x1,
              std::int32_t y1) {
  Opened o;
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t x = x0; x < x1; ++x) {
      const Rgb p = before.at(x, y), q = after.at(x, y);
      if (std::abs(p.r - q.r) <= 24 && std::abs(p.g - q.g) <= 24 && std::abs(p.b - q.b) <= 24) continue;
      ++o.changed;
      o.dark += q.brightest() < 40 ? 1 : 0;
    }
  }
  return o;
}

// A meadow, in a run of its own made once for its suite: its installation has the meadow's build
// height. Without the X tools or the software driver the run cannot be made, and that is a failure.
template <SetUp Prepare, const std::string_view& Steps>
class MeadowRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new testing::TempDir();
    run_ = new PlayRun(play(*dir_, Prepare, meadow_script(Steps)));
    // A run that did not end as the script ends leaves the test skipped: its log is the whole story.
    if (!run_->ran) ADD_FAILURE() << run_->describe();
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
  }
  void SetUp() override { ASSERT_TRUE(run_->skipped.empty()) << run_->skipped; }

  // Each pair of captures, before and after a break, shows the block gone and the faces it opened
  // drawn in light, not black.
  static void expect_opened_faces_lit(std::initializer_list<std::pair<const char*, const char*>> breaks) {
    for (const auto& [before, after] : breaks) {
      for (const char* name : {before, after}) {
        ASSERT_NE(run_->capture(name), nullptr) << "no capture " << name << "\n" << run_->describe();
      }
      SCOPED_TRACE(after);
      const Opened o = opened(*run_->capture(before), *run_->capture(after), 440, 240, 840, 480);
      EXPECT_GT(o.changed, 1500) << "the block did not break\n" << run_->describe();
      EXPECT_LT(o.dark, o.changed / 20) << o.dark << " of " << o.changed << " opened pixels are black";
    }
  }

  static inline testing::TempDir* dir_ = nullptr;
  static inline PlayRun* run_ = nullptr;
};

using ProgramMeadow = MeadowRun<set_up_meadow, kMeadowSteps>;

// Breaking the lawn block opens a hole to the sky: the side of the block beyond it and the dirt at its
// foot are drawn in sky light, as bright as the lawn's own sides; breaking the wall's foot exposes the
// grass under it and the sides of its neighbours, which light reaches from the open cells beside.
// Before the light's mesh they were drawn with the light the removed block's cell was saved with: 0.
TEST_F(ProgramMeadow, TheFacesABrokenBlockExposesAreDrawnInSkyLight) {
  expect_opened_faces_lit({{"lawn_before", "lawn_broken"}, {"wall_before", "wall_broken"}});
  if (HasFatalFailure()) return;
  // Beside the crosshair the hole shows the side of the block beyond it; the lawn lies in front.
  const Capture& lawn = *run_->capture("lawn_broken");
  const Rgb hole = lawn.at(600, 365);
  const Rgb grass = lawn.at(640, 620);
  EXPECT_GE(hole.brightest(), grass.brightest() / 2) << "hole " << hole.r << "," << hole.g << "," << hole.b;
  EXPECT_EQ(run_->err.find("cannot be recomputed"), std::string::npos) << run_->err;
  EXPECT_EQ(run_->exit_code, 0) << run_->describe();
}

// The meadow by its furnace: a player's base is full of blocks like it.
using ProgramMeadowFurnace = MeadowRun<set_up_meadow_by_the_furnace, kFurnaceSteps>;

// The hole beside the furnace and the one dug 20 blocks away after it are both drawn in sky light:
// the furnace neither darkens its neighbour nor every break after it.
TEST_F(ProgramMeadowFurnace, HolesBesideTheFurnaceAndFarFromItAreDrawnInSkyLight) {
  expect_opened_faces_lit({{"furnace_before", "furnace_broken"}, {"far_before", "far_broken"}});
  if (HasFatalFailure()) return;
  // The walk moved the view: the furnace and the first hole are behind the second view's middle.
  EXPECT_GT(changed(*run_->capture("furnace_broken"), *run_->capture("far_before"), 440, 240, 840, 480), 1500);
  EXPECT_EQ(run_->err.find("cannot be recomputed"), std::string::npos) << run_->err;
  EXPECT_EQ(run_->exit_code, 0) << run_->describe();
}

}  // namespace
}  // namespace loam
