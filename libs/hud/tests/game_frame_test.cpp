/*
 * Runs whole GUI frames against a recording renderer and a fake item presenter, then checks what
 * was uploaded. Apart from the test of compass documents, the tests build a Frame, whose run
 * passes a FrameView to build_game_gui, and the results collect in the renderer's overlays,
 * indicators and backdrops. The GameGui keeps its state between runs, so these counts add up over
 * a test: a count that stays the same after another run means the frame found nothing new to
 * paint. Inserting or reordering runs therefore shifts the later expectations.
 */
#include "hud/game_frame.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "gui/tests/golden_canvas.h"
#include "hud/game_gui.h"
#include "hud/tests/hud_fakes.h"

namespace loam {
namespace {

ItemStack stack(std::string id, std::int32_t count = 1) {
  return *ItemStack::new_unresolved(std::move(id), count, NbtCompound{});
}

// Canvas pixels are compared in their stored form, so expected colours go through the same
// conversion first.
std::uint32_t stored_rgba(std::uint32_t rgba) { return menu_draw::store_colour(rgba); }
// One pixel stands for the whole image, so checks away from an image's top left corner depend on
// the test image having a single colour.
std::uint32_t stored(const GuiImage& image) { return stored_rgba(image.rgba_at(0, 0)); }

struct Frame {
  // Must stay declared before gui, whose initialiser uses it; members are initialised in
  // declaration order.
  Shared<GuiAssets> assets = testing::hud_test_assets();
  GameGui gui = GameGui::make(assets, SoundSettings{}, std::nullopt);
  // Not owned: it points at the presenter that gui.items holds, so it is valid only while the gui
  // keeps that presenter.
  testing::FakeItemPresenter* items = nullptr;
  testing::RecordingRenderTarget renderer;

  Frame() {
    auto presenter = std::make_unique<testing::FakeItemPresenter>();
    // Taken before the move, which leaves the unique_ptr null.
    items = presenter.get();
    gui.items = std::move(presenter);
  }
  Result<void> run(const FrameView& view, std::uint32_t width = 1280, std::uint32_t height = 720) {
    return build_game_gui(gui, renderer, width, height, view);
  }
};

// A fixed HUD state that the pixel checks rely on: items in slots 0, 1 and 4, slot 1 selected, the
// experience bar half full. Health 15 and food 17 are both odd and below full, so the bars mix
// different icons.
FrameView survival_view() {
  FrameView view;
  view.game_time = 1000;
  view.demo = true;
  PlayerInventory inventory = PlayerInventory::make();
  inventory.main[0] = stack("voxelmoor:apple", 3);
  inventory.main[1] = stack("voxelmoor:bread");
  inventory.main[4] = stack("voxelmoor:torch", 64);
  inventory.selected_slot = 1;
  view.inventory = Shared<PlayerInventory>::make(std::move(inventory));
  view.survival.health = 15.0f;
  view.survival.food_level = 17;
  view.experience_level = 7;
  view.experience_progress = 0.5f;
  return view;
}

const std::filesystem::path kGameFrameGoldenDir = LOAM_HUD_GOLDEN_DIR;

void game_frame_expect_golden(const Canvas& canvas, const std::string& name) { testing::expect_golden(canvas, kGameFrameGoldenDir, name); }

TEST(GameFrame, HudFrameThenNothing) {
  Frame f;
  const FrameView view = survival_view();
  ASSERT_TRUE(f.run(view));
  ASSERT_EQ(f.renderer.overlays.size(), 1u);
  const Canvas& canvas = f.renderer.overlays[0].canvas;
  // 1280 / 3 is 426.67 and is rounded up to 427; 720 / 3 is exactly 240. The 213 in the checks
  // below is the centre column, 427 / 2 rounded down.
  ASSERT_EQ(canvas.width, 427);
  ASSERT_EQ(canvas.height, 240);
  EXPECT_FALSE(f.renderer.overlays[0].screen_open);
  EXPECT_EQ(f.renderer.scales, (std::vector<std::uint32_t>{3}));
  // Hotbar, selection, the first slot's icon, a heart and a food icon, the experience bar.
  EXPECT_EQ(canvas.pixel(213 - 91, 240 - 22), stored(f.assets->hotbar));
  // Slot 1 is selected, which moves the frame 20 to the right, to x 141. Row 217 lies one above
  // the hotbar's first row, so the hotbar itself cannot satisfy this check.
  EXPECT_EQ(canvas.pixel(213 + 20 - 92, 240 - 23), stored(f.assets->hotbar_selection));
  EXPECT_EQ(canvas.pixel(213 - 88, 240 - 19), stored_rgba(testing::FakeItemPresenter::icon_colour("voxelmoor:apple")));
  EXPECT_EQ(canvas.pixel(213 - 91, 240 - 39), stored(f.assets->hud.heart_full.image));
  // The food icon at the right end is a full one at food level 17.
  EXPECT_EQ(canvas.pixel(213 + 82, 240 - 39), stored(f.assets->hud.food_full.image));
  // Column 122 is 213 - 91, the bar's left end, which is already filled at progress 0.5.
  EXPECT_EQ(canvas.pixel(122, 240 - 29), stored(f.assets->hud.experience_bar_progress.image));
  game_frame_expect_golden(canvas, "hud_frame");
  ASSERT_EQ(f.renderer.indicators.size(), 1u);
  EXPECT_FALSE(f.renderer.indicators[0].images);  // a full cooldown shows no indicator

  // The same view again uploads neither overlay nor indicator, yet the presenter still begins a
  // frame.
  ASSERT_TRUE(f.run(view));
  EXPECT_EQ(f.renderer.overlays.size(), 1u);
  EXPECT_EQ(f.renderer.indicators.size(), 1u);
  EXPECT_EQ(f.items->frames_begun, 2u);
}

TEST(GameFrame, ChestScreenHoverAndTooltip) {
  Frame f;
  FrameView view = survival_view();
  ASSERT_TRUE(f.run(view));
  // The view holds its inventory through a shared handle, so the test edits a clone and puts a new
  // handle in the view.
  PlayerInventory inventory = view.inventory->clone();
  inventory.screen = ChestScreen{};
  inventory.container = OpenContainer{};
  inventory.container->slots.resize(kChestSlots);
  inventory.container->slots[0] = stack("voxelmoor:diamond", 2);
  // The gui has already drawn the earlier inventory, so the edited copy carries a new revision.
  ++inventory.revision;
  view.inventory = Shared<PlayerInventory>::make(std::move(inventory));
  ASSERT_TRUE(f.run(view));
  ASSERT_EQ(f.renderer.overlays.size(), 2u);
  // A copy, not a reference: the next run appends to overlays, which may move its elements.
  const Canvas chest = f.renderer.overlays[1].canvas;
  EXPECT_TRUE(f.renderer.overlays[1].screen_open);
  EXPECT_EQ(f.renderer.screen_blur, 5u);
  ASSERT_EQ(f.renderer.backdrops.size(), 1u);
  // With a screen open the HUD is painted into the backdrop, and the overlay holds the dimming and
  // the panel.
  EXPECT_EQ(f.renderer.backdrops[0].pixel(213 - 91, 240 - 22), stored(f.assets->hotbar));
  EXPECT_EQ(chest.pixel(124, 36), 0x64000000u);  // dimmed beside the panel
  EXPECT_EQ(chest.pixel(125, 36), stored(f.assets->chest_small));
  // The panel covers rows 36 to 202, 167 in number; row 203 is dimmed background again.
  EXPECT_EQ(chest.pixel(125, 36 + 166), stored(f.assets->chest_small));
  EXPECT_EQ(chest.pixel(125, 36 + 167), 0x64000000u);
  EXPECT_EQ(chest.pixel(125 + 8, 36 + 18), stored_rgba(testing::FakeItemPresenter::icon_colour("voxelmoor:diamond")));

  // The cursor over the first chest slot: highlighted, with the presenter's tooltip.
  f.gui.cursor_moved((125 + 10) * 3.0, (36 + 20) * 3.0);
  // The cursor is at window position (405, 168), which is GUI pixel (135, 56), two pixels inside
  // the slot whose icon starts at (133, 54).
  ASSERT_TRUE(f.run(view));
  ASSERT_EQ(f.renderer.overlays.size(), 3u);
  EXPECT_EQ(f.renderer.backdrops.size(), 2u);
  const Canvas& hovered = f.renderer.overlays[2].canvas;
  EXPECT_NE(hovered.pixel(125 + 8, 36 + 18), chest.pixel(125 + 8, 36 + 18));
  // The tooltip box starts at the cursor (text 12 right of it, box 12 left of the text).
  EXPECT_EQ(hovered.pixel(135 + 1, 56 - 12 - 12 + 1), stored(f.assets->tooltip_background.image));
  EXPECT_EQ(hovered.pixel(135 + 12, 56 - 12), 0xFFFFFFFFu);  // "voxelmoor:diamond" begins with a 'v'
}

// A window without width is not an error: the run succeeds without uploading, and the GUI cursor
// falls back to -1, -1 although a position had been given.
TEST(GameFrame, ZeroWidthWindowUploadsNothing) {
  Frame f;
  f.gui.cursor_moved(30, 30);
  ASSERT_TRUE(f.run(survival_view(), 0, 720));
  EXPECT_TRUE(f.renderer.overlays.empty());
  EXPECT_TRUE(f.renderer.indicators.empty());
  EXPECT_EQ(f.gui.gui_cursor_x, -1);
  EXPECT_EQ(f.gui.gui_cursor_y, -1);
}

TEST(GameFrame, RendererErrorEndsTheFrame) {
  Frame f;
  f.renderer.fail_overlay = "GUI overlay size is unsupported";
  const Result<void> result = f.run(survival_view());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().to_string(), "GUI overlay size is unsupported");
  // The presenter's frame begins before the overlay upload, so it is counted even though the
  // upload failed.
  EXPECT_EQ(f.items->frames_begun, 1u);
}

TEST(GameFrame, BlurAndHideFlags) {
  Frame f;
  FrameView view = survival_view();
  f.gui.menu_open = true;
  f.gui.video.menu_blur = 20;
  ASSERT_TRUE(f.run(view));
  // A blur setting of 20 reaches the renderer as 10.
  EXPECT_EQ(f.renderer.screen_blur, 10u);
  view.death = DeathRecord{5, 0, DeathCause::Fall, 1, 0, 0, DeathState::RespawnAvailable};
  // Hiding the GUI does not suppress the death screen: an overlay is still uploaded below, marked
  // as an open screen and without blur.
  f.gui.hide_gui = true;
  const std::size_t before = f.renderer.overlays.size();
  ASSERT_TRUE(f.run(view));
  EXPECT_EQ(f.renderer.screen_blur, 0u);
  EXPECT_TRUE(f.renderer.hide_gui);
  EXPECT_FALSE(f.gui.menu_open);  // a death closes the game menu
  EXPECT_EQ(f.renderer.overlays.size(), before + 1);
  EXPECT_TRUE(f.renderer.overlays.back().screen_open);
  EXPECT_EQ(f.renderer.indicators.size(), 1u);  // not rebuilt during the death screen
}

TEST(GameFrame, CrosshairIndicatorFollowsItsState) {
  Frame f;
  FrameView view = survival_view();
  view.attack_cooldown = 0.5f;
  ASSERT_TRUE(f.run(view));
  ASSERT_EQ(f.renderer.indicators.size(), 1u);
  EXPECT_TRUE(f.renderer.indicators[0].images);
  EXPECT_EQ(f.renderer.indicators[0].width, 427u);
  view.attack_cooldown = 0.52f;  // the same 8 columns
  view.game_time += 1;
  // Forces a new overlay without touching the indicator's own state, which shows that the two are
  // compared separately.
  f.gui.mark_overlay_stale();
  ASSERT_TRUE(f.run(view));
  EXPECT_EQ(f.renderer.overlays.size(), 2u);
  EXPECT_EQ(f.renderer.indicators.size(), 1u);
  view.attack_cooldown = 1.0f;
  ASSERT_TRUE(f.run(view));
  ASSERT_EQ(f.renderer.indicators.size(), 2u);
  // Reaching a full cooldown is itself a change, so one more indicator is uploaded, this time
  // without images.
  EXPECT_FALSE(f.renderer.indicators[1].images);
}

// Each case runs the same view twice, and a second overlay means the compass context forced a
// repaint. NaN never equals itself, so a NaN yaw makes the context look changed on each frame.
// That matters only while a compass is in the inventory, and the offhand and the carried stack
// both count.
TEST(GameFrame, CompassKeepsTheOverlayFresh) {
  struct Case {
    const char* name;
    bool in_offhand;
    bool carried;
    float yaw;
    bool repaints;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Case& c :
       {Case{"none", false, false, 0.0f, false}, Case{"offhand still", true, false, 0.0f, false},
        Case{"offhand nan yaw", true, false, nan, true}, Case{"carried nan yaw", false, true, nan, true},
        Case{"no compass nan yaw", false, false, nan, false}}) {
    Frame f;
    FrameView view = survival_view();
    view.yaw = c.yaw;
    PlayerInventory inventory = view.inventory->clone();
    if (c.in_offhand) inventory.offhand = stack("voxelmoor:compass");
    if (c.carried) inventory.carried = stack("voxelmoor:recovery_compass");
    view.inventory = Shared<PlayerInventory>::make(std::move(inventory));
    ASSERT_TRUE(f.run(view));
    ASSERT_TRUE(f.run(view));
    EXPECT_EQ(f.renderer.overlays.size(), c.repaints ? 2u : 1u) << c.name;
    EXPECT_EQ(f.items->context.dimension, "voxelmoor:overworld");
  }
  // Turning in place changes the context; a still needle document repaints even without a change.
  Frame f;
  FrameView view = survival_view();
  PlayerInventory inventory = view.inventory->clone();
  inventory.main[2] = stack("voxelmoor:compass");
  view.inventory = Shared<PlayerInventory>::make(std::move(inventory));
  ASSERT_TRUE(f.run(view));
  // The yaw was 0 in the first run. The new angle repaints once, and the third run with the same
  // angle does not.
  view.yaw = 0.5f;
  ASSERT_TRUE(f.run(view));
  EXPECT_EQ(f.renderer.overlays.size(), 2u);
  ASSERT_TRUE(f.run(view));
  EXPECT_EQ(f.renderer.overlays.size(), 2u);
  // The document keeps its dispatch under on_false, so the search has to go below the model's top
  // level. Once it is present, an unchanged view repaints as well.
  f.items->documents.push_back(Shared<nlohmann::json>::make(nlohmann::json::parse(
      R"({"model": {"type": "select", "on_false": {"type": "range_dispatch", "property": "compass", "wobble": false}}})")));
  ASSERT_TRUE(f.run(view));
  EXPECT_EQ(f.renderer.overlays.size(), 3u);
}

// The document matches when a compass range_dispatch is found in the model, nested or not, with or
// without the namespace prefix, and its wobble is the boolean false. A missing wobble or the
// string "false" does not count, and arrays in place of objects give false instead of an error.
TEST(GameFrame, StillCompassDocuments) {
  const auto still = [](const char* text) { return game_frame::still_compass_document(nlohmann::json::parse(text)); };
  EXPECT_TRUE(
      still(R"({"model": {"type": "voxelmoor:range_dispatch", "property": "voxelmoor:compass", "wobble": false}})"));
  EXPECT_TRUE(still(R"({"model": {"on_true": {"type": "range_dispatch", "property": "compass", "wobble": false}}})"));
  EXPECT_FALSE(still(R"({"model": {"type": "range_dispatch", "property": "compass"}})"));
  EXPECT_FALSE(still(R"({"model": {"type": "range_dispatch", "property": "compass", "wobble": "false"}})"));
  EXPECT_FALSE(still(R"({"model": {"type": "range_dispatch", "property": "time", "wobble": false}})"));
  EXPECT_FALSE(still(R"({"model": [1, 2]})"));
  EXPECT_FALSE(still(R"([])"));
}

TEST(GameFrame, SnapshotChangesMarkTheOverlay) {
  Frame f;
  FrameView view = survival_view();
  ASSERT_TRUE(f.run(view));
  // The second run sees new bases, and the third sees NaN differ from itself, which makes three
  // overlays. The default bases below repaint once and then compare equal, giving four.
  view.attack_bases = AttackBases{std::numeric_limits<double>::quiet_NaN(), 4.0};
  ASSERT_TRUE(f.run(view));
  ASSERT_TRUE(f.run(view));  // NaN never equals itself
  EXPECT_EQ(f.renderer.overlays.size(), 3u);
  view.attack_bases = AttackBases{};
  ASSERT_TRUE(f.run(view));
  ASSERT_TRUE(f.run(view));
  EXPECT_EQ(f.renderer.overlays.size(), 4u);

  view.effects = Shared<std::vector<ActiveEffect>>::make(std::vector{ActiveEffect{"speed", 1200, 0, 0, 1}});
  ASSERT_TRUE(f.run(view));
  EXPECT_EQ(f.renderer.overlays.size(), 5u);
  // The gui holds the effect as a number, translated from the view's name "speed".
  EXPECT_EQ(f.gui.effects[0].effect, 6);
  // Another array with the same content is taken over again; the picture is the same.
  view.effects = Shared<std::vector<ActiveEffect>>::make(*view.effects);
  ASSERT_TRUE(f.run(view));
  // The source handle is replaced even though nothing is repainted, so later frames compare
  // against the newest array.
  EXPECT_TRUE(Shared<std::vector<ActiveEffect>>::same(f.gui.effects_source, view.effects));
  EXPECT_EQ(f.renderer.overlays.size(), 5u);

  f.items->pending_loads = true;
  ASSERT_TRUE(f.run(view));
  ASSERT_TRUE(f.run(view));  // the loads arrived after the first paint
  EXPECT_EQ(f.renderer.overlays.size(), 6u);
}

}  // namespace
}  // namespace loam
