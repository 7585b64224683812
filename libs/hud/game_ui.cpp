/*
 * Draws item stacks, slots and tooltips onto a canvas in GUI pixels. A slot picks its stack from a
 * drag preview or the inventory, and the stack is painted as a model icon, else as a block
 * projected from its textures, else as a checkerboard. The durability bar and count then go over
 * the icon. Tooltips measure their text first, since the size decides where the box fits, and then
 * paint box and text from that one origin.
 */
#include "hud/game_ui.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "gui/text_drawing.h"
#include "hud/container_layout.h"

namespace loam::game_ui {
namespace {

constexpr std::int32_t kIconSize = 16;
constexpr std::uint32_t kCellRowLength = 16;
constexpr std::array<float, 3> kGrassTint{0.57f, 0.74f, 0.35f};
constexpr float kLeftShade = 0.7f;
constexpr float kRightShade = 0.82f;
constexpr float kLastTexel = 0.999f;

// Turns a coordinate from 0 to 1 into a texel index. The cap at 0.999 makes 1.0 land on the last
// texel: with size 16 it gives 15.98, cut to 15. `size` must not be 0, or `size - 1` wraps.
std::uint32_t texel_index(float coordinate, std::uint32_t size) {
  const auto index = static_cast<std::uint32_t>(std::min(coordinate, kLastTexel) * static_cast<float>(size));
  return std::min(index, size - 1);
}

std::uint8_t scale_channel(std::uint8_t value, float factor) {
  // Clamped before the cast, because converting an out-of-range float to an integer is undefined.
  // The fraction is dropped: 255 * 0.57 gives 145.
  return static_cast<std::uint8_t>(std::clamp(static_cast<float>(value) * factor, 0.0f, 255.0f));
}

// The texel as a colour value with each colour channel scaled; alpha is kept.
std::uint32_t shaded(const GuiImage& texture, std::uint32_t column, std::uint32_t row, std::array<float, 3> factors) {
  const std::uint32_t texel = texture.rgba_at(column, row);
  return std::uint32_t{scale_channel(static_cast<std::uint8_t>(texel), factors[0])} |
         std::uint32_t{scale_channel(static_cast<std::uint8_t>(texel >> 8), factors[1])} << 8 |
         std::uint32_t{scale_channel(static_cast<std::uint8_t>(texel >> 16), factors[2])} << 16 | (texel & 0xFF000000u);
}

}  // namespace

// Works backwards from each of the 16 by 16 target pixels to the texel that covers it, so the
// faces have no holes. `i` is the row and `j` the column. Pixels outside the cube are skipped and
// keep what the canvas held.
void draw_block_icon(Canvas& canvas, std::int32_t x, std::int32_t y, const GuiImage& top, const GuiImage& side,
                     bool grass_tint) {
  // Also protects texel_index from a zero size.
  if (top.empty() || side.empty()) return;
  for (std::int32_t i = 0; i < kIconSize; ++i) {
    const auto r = static_cast<float>(i);
    for (std::int32_t j = 0; j < kIconSize; ++j) {
      // `t` is the signed distance from the middle, between columns 7 and 8. `u` and `v` both grow
      // downwards and split sideways, so the top face is a diamond. Row 4 is its widest, with u =
      // 0.5 + t and v = 0.5 - t, which covers columns 1 to 14.
      const float t = (static_cast<float>(j) - 7.5f) / 14.0f;
      const float u = r * 0.125f + t;
      const float v = r * 0.125f - t;
      std::uint32_t colour = 0;
      // The top face is tested first and wins where a side face would also reach, as at row 4 of
      // column 1.
      if (u >= 0.0f && u <= 1.0f && v >= 0.0f && v <= 1.0f) {
        colour = shaded(top, texel_index(u, top.width), texel_index(v, top.height),
                        grass_tint ? kGrassTint : std::array<float, 3>{1.0f, 1.0f, 1.0f});
      } else if (j >= 1 && j <= 14) {
        const bool left = j <= 7;
        const auto k = static_cast<float>(left ? j - 1 : j - 8);
        // First row of the side face in this column: it slopes down to the middle on the left and
        // back up on the right, and each column is 7 high. Column 7 has k = 6, so it starts at
        // about 7.43 and fills rows 8 to 14.
        const float first = left ? k * 4.0f / 7.0f + 4.0f : 8.0f - k * 4.0f / 7.0f;
        if (r < first || r >= first + 7.0f) continue;
        const float shade = left ? kLeftShade : kRightShade;
        colour = shaded(side, texel_index(k / 7.0f, side.width),
                        texel_index(std::max((r - first) / 7.0f, 0.0f), side.height), {shade, shade, shade});
      } else {
        continue;
      }
      // Added in 64 bits, so an icon placed near the largest coordinate cannot overflow; the
      // result is held at INT32_MAX.
      const auto px = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{x} + j, INT32_MAX));
      const auto py = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t{y} + i, INT32_MAX));
      canvas.blend_pixel(px, py, colour);
    }
  }
}

GuiImage image_from_cells(std::uint32_t width, std::uint32_t height, const Canvas& source) {
  if (width == 0 || height == 0) return GuiImage{};
  GuiImage image = GuiImage::blank(width, height);
  for (std::uint32_t y = 0; y < height; ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // The source is read with a fixed row length of 16, whatever `width` is, so it must be a
      // canvas 16 wide. Pixel (3, 2) is at index 35.
      const std::size_t index = std::size_t{y} * kCellRowLength + x;
      if (index >= source.pixels.size()) fatal("icon cell lies outside its canvas");
      image.set_rgba(x, y, menu_draw::store_colour(source.pixels[index]));
    }
  }
  return image;
}

namespace {

constexpr std::uint32_t kPlaceholderMagenta = 0xFFFF00FF;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;
constexpr std::uint32_t kPreviewFill = 0x80FFFFFF;
constexpr std::uint32_t kYellow = 0x55FFFF;
constexpr std::uint32_t kWhite = 0xFFFFFF;

// True means the id is known, so the caller skips its placeholder, even if empty textures left
// nothing painted.
bool draw_builtin_block(Canvas& canvas, const GuiAssets& assets, std::int32_t x, std::int32_t y, std::string_view id) {
  const GuiImage* plain = id == "voxelmoor:dirt"           ? &assets.dirt
                          : id == "voxelmoor:stone"        ? &assets.stone
                          : id == "voxelmoor:cobblestone"  ? &assets.cobblestone
                          : id == "voxelmoor:stone_bricks" ? &assets.stone_bricks
                                                           : nullptr;
  if (plain != nullptr) {
    draw_block_icon(canvas, x, y, *plain, *plain, false);
    return true;
  }
  if (id == "voxelmoor:grass_block") {
    draw_block_icon(canvas, x, y, assets.grass_block_top, assets.grass_block_side, true);
    return true;
  }
  if (id == "voxelmoor:stone_button") {
    // A squeezed stone cube stands for the button.
    Canvas cube(16, 16);
    draw_block_icon(cube, 0, 0, assets.stone, assets.stone, false);
    // Squeezes the 16 by 16 cube into 10 by 8, centred in the cell with 3 pixels left and right
    // and 4 above and below.
    canvas.draw_image(image_from_cells(16, 16, cube), PixelRect{x + 3, y + 4, 10, 8}, 255);
    return true;
  }
  return false;
}

bool entry_matches(const DragPreviewEntry& entry, ItemSlotKind kind, std::uint8_t index) {
  if (entry.kind != static_cast<std::uint8_t>(kind)) return false;
  // The crafting result and the offhand are matched by kind alone, so differing indices for them
  // do not matter.
  return kind == ItemSlotKind::CraftingResult || kind == ItemSlotKind::Offhand || entry.index == index;
}

}  // namespace

void draw_stack_count(Canvas& canvas, const GuiAssets& assets, std::int32_t x, std::int32_t y, std::int32_t count,
                      bool highlight) {
  const std::string text = std::to_string(count);
  // Aligns the number to the right: the main text starts at left + 17 and so ends at x + 17
  // whatever its width. A text 12 wide starts at x + 5.
  const std::int32_t left = menu_draw::saturating_add(x, -std::int64_t{menu_draw::text_width(&assets, text)});
  const std::uint32_t colour = highlight ? kYellow : kWhite;
  const std::uint32_t shadow = menu_draw::shadow_colour(colour);
  // Three layers from back to front, each one pixel up and left of the previous: the shadow's own
  // shadow, the shadow, then the number. Another order would cover the number.
  canvas.draw_text(&assets, menu_draw::saturating_add(left, 19), menu_draw::saturating_add(y, 11), text,
                   menu_draw::shadow_colour(shadow), 255);
  canvas.draw_text(&assets, menu_draw::saturating_add(left, 18), menu_draw::saturating_add(y, 10), text, shadow, 255);
  canvas.draw_text(&assets, menu_draw::saturating_add(left, 17), menu_draw::saturating_add(y, 9), text, colour, 255);
}

void draw_stack(Canvas& canvas, const GuiAssets& assets, ItemPresenter* items, std::int32_t x, std::int32_t y,
                const ItemStack& stack, bool count_highlight, std::uint32_t compass_seed) {
  const PixelRect cell{x, y, kIconSize, kIconSize};
  const std::optional<Shared<ItemModel>> model =
      items != nullptr ? items->stack_model(stack, compass_seed) : std::nullopt;
  // A missing presenter, a missing model and a model without an icon all lead to the same
  // fallbacks.
  if (model && (*model)->icon) {
    const GuiImage& icon = **(*model)->icon;
    canvas.draw_image(icon, cell, 255);
    if ((*model)->glint) {
      canvas.mark_item_glint(icon, cell, std::nullopt, (*model)->glint_map ? (*model)->glint_map->get() : nullptr);
    }
  } else if (!draw_builtin_block(canvas, assets, x, y, stack.id)) {
    // A magenta cell with two black quarters, top left and bottom right, marks an item that has
    // neither icon nor built-in block.
    canvas.fill_rect(cell, kPlaceholderMagenta);
    canvas.fill_rect(PixelRect{x, y, 8, 8}, kOpaqueBlack);
    canvas.fill_rect(PixelRect{x + 8, y + 8, 8, 8}, kOpaqueBlack);
  }
  if (const auto bar = stack.durability_info()) {
    canvas.fill_rect(PixelRect{x + 2, y + 13, 13, 2}, kOpaqueBlack);
    const std::uint32_t colour =
        std::uint32_t{bar->red} | std::uint32_t{bar->green} << 8 | std::uint32_t{bar->blue} << 16 | kOpaqueBlack;
    // Covers just the upper of the two black rows, so the lower one and the unused length remain
    // as the bar's background.
    canvas.fill_rect(PixelRect{x + 2, y + 13, static_cast<std::int32_t>(bar->width), 1}, colour);
  }
  // Drawn last to stay readable over icon and bar. A single item shows no number unless it is
  // highlighted.
  if (count_highlight || stack.count >= 2) draw_stack_count(canvas, assets, x, y, stack.count, count_highlight);
}

void draw_slot(Canvas& canvas, const GuiAssets& assets, ItemPresenter* items, std::int32_t x, std::int32_t y,
               const InventoryView& inventory, ItemSlotKind kind, std::uint8_t index,
               const std::optional<DragPreview>& preview) {
  const auto position = container_layout::slot_position(kind, index, container_layout::screen_mode(inventory.screen()));
  // The seed comes from the slot's place in the layout, not from the drawing position, so it stays
  // the same when the screen is drawn elsewhere. A slot at (8, 84) gives 84 * 176 + 8 = 14792.
  // Unsigned arithmetic lets negative positions wrap without undefined behaviour.
  const std::uint32_t seed =
      position ? static_cast<std::uint32_t>(position->y) * 176u + static_cast<std::uint32_t>(position->x) : 0;
  if (preview) {
    const auto entry = std::ranges::find_if(preview->entries,
                                            [&](const DragPreviewEntry& e) { return entry_matches(e, kind, index); });
    if (entry != preview->entries.end()) {
      // An entry without a stack means that the slot would be empty after the drag. Falling
      // through would show the inventory's stack again.
      if (!entry->stack) return;
      canvas.fill_rect(PixelRect{x, y, kIconSize, kIconSize}, kPreviewFill);
      draw_stack(canvas, assets, items, x, y, *entry->stack, entry->overflow, seed);
      return;
    }
  }
  if (const ItemStack* stack = inventory.slot(kind, index))
    draw_stack(canvas, assets, items, x, y, *stack, false, seed);
}

namespace {

struct TooltipOrigin {
  std::int32_t x;
  std::int32_t y;
};

// Right of and above the cursor, flipped or moved up to stay inside the canvas.
TooltipOrigin place_tooltip(const Canvas& canvas, std::int64_t cx, std::int64_t cy, std::int64_t w, std::int64_t h) {
  std::int64_t x = cx + 12;
  // With a canvas 320 wide, a cursor at 300 and a text 50 wide, the right side would need 362, so
  // x flips to 238. If the flipped box would start left of 5, x is fixed at 4.
  if (canvas.width < cx + w + 12) x = cx - w - 12 >= 5 ? cx - w - 12 : 4;
  std::int64_t y = cy - 12;
  if (canvas.height < y + h + 3) y = canvas.height - h - 3;
  // Held to half the 32-bit range, so the small offsets added to the origin later cannot overflow.
  return {static_cast<std::int32_t>(std::clamp<std::int64_t>(x, INT32_MIN / 2, INT32_MAX / 2)),
          static_cast<std::int32_t>(std::clamp<std::int64_t>(y, INT32_MIN / 2, INT32_MAX / 2))};
}

void draw_tooltip_box(Canvas& canvas, const GuiAssets& assets, TooltipOrigin origin, std::int32_t w, std::int32_t h) {
  // The origin is the text's top left corner; the box reaches 12 pixels beyond the text on each
  // side, hence 24 more in both sizes.
  const PixelRect box{origin.x - 12, origin.y - 12, menu_draw::saturating_add(w, 24), menu_draw::saturating_add(h, 24)};
  canvas.draw_gui_sprite(assets.tooltip_background.image, box, assets.tooltip_background.scaling);
  canvas.draw_gui_sprite(assets.tooltip_frame.image, box, assets.tooltip_frame.scaling);
}

}  // namespace

void draw_effect_tooltip(Canvas& canvas, const GuiAssets& assets, std::int32_t cursor_x, std::int32_t cursor_y,
                         std::string_view first, std::string_view second) {
  const std::int32_t w = std::max(menu_draw::text_width(&assets, first), menu_draw::text_width(&assets, second));
  // 18 is the height of two lines: 10 for the step to the second and 8 for the line itself.
  const TooltipOrigin origin = place_tooltip(canvas, cursor_x, cursor_y, w, 18);
  draw_tooltip_box(canvas, assets, origin, w, 18);
  for (const auto& [text, dy] : {std::pair{first, 0}, std::pair{second, 10}}) {
    // The dark copy, one pixel right and down, goes first so that the white text covers it.
    canvas.draw_text(&assets, origin.x + 1, origin.y + 1 + dy, text, 0x3F3F3F, 255);
    canvas.draw_text(&assets, origin.x, origin.y + dy, text, 0xFFFFFF, 255);
  }
}

void draw_text_tooltip(Canvas& canvas, const GuiAssets& assets, std::int32_t cursor_x, std::int32_t cursor_y,
                       std::span<const std::string> texts) {
  if (texts.empty()) return;
  std::int32_t w = 0;
  for (const std::string& text : texts) w = std::max(w, menu_draw::text_width(&assets, text));
  // Lines are 10 apart and the last needs 8, so three texts give 28. Limiting the count before
  // multiplying keeps the result inside 32 bits. The early return above matters here, since no
  // texts would give -2.
  const auto h = static_cast<std::int32_t>(std::min<std::size_t>(texts.size(), INT32_MAX / 20) * 10 - 2);
  const TooltipOrigin origin = place_tooltip(canvas, cursor_x, cursor_y, w, h);
  draw_tooltip_box(canvas, assets, origin, w, h);
  std::int32_t y = origin.y;
  for (const std::string& text : texts) {
    const TextSpan span{text, TextStyle{}};
    canvas.draw_styled_line(&assets, origin.x, y, std::span<const TextSpan>(&span, 1), 255);
    y = menu_draw::saturating_add(y, 10);
  }
}

}  // namespace loam::game_ui
