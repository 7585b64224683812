#pragma once

// The recipe book beside the inventory and crafting-table screens: the recipes the player has
// unlocked that fit the screen's grid, grouped into buttons, filtered by a tab, a search text and a
// craftable-only switch, twenty buttons to a page, with an overlay of a group's variants.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/shared.h"
#include "gamedata/recipes/recipes.h"
#include "gui/canvas.h"
#include "gui/menu_assets.h"
#include "hud/frame_view.h"
#include "session/game/state/frame_driver.h"

namespace loam {

struct RecipeButton {
  std::vector<std::uint64_t> all;        // the group's recipes, in recipe-list order
  std::vector<std::uint64_t> craftable;  // those the inventory can craft now

  friend bool operator==(const RecipeButton&, const RecipeButton&) = default;
};

struct RecipeVariants {
  std::vector<std::pair<std::uint64_t, bool>> recipes;  // recipe index and whether it is craftable
  std::uint64_t position = 0;                           // the button's place on its page
};

struct RecipeBookState {
  static constexpr std::size_t kSearchLimit = 50;
  static constexpr std::size_t kPageButtons = 20;

  bool layout_valid = false;
  std::uint64_t layout_key = 0;  // the inventory revision the buttons were computed for
  std::string search;
  std::vector<std::uint8_t> tabs{0};
  std::vector<RecipeButton> buttons;
  std::optional<RecipeVariants> variants;
  std::optional<Shared<RecipeSet>> recipes;
  std::uint64_t page = 0;
  std::uint64_t generation = 0;  // moved by every change the overlay painter must see
  std::uint64_t tick = 0;
  std::uint8_t tab = 0;
  bool open = false;
  bool craftable_only = false;
  bool search_focused = false;
  bool initialized = false;  // `open` and `craftable_only` were taken from the game

  std::uint64_t pages() const;
  // The list a button shows and the recipe of it shown at this tick.
  const std::vector<std::uint64_t>& shown_list(const RecipeButton& button) const;
  std::optional<std::uint64_t> shown_recipe(const RecipeButton& button) const;
  // Every change of the filter, tab, page, search or openness goes through here.
  void invalidate(bool reset_page);
};

struct RecipeBookClick {
  enum class Kind : std::uint8_t { None = 0, Consumed = 1, StateChanged = 2, PlaceRecipe = 3 };
  Kind kind = Kind::None;
  bool open = false;
  bool craftable_only = false;
  std::uint64_t recipe = 0;
  bool shift = false;
  bool closed = false;  // the book closed itself on a narrow screen
};

// Typing into the book's search field.
struct RecipeBookSearch {
  // Appends what still fits in 50 characters.
  static void insert_text(RecipeBookState& book, std::string_view text);
  static void delete_last_char(RecipeBookState& book);
};

// What the pointer is over; `variant` is the index of a hovered variant.
struct RecipeBookHover {
  enum class Target : std::uint8_t { Nothing, FilterSwitch, PreviousPage, NextPage, Variant };
  Target target = Target::Nothing;
  std::size_t variant = 0;
  friend bool operator==(const RecipeBookHover&, const RecipeBookHover&) = default;
};

namespace recipe_book_ui {

inline constexpr std::uint32_t kNarrowBelow = 379;

struct Origin {
  std::int32_t left = 0;  // A
  std::int32_t top = 0;   // T
};
Origin origin(std::uint32_t sw, std::uint32_t sh);
bool narrow(std::uint32_t sw);
std::uint8_t tab_of_category(CraftingCategory category);

// Recomputes the tabs and buttons when the layout is invalid or the inventory changed.
void layout(RecipeBookState& book, const InventoryView& inventory, const GuiAssets* assets);
void draw(const RecipeBookState& book, Canvas& canvas, const GuiAssets& assets, ItemPresenter* items,
          std::int32_t cursor_x, std::int32_t cursor_y, std::uint64_t tick);
RecipeBookClick hit_test(RecipeBookState& book, std::uint32_t sw, std::uint32_t sh, std::int32_t x, std::int32_t y,
                         std::int32_t mode, bool right, bool shift);
RecipeBookHover hover_at(const RecipeBookState& book, std::uint32_t sw, std::uint32_t sh, std::int32_t x,
                         std::int32_t y);
std::optional<std::size_t> variant_at(const RecipeVariants& variants, std::uint32_t sw, std::uint32_t sh,
                                      std::int32_t x, std::int32_t y);
// What the game is told of a click: the book's flags (kind 16) and the recipe to place (kind 17).
std::vector<PlayerInput> player_inputs(const RecipeBookClick& click);

}  // namespace recipe_book_ui
}  // namespace loam
