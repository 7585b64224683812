/*
 * Builds, draws and hit-tests the recipe book beside the inventory and crafting screens. `layout`
 * turns the known recipes into tabs and grouped buttons and caches them until the inventory
 * revision changes or `invalidate` is called; the buttons hold indexes into the recipe set, not
 * recipes. `hit_test` relies on that layout, changes the shared `RecipeBookState` and returns a
 * click, which `player_inputs` translates into records for the game. Drawing, hovering and
 * clicking derive their rectangles from the same geometry helpers and the scaled screen size, so
 * what is seen and what is hit stay aligned.
 */
#include "hud/recipe_book_ui.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>

#include "gui/text_component.h"
#include "gui/text_drawing.h"
#include "hud/container_layout.h"
#include "hud/game_gui.h"
#include "hud/game_ui.h"

namespace loam {
namespace {

constexpr std::int32_t kPanelWidth = 147;
constexpr std::int32_t kPanelHeight = 166;
constexpr std::int32_t kCell = 25;
constexpr std::int32_t kTabHeight = 27;
// Ticks for which one recipe or ingredient is shown before the next alternative takes its place.
constexpr std::uint64_t kCycleTicks = 30;
constexpr std::int32_t kSearchWidth = 80;

// Left and top edges belong to the rectangle, right and bottom ones do not, so neighbouring
// buttons never both hold one point. The sums run in 64 bits and are narrowed only for drawing.
struct Rect {
  std::int64_t x, y, w, h;
  bool holds(std::int64_t px, std::int64_t py) const { return x <= px && px < x + w && y <= py && py < y + h; }
  PixelRect pixels() const {
    return PixelRect{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), static_cast<std::int32_t>(w),
                     static_cast<std::int32_t>(h)};
  }
};

// `a` and `t` are the left and top edge of the book panel, and the other rectangles are offsets
// from them. Tabs start 30 pixels left of the panel and are 35 wide, so they overlap it by 5.
struct Geometry {
  std::int64_t a = 0;
  std::int64_t t = 0;
  Rect panel() const { return {a, t, kPanelWidth, kPanelHeight}; }
  Rect search() const { return {a + 8, t + 13, 98, 14}; }
  Rect filter() const { return {a + 110, t + 12, 26, 16}; }
  Rect tab(std::size_t i) const { return {a - 30, t + 3 + kTabHeight * static_cast<std::int64_t>(i), 35, 27}; }
  // `i` is the slot on the visible page, not the index in `buttons`. Five slots make a row: slot 7
  // is column 2, row 1, at a + 61, t + 56.
  Rect button(std::size_t i) const {
    return {a + 11 + kCell * static_cast<std::int64_t>(i % 5), t + 31 + kCell * static_cast<std::int64_t>(i / 5), 25,
            25};
  }
  Rect previous() const { return {a + 38, t + 137, 12, 17}; }
  Rect next() const { return {a + 93, t + 137, 12, 17}; }
};

Geometry book_geometry(std::uint32_t sw, std::uint32_t sh) {
  const recipe_book_ui::Origin o = recipe_book_ui::origin(sw, sh);
  return Geometry{o.left, o.top};
}

// The origin is the corner of the frame around the cells. Cells are 24 pixels wide at a pitch of
// 25, so the one-pixel gaps and the border hold no variant.
struct VariantGrid {
  std::int64_t x0 = 0;
  std::int64_t y0 = 0;
  std::int64_t columns = 4;
  std::int64_t width = 0;
  std::int64_t height = 0;
  Rect cell(std::size_t j) const {
    const auto i = static_cast<std::int64_t>(j);
    return {x0 + 4 + kCell * (i % columns), y0 + 5 + kCell * (i / columns), 24, 24};
  }
};

VariantGrid variant_grid(const RecipeVariants& variants, std::uint32_t sw, std::uint32_t sh) {
  const Geometry g = book_geometry(sw, sh);
  const auto n = static_cast<std::int64_t>(variants.recipes.size());
  VariantGrid grid;
  grid.columns = n > 16 ? 5 : 4;
  // Rounds up to whole rows: 6 recipes in 4 columns take 2 rows, hence a width of 100 and a height
  // of 50.
  const std::int64_t rows = (n + grid.columns - 1) / grid.columns;
  grid.width = std::min(grid.columns, n) * kCell;
  grid.height = rows * kCell;
  const auto v = static_cast<std::int64_t>(variants.position);
  grid.x0 = g.a + 11 + kCell * (v % 5);
  // Moves a grid that sticks out on the right back to the left, with the remainder keeping it in
  // line with the button columns. From column 4 with width 100, x0 is a + 111 and the excess 211 -
  // 123 = 88; the result is a + 23 + 88 % 25 = a + 36, which is column 1.
  if (grid.x0 + grid.width > g.a + 123)
    grid.x0 = (g.a + 123 - grid.width) + ((grid.x0 + grid.width - (g.a + 123)) % kCell);
  grid.y0 = g.t + 31 + kCell * (v / 5);
  // The same for the bottom edge: from row 3 with height 50, y0 is t + 106 and ends at t + 156, so
  // it becomes t + 72 + 34 % 25 = t + 81, the top of row 2.
  if (grid.y0 + grid.height > g.t + 146) {
    grid.y0 = g.t + 122 - grid.height + ((grid.height + kCell * (v / 5) - 91) % kCell);
  }
  // A tall grid may have been lifted too far by the step above. This brings it down in whole rows:
  // with height 175 from row 0 it stood at t - 44 and ends at t - 4 - 40 % 25 = t - 19.
  if (grid.y0 < g.t - 4) grid.y0 = g.t - 4 - ((g.t - grid.y0 - 4) % kCell);
  return grid;
}

// Changes A to Z alone and leaves other bytes as they are, so UTF-8 sequences stay intact but
// accented letters match only in the same case.
std::string lower_ascii(std::string_view text) {
  std::string lowered(text);
  for (char& c : lowered) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lowered;
}

// The result's name as the search sees it: the item translation, else the block one.
std::string translated_name(const GuiAssets* assets, const ResourceId& item) {
  // An empty name cannot match, because `layout` asks for it only when the search text is not
  // empty.
  if (assets == nullptr) return {};
  for (const std::string_view prefix : {std::string_view("item."), std::string_view("block.")}) {
    const auto found = assets->language_table.find(fmt::format("{}{}.{}", prefix, item.ns, item.path));
    if (found != assets->language_table.end()) return lower_ascii(found->second);
  }
  return {};
}

std::size_t char_count(std::string_view text) {
  std::size_t count = 0;
  for (std::size_t offset = 0; offset < text.size(); ++count) menu_draw::next_char(text, offset);
  return count;
}

// Keeps the page, tab, filter and search text for the next opening. Clearing `layout_valid` makes
// the next `layout` of an open book rebuild its buttons.
void close_book(RecipeBookState& book) {
  book.open = false;
  book.search_focused = false;
  book.variants.reset();
  book.layout_valid = false;
  book.generation += 1;
}

// On a narrow screen the book closes before the click is filled in, so `open` already reports the
// closed state, and `closed` tells `player_inputs` to send that change as well. `recipe` is an
// index into the recipe set.
RecipeBookClick place(RecipeBookState& book, std::uint64_t recipe, bool shift, bool is_narrow) {
  if (is_narrow) close_book(book);
  RecipeBookClick click;
  click.kind = RecipeBookClick::Kind::PlaceRecipe;
  click.recipe = recipe;
  click.shift = shift;
  click.closed = is_narrow;
  click.open = book.open;
  click.craftable_only = book.craftable_only;
  return click;
}

// Copies the open and filter flags as they stand, so call it after changing the book.
RecipeBookClick result(RecipeBookClick::Kind kind, const RecipeBookState& book) {
  RecipeBookClick click;
  click.kind = kind;
  click.open = book.open;
  click.craftable_only = book.craftable_only;
  return click;
}

std::optional<ItemStack> display_stack(std::string_view id) { return ItemStack::for_display(id, 1); }

void draw_item(Canvas& canvas, const GuiAssets& assets, ItemPresenter* items, std::int64_t x, std::int64_t y,
               std::string_view id) {
  if (const auto stack = display_stack(id)) {
    game_ui::draw_stack(canvas, assets, items, static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), *stack,
                        false, 0);
  }
}

// A 6 by 6 picture of an item: its GUI image scaled down, or its drawn icon sampled.
void draw_small_item(Canvas& canvas, const GuiAssets& assets, ItemPresenter* items, std::int64_t x, std::int64_t y,
                     std::string_view id) {
  const auto stack = display_stack(id);
  if (!stack) return;
  const std::optional<Shared<ItemModel>> model = items != nullptr ? items->stack_model(*stack, 0) : std::nullopt;
  if (model && (*model)->icon) {
    canvas.draw_image(**(*model)->icon, Rect{x, y, 6, 6}.pixels(), 255);
    return;
  }
  // Without a ready icon the item is drawn at 16 by 16 on a scratch canvas and sampled at columns
  // and rows 0, 2, 5, 8, 10 and 13.
  Canvas scratch(16, 16);
  game_ui::draw_stack(scratch, assets, items, 0, 0, *stack, false, 0);
  for (std::int32_t row = 0; row < 6; ++row) {
    for (std::int32_t col = 0; col < 6; ++col) {
      const auto sx = static_cast<std::int32_t>(std::floor(2.6875 * col));
      const auto sy = static_cast<std::int32_t>(std::floor(2.6875 * row));
      const std::int64_t px = x + col;
      const std::int64_t py = y + row;
      // The pixel index is computed by hand below, so a column beyond the edge would land in a
      // neighbouring row and a row beyond it outside the canvas.
      if (px < 0 || py < 0 || px >= canvas.width || py >= canvas.height) continue;
      canvas.blend_stored(
          static_cast<std::size_t>(py) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(px),
          scratch.pixel(sx, sy));
    }
  }
}

std::string result_id(const Recipe& recipe) { return fmt::format("{}:{}", recipe.result_id.ns, recipe.result_id.path); }

void draw_search(Canvas& canvas, const RecipeBookState& book, const GuiAssets& assets, const Geometry& g,
                 std::uint64_t tick) {
  const auto x = static_cast<std::int32_t>(g.a + 25);
  const auto y = static_cast<std::int32_t>(g.t + 16);
  if (book.search.empty() && !book.search_focused) {
    canvas.draw_text(&assets, x, y, text_component::translate(&assets, "gui.recipebook.search_hint", "Search..."),
                     0x969696, 255);
    return;
  }
  std::string_view shown = book.search;
  // Drops whole characters from the front until the text is narrower than the field, which keeps
  // the end, where typing happens, in view.
  while (!shown.empty() && menu_draw::text_width(&assets, shown) >= kSearchWidth) {
    std::size_t offset = 0;
    menu_draw::next_char(shown, offset);
    shown.remove_prefix(offset);
  }
  canvas.draw_text(&assets, x, y, shown, 0xFFFFFF, 255);
  // The caret shows for ten ticks and hides for ten: visible at ticks 0 to 9, gone at 10 to 19.
  if (book.search_focused && (tick / 10) % 2 == 0) {
    canvas.fill_rect(PixelRect{menu_draw::saturating_add(x, menu_draw::text_width(&assets, shown)),
                               static_cast<std::int32_t>(g.t + 15), 1, 9},
                     0xFFE0E0E0);
  }
}

// The numbers are those of `tab_of_category`, plus 0 for the tab that shows every category. Paired
// icons stand 14 pixels apart and are 16 wide, so the second overlaps the first by 2.
void draw_tab_icons(Canvas& canvas, const GuiAssets& assets, ItemPresenter* items, std::uint8_t tab, std::int64_t a,
                    std::int64_t y) {
  switch (tab) {
    case 0: canvas.draw_image(assets.recipe_book.compass, Rect{a - 21, y, 16, 16}.pixels(), 255); break;
    case 1:
      draw_item(canvas, assets, items, a - 28, y, "voxelmoor:iron_axe");
      draw_item(canvas, assets, items, a - 14, y, "voxelmoor:golden_sword");
      break;
    case 2: draw_item(canvas, assets, items, a - 21, y, "voxelmoor:bricks"); break;
    case 3:
      draw_item(canvas, assets, items, a - 28, y, "voxelmoor:lava_bucket");
      draw_item(canvas, assets, items, a - 14, y, "voxelmoor:apple");
      break;
    case 4: draw_item(canvas, assets, items, a - 21, y, "voxelmoor:redstone"); break;
    default: break;
  }
}

// Needs `book.variants` to be set, as it is read without a check. The grid comes from
// `variant_grid`, as in `variant_at`, so the highlighted cell is the one a click would hit.
void draw_variants(Canvas& canvas, const RecipeBookState& book, const RecipeSet& set, const GuiAssets& assets,
                   ItemPresenter* items, std::uint32_t sw, std::uint32_t sh, std::int32_t cx, std::int32_t cy,
                   std::uint64_t tick) {
  const RecipeVariants& variants = *book.variants;
  const VariantGrid grid = variant_grid(variants, sw, sh);
  const RecipeBookSprites& sprites = assets.recipe_book;
  canvas.draw_gui_sprite(sprites.overlay_recipe.image, Rect{grid.x0, grid.y0, grid.width + 8, grid.height + 8}.pixels(),
                         sprites.overlay_recipe.scaling);
  for (std::size_t j = 0; j < variants.recipes.size(); ++j) {
    const auto [index, craftable] = variants.recipes[j];
    const Rect cell = grid.cell(j);
    const bool lit = cell.holds(cx, cy);
    const GuiSprite& sprite =
        craftable ? (lit ? sprites.crafting_overlay_highlighted : sprites.crafting_overlay)
                  : (lit ? sprites.crafting_overlay_disabled_highlighted : sprites.crafting_overlay_disabled);
    canvas.draw_gui_sprite(sprite.image, cell.pixels(), sprite.scaling);
    // An index beyond the recipe set, or a recipe that does not fit 3 by 3, leaves just the cell's
    // background.
    if (index >= set.recipes.size()) continue;
    const auto cells = recipes::grid_layout(set.recipes[index], 3, 3);
    if (!cells) continue;
    for (std::size_t k = 0; k < cells->size(); ++k) {
      const Ingredient* ingredient = (*cells)[k];
      if (ingredient == nullptr) continue;
      const std::vector<std::string> options = ingredient->matching_items(set.item_tags);
      if (options.empty()) continue;
      const auto col = static_cast<std::int64_t>(k % 3);
      const auto row = static_cast<std::int64_t>(k / 3);
      // Pictures 6 pixels wide at a pitch of 7 start at offsets 2, 9 and 16 and end at 22, inside
      // the 24-pixel cell. The tick picks among the items an ingredient accepts: with 3 options,
      // tick 95 gives 95 / 30 = 3, and 3 % 3 = 0, the first.
      draw_small_item(canvas, assets, items, cell.x + 2 + 7 * col, cell.y + 2 + 7 * row,
                      options[(tick / kCycleTicks) % options.size()]);
    }
  }
}

}  // namespace

std::uint64_t RecipeBookState::pages() const {
  // Rounds up, so one button more than fills a page adds another; an empty book still has one
  // page.
  return std::max<std::uint64_t>((buttons.size() + kPageButtons - 1) / kPageButtons, 1);
}

const std::vector<std::uint64_t>& RecipeBookState::shown_list(const RecipeButton& button) const {
  return craftable_only ? button.craftable : button.all;
}

// Uses the stored `tick`, so a click places the recipe that the button shows at that tick. With
// two recipes, ticks 0 to 59 show the first for 30 and then the second; an empty list gives
// nothing.
std::optional<std::uint64_t> RecipeBookState::shown_recipe(const RecipeButton& button) const {
  const std::vector<std::uint64_t>& list = shown_list(button);
  if (list.empty()) return std::nullopt;
  return list[(tick / kCycleTicks) % list.size()];
}

// Rebuilds nothing itself; the next `layout` does. Pass true when the set of buttons may change,
// since the old page would then point at unrelated entries.
void RecipeBookState::invalidate(bool reset_page) {
  if (reset_page) page = 0;
  layout_valid = false;
  generation += 1;
}

// The limit counts characters, not bytes, and text beyond it is cut at a character boundary: with
// room for 2, pasting "stone" adds "st". If nothing is added, the page and layout stay untouched.
void RecipeBookSearch::insert_text(RecipeBookState& book, std::string_view text) {
  const std::size_t have = char_count(book.search);
  if (have >= RecipeBookState::kSearchLimit) return;
  std::size_t room = RecipeBookState::kSearchLimit - have;
  std::size_t end = 0;
  while (end < text.size() && room > 0) {
    menu_draw::next_char(text, end);
    --room;
  }
  if (end == 0) return;
  book.search.append(text.substr(0, end));
  book.invalidate(true);
}

void RecipeBookSearch::delete_last_char(RecipeBookState& book) {
  if (book.search.empty()) return;
  std::size_t last = 0;
  // Characters differ in byte length, so the walk starts at the front and remembers where the last
  // one begins; cutting a single byte could leave half a character.
  for (std::size_t offset = 0; offset < book.search.size();) {
    last = offset;
    menu_draw::next_char(book.search, offset);
  }
  book.search.resize(last);
  book.invalidate(true);
}

namespace recipe_book_ui {

// A narrow screen centres the book; a wide one moves it 86 pixels left to make room for the
// container panel. A wide screen of 427 by 240 gives left 140 - 86 = 54 and top 37.
Origin origin(std::uint32_t sw, std::uint32_t sh) {
  const std::int64_t w = sw;
  const std::int64_t left = narrow(sw) ? (w - kPanelWidth) / 2 : (w - kPanelWidth) / 2 - 86;
  return Origin{static_cast<std::int32_t>(left), static_cast<std::int32_t>((std::int64_t{sh} - kPanelHeight) / 2)};
}

bool narrow(std::uint32_t sw) { return sw < kNarrowBelow; }

std::uint8_t tab_of_category(CraftingCategory category) {
  switch (category) {
    case CraftingCategory::building: return 2;
    case CraftingCategory::equipment: return 1;
    case CraftingCategory::redstone: return 4;
    case CraftingCategory::misc: return 3;
  }
  // Reached for a value outside the listed categories, which then shares the misc tab.
  return 3;
}

// Call this before `hit_test`, so that the buttons match the current inventory, tab, search and
// filter. Repeated calls are cheap while the layout is valid and the inventory revision is
// unchanged.
void layout(RecipeBookState& book, const InventoryView& inventory, const GuiAssets* assets) {
  const std::int32_t mode = container_layout::screen_mode(inventory.screen());
  if (mode == container_layout::kNoScreen) {
    book.search_focused = false;
    if (book.variants) {
      book.variants.reset();
      book.generation += 1;
    }
    return;
  }
  const RecipeBook& flags = inventory.recipe_book();
  // The inventory's saved flags are taken over once; from then on the book's own flags lead, and
  // changes travel back through `player_inputs`.
  if (!book.initialized) {
    book.open = flags.isGuiOpen;
    book.craftable_only = flags.isFilteringCraftable;
    book.initialized = true;
    book.generation += 1;
  }
  if (!book.open || (book.layout_valid && book.layout_key == inventory.revision())) return;
  book.layout_valid = true;
  book.layout_key = inventory.revision();
  book.buttons.clear();
  book.tabs = {0};
  book.generation += 1;
  // A missing recipe set leaves the one tab 0 and no buttons. That counts as a valid layout too,
  // so recipes set later appear after an `invalidate` or a new inventory revision.
  if (!book.recipes) return;
  const RecipeSet& set = **book.recipes;

  std::vector<std::pair<std::string, std::uint32_t>> stacks;
  for (const auto& [id, count] : inventory.crafting_sources()) {
    if (id != nullptr) stacks.emplace_back(*id, count);
  }
  const std::vector<ItemTotal> totals = recipes::item_totals(stacks);
  const std::uint32_t grid = mode == container_layout::kInventory ? 2 : 3;
  const std::string search = lower_ascii(book.search);

  // The ordered map also fixes the button order: by category value, then by group name. Ungrouped
  // recipes come first within their category because of their leading U+0000, and a group name
  // used in two categories makes two buttons.
  std::map<std::pair<std::uint8_t, std::string>, RecipeButton> groups;
  for (std::size_t i = 0; i < set.recipes.size(); ++i) {
    const Recipe& recipe = set.recipes[i];
    if (!flags.recipes.contains(RecipeId{recipe.id.ns, recipe.id.path})) continue;
    if (!recipes::grid_layout(recipe, grid, grid)) continue;
    const std::uint8_t tab = tab_of_category(recipe.category);
    // Tabs are collected before the tab and search filters, so choosing one tab or typing a search
    // does not make the others disappear.
    if (std::ranges::find(book.tabs, tab) == book.tabs.end()) book.tabs.push_back(tab);
    if (book.tab != 0 && book.tab != tab) continue;
    if (!search.empty()) {
      const bool found = lower_ascii(result_id(recipe)).find(search) != std::string::npos ||
                         translated_name(assets, recipe.result_id).find(search) != std::string::npos;
      if (!found) continue;
    }
    const auto category = static_cast<std::uint8_t>(recipe.category);
    // U+0000 before the id keeps an ungrouped recipe from joining a named group.
    std::string group = recipe.group.empty() ? std::string(1, '\0') + recipe.id.to_string() : recipe.group;
    RecipeButton& button = groups[{category, std::move(group)}];
    button.all.push_back(i);
    // `craftable` becomes a subset of `all` in the same order: the recipes for which the counted
    // items allow at least one placement in this grid.
    if (recipes::plan_placement(recipe, grid, grid, set.item_tags, totals, 1)) button.craftable.push_back(i);
  }
  std::ranges::sort(book.tabs);
  for (auto& [key, button] : groups) {
    if (book.craftable_only && button.craftable.empty()) continue;
    book.buttons.push_back(std::move(button));
  }
  // A new inventory revision can shrink the list without resetting the page, so a page past the
  // end falls back to the first.
  if (book.page >= book.pages()) book.page = 0;
}

void draw(const RecipeBookState& book, Canvas& canvas, const GuiAssets& assets, ItemPresenter* items,
          std::int32_t cursor_x, std::int32_t cursor_y, std::uint64_t tick) {
  if (!book.open) return;
  const auto sw = static_cast<std::uint32_t>(canvas.width);
  const auto sh = static_cast<std::uint32_t>(canvas.height);
  const Geometry g = book_geometry(sw, sh);
  const RecipeBookSprites& sprites = assets.recipe_book;
  const std::int64_t cx = cursor_x;
  const std::int64_t cy = cursor_y;
  // While the variants are open, the filter switch and page arrows are not highlighted, because a
  // click then goes to the variants or closes them.
  const bool overlay = book.variants.has_value();

  canvas.draw_image(sprites.book, g.panel().pixels(), 255);
  const bool over_filter = !overlay && g.filter().holds(cx, cy);
  const GuiImage& filter = book.craftable_only
                               ? (over_filter ? sprites.filter_enabled_highlighted : sprites.filter_enabled)
                               : (over_filter ? sprites.filter_disabled_highlighted : sprites.filter_disabled);
  canvas.draw_image(filter, g.filter().pixels(), 255);
  for (std::size_t i = 0; i < book.tabs.size(); ++i) {
    const Rect tab = g.tab(i);
    canvas.draw_image(book.tabs[i] == book.tab ? sprites.tab_selected : sprites.tab, tab.pixels(), 255);
    draw_tab_icons(canvas, assets, items, book.tabs[i], g.a, tab.y + 5);
  }
  draw_search(canvas, book, assets, g, tick);

  const RecipeSet* set = book.recipes ? &**book.recipes : nullptr;
  // Capping at the number of buttons makes the loop draw nothing if the page lies past the end.
  const std::size_t first =
      static_cast<std::size_t>(std::min<std::uint64_t>(book.page * RecipeBookState::kPageButtons, book.buttons.size()));
  for (std::size_t i = first; i < book.buttons.size() && i < first + RecipeBookState::kPageButtons; ++i) {
    const RecipeButton& button = book.buttons[i];
    const Rect rect = g.button(i - first);
    const bool many = book.shown_list(button).size() > 1;
    const bool craftable = !button.craftable.empty();
    const GuiImage& background = many ? (craftable ? sprites.slot_many_craftable : sprites.slot_many_uncraftable)
                                      : (craftable ? sprites.slot_craftable : sprites.slot_uncraftable);
    canvas.draw_image(background, rect.pixels(), 255);
    const auto shown = book.shown_recipe(button);
    if (set != nullptr && shown && *shown < set->recipes.size()) {
      draw_item(canvas, assets, items, rect.x + 4, rect.y + 4, result_id(set->recipes[*shown]));
    }
  }
  const std::uint64_t pages = book.pages();
  if (pages > 1) {
    if (book.page > 0) {
      const bool lit = !overlay && g.previous().holds(cx, cy);
      canvas.draw_image(lit ? sprites.page_backward_highlighted : sprites.page_backward, g.previous().pixels(), 255);
    }
    if (book.page + 1 < pages) {
      const bool lit = !overlay && g.next().holds(cx, cy);
      canvas.draw_image(lit ? sprites.page_forward_highlighted : sprites.page_forward, g.next().pixels(), 255);
    }
    const std::string text = fmt::format("{}/{}", book.page + 1, pages);
    canvas.draw_text(&assets, static_cast<std::int32_t>(g.a + 73 - menu_draw::text_width(&assets, text) / 2),
                     static_cast<std::int32_t>(g.t + 141), text, 0xFFFFFF, 255);
  }
  // Drawn last, so that the variants cover the buttons beneath them.
  if (overlay && set != nullptr) draw_variants(canvas, book, *set, assets, items, sw, sh, cursor_x, cursor_y, tick);
}

std::optional<std::size_t> variant_at(const RecipeVariants& variants, std::uint32_t sw, std::uint32_t sh,
                                      std::int32_t x, std::int32_t y) {
  const VariantGrid grid = variant_grid(variants, sw, sh);
  for (std::size_t j = 0; j < variants.recipes.size(); ++j) {
    if (grid.cell(j).holds(x, y)) return j;
  }
  return std::nullopt;
}

RecipeBookHover hover_at(const RecipeBookState& book, std::uint32_t sw, std::uint32_t sh, std::int32_t x,
                         std::int32_t y) {
  using Target = RecipeBookHover::Target;
  if (!book.open) return {};
  // Open variants hide the controls below them from hovering, in the same way as in `hit_test`.
  if (book.variants) {
    const auto j = variant_at(*book.variants, sw, sh, x, y);
    return j ? RecipeBookHover{Target::Variant, *j} : RecipeBookHover{};
  }
  const Geometry g = book_geometry(sw, sh);
  if (g.filter().holds(x, y)) return {Target::FilterSwitch};
  if (book.page > 0 && g.previous().holds(x, y)) return {Target::PreviousPage};
  if ((book.page + 1) * RecipeBookState::kPageButtons < book.buttons.size() && g.next().holds(x, y))
    return {Target::NextPage};
  return {};
}

// The tests run from the topmost layer down: open variants, the toggle button, then the book's
// controls and recipe buttons. `None` means that the book did not take the click, while `Consumed`
// covers clicks it took without anything to tell the game.
RecipeBookClick hit_test(RecipeBookState& book, std::uint32_t sw, std::uint32_t sh, std::int32_t x, std::int32_t y,
                         std::int32_t mode, bool right, bool shift) {
  using Kind = RecipeBookClick::Kind;
  if (mode < container_layout::kInventory) return {};
  const bool is_narrow = narrow(sw);
  const bool left = !right;
  if (book.open && book.variants) {
    if (left) {
      if (const auto j = variant_at(*book.variants, sw, sh, x, y)) {
        // The index is passed by value, so it survives `place` closing the book and dropping the
        // variants. On a wide screen the variants stay open, ready for another click.
        return place(book, book.variants->recipes[*j].first, shift, is_narrow);
      }
    }
    // A click beside the variants, or a right click, closes them and does nothing else, so it
    // cannot also press a button underneath.
    book.variants.reset();
    book.generation += 1;
    return result(Kind::Consumed, book);
  }
  // An open book on a narrow screen skips the toggle test. Otherwise the panel's place depends on
  // whether the book is open, so it is worked out before `open` flips.
  if (left && !(book.open && is_narrow)) {
    const auto panel = container_layout::panel_placement(mode, sw, sh, book.open);
    const std::int64_t l = panel ? panel->left : 0;
    const std::int64_t half = sh / 2;
    const Rect toggle =
        mode == container_layout::kInventory ? Rect{l + 104, half - 22, 20, 18} : Rect{l + 5, half - 49, 20, 18};
    if (toggle.holds(x, y)) {
      book.open = !book.open;
      book.search_focused = false;
      book.variants.reset();
      book.invalidate(true);
      return result(Kind::StateChanged, book);
    }
  }
  if (!book.open) return {};
  const Geometry g = book_geometry(sw, sh);
  if (left && g.search().holds(x, y)) {
    book.search_focused = true;
    book.generation += 1;
    return result(Kind::Consumed, book);
  }
  // A click away from the search field ends typing but is not used up, so it still reaches the
  // control it hit.
  if (book.search_focused) {
    book.search_focused = false;
    book.generation += 1;
  }
  if (left && g.filter().holds(x, y)) {
    book.craftable_only = !book.craftable_only;
    book.invalidate(true);
    return result(Kind::StateChanged, book);
  }
  if (left) {
    for (std::size_t i = 0; i < book.tabs.size(); ++i) {
      if (!g.tab(i).holds(x, y)) continue;
      book.tab = book.tabs[i];
      book.invalidate(true);
      return result(Kind::Consumed, book);
    }
    if (book.page + 1 < book.pages() && g.next().holds(x, y)) {
      // Turning a page leaves the button list as it is, so the layout stays valid and only the
      // generation moves on.
      book.page += 1;
      book.generation += 1;
      return result(Kind::Consumed, book);
    }
    if (book.page > 0 && g.previous().holds(x, y)) {
      book.page -= 1;
      book.generation += 1;
      return result(Kind::Consumed, book);
    }
  }
  for (std::size_t i = 0; i < RecipeBookState::kPageButtons; ++i) {
    const std::uint64_t entry = book.page * RecipeBookState::kPageButtons + i;
    if (entry >= book.buttons.size()) break;
    if (!g.button(i).holds(x, y)) continue;
    const RecipeButton& button = book.buttons[entry];
    const std::vector<std::uint64_t>& list = book.shown_list(button);
    if (!list.empty() && left) return place(book, *book.shown_recipe(button), shift, is_narrow);
    // A right click opens the variants when the button has more than one recipe to show. Craftable
    // ones go first: `all` {3, 5, 9} with `craftable` {5} gives 5, 3, 9. With the filter on, the
    // others are left out. `position` is the slot on the page, from which `variant_grid` finds its
    // corner.
    if (!list.empty() && right && list.size() > 1) {
      RecipeVariants variants;
      variants.position = i;
      for (const std::uint64_t recipe : button.craftable) variants.recipes.emplace_back(recipe, true);
      if (!book.craftable_only) {
        for (const std::uint64_t recipe : button.all) {
          if (std::ranges::find(button.craftable, recipe) == button.craftable.end()) {
            variants.recipes.emplace_back(recipe, false);
          }
        }
      }
      book.variants = std::move(variants);
      book.generation += 1;
    }
    return result(Kind::Consumed, book);
  }
  // Takes the remaining clicks on the panel and the tab strip, such as a right click on a tab. On
  // a narrow screen an open book takes clicks anywhere.
  const bool on_tabs = g.a - 30 <= x && x < g.a + 5 && y >= g.t + 3 &&
                       (is_narrow || y < g.t + 3 + kTabHeight * static_cast<std::int64_t>(book.tabs.size()));
  if (g.panel().holds(x, y) || on_tabs || is_narrow) return result(Kind::Consumed, book);
  return {};
}

std::vector<PlayerInput> player_inputs(const RecipeBookClick& click) {
  std::vector<PlayerInput> inputs;
  if (click.kind == RecipeBookClick::Kind::StateChanged) {
    inputs.emplace_back(input::RecipeBookSettings{InputKind::RecipeBookSettings,
                                           click.open ? std::uint8_t{1} : std::uint8_t{0},
                                           click.craftable_only ? std::uint8_t{1} : std::uint8_t{0}});
  } else if (click.kind == RecipeBookClick::Kind::PlaceRecipe) {
    inputs.emplace_back(
        input::PlaceRecipe{InputKind::PlaceRecipe, click.shift ? std::uint8_t{1} : std::uint8_t{0}, click.recipe});
    // When placing closed the book, a second record follows the placement and tells the game that
    // the book is now shut.
    if (click.closed) {
      inputs.emplace_back(input::RecipeBookSettings{InputKind::RecipeBookSettings, 0,
                                             click.craftable_only ? std::uint8_t{1} : std::uint8_t{0}});
    }
  }
  return inputs;
}

}  // namespace recipe_book_ui

RecipeBookClick GameGui::recipe_book_click(bool right, bool shift, const InventoryView& inventory) {
  const std::int32_t mode = container_layout::screen_mode(inventory.screen());
  if (mode == container_layout::kNoScreen) return {};
  // The layout must come first, or the click would be tested against buttons from an older
  // inventory revision.
  recipe_book_ui::layout(recipe_book, inventory, assets.get());
  const auto [sw, sh] = scaled_size();
  const RecipeBookClick click =
      recipe_book_ui::hit_test(recipe_book, sw, sh, gui_cursor_x, gui_cursor_y, mode, right, shift);
  if (click.kind != RecipeBookClick::Kind::None) mark_overlay_stale();
  return click;
}

// Closes an open book on a narrow screen and returns the settings record that reports it. On a
// wide screen, or with the book already closed, it changes nothing and returns nothing.
std::optional<PlayerInput> GameGui::close_narrow_recipe_book() {
  if (scaled_size().first > recipe_book_ui::kNarrowBelow - 1 || !recipe_book.open) return std::nullopt;
  close_book(recipe_book);
  mark_overlay_stale();
  return PlayerInput(input::RecipeBookSettings{InputKind::RecipeBookSettings, 0,
                                        recipe_book.craftable_only ? std::uint8_t{1} : std::uint8_t{0}});
}

}  // namespace loam
