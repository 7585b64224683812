#pragma once

// The in-game overlay painter and the item cells every GUI stack picture goes through: block icons,
// stacks, counts and slots; the container screens; the tooltip boxes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "gui/canvas.h"
#include "gui/equipment_cache.h"
#include "gui/menu_assets.h"
#include "gui/text_field.h"
#include "gui/tooltip.h"
#include "hud/frame_view.h"
#include "hud/status_effect_ui.h"
#include "session/items/inventory_screens.h"
#include "session/items/item_stack.h"
#include "session/items/slot_clicks.h"

namespace loam {

struct GameGui;

namespace game_ui {

// A 16 by 16 isometric cube at (x, y): the top face and two shaded side faces.
void draw_block_icon(Canvas& canvas, std::int32_t x, std::int32_t y, const GuiImage& top, const GuiImage& side,
                     bool grass_tint);

// The top-left width by height pixels of a canvas read with rows of 16 pixels, as an RGBA image.
GuiImage image_from_cells(std::uint32_t width, std::uint32_t height, const Canvas& source);

// A count right-aligned against x + 17 with two shadows; yellow when highlighted.
void draw_stack_count(Canvas& canvas, const GuiAssets& assets, std::int32_t x, std::int32_t y, std::int32_t count,
                      bool highlight);
// One stack in the 16 by 16 cell at (x, y): its model's icon, a built-in block icon or the
// placeholder, then the durability bar and the count.
void draw_stack(Canvas& canvas, const GuiAssets& assets, ItemPresenter* items, std::int32_t x, std::int32_t y,
                const ItemStack& stack, bool count_highlight, std::uint32_t compass_seed);
// What a slot of the open screen shows: its drag preview entry, else its own stack.
void draw_slot(Canvas& canvas, const GuiAssets& assets, ItemPresenter* items, std::int32_t x, std::int32_t y,
               const InventoryView& inventory, ItemSlotKind kind, std::uint8_t index,
               const std::optional<DragPreview>& preview);

// The tooltip boxes beside the GUI cursor.
void draw_effect_tooltip(Canvas& canvas, const GuiAssets& assets, std::int32_t cursor_x, std::int32_t cursor_y,
                         std::string_view first, std::string_view second);
void draw_text_tooltip(Canvas& canvas, const GuiAssets& assets, std::int32_t cursor_x, std::int32_t cursor_y,
                       std::span<const std::string> texts);

// The open container screen over what is drawn so far; the effect tooltip of the inventory's list.
std::optional<EffectTooltip> draw_screen(Canvas& canvas, GameGui& gui, const InventoryView& inventory,
                                         const std::optional<DragPreview>& preview, std::uint64_t tick,
                                         const WornEquipmentLayers* worn = nullptr);

// Paints the whole overlay at GUI size; none when the window has a zero side or nothing visible
// changed since the last paint.
std::optional<Canvas> draw_overlay(GameGui& gui, std::uint32_t width, std::uint32_t height,
                                   const InventoryView& inventory, std::uint64_t tick,
                                   TextField::Clock::time_point now = TextField::Clock::now());

}  // namespace game_ui
}  // namespace loam
