// The in-game overlay painter: the redraw key, the HUD layer, the backdrop, the screen, the game
// menu and chat layers and at most one tooltip.

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <vector>

#include "core/saturating.h"
#include "gui/chat_input.h"
#include "gui/text_component.h"
#include "hud/container_layout.h"
#include "hud/game_gui.h"
#include "hud/game_menu.h"
#include "hud/game_ui.h"

namespace loam::game_ui {
namespace {

// Age in ticks from which redraw_key treats a chat entry as fading. An entry aged 180 leaves the
// key steady, while one aged 181 puts the clock into it and forces a repaint on each tick until
// the entry expires.
constexpr std::uint64_t kFadeStart = 181;

// A stamp equal to or later than now gives age 0, since the unsigned subtraction would otherwise
// wrap to a huge age and make a new entry look expired.
std::uint64_t age_at(std::uint64_t now, std::uint64_t stamp) { return now > stamp ? now - stamp : 0; }

// What the painting of this frame decided before the key, kept for the layers after it.
struct FrameFacts {
  std::uint32_t sw = 0;
  std::uint32_t sh = 0;
  std::int32_t mode = container_layout::kNoScreen;
  std::optional<PanelPlacement> panel;
  bool effect_list_shown = false;
  bool effect_list_hovered = false;
  ContainerHit hit;
  // Borrowed from the inventory view, so it must not outlive the draw_overlay call that filled it
  // in.
  const ItemStack* hovered_stack = nullptr;
  bool chat_hint = false;
  std::optional<std::uint64_t> hovered_control;
};

// A view without ownership; with no chat view attached it is empty, so callers can loop over it
// without a check of their own.
std::span<const ChatEntry> chat_entries(const GameGui& gui) {
  return gui.chat_view ? std::span<const ChatEntry>(*gui.chat_view) : std::span<const ChatEntry>{};
}

bool chat_visible(const GuiAssets& assets) {
  return assets.chat_options.visible && assets.chat_options.text_opacity > 0.0;
}

// Gathers the state that decides whether draw_overlay paints again: an equal key means the frame
// is skipped. A newly painted value therefore has to enter the key, or mark the overlay stale, or
// the old picture stays up. Values that change constantly are added only while something visible
// depends on them, because each difference costs a full repaint.
GuiRedrawKey redraw_key(const GameGui& gui, const InventoryView& inventory, const FrameFacts& facts, std::uint64_t tick,
                        TextField::Clock::time_point now, const GuiAssets& assets) {
  GuiRedrawKey key;
  key.width = gui.window_width;
  key.height = gui.window_height;
  key.revision = inventory.revision();
  key.screen = gui.screen_state;
  key.hovered_slot = container_layout::normalised(facts.hit);
  key.hovered_control = facts.hovered_control;
  key.focused_control = gui.focused_control;
  key.page = gui.page;
  const bool screen_open = facts.mode != container_layout::kNoScreen;
  key.screen_open = screen_open;
  key.menu_open = gui.menu_open;
  key.hide_gui = gui.hide_gui;
  key.recipe_book_shown = gui.recipe_book.open;
  if (facts.panel && !facts.panel->hidden &&
      (facts.mode == container_layout::kInventory || facts.mode == container_layout::kCraftingTable)) {
    // The same 20 by 18 button rectangle that draw_recipe_button uses, so both must move together.
    // With an inventory panel at (100, 50) the hover covers x 204 to 223 and y 111 to 128; the
    // right and bottom edges are exclusive.
    const std::int32_t bx = facts.panel->left + (facts.mode == container_layout::kInventory ? 104 : 5);
    const std::int32_t by = facts.panel->top + (facts.mode == container_layout::kInventory ? 61 : 34);
    key.recipe_book_button_hovered =
        bx <= gui.gui_cursor_x && gui.gui_cursor_x < bx + 20 && by <= gui.gui_cursor_y && gui.gui_cursor_y < by + 18;
  }
  key.hud = gui.hud;
  key.attack_state = gui.attack_state;
  key.experience = gui.experience;
  if (!gui.hide_gui) key.effects = gui.effects;

  const bool preview_shown = facts.mode == container_layout::kInventory && facts.panel && !facts.panel->hidden;
  const bool carried_in_screen = screen_open && inventory.carried() != nullptr;
  // The exact cursor position matters only while something follows it: the carried stack, the
  // inventory preview or a tooltip. Otherwise it stays out, and moving the mouse over an idle HUD
  // does not repaint.
  if (carried_in_screen || preview_shown || facts.effect_list_hovered || facts.hovered_stack != nullptr ||
      facts.chat_hint) {
    key.cursor = std::pair{gui.gui_cursor_x, gui.gui_cursor_y};
  }
  // Putting the raw tick in the key repaints once per tick, so it is limited to the inventory
  // preview and to HUD rows that are animating.
  if (preview_shown || (!gui.hide_gui && survival_hud::rows_animate(gui.hud, tick))) key.tick = tick;
  if (screen_open && (gui.recipe_book.open || inventory.placed_recipe())) {
    // The phase steps every 30 ticks, in time with the turning ghost ingredients, or every 10
    // ticks while the search field has focus. As 30 is a multiple of 10, the faster phase still
    // catches each ghost turn: ticks 89 and 90 give phases 8 and 9.
    key.recipe_phase = gui.recipe_book.open && gui.recipe_book.search_focused ? tick / 10 : tick / 30;
  }

  if (chat_visible(assets)) {
    // The same shifted clock goes to chat_hud::draw, so the key and the painting agree on ages.
    // Short of saturation, an entry is still young here exactly when its stamp is greater than
    // tick.
    const std::uint64_t t = saturating_add(tick, chat_hud::kShownTicks);
    std::uint64_t young = 0;
    bool fading = false;
    for (const ChatEntry& entry : chat_entries(gui)) {
      const std::uint64_t age = age_at(t, entry.stamp);
      if (age >= chat_hud::kShownTicks) continue;
      ++young;
      fading = fading || age >= kFadeStart;
    }
    // The count changes when an entry expires, which triggers the repaint that removes it. The
    // clock is included only during a fade, so steady messages cost no repaints.
    key.chat = std::pair{young, fading ? std::optional<std::uint64_t>(t) : std::nullopt};
  }
  if (gui.chat_line.open) {
    key.caret_phase = 0;
    if (gui.chat_line.opened_at) {
      const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(now - *gui.chat_line.opened_at).count();
      // Whole blink intervals since the chat line opened, so the key changes once per blink and
      // not once per frame. Without an opening time the phase stays 0.
      key.caret_phase = millis / chat_input::kCaretBlinkMillis;
    }
  }
  if (gui.locked_notice) {
    const LockNotice& notice = **gui.locked_notice;
    if (age_at(tick, notice.start_tick) < lock_notice::kShownTicks) {
      // The address only identifies the notice and is compared, not followed. Including the alpha
      // repaints at each fade step, and once the notice has run out the empty field differs from
      // the stored one, giving the repaint that clears it.
      key.locked_notice = std::tuple{static_cast<const void*>(&notice), notice.start_tick,
                                     lock_notice::notice_alpha(notice.start_tick, tick)};
    }
  }
  key.chat_copy_hint = facts.chat_hint;
  key.recipe_book_generation = gui.recipe_book.generation;
  if (screen_open) {
    key.recipe_book_hover =
        recipe_book_ui::hover_at(gui.recipe_book, facts.sw, facts.sh, gui.gui_cursor_x, gui.gui_cursor_y);
  }
  return key;
}

void draw_hud_layer(Canvas& canvas, GameGui& gui, const GuiAssets& assets, const InventoryView& inventory,
                    const FrameFacts& facts, std::uint64_t tick) {
  ItemPresenter* items = gui.items.get();
  const std::int32_t sh = canvas.height;
  const std::int32_t x0 = canvas.width / 2;
  canvas.draw_image(assets.hotbar, PixelRect{x0 - 91, sh - 22, 182, 22}, 255);
  // Clamped to the ninth slot so the selection frame stays on the hotbar. The frame's left edge
  // runs from x0 - 92 for slot 0 to x0 + 68 for slot 8.
  const std::int32_t selected = std::min<std::int32_t>(inventory.selected_slot(), 8);
  canvas.draw_image(assets.hotbar_selection, PixelRect{x0 + 20 * selected - 92, sh - 23, 24, 23}, 255);
  if (const ItemStack* offhand = inventory.slot(ItemSlotKind::Offhand, 0)) {
    // The offhand cell sits on the side opposite the main hand, so left-handed play moves it to
    // the right end of the hotbar.
    if (assets.left_handed) {
      canvas.draw_image(assets.hotbar_offhand_right, PixelRect{x0 + 91, sh - 23, 29, 24}, 255);
      draw_stack(canvas, assets, items, x0 + 101, sh - 19, *offhand, false, 10);
    } else {
      canvas.draw_image(assets.hotbar_offhand_left, PixelRect{x0 - 120, sh - 23, 29, 24}, 255);
      draw_stack(canvas, assets, items, x0 - 117, sh - 19, *offhand, false, 10);
    }
  }
  for (std::uint8_t i = 0; i < kHotbarSlots; ++i) {
    if (const ItemStack* stack = inventory.slot(ItemSlotKind::Main, i)) {
      // Hotbar cells pass seeds 1 to 9 and the offhand passes 10, so each HUD cell has a seed of
      // its own. At a GUI width of 320, the first stack starts at x 72 and the ninth at 232.
      draw_stack(canvas, assets, items, x0 - 88 + 20 * i, sh - 19, *stack, false, i + 1u);
    }
  }
  attack_hud::draw_hotbar_indicator(canvas, assets.hud, gui.attack_state, assets.left_handed);
  survival_hud::draw_rows(canvas, assets.hud, gui.hud, tick);
  experience_hud::draw(canvas, assets, gui.experience);
  if (!facts.effect_list_shown) status_effect_ui::draw_hud_icons(canvas, assets.hud, gui.effects);
  // Open chat is painted by draw_overlay after the screen and menu instead, so drawing it here too
  // would show the messages twice.
  if (!gui.chat_line.open) {
    chat_hud::draw(canvas, assets, chat_entries(gui), saturating_add(tick, chat_hud::kShownTicks), false, 0);
  }
  if (items != nullptr)
    items->draw_locked_notice(canvas, assets, gui.locked_notice ? gui.locked_notice->get() : nullptr, tick);
}

}  // namespace

// Works in three stages: settle sizes and hover facts, compare the redraw key, then paint from
// back to front. An empty result means there is no new picture, not that the overlay is blank.
// State updates such as resizing and recipe book layout happen even when painting is skipped.
std::optional<Canvas> draw_overlay(GameGui& gui, std::uint32_t width, std::uint32_t height,
                                   const InventoryView& inventory, std::uint64_t tick,
                                   TextField::Clock::time_point now) {
  static const GuiAssets kNoAssets;
  gui.resize(width, height);
  gui.screen_state = inventory.screen();
  FrameFacts facts;
  facts.mode = container_layout::screen_mode(gui.screen_state);
  // Runs before the zero-size return, so closing a screen drops its hovered slot and drag latch
  // even when the window has no area.
  if (facts.mode == container_layout::kNoScreen) {
    gui.hovered_slot = ContainerHit{};
    gui.hover_latch = GameGui::kNoSlotDrag;
  }
  if (width == 0 || height == 0) return std::nullopt;
  // Models finishing their load are not a field of the key, so the overlay is marked stale to get
  // them painted.
  if (gui.items && gui.items->poll_loaded()) gui.mark_overlay_stale();
  if (gui.equipment && resolve_worn_equipment(*gui.equipment)) gui.mark_overlay_stale();
  const GuiAssets& assets = gui.assets ? *gui.assets : kNoAssets;
  recipe_book_ui::layout(gui.recipe_book, inventory, gui.assets.get());
  gui.recipe_book.tick = tick;

  std::tie(facts.sw, facts.sh) = gui.scaled_size();
  // Game menu and option pages.
  game_menu::clamp_list_scrolls(gui, facts.sh);
  facts.panel = container_layout::panel_placement(facts.mode, facts.sw, facts.sh, gui.recipe_book.open);
  WornEquipmentLayers worn;
  if (facts.mode == container_layout::kInventory && facts.panel && !facts.panel->hidden && gui.equipment) {
    for (std::uint8_t slot = 0; slot < worn.size(); ++slot) {
      if (const ItemStack* stack = inventory.slot(ItemSlotKind::Armor, slot)) {
        worn[slot] = equipment_asset_for_item(*gui.equipment, stack->id, &stack->components, slot);
      }
    }
  }
  // The list needs 32 free pixels to the right of the panel. At a width of 320, a panel at left
  // 110 leaves 320 - 288 = 32 and shows it, while left 111 leaves 31 and does not. The 64-bit
  // signed arithmetic keeps a negative remainder negative instead of wrapping as unsigned.
  facts.effect_list_shown = facts.mode == container_layout::kInventory && facts.panel &&
                            std::int64_t{facts.sw} - (std::int64_t{facts.panel->left} + 178) >= 32;
  if (gui.menu_open && gui.layers.control_at_cursor) facts.hovered_control = gui.layers.control_at_cursor(gui);
  facts.hit = ContainerScreen::hit_test(gui);
  if (!gui.menu_open) {
    // No item tooltip while a stack is carried or the chat line is open, as the cursor is then
    // busy with something else.
    if (!facts.hit.none() && inventory.carried() == nullptr && !gui.chat_line.open) {
      facts.hovered_stack = inventory.slot(static_cast<ItemSlotKind>(facts.hit.kind), facts.hit.index);
    }
    if (gui.chat_line.open && gui.assets) {
      const auto entries = chat_entries(gui);
      if (std::ranges::any_of(entries, [](const ChatEntry& e) { return e.kind == ChatKind::Seed; })) {
        const auto click = chat_hud::click_at(assets, entries, gui.chat_line.chat_scroll,
                                              static_cast<std::int32_t>(facts.sh), gui.gui_cursor_x, gui.gui_cursor_y);
        facts.chat_hint = click && std::holds_alternative<ChatClick::CopyText>(click->action);
      }
    }
  }
  if (facts.effect_list_shown && !gui.menu_open && !gui.chat_line.open) {
    facts.effect_list_hovered =
        status_effect_ui::inventory_list_hit(gui.effects, static_cast<std::int32_t>(facts.sw), facts.panel->left,
                                             facts.panel->top, gui.gui_cursor_x, gui.gui_cursor_y);
  }

  GuiRedrawKey key = redraw_key(gui, inventory, facts, tick, now, assets);
  // This must come after every hover fact is settled and before any canvas is made, which keeps an
  // unchanged frame cheap.
  if (gui.last_overlay_key && *gui.last_overlay_key == key) return std::nullopt;

  Canvas canvas(facts.sw, facts.sh);
  const std::optional<DragPreview> preview = inventory.drag_preview();
  if (!gui.hide_gui) draw_hud_layer(canvas, gui, assets, inventory, facts, tick);
  const bool screen_open = facts.mode != container_layout::kNoScreen;
  if (gui.video.menu_blur == 0 || (!screen_open && !gui.menu_open)) {
    gui.backdrop.reset();
  } else {
    // With blur on and a screen or menu open, the HUD canvas is kept apart as the backdrop and the
    // screen gets a fresh one. The replacement is required because the old canvas has been moved
    // from. With blur off, everything shares one canvas.
    gui.backdrop = std::move(canvas);
    canvas = Canvas(facts.sw, facts.sh);
  }
  std::optional<EffectTooltip> effect_tooltip;
  if (screen_open) effect_tooltip = draw_screen(canvas, gui, inventory, preview, tick, &worn);
  if (gui.menu_open && gui.layers.draw_game_menu) gui.layers.draw_game_menu(canvas, gui);
  if (gui.chat_line.open) {
    const std::uint64_t largest =
        chat_hud::draw(canvas, assets, chat_entries(gui), saturating_add(tick, chat_hud::kShownTicks), true,
                       gui.chat_line.chat_scroll);
    // Drawing reports the largest valid scroll, so an offset beyond the end of the history is
    // pulled back here.
    gui.chat_line.chat_scroll = std::min(gui.chat_line.chat_scroll, largest);
    chat_input::draw(gui.chat_line, canvas, gui.assets.get(), now);
  }
  gui.last_overlay_key = std::move(key);

  const std::int32_t cx = gui.gui_cursor_x;
  const std::int32_t cy = gui.gui_cursor_y;
  // Tooltips come last so they cover every layer, and the chain allows one at most: the copy hint
  // wins over the effect tooltip, which wins over the hovered item.
  if (facts.chat_hint) {
    const std::string hint = text_component::translate_owned(&assets, "chat.copy.click", "Click to Copy to Clipboard");
    // Half the GUI width but at least 200 pixels: a width of 427 wraps at 213, and 320 wraps at
    // 200.
    const std::int32_t wrap = std::max(static_cast<std::int32_t>(facts.sw / 2), 200);
    std::vector<std::string> lines;
    for (WrappedLine& line : chat_hud::wrap_text(&assets, hint, wrap, 0)) lines.push_back(std::move(line.text));
    draw_text_tooltip(canvas, assets, cx, cy, lines);
  } else if (effect_tooltip) {
    draw_effect_tooltip(canvas, assets, cx, cy, effect_tooltip->name, effect_tooltip->duration);
  } else if (facts.hovered_stack != nullptr && gui.items) {
    const std::vector<TooltipLine> lines = gui.items->item_tooltip(*facts.hovered_stack, assets, gui.attack_bases);
    draw_tooltip_lines(canvas, assets, cx, cy, lines);
  }
  return canvas;
}

}  // namespace loam::game_ui
