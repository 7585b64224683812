// The container screen drawn over the HUD: dimming, panel, labels, slots, ghost recipe, highlight
// and the carried stack.

#include <fmt/format.h>

#include <algorithm>
#include <string>

#include "gui/text_component.h"
#include "hud/container_layout.h"
#include "hud/game_gui.h"
#include "hud/game_ui.h"

namespace loam::game_ui {
namespace {

using container_layout::kChest;
using container_layout::kCraftingTable;
using container_layout::kInventory;
using container_layout::kLargeChest;

constexpr std::uint32_t kDim = 0x64000000;
constexpr std::uint32_t kHighlight = 0x64FFFFFF;
constexpr std::uint32_t kGhostUnder = 0x300000FF;
constexpr std::uint32_t kGhostOver = 0x30FFFFFF;
constexpr std::uint32_t kLabel = 0x404040;
// Must agree with the 30-tick recipe phase in redraw_key; a shorter turn here would change the
// shown ingredient without causing a repaint.
constexpr std::uint64_t kGhostTurnTicks = 30;

// The panel's top-left corner in GUI pixels plus the screen mode. The helpers below add their
// offsets to the corner and pick their layout by the mode.
struct Panel {
  std::int32_t left;
  std::int32_t top;
  std::int32_t mode;
};

void label(Canvas& canvas, const GuiAssets& assets, std::int32_t x, std::int32_t y, std::string_view key,
           std::string_view fallback) {
  canvas.draw_text(&assets, x, y, text_component::translate(&assets, key, fallback), kLabel, 255);
}

// A custom container name wins and keeps its own styling. If there is none, or it cannot be turned
// into spans, the title falls back to the translated default for the chest size.
void draw_chest_title(Canvas& canvas, const GuiAssets& assets, const InventoryView& inventory, const Panel& panel) {
  const std::int32_t x = panel.left + 8;
  const std::int32_t y = panel.top + 6;
  if (const NbtTag* name = inventory.container_name()) {
    if (const auto spans = text_component::to_spans(*name, TextStyle{}, assets)) {
      canvas.draw_styled_spans(&assets, x, y, *spans, kLabel);
      return;
    }
  }
  if (panel.mode == kLargeChest) {
    label(canvas, assets, x, y, "container.chestDouble", "Large Chest");
  } else {
    label(canvas, assets, x, y, "container.chest", "Chest");
  }
}

// Empty without a presenter or with an empty hand, so the preview call can pass both hands through
// without testing them first.
std::optional<Shared<ItemModel>> hand_model(ItemPresenter* items, const ItemStack* stack) {
  if (items == nullptr || stack == nullptr) return std::nullopt;
  return items->stack_model(*stack, 0);
}

void draw_labels(Canvas& canvas, GameGui& gui, const GuiAssets& assets, const InventoryView& inventory,
                 const Panel& panel, std::uint64_t tick, const WornEquipmentLayers& worn) {
  switch (panel.mode) {
    case kInventory: {
      if (gui.items) {
        const ItemStack* main = inventory.slot(ItemSlotKind::Main, inventory.selected_slot());
        const ItemStack* offhand = inventory.slot(ItemSlotKind::Offhand, 0);
        // The selected hotbar stack belongs to the main hand, which is the left one for
        // left-handed players, so the two stacks swap sides on the preview figure.
        const ItemStack* right = assets.left_handed ? offhand : main;
        const ItemStack* left = assets.left_handed ? main : offhand;
        gui.items->draw_inventory_preview(canvas, assets, panel.left, panel.top, gui.gui_cursor_x, gui.gui_cursor_y,
                                          tick, hand_model(gui.items.get(), right), hand_model(gui.items.get(), left),
                                          worn);
      }
      label(canvas, assets, panel.left + 97, panel.top + 8, "container.crafting", "Crafting");
      break;
    }
    case kCraftingTable:
      label(canvas, assets, panel.left + 29, panel.top + 6, "container.crafting", "Crafting");
      label(canvas, assets, panel.left + 8, panel.top + 72, "container.inventory", "Inventory");
      break;
    default:
      draw_chest_title(canvas, assets, inventory, panel);
      // A large chest has three more rows of 18 pixels, so its label sits 54 lower: 74 + 54 = 128.
      label(canvas, assets, panel.left + 8, panel.top + (panel.mode == kLargeChest ? 128 : 74), "container.inventory",
            "Inventory");
      break;
  }
}

void draw_recipe_button(Canvas& canvas, const GameGui& gui, const GuiAssets& assets, const Panel& panel) {
  // Keep in step with the hover test in redraw_key, which repeats these offsets. If only one
  // changed, the highlight could switch without a repaint.
  const PixelRect rect = panel.mode == kInventory ? PixelRect{panel.left + 104, panel.top + 61, 20, 18}
                                                  : PixelRect{panel.left + 5, panel.top + 34, 20, 18};
  const std::int32_t cx = gui.gui_cursor_x;
  const std::int32_t cy = gui.gui_cursor_y;
  const bool hovered = rect.x <= cx && cx < rect.x + rect.width && rect.y <= cy && cy < rect.y + rect.height;
  canvas.draw_image(hovered ? assets.recipe_book_button_highlighted : assets.recipe_book_button, rect, 255);
}

// Slots that can take part in a drag go through draw_slot, which prefers the preview's content.
// Armour and the crafting result use draw_stack directly and so show only what the inventory
// holds.
void draw_slots(Canvas& canvas, GameGui& gui, const GuiAssets& assets, const InventoryView& inventory,
                const Panel& panel, const std::optional<DragPreview>& preview) {
  ItemPresenter* items = gui.items.get();
  const auto at = [&](ItemSlotKind kind, std::uint8_t index) {
    return container_layout::slot_position(kind, index, panel.mode);
  };
  for (std::uint8_t i = 0; i < kMainSlots; ++i) {
    // The position is used unchecked here and in the grid and container loops, so slot_position
    // must have a place for every index these loops count in the current mode.
    const auto p = at(ItemSlotKind::Main, i);
    draw_slot(canvas, assets, items, panel.left + p->x, panel.top + p->y, inventory, ItemSlotKind::Main, i, preview);
  }
  // Four cells for the inventory's 2 by 2 grid, nine for the crafting table and none for chests,
  // where the loop does not run.
  const std::uint8_t grid = panel.mode == kInventory ? 4 : panel.mode == kCraftingTable ? 9 : 0;
  for (std::uint8_t i = 0; i < grid; ++i) {
    const auto p = at(ItemSlotKind::CraftingGrid, i);
    draw_slot(canvas, assets, items, panel.left + p->x, panel.top + p->y, inventory, ItemSlotKind::CraftingGrid, i,
              preview);
    // The armour column shares this loop because the inventory's grid also has four cells. Rows
    // are 18 pixels apart, so index 3 lands at panel.top + 62.
    if (panel.mode == kInventory) {
      if (const ItemStack* armour = inventory.slot(ItemSlotKind::Armor, i)) {
        draw_stack(canvas, assets, items, panel.left + 8, panel.top + 8 + 18 * i, *armour, false, 0);
      }
    }
  }
  const std::uint8_t container = panel.mode == kChest ? 27 : panel.mode == kLargeChest ? 54 : 0;
  for (std::uint8_t i = 0; i < container; ++i) {
    const auto p = at(ItemSlotKind::Container, i);
    draw_slot(canvas, assets, items, panel.left + p->x, panel.top + p->y, inventory, ItemSlotKind::Container, i,
              preview);
  }
  // Unlike the loops above, this runs in every mode, so the position is tested before use and a
  // mode without a result slot draws nothing.
  if (const auto p = at(ItemSlotKind::CraftingResult, 0)) {
    if (const ItemStack* result = inventory.slot(ItemSlotKind::CraftingResult, 0)) {
      draw_stack(canvas, assets, items, panel.left + p->x, panel.top + p->y, *result, false, 0);
    }
  }
  if (panel.mode == kInventory) {
    draw_slot(canvas, assets, items, panel.left + 77, panel.top + 62, inventory, ItemSlotKind::Offhand, 0, preview);
  }
}

void draw_ghost_cell(Canvas& canvas, const GuiAssets& assets, ItemPresenter* items, std::int32_t x, std::int32_t y,
                     const ItemStack& stack) {
  // The order makes the ghost look: one tint under the stack, then a second over it to fade the
  // icon. Filling both before the stack would leave the item looking real.
  canvas.fill_rect(PixelRect{x, y, 16, 16}, kGhostUnder);
  draw_stack(canvas, assets, items, x, y, stack, false, 0);
  canvas.fill_rect(PixelRect{x, y, 16, 16}, kGhostOver);
}

// Shows the placed recipe as ghosts over the crafting grid. It gives up quietly when there is no
// recipe set, nothing is placed, the id is not in the set or no grid layout results.
void draw_ghost_recipe(Canvas& canvas, const GameGui& gui, const GuiAssets& assets, const InventoryView& inventory,
                       const Panel& panel, std::uint64_t tick) {
  if (!gui.recipes) return;
  const auto placed = inventory.placed_recipe();
  if (!placed) return;
  const RecipeSet& set = **gui.recipes;
  const Recipe* recipe = recipes::find_by_id(set.recipes, ResourceId{placed->first, placed->second});
  if (recipe == nullptr) return;
  // The layout is computed for the grid on screen, so that index i in it is also the crafting slot
  // index used below.
  const std::uint32_t side = panel.mode == kInventory ? 2 : 3;
  const auto layout = recipes::grid_layout(*recipe, side, side);
  if (!layout) return;
  ItemPresenter* items = gui.items.get();
  for (std::size_t i = 0; i < layout->size(); ++i) {
    const Ingredient* ingredient = (*layout)[i];
    // A null entry is a cell the recipe leaves empty; it is skipped but still counts, so later
    // ingredients keep their places.
    if (ingredient == nullptr) continue;
    const std::vector<std::string> candidates = ingredient->matching_items(set.item_tags);
    // Also guards the modulo below, which would divide by zero with no candidates.
    if (candidates.empty()) continue;
    // Steps through the accepted items, one every 30 ticks. With three candidates, tick 100 gives
    // 3 % 3 = 0, the first, and tick 130 gives 4 % 3 = 1, the second.
    const std::string& shown = candidates[(tick / kGhostTurnTicks) % candidates.size()];
    const auto stack = ItemStack::for_display(shown, 1);
    const auto p =
        container_layout::slot_position(ItemSlotKind::CraftingGrid, static_cast<std::uint8_t>(i), panel.mode);
    if (!stack || !p) continue;
    draw_ghost_cell(canvas, assets, items, panel.left + p->x, panel.top + p->y, *stack);
  }
  const auto result =
      ItemStack::for_display(fmt::format("{}:{}", recipe->result_id.ns, recipe->result_id.path),
                             static_cast<std::int32_t>(std::min<std::uint32_t>(recipe->result_count, 99)));
  const auto p = container_layout::slot_position(ItemSlotKind::CraftingResult, 0, panel.mode);
  if (result && p) draw_ghost_cell(canvas, assets, items, panel.left + p->x, panel.top + p->y, *result);
}

void draw_carried(Canvas& canvas, GameGui& gui, const GuiAssets& assets, const InventoryView& inventory,
                  const std::optional<DragPreview>& preview) {
  // Half of the 16-pixel cell, which centres the stack on the cursor; the saturating add avoids
  // signed overflow at extreme cursor positions.
  const std::int32_t x = menu_draw::saturating_add(gui.gui_cursor_x, -8);
  const std::int32_t y = menu_draw::saturating_add(gui.gui_cursor_y, -8);
  // During a drag the preview replaces the carried stack: what is left over is drawn, or a
  // highlighted 0 if all of it is spent. The early return stops the full carried stack from being
  // drawn as well, which would show the spread items twice.
  if (preview) {
    if (preview->remainder) {
      draw_stack(canvas, assets, gui.items.get(), x, y, *preview->remainder, false, 0);
    } else if (preview->spent) {
      draw_stack_count(canvas, assets, x, y, 0, true);
    }
    return;
  }
  if (const ItemStack* carried = inventory.carried())
    draw_stack(canvas, assets, gui.items.get(), x, y, *carried, false, 0);
}

}  // namespace

// Paints from back to front: dimming, effect list, panel with its contents, recipe book, carried
// stack. The canvas must have the scaled GUI size, because the panel is placed from its dimensions
// and has to land where draw_overlay placed it for the key. The effect tooltip is returned, not
// drawn, so the caller can put it above later layers.
std::optional<EffectTooltip> draw_screen(Canvas& canvas, GameGui& gui, const InventoryView& inventory,
                                         const std::optional<DragPreview>& preview, std::uint64_t tick,
                                         const WornEquipmentLayers* worn) {
  static const GuiAssets kNoAssets;
  const GuiAssets& assets = gui.assets ? *gui.assets : kNoAssets;
  const std::int32_t mode = container_layout::screen_mode(gui.screen_state);
  const auto sw = static_cast<std::uint32_t>(canvas.width);
  const auto sh = static_cast<std::uint32_t>(canvas.height);
  const auto placement = container_layout::panel_placement(mode, sw, sh, gui.recipe_book.open);
  // A mode without a panel leaves the canvas untouched, without even the dimming.
  if (!placement) return std::nullopt;
  canvas.fill_rect(PixelRect{0, 0, canvas.width, canvas.height}, kDim);
  const Panel panel{placement->left, placement->top, mode};

  std::optional<EffectTooltip> tooltip;
  if (mode == kInventory) {
    std::optional<GuiCursor> cursor;
    // The cursor is withheld while the menu or chat line is open, so the effect list beneath does
    // not respond to it.
    if (!gui.menu_open && !gui.chat_line.open) cursor = GuiCursor{gui.gui_cursor_x, gui.gui_cursor_y};
    tooltip = status_effect_ui::draw_inventory_list(canvas, assets, gui.effects, panel.left, panel.top, cursor);
  }
  const bool crafting_screen = mode == kInventory || mode == kCraftingTable;
  // A hidden panel skips its image, slots and highlight, but the recipe book and the carried stack
  // below are still drawn.
  if (!placement->hidden) {
    const GuiImage& image = mode == kInventory       ? assets.inventory
                            : mode == kCraftingTable ? assets.crafting_table
                            : mode == kChest         ? assets.chest_small
                                                     : assets.chest_large;
    // The large chest is 221 - 167 = 54 pixels taller than the small one, the same three rows that
    // shift its inventory label.
    const std::int32_t height = mode == kChest ? 167 : mode == kLargeChest ? 221 : 166;
    canvas.draw_image(image, PixelRect{panel.left, panel.top, container_layout::kPanelWidth, height}, 255);
    static const WornEquipmentLayers kNothingWorn{};
    draw_labels(canvas, gui, assets, inventory, panel, tick, worn != nullptr ? *worn : kNothingWorn);
    if (crafting_screen) draw_recipe_button(canvas, gui, assets, panel);
    draw_slots(canvas, gui, assets, inventory, panel, preview);
    if (crafting_screen) draw_ghost_recipe(canvas, gui, assets, inventory, panel, tick);
    // Highlighted after the slots and the ghost recipe, so the tint lies over whatever the cell
    // shows.
    const ContainerHit hit = ContainerScreen::hit_test(gui);
    if (!hit.none()) {
      if (const auto p = container_layout::slot_position(static_cast<ItemSlotKind>(hit.kind), hit.index, mode)) {
        canvas.fill_rect(PixelRect{panel.left + p->x, panel.top + p->y, 16, 16}, kHighlight);
      }
    }
  }
  if (crafting_screen) {
    recipe_book_ui::draw(gui.recipe_book, canvas, assets, gui.items.get(), gui.gui_cursor_x, gui.gui_cursor_y, tick);
  }
  // Last, so the stack on the cursor passes over the slots and the recipe book.
  draw_carried(canvas, gui, assets, inventory, preview);
  return tooltip;
}

}  // namespace loam::game_ui
