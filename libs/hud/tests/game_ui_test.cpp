/*
 * Checks what game_ui paints by reading single pixels back from the canvases it fills. The item
 * tests mostly call draw_stack and draw_slot on a small canvas, while the Painter tests go through
 * draw_overlay, which returns a canvas when it painted and nothing when the last picture still
 * stands. A test that wants a second picture has to change something draw_overlay notices or call
 * mark_overlay_stale first. Expected colours come from the fake assets and the fake item
 * presenter, passed through store_colour to match the canvas. A 1280 by 720 window gives a 427 by
 * 240 canvas, a third of each side.
 */
#include "hud/game_ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "hud/game_gui.h"
#include "hud/tests/hud_fakes.h"

namespace loam {
namespace {

// The result of new_unresolved is dereferenced unchecked, so callers must pass an id, a count and
// components that it accepts.
ItemStack game_ui_stack(std::string id, std::int32_t count = 1, NbtTag components = NbtCompound{}) {
  return *ItemStack::new_unresolved(std::move(id), count, std::move(components));
}

// Canvas pixels are compared in their stored form, so an expected colour passes through here
// first. Opaque black and white appear as plain literals in the tests, as they read the same in
// any channel order.
std::uint32_t game_ui_stored_rgba(std::uint32_t rgba) { return menu_draw::store_colour(rgba); }
// One pixel stands for the whole image, which works because the fake images passed in are a single
// solid colour.
std::uint32_t game_ui_stored(const GuiImage& image) { return game_ui_stored_rgba(image.rgba_at(0, 0)); }

// Searches from (x0, y0) up to but not including (x1, y1). One matching pixel is enough, so a hit
// proves that some yellow was drawn there, not which text.
bool yellow_text_at(const Canvas& canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t x = x0; x < x1; ++x) {
      if (canvas.pixel(x, y) == game_ui_stored_rgba(0xFF55FFFF)) return true;
    }
  }
  return false;
}

bool white_text_at(const Canvas& canvas, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  for (std::int32_t y = y0; y < y1; ++y) {
    for (std::int32_t x = x0; x < x1; ++x) {
      if (canvas.pixel(x, y) == 0xFFFFFFFFu) return true;
    }
  }
  return false;
}

// A GameGui wired to the fake assets and the fake item presenter. The gui owns the presenter;
// items only points at it so that a test can set it up and read its records, and is valid as long
// as gui.items keeps that object. assets is declared before gui because the initialiser of gui
// reads it.
struct Painter {
  Shared<GuiAssets> assets = testing::hud_test_assets();
  GameGui gui = GameGui::make(assets, SoundSettings{}, std::nullopt);
  testing::FakeItemPresenter* items = nullptr;

  Painter() {
    auto presenter = std::make_unique<testing::FakeItemPresenter>();
    // The pointer is taken before the move, which leaves presenter empty.
    items = presenter.get();
    gui.items = std::move(presenter);
  }
};

TEST(ItemCells, StackPictures) {
  Painter p;
  const GuiAssets& assets = *p.assets;
  Canvas canvas(64, 32);
  // The last argument is the seed handed on to stack_model, so the fake records 7 together with
  // the id.
  game_ui::draw_stack(canvas, assets, p.items, 0, 0, game_ui_stack("voxelmoor:apple"), false, 7);
  EXPECT_EQ(canvas.pixel(0, 0), game_ui_stored_rgba(testing::FakeItemPresenter::icon_colour("voxelmoor:apple")));
  EXPECT_EQ(p.items->model_requests.back(), (std::pair<std::string, std::uint32_t>{"voxelmoor:apple", 7}));
  EXPECT_FALSE(white_text_at(canvas, 0, 0, 18, 18));  // a count of 1 shows no number

  // From here on stack_model returns nothing for these two ids, so draw_stack has to fall back:
  // grass_block gets a built-in cube and the other id a magenta and black placeholder.
  p.items->ids_without_model = {"voxelmoor:grass_block", "voxelmoor:mystery"};
  game_ui::draw_stack(canvas, assets, p.items, 16, 0, game_ui_stack("voxelmoor:grass_block"), false, 0);
  EXPECT_EQ(canvas.pixel(16 + 7, 4) & 0xFF000000u, 0xFF000000u);  // the top face of the cube
  EXPECT_EQ(canvas.pixel(16, 0), 0u);                             // column 0 stays untouched
  game_ui::draw_stack(canvas, assets, p.items, 32, 0, game_ui_stack("voxelmoor:mystery"), false, 0);
  // Column 8 of the top row is magenta while the corners (0, 0) and (15, 15) are black, so a solid
  // fill fails here.
  EXPECT_EQ(canvas.pixel(32 + 8, 0), game_ui_stored_rgba(0xFFFF00FF));
  EXPECT_EQ(canvas.pixel(32, 0), 0xFF000000u);
  EXPECT_EQ(canvas.pixel(32 + 15, 15), 0xFF000000u);

  // A model put into the map beforehand wins over the plain icon the fake would make. The canvas
  // has no glint mask until the glinting stack is drawn, and the apple's area must then still read
  // 0.
  ItemModel shiny;
  shiny.icon = Shared<GuiImage>::make(GuiImage::filled(16, 16, 0xFF00FF00));
  shiny.glint = true;
  p.items->models.emplace("voxelmoor:shiny", Shared<ItemModel>::make(std::move(shiny)));
  EXPECT_FALSE(canvas.glint_mask);
  game_ui::draw_stack(canvas, assets, p.items, 48, 16, game_ui_stack("voxelmoor:shiny"), false, 0);
  ASSERT_TRUE(canvas.glint_mask);
  EXPECT_NE(canvas.glint_strength(48 + 4, 16 + 4), 0);
  EXPECT_EQ(canvas.glint_strength(4, 4), 0);

  Canvas counted(32, 32);
  game_ui::draw_stack(counted, assets, p.items, 0, 0, game_ui_stack("voxelmoor:apple", 12), false, 0);
  // "12" is 12 wide: right-aligned against x + 17, so it starts at x + 5 and row y + 9.
  EXPECT_EQ(counted.pixel(5, 9), 0xFFFFFFFFu);

  // Half of the 100 damage is used up, so the tool shows a bar. Row 14 is black at columns 2 and
  // 14; row 13 starts in the bar's colour at column 2 and is black again bar->width pixels further
  // on.
  NbtCompound damaged;
  damaged.entries.push_back(NbtEntry{u"voxelmoor:max_damage", NbtTag(std::int32_t{100})});
  damaged.entries.push_back(NbtEntry{u"voxelmoor:damage", NbtTag(std::int32_t{50})});
  const ItemStack tool = game_ui_stack("voxelmoor:tool", 1, NbtTag(damaged));
  const auto bar = tool.durability_info();
  ASSERT_TRUE(bar);
  Canvas worn(16, 16);
  game_ui::draw_stack(worn, assets, p.items, 0, 0, tool, false, 0);
  EXPECT_EQ(worn.pixel(2, 14), 0xFF000000u);
  EXPECT_EQ(worn.pixel(14, 14), 0xFF000000u);
  EXPECT_EQ(worn.pixel(2, 13), game_ui_stored_rgba(bar->red | bar->green << 8 | 0xFF000000u));
  EXPECT_EQ(worn.pixel(2 + static_cast<std::int32_t>(bar->width), 13), 0xFF000000u);
}

TEST(ItemCells, DisplayStacks) {
  // Even the made-up last id gives a stack, with the limit that default_max_stack_size reports for
  // it. A count of 0 gives none.
  for (const char* id : {"voxelmoor:stone", "voxelmoor:diamond_sword", "voxelmoor:no_such_item"}) {
    const auto shown = ItemStack::for_display(id, 3);
    ASSERT_TRUE(shown) << id;
    EXPECT_EQ(shown->id, id);
    EXPECT_EQ(shown->count, 3);
    EXPECT_EQ(shown->max_stack_size, item_defaults::default_max_stack_size(id)) << id;
  }
  EXPECT_FALSE(ItemStack::for_display("voxelmoor:no_such_item", 0));
}

TEST(ItemCells, DragPreviewSlots) {
  Painter p;
  PlayerInventory inventory = PlayerInventory::make();
  inventory.screen = InventoryOwnScreen{};
  // Both slots hold 5 apples, but the preview outranks them: the entry without a stack leaves slot
  // 0 blank, and the entry of 64 gives slot 1 a yellow number.
  inventory.main[0] = game_ui_stack("voxelmoor:apple", 5);
  inventory.main[1] = game_ui_stack("voxelmoor:apple", 5);
  DragPreview preview;
  preview.entries.push_back({std::nullopt, 0, 0, false});
  preview.entries.push_back({game_ui_stack("voxelmoor:apple", 64), 0, 1, true});
  preview.spent = true;
  const testing::PreviewInventoryView view(inventory, preview);
  Canvas canvas(48, 48);
  game_ui::draw_slot(canvas, *p.assets, p.items, 0, 0, view, ItemSlotKind::Main, 0, preview);
  EXPECT_TRUE(std::ranges::all_of(canvas.pixels, [](std::uint32_t px) { return px == 0; }));
  game_ui::draw_slot(canvas, *p.assets, p.items, 0, 0, view, ItemSlotKind::Main, 1, preview);
  EXPECT_TRUE(yellow_text_at(canvas, 0, 0, 20, 20));
  // The compass seed of a slot is its position in the screen: hotbar slot 1 at (26, 142).
  EXPECT_EQ(p.items->model_requests.back().second, 142u * 176u + 26u);

  // The whole carried stack dragged out: a yellow "0" at the cursor.
  p.gui.resize(1280, 720);
  // Window position (600, 300) is (200, 100) on the canvas. The stack's corner sits 8 up and left
  // of that, and a digit 6 wide, right-aligned against 17, starts 11 in.
  p.gui.cursor_moved(600, 300);
  const auto painted = game_ui::draw_overlay(p.gui, 1280, 720, view, 0);
  ASSERT_TRUE(painted);
  EXPECT_TRUE(yellow_text_at(*painted, 200 - 8 + 11, 100 - 8 + 9, 200 - 8 + 18, 100 - 8 + 17));
}

// One ingredient with three choices shows choice tick / 30 modulo 3: ticks 0 to 29 give the first,
// 30 to 59 the second, 60 the third, and at 90 the first is back.
TEST(ItemCells, GhostRecipeTakesTurns) {
  Painter p;
  RecipeSet set;
  Recipe recipe;
  recipe.id = ResourceId{"voxelmoor", "ghost"};
  recipe.result_id = ResourceId{"voxelmoor", "result"};
  recipe.shape.width = 1;
  recipe.shape.height = 1;
  Ingredient ingredient;
  for (const char* id : {"voxelmoor:a", "voxelmoor:b", "voxelmoor:c"}) {
    ingredient.choices.push_back(IngredientChoice{IngredientChoice::Kind::item, id, {}});
  }
  recipe.shape.cells.push_back(ingredient);
  recipe.ingredient_count = 1;
  set.recipes.push_back(recipe);
  p.gui.recipes = Shared<RecipeSet>::make(std::move(set));
  PlayerInventory inventory = PlayerInventory::make();
  inventory.screen = InventoryOwnScreen{};
  inventory.placement = RecipeId{"voxelmoor", "ghost"};
  const PlayerInventoryView view(inventory);
  const auto cell_at = [&](std::uint64_t tick) {
    // The calls share size, view and inventory, so the stale mark makes sure that a canvas comes
    // back; the return line reads it without a check.
    p.gui.mark_overlay_stale();
    const auto canvas = game_ui::draw_overlay(p.gui, 1280, 720, view, tick);
    // The 176 by 166 panel is centred, so its corner is (125, 37). The crafting cell is at (98,
    // 18) inside it, and 4 more pixels each way land within the 16 by 16 icon.
    return canvas->pixel(125 + 98 + 4, 37 + 18 + 4);
  };
  const std::uint32_t first = cell_at(0);
  EXPECT_EQ(cell_at(29), first);
  const std::uint32_t second = cell_at(30);
  EXPECT_NE(second, first);
  EXPECT_EQ(cell_at(59), second);
  const std::uint32_t third = cell_at(60);
  EXPECT_NE(third, first);
  EXPECT_NE(third, second);
  EXPECT_EQ(cell_at(90), first);
}

TEST(Painter, RepaintsOnlyOnChange) {
  Painter p;
  PlayerInventory inventory = PlayerInventory::make();
  inventory.main[0] = game_ui_stack("voxelmoor:apple");
  const PlayerInventoryView view(inventory);
  p.gui.hud = survival_hud::hud_values(HealthAndFood{}, GameMode::Survival, false);
  EXPECT_TRUE(game_ui::draw_overlay(p.gui, 1280, 720, view, 100));
  EXPECT_FALSE(game_ui::draw_overlay(p.gui, 1280, 720, view, 101));
  // This test opens no screen, so a moved cursor changes nothing that is painted.
  p.gui.cursor_moved(10, 10);
  EXPECT_FALSE(game_ui::draw_overlay(p.gui, 1280, 720, view, 102));
  // A width of 0 paints nothing and must not replace the remembered size, or the next call would
  // repaint.
  EXPECT_FALSE(game_ui::draw_overlay(p.gui, 0, 720, view, 103));
  // Back to the size of the last paint: the renderer still holds that picture.
  EXPECT_FALSE(game_ui::draw_overlay(p.gui, 1280, 720, view, 104));
  EXPECT_TRUE(game_ui::draw_overlay(p.gui, 1280, 719, view, 104));
  p.items->pending_loads = true;
  EXPECT_TRUE(game_ui::draw_overlay(p.gui, 1280, 720, view, 105));
  // Low health jiggles by tick, so every tick repaints.
  p.gui.hud = survival_hud::hud_values(HealthAndFood{.health = 3.0f}, GameMode::Survival, false);
  EXPECT_TRUE(game_ui::draw_overlay(p.gui, 1280, 720, view, 106));
  EXPECT_TRUE(game_ui::draw_overlay(p.gui, 1280, 720, view, 107));
}

TEST(Painter, BackdropAndHiddenHud) {
  Painter p;
  PlayerInventory inventory = PlayerInventory::make();
  const PlayerInventoryView view(inventory);
  const std::uint32_t hotbar = game_ui_stored(p.assets->hotbar);
  // The hotbar is 182 by 22 and covers x 122 to 303 and y 218 to 239, so this pixel lies on it,
  // near the bottom.
  const auto hotbar_pixel = [](const Canvas& canvas) { return canvas.pixel(273, 238); };

  p.gui.menu_open = true;
  // With blur on, the HUD goes to a canvas of its own, gui.backdrop, and the returned canvas holds
  // just the menu's dimming at the probed pixel.
  p.gui.video.menu_blur = 5;
  auto canvas = game_ui::draw_overlay(p.gui, 1280, 720, view, 0);
  ASSERT_TRUE(canvas && p.gui.backdrop);
  EXPECT_EQ(hotbar_pixel(*p.gui.backdrop), hotbar);
  EXPECT_EQ(hotbar_pixel(*canvas), game_ui_stored_rgba(0x9B000000));  // only the dimmed menu

  p.gui.video.menu_blur = 0;
  p.gui.mark_overlay_stale();
  canvas = game_ui::draw_overlay(p.gui, 1280, 720, view, 0);
  ASSERT_TRUE(canvas);
  EXPECT_FALSE(p.gui.backdrop);
  // The expected value is made with the same fill_rect over the hotbar's colour, so it follows the
  // canvas's own blending.
  Canvas dimmed_hotbar(1, 1);
  dimmed_hotbar.pixels[0] = hotbar;
  dimmed_hotbar.fill_rect({0, 0, 1, 1}, 0x9B000000);
  EXPECT_EQ(hotbar_pixel(*canvas), dimmed_hotbar.pixel(0, 0));  // the HUD under the menu

  // No stale mark is needed: these two switches are enough to bring a new picture. Hiding the GUI
  // still returns a canvas, fully transparent, rather than nothing.
  p.gui.menu_open = false;
  p.gui.hide_gui = true;
  canvas = game_ui::draw_overlay(p.gui, 1280, 720, view, 0);
  ASSERT_TRUE(canvas);
  EXPECT_TRUE(std::ranges::all_of(canvas->pixels, [](std::uint32_t px) { return px == 0; }));
}

TEST(Painter, LargeChestLabels) {
  Painter p;
  PlayerInventory inventory = PlayerInventory::make();
  inventory.screen = DoubleChestScreen{};
  inventory.container = OpenContainer{};
  inventory.container->slots.resize(kDoubleChestSlots);
  const PlayerInventoryView view(inventory);
  const auto canvas = game_ui::draw_overlay(p.gui, 1280, 720, view, 0);
  ASSERT_TRUE(canvas);
  // Panel at (125, 9): "Large Chest" at top + 6 and "Inventory" at top + 128, in dark grey.
  EXPECT_EQ(canvas->pixel(125 + 8, 9 + 6), 0xFF404040u);
  EXPECT_EQ(canvas->pixel(125 + 8, 9 + 128), 0xFF404040u);
  EXPECT_EQ(canvas->pixel(125 + 8, 9 + 74), game_ui_stored(p.assets->chest_large));
  // The image is 221 high, so row 220 is its last one and row 221 shows only the dimming behind
  // the screen.
  EXPECT_EQ(canvas->pixel(125, 9 + 220), game_ui_stored(p.assets->chest_large));
  EXPECT_EQ(canvas->pixel(125, 9 + 221), 0x64000000u);
}

TEST(Painter, OffhandSlotSide) {
  for (const bool left_handed : {false, true}) {
    Painter p;
    // The hand is set on a copy that replaces the gui's asset set. The copied images keep their
    // colours, so p.assets still supplies the expected ones.
    GuiAssets assets = *p.assets;
    assets.left_handed = left_handed;
    p.gui.assets = Shared<GuiAssets>::make(std::move(assets));
    PlayerInventory inventory = PlayerInventory::make();
    const PlayerInventoryView view(inventory);
    auto canvas = game_ui::draw_overlay(p.gui, 1280, 720, view, 0);
    EXPECT_EQ(canvas->pixel(213 - 120, 240 - 23), 0u);  // no offhand stack, no slot image
    // The view was made before this change and still has to show it. The revision is raised by
    // hand because the field is written directly and the next call has the same size and tick.
    inventory.offhand = game_ui_stack("voxelmoor:apple");
    ++inventory.revision;
    canvas = game_ui::draw_overlay(p.gui, 1280, 720, view, 0);
    if (left_handed) {
      // The hotbar ends 91 right of column 213 and the offhand image is 29 wide, so 213 + 91 + 28
      // is its last column.
      EXPECT_EQ(canvas->pixel(213 + 91 + 28, 240 - 23), game_ui_stored(p.assets->hotbar_offhand_right));
      EXPECT_EQ(canvas->pixel(213 + 101, 240 - 19),
                game_ui_stored_rgba(testing::FakeItemPresenter::icon_colour("voxelmoor:apple")));
    } else {
      // On the left the image starts at 213 - 91 - 29 = 213 - 120, and the probed icon pixel lies
      // 3 in and 4 down from its corner.
      EXPECT_EQ(canvas->pixel(213 - 120, 240 - 23), game_ui_stored(p.assets->hotbar_offhand_left));
      EXPECT_EQ(canvas->pixel(213 - 117, 240 - 19),
                game_ui_stored_rgba(testing::FakeItemPresenter::icon_colour("voxelmoor:apple")));
    }
  }
}

TEST(Tooltips, StayInsideTheCanvas) {
  const Shared<GuiAssets> assets = testing::hud_test_assets();
  const std::uint32_t background = game_ui_stored(assets->tooltip_background.image);
  const std::vector<std::string> short_text = {"abcd"};
  Canvas flipped(100, 50);
  // Text starts 12 right of the cursor when it fits, but 95 + 12 + 24 passes 100. On the left it
  // ends 12 short of the cursor: 95 - 12 - 24 = 59. Its row is 40 - 12 = 28.
  game_ui::draw_text_tooltip(flipped, *assets, 95, 40, short_text);
  // 24 wide: right of the cursor would pass the edge, so the box sits left of it, text at x 59.
  EXPECT_EQ(flipped.pixel(59 - 12, 28 - 12), background);
  EXPECT_EQ(flipped.pixel(59 - 13, 28 - 12), 0u);
  EXPECT_EQ(flipped.pixel(59, 28), 0xFFFFFFFFu);

  // 15 letters of 6 are 90 wide, so the left position would be 95 - 12 - 90 = -7; the text is held
  // at x 4 instead.
  const std::vector<std::string> wide = {std::string(15, 'a')};
  Canvas clamped(100, 50);
  game_ui::draw_text_tooltip(clamped, *assets, 95, 40, wide);
  EXPECT_EQ(clamped.pixel(4, 28), 0xFFFFFFFFu);
  EXPECT_EQ(clamped.pixel(3, 28), background);

  Canvas bottom(100, 50);
  game_ui::draw_effect_tooltip(bottom, *assets, 10, 60, "ab", "cd");  // two lines: h 18
  EXPECT_EQ(bottom.pixel(22, 50 - 18 - 3), 0xFFFFFFFFu);
  Canvas one_line(100, 50);
  // Row 60 lies below the 50 high canvas, so the box is pushed up. One line counts as 8 high,
  // which puts the text at 50 - 8 - 3 = 39, with background on the row above.
  draw_tooltip_lines(one_line, *assets, 10, 60, std::vector<TooltipLine>{TooltipLine{TextSpan{"ab", TextStyle{}}}});
  EXPECT_EQ(one_line.pixel(22, 50 - 11), 0xFFFFFFFFu);
  EXPECT_EQ(one_line.pixel(22, 50 - 12), background);
}

}  // namespace
}  // namespace loam
