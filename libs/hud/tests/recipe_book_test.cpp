/*
 * Drives the recipe book through a whole GameGui and checks painted pixels, click results and the
 * RecipeBookState behind them. Recipes are parsed from JSON, sorted by id and handed to a Book
 * fixture, which joins the gui, the player's inventory and fake assets. Clicks go in as gui
 * coordinates and come back as a RecipeBookClick; paint() or layout() then rebuilds the button
 * list that the tests read. All tests work on that one shared state, so the order of clicks,
 * direct field writes and repaints within a test matters.
 */
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "hud/game_gui.h"
#include "hud/game_ui.h"
#include "hud/recipe_book_ui.h"
#include "hud/tests/hud_fakes.h"

namespace loam {
namespace {

using Kind = RecipeBookClick::Kind;

ItemStack recipe_book_stack(std::string id, std::int32_t count = 1) {
  return *ItemStack::make(std::move(id), count, 64, NbtCompound{});
}

// An empty group gives the recipe a button of its own, while recipes that share a group name share
// one button. The category decides the tab it is listed under.
Recipe shapeless(std::string name, std::string ingredient, std::string result, std::string group = "",
                 std::string category = "misc") {
  // A braced list of string-keyed pairs becomes a JSON object, so the single ingredient is wrapped
  // in an explicit array() to be sure of a list.
  const nlohmann::json document = {{"type", "voxelmoor:crafting_shapeless"},
                                   {"ingredients", nlohmann::json::array({ingredient})},
                                   {"result", {{"id", result}}},
                                   {"group", group},
                                   {"category", category}};
  auto recipe = recipes::parse_recipe(*ResourceId::parse(name), document);
  // The streamed text is evaluated only when the expectation fails, so error() is not asked of a
  // recipe that parsed.
  EXPECT_TRUE(recipe) << recipe.error().to_string();
  return *recipe;
}

// The full 3 by 3 pattern is what matters here: it is too large for the inventory's own crafting
// grid.
Recipe three_by_three(std::string name) {
  const nlohmann::json document = {{"type", "voxelmoor:crafting_shaped"},
                                   {"pattern", {"###", "###", "###"}},
                                   {"key", {{"#", "voxelmoor:stick"}}},
                                   {"result", {{"id", "voxelmoor:crate"}}}};
  return *recipes::parse_recipe(*ResourceId::parse(name), document);
}

struct Book {
  // Members initialise in declaration order and gui is built from assets, so assets must stay
  // above it.
  Shared<GuiAssets> assets = testing::hud_test_assets();
  GameGui gui = GameGui::make(assets, SoundSettings{}, std::nullopt);
  PlayerInventory inventory = PlayerInventory::make();
  RecipeSet set;

  // The window is 720 high at a gui scale of 3, so gui coordinates are 240 high and the width is a
  // third of window_width, rounded up: 1280 gives 427.
  Book(std::uint32_t window_width, std::vector<Recipe> recipes) {
    gui.items = std::make_unique<testing::FakeItemPresenter>();
    gui.resize(window_width, 720);
    // Buttons and clicks name a recipe by its index in this sorted list, so the expected numbers
    // in the tests follow id order and not the order in which a test lists its recipes.
    std::ranges::sort(recipes, {}, &Recipe::id);
    set.recipes = std::move(recipes);
    // The set is passed without a move because the loop below still reads it.
    gui.recipe_book.recipes = Shared<RecipeSet>::make(set);
    inventory.screen = InventoryOwnScreen{};
    RecipeBook flags;
    // Each recipe is marked as unlocked for the player; the open flag set after the loop makes the
    // book start open.
    for (const Recipe& recipe : set.recipes) flags.recipes.insert(RecipeId{recipe.id.ns, recipe.id.path});
    flags.isGuiOpen = true;
    inventory.recipe_book = Shared<RecipeBook>::make(std::move(flags));
  }
  // Returns no canvas when nothing has changed since the last paint, so an empty result is itself
  // something a test can check.
  std::optional<Canvas> paint(std::uint64_t tick = 0) {
    const PlayerInventoryView view(inventory);
    return game_ui::draw_overlay(gui, gui.window_width, 720, view, tick);
  }
  // The click handler takes its position from the gui's cursor fields, so they are set before the
  // call. The coordinates are gui pixels, not window pixels.
  RecipeBookClick click(std::int32_t x, std::int32_t y, bool right = false, bool shift = false) {
    gui.gui_cursor_x = x;
    gui.gui_cursor_y = y;
    const PlayerInventoryView view(inventory);
    return gui.recipe_book_click(right, shift, view);
  }
  // Rebuilds the tabs and buttons without drawing, for tests that read only the state.
  void layout() {
    const PlayerInventoryView view(inventory);
    recipe_book_ui::layout(gui.recipe_book, view, assets.get());
  }
  // Tests edit the slots directly, so after a paint the revision has to be raised by hand for the
  // gui to see that the contents changed.
  void change_inventory() { inventory.revision += 1; }
};

// Takes the top-left pixel as the image's colour and converts it to the form that Canvas::pixel()
// returns, so the two can be compared.
std::uint32_t colour_of(const GuiImage& image) { return menu_draw::store_colour(image.rgba_at(0, 0)); }

// The index is padded to two digits so that id order equals number order: unpadded, r10 would sort
// before r2. With no group, each recipe gets its own button.
std::vector<Recipe> numbered(std::size_t count) {
  std::vector<Recipe> recipes;
  for (std::size_t i = 0; i < count; ++i) {
    recipes.push_back(
        shapeless(fmt::format("voxelmoor:r{:02}", i), "voxelmoor:stick", fmt::format("voxelmoor:thing{}", i)));
  }
  return recipes;
}

// The book's left edge is (427 - 147) / 2 - 86 = 54, so its 147 columns end at 200. Column 201 is
// the gap before the panel, which is why three neighbouring columns are probed.
TEST(RecipeBook, WideScreenPlacesTheBookBesideThePanel) {
  Book book(1280, numbered(1));  // 427 by 240: book at 54, panel at 202
  const auto canvas = book.paint();
  ASSERT_TRUE(canvas);
  EXPECT_TRUE(book.gui.recipe_book.open);  // taken from the game once
  EXPECT_EQ(canvas->pixel(203, 38), colour_of(book.assets->inventory));
  EXPECT_EQ(canvas->pixel(200, 38), colour_of(book.assets->recipe_book.book));
  EXPECT_NE(canvas->pixel(201, 38), colour_of(book.assets->recipe_book.book));
  // The first recipe slot sits 11 right of and 31 below the book's corner. The inventory holds no
  // stick, so it shows as uncraftable.
  EXPECT_EQ(canvas->pixel(54 + 11, 37 + 31), colour_of(book.assets->recipe_book.slot_uncraftable));
  EXPECT_FALSE(book.paint());  // nothing changed
}

// 378 is one gui pixel below the 379 of the next test, where the book stands beside the panel
// again, so the two tests pin both sides of the limit.
TEST(RecipeBook, NarrowScreenCoversTheContainer) {
  Book book(1134, numbered(3));  // 378 wide: the book hides the panel
  book.inventory.main[0] = recipe_book_stack("voxelmoor:stick");
  const auto canvas = book.paint();
  ASSERT_TRUE(canvas);
  const std::int32_t panel_left = (378 - 176) / 2;
  EXPECT_NE(canvas->pixel(panel_left + 1, 38), colour_of(book.assets->inventory));
  book.gui.gui_cursor_x = panel_left + 8;
  book.gui.gui_cursor_y = 37 + 142;
  EXPECT_TRUE(ContainerScreen::hit_test(book.gui).none());
  // In this layout even the far corners of the screen are consumed, so no press can reach the
  // container behind the book.
  for (const auto& [x, y] : {std::pair{0, 0}, std::pair{377, 239}, std::pair{panel_left + 8, 37 + 142}}) {
    EXPECT_EQ(book.click(x, y).kind, Kind::Consumed) << x << "," << y;
  }
  // The toggle is not offered while the book covers the screen: its place is the book's.
  EXPECT_EQ(book.click(panel_left + 104, 240 / 2 - 22).kind, Kind::Consumed);
  EXPECT_TRUE(book.gui.recipe_book.open);

  // A covering book is centred without the shift of 86: (378 - 147) / 2 = 115.
  const std::int32_t a = (378 - 147) / 2;
  const RecipeBookClick placed = book.click(a + 11, 37 + 31, false, true);
  EXPECT_EQ(placed.kind, Kind::PlaceRecipe);
  // Placing a recipe also closes a book that covers the screen, so the result carries both facts.
  EXPECT_TRUE(placed.closed && placed.shift);
  EXPECT_EQ(placed.recipe, 0u);
  EXPECT_FALSE(book.gui.recipe_book.open);
  // One click becomes two inputs in a fixed order: the recipe to place, then the settings with the
  // book now closed. In the settings, first is the open flag and second the craftable-only flag.
  const auto inputs = recipe_book_ui::player_inputs(placed);
  ASSERT_EQ(inputs.size(), 2u);
  ASSERT_TRUE(inputs[0].get<input::PlaceRecipe>());
  EXPECT_EQ(inputs[0].get<input::PlaceRecipe>()->shift, 1);
  ASSERT_TRUE(inputs[1].get<input::RecipeBookSettings>());
  EXPECT_EQ(inputs[1].get<input::RecipeBookSettings>()->first, 0);

  EXPECT_FALSE(book.gui.close_narrow_recipe_book());  // closed already: Escape goes to the screen
  book.gui.recipe_book.open = true;
  // Set so that the settings sent on Escape can be seen to keep the filter while reporting the
  // book as closed.
  book.gui.recipe_book.craftable_only = true;
  const auto escape = book.gui.close_narrow_recipe_book();
  ASSERT_TRUE(escape && escape->get<input::RecipeBookSettings>());
  EXPECT_EQ(escape->get<input::RecipeBookSettings>()->first, 0);
  EXPECT_EQ(escape->get<input::RecipeBookSettings>()->second, 1);
  EXPECT_FALSE(book.gui.recipe_book.open);
}

TEST(RecipeBook, WideScreenLetsOutsideClicksThrough) {
  Book book(1137, numbered(2));  // 379 wide
  book.layout();
  // At 379 wide the left edge is 116 - 86 = 30, which puts the tabs, 29 further left, at column 1,
  // just inside the screen.
  const auto o = recipe_book_ui::origin(379, 240);
  EXPECT_EQ(o.left, (379 - 147) / 2 - 86);
  EXPECT_EQ(book.click(378, 239).kind, Kind::None);
  EXPECT_EQ(book.click(o.left + 1, o.top + 1).kind, Kind::Consumed);
  EXPECT_EQ(book.click(o.left - 29, o.top + 3).kind, Kind::Consumed);       // a tab
  // Both recipes are in one category, which gives two tabs 27 apart; a third would begin 54 below
  // the first.
  EXPECT_EQ(book.click(o.left - 29, o.top + 3 + 27 * 2).kind, Kind::None);  // below the two tabs
  // The toggle closes it again and tells the game.
  const auto panel = container_layout::panel_placement(container_layout::kInventory, 379, 240, true);
  // The toggle is found relative to the container panel, whose place depends on the book being
  // open, hence the true passed above.
  const RecipeBookClick toggled = book.click(panel->left + 104, 240 / 2 - 22);
  EXPECT_EQ(toggled.kind, Kind::StateChanged);
  EXPECT_FALSE(toggled.open);
  EXPECT_FALSE(book.gui.close_narrow_recipe_book());
}

// Arrows exist only when there is a page to go to, so each arrow's place is tested on both pages:
// a live arrow on one, plain panel on the other.
TEST(RecipeBook, PagesOfTwenty) {
  Book book(1280, numbered(21));
  book.paint();
  const RecipeBookState& state = book.gui.recipe_book;
  ASSERT_EQ(state.buttons.size(), 21u);
  EXPECT_EQ(state.pages(), 2u);
  const std::int32_t a = 54;
  const std::int32_t t = 37;
  EXPECT_EQ(recipe_book_ui::hover_at(state, 427, 240, a + 94, t + 138),
            (RecipeBookHover{RecipeBookHover::Target::NextPage}));
  EXPECT_EQ(recipe_book_ui::hover_at(state, 427, 240, a + 39, t + 138), (RecipeBookHover{}));
  // Turning a page is local to the gui: the press is only consumed, and the page number in the
  // state changes at once.
  EXPECT_EQ(book.click(a + 94, t + 138).kind, Kind::Consumed);
  EXPECT_EQ(state.page, 1u);
  const auto second = book.paint();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->pixel(a + 39, t + 138), colour_of(book.assets->recipe_book.page_backward));
  EXPECT_EQ(second->pixel(a + 94, t + 138), colour_of(book.assets->recipe_book.book));             // no next arrow
  EXPECT_EQ(second->pixel(a + 11, t + 31), colour_of(book.assets->recipe_book.slot_uncraftable));  // button 20
  // Slots are 25 apart, so the second one starts at 11 + 25 = 36.
  EXPECT_NE(second->pixel(a + 36, t + 31), colour_of(book.assets->recipe_book.slot_uncraftable));  // no button 21
  EXPECT_EQ(recipe_book_ui::hover_at(state, 427, 240, a + 39, t + 138),
            (RecipeBookHover{RecipeBookHover::Target::PreviousPage}));
  EXPECT_EQ(recipe_book_ui::hover_at(state, 427, 240, a + 94, t + 138), (RecipeBookHover{}));
  EXPECT_EQ(book.click(a + 94, t + 138).kind, Kind::Consumed);  // no next page: just the panel
  EXPECT_EQ(state.page, 1u);
}

TEST(RecipeBook, GroupsCraftabilityAndTheFilter) {
  Book book(1280, {shapeless("voxelmoor:axe_a", "voxelmoor:stick", "voxelmoor:axe_a", "axes", "equipment"),
                   shapeless("voxelmoor:axe_b", "voxelmoor:flint", "voxelmoor:axe_b", "axes", "equipment"),
                   shapeless("voxelmoor:axe_c", "voxelmoor:stone", "voxelmoor:axe_c", "axes", "equipment"),
                   shapeless("voxelmoor:gem", "voxelmoor:diamond", "voxelmoor:gem"),
                   shapeless("voxelmoor:lone", "voxelmoor:stick", "voxelmoor:lone", "", "building"),
                   three_by_three("voxelmoor:crate")});
  // One stick makes axe_a (0) and lone (5) craftable and nothing else.
  book.inventory.main[3] = recipe_book_stack("voxelmoor:stick");
  book.paint();
  RecipeBookState& state = book.gui.recipe_book;
  // Category first, then the group name; the 3 by 3 recipe does not fit the inventory's grid.
  ASSERT_EQ(state.buttons.size(), 3u);
  // After sorting, the indexes are axe_a 0, axe_b 1, axe_c 2, crate 3, gem 4 and lone 5; the crate
  // is in no button.
  EXPECT_EQ(state.buttons[0].all, (std::vector<std::uint64_t>{5}));
  EXPECT_EQ(state.buttons[1].all, (std::vector<std::uint64_t>{0, 1, 2}));
  EXPECT_EQ(state.buttons[1].craftable, (std::vector<std::uint64_t>{0}));
  EXPECT_EQ(state.buttons[2].all, (std::vector<std::uint64_t>{4}));
  EXPECT_EQ(state.tabs, (std::vector<std::uint8_t>{0, 1, 2, 3}));

  // A group's recipes take turns every 30 ticks; a click places the one shown.
  state.tick = 65;
  // 65 / 30 = 2 whole turns, and 2 modulo 3 recipes picks the third of the group.
  EXPECT_EQ(state.shown_recipe(state.buttons[1]), 2u);
  const std::int32_t a = 54;
  const std::int32_t t = 37;
  book.gui.recipe_book.tick = 65;
  const RecipeBookClick placed = book.click(a + 11 + 25, t + 31);
  EXPECT_EQ(placed.kind, Kind::PlaceRecipe);
  EXPECT_EQ(placed.recipe, 2u);
  // Beside the panel the book stays open after placing, unlike in the narrow layout.
  EXPECT_FALSE(placed.closed);
  EXPECT_TRUE(state.open);

  // Right click: the variants, craftable first; a press elsewhere closes them.
  EXPECT_EQ(book.click(a + 11 + 25, t + 31, true).kind, Kind::Consumed);
  ASSERT_TRUE(state.variants);
  // The flag in each pair tells whether that variant can be crafted now.
  EXPECT_EQ(state.variants->recipes, (std::vector<std::pair<std::uint64_t, bool>>{{0, true}, {1, false}, {2, false}}));
  EXPECT_EQ(recipe_book_ui::hover_at(state, 427, 240, 0, 0), (RecipeBookHover{}));
  // The probe lies 5 right of and 6 below the corner of the pressed button, inside the first
  // variant's cell.
  const auto first = recipe_book_ui::variant_at(*state.variants, 427, 240, a + 36 + 4 + 1, t + 31 + 5 + 1);
  EXPECT_EQ(first, 0u);
  // (0, 0) is outside the book and would normally pass through; the open overlay takes the press
  // in order to close.
  EXPECT_EQ(book.click(0, 0).kind, Kind::Consumed);
  EXPECT_FALSE(state.variants);

  // Craftable only: the group without a craftable recipe goes, the axes show their one craftable.
  const RecipeBookClick filtered = book.click(a + 111, t + 13);
  EXPECT_EQ(filtered.kind, Kind::StateChanged);
  EXPECT_TRUE(filtered.craftable_only);
  const auto canvas = book.paint(0);
  ASSERT_TRUE(canvas);
  ASSERT_EQ(state.buttons.size(), 2u);
  // The button keeps the whole group in its list; only what it shows is narrowed to the craftable
  // one.
  EXPECT_EQ(state.buttons[1].all.size(), 3u);
  EXPECT_EQ(canvas->pixel(a + 36, t + 31), colour_of(book.assets->recipe_book.slot_craftable));
  EXPECT_EQ(book.click(a + 11 + 25, t + 31, true).kind, Kind::Consumed);
  EXPECT_FALSE(state.variants);  // one shown recipe: no overlay

  // Tabs filter by category.
  state.craftable_only = false;
  // Writing the field directly skips the filter click, so the lists have to be marked as stale by
  // hand.
  state.invalidate(true);
  EXPECT_EQ(book.click(a - 29, t + 3 + 27).kind, Kind::Consumed);  // tab 1, equipment
  book.layout();
  EXPECT_EQ(state.tab, 1);
  EXPECT_EQ(state.buttons.size(), 1u);
  EXPECT_EQ(state.tabs.size(), 4u);  // every unlocked category keeps its tab
}

TEST(RecipeBook, LosingTheLastIngredientRebuildsAtTheNextPaint) {
  Book book(1280, numbered(1));
  book.inventory.main[0] = recipe_book_stack("voxelmoor:stick");
  const std::int32_t a = 54;
  const std::int32_t t = 37;
  const auto with = book.paint();
  ASSERT_TRUE(with);
  EXPECT_EQ(with->pixel(a + 11, t + 31), colour_of(book.assets->recipe_book.slot_craftable));
  book.inventory.main[0].reset();
  // The revision is what makes the next paint notice the emptied slot.
  book.change_inventory();
  const auto without = book.paint();
  ASSERT_TRUE(without);
  EXPECT_TRUE(book.gui.recipe_book.buttons[0].craftable.empty());
  EXPECT_EQ(without->pixel(a + 11, t + 31), colour_of(book.assets->recipe_book.slot_uncraftable));
}

TEST(RecipeBook, SearchField) {
  Book book(1280, {shapeless("voxelmoor:torch", "voxelmoor:stick", "voxelmoor:torch"),
                   shapeless("extra:lamp", "voxelmoor:stick", "extra:lamp"),
                   shapeless("voxelmoor:planks", "voxelmoor:stick", "voxelmoor:oak_planks")});
  RecipeBookState& state = book.gui.recipe_book;
  EXPECT_EQ(book.click(54 + 9, 37 + 14).kind, Kind::Consumed);
  EXPECT_TRUE(state.search_focused);
  // The generation rises when the search text changes, so it shows whether an edit took effect.
  const std::uint64_t before = state.generation;
  RecipeBookSearch::insert_text(state, "EXTRA");
  EXPECT_GT(state.generation, before);
  book.layout();
  // The typed text is upper case and the id lower case, so the match ignores case.
  ASSERT_EQ(state.buttons.size(), 1u);  // the namespace of the result id
  EXPECT_EQ(state.buttons[0].all, (std::vector<std::uint64_t>{0}));
  for (int i = 0; i < 5; ++i) RecipeBookSearch::delete_last_char(state);
  RecipeBookSearch::delete_last_char(state);  // empty: nothing happens
  EXPECT_TRUE(state.search.empty());

  // The limit is 50 characters, not bytes: 49 letters plus one two-byte character fill the field
  // with 51 bytes.
  const std::string many(49, 'a');
  RecipeBookSearch::insert_text(state, many);
  RecipeBookSearch::insert_text(state, "\xC3\xA9zz");  // only the first character fits
  EXPECT_EQ(state.search, many + "\xC3\xA9");
  const std::uint64_t full = state.generation;
  RecipeBookSearch::insert_text(state, "b");  // the 51st character
  EXPECT_EQ(state.search, many + "\xC3\xA9");
  // A refused insert must not raise the generation, since nothing needs rebuilding.
  EXPECT_EQ(state.generation, full);
  RecipeBookSearch::delete_last_char(state);
  // Deleting removes both bytes of the last character, so no broken UTF-8 is left behind.
  EXPECT_EQ(state.search, many);

  // A press outside the field takes its focus; a closed screen does too.
  book.click(54 + 60, 37 + 100);
  EXPECT_FALSE(state.search_focused);
  book.click(54 + 9, 37 + 14);
  book.inventory.screen = std::monostate{};
  // Focus is dropped during the paint, so it has to run after the screen is gone and before the
  // check.
  book.paint();
  EXPECT_FALSE(state.search_focused);
  EXPECT_EQ(book.click(54 + 9, 37 + 14).kind, Kind::None);
}

}  // namespace
}  // namespace loam
