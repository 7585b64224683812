/*
 * Sorts the published effects into fixed slots and paints those slots twice, as corner icons and
 * as rows with names and times. hud_entries does the ordering, name lookup and fading, so the
 * painters need no tick counts. Filled slots come first and the rest keep the empty marker, which
 * has to be ruled out before an entry's effect index means anything. listed_count and list_spacing
 * serve both draw_inventory_list and inventory_list_hit, which keeps the picture and the pointer
 * test in step.
 */
#include "hud/status_effect_ui.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "core/saturating.h"
#include "core/sine_table.h"
#include "gui/text_component.h"
#include "gui/text_drawing.h"

namespace loam::status_effect_ui {
namespace {

// Past this many ticks left two effects are told apart by colour alone.
constexpr std::int32_t kLongDuration = 32147;
// Ten seconds, at the 20 ticks per second that hud_entries divides by.
constexpr std::int32_t kBlinkTicks = 200;
constexpr std::int32_t kListOffset = 178;

// An unknown name gives 0 instead of failing, because hud_entries sorts before it drops unknown
// names.
std::uint32_t colour_of(std::string_view name) {
  const auto index = effect_index(name);
  return index ? MOB_EFFECTS[*index].colour : 0;
}

// Fades and pulses the icon over the last 200 ticks. Infinite needs its own test, since -1 would
// otherwise count as nearly expired.
std::uint8_t icon_opacity(const ActiveEffect& effect) {
  if (effect.duration == kInfiniteDuration || effect.duration > kBlinkTicks || effect.ambient != 0) return 255;
  const auto d = static_cast<float>(effect.duration);
  // The base level stays at 0.5 down to 50 ticks, then falls linearly to 0.
  const float level = std::clamp(d / 10.0f / 5.0f * 0.5f, 0.0f, 0.5f);
  // The swing grows each second from 0 to 0.25, and the cosine repeats every 10 ticks. At 200
  // ticks the result is 0.5, or 127; at 50 it is 0.5 + 0.2 = 0.7, or 178.
  const std::int32_t n = 10 - effect.duration / 20;
  const float amplitude = std::min(0.25f, static_cast<float>(n) / 10.0f * 0.25f);
  const float c = sine_table::cos_f64(static_cast<double>(d * 3.1415927f / 5.0f));
  const float a = std::clamp(amplitude * c + level, 0.0f, 1.0f);
  return static_cast<std::uint8_t>(std::clamp(std::floor(a * 255.0f), 0.0f, 255.0f));
}

// Entries with show_icon 0 count too: they have no corner icon but still get a row in the list.
std::size_t listed_count(const EffectEntries& entries) {
  return static_cast<std::size_t>(std::ranges::count_if(entries, [](const EffectEntry& e) { return !e.empty(); }));
}

// Up to five rows stand 33 pixels apart, so the last starts at most 132 below the first. More rows
// share those 132 pixels: six give 132 / 5 = 26, nineteen give 132 / 18 = 7.
std::int64_t list_spacing(std::size_t count) { return count > 5 ? 132 / static_cast<std::int64_t>(count - 1) : 33; }

std::int32_t clamp_i32(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, INT32_MIN, INT32_MAX));
}

// The amplifier counts from zero, so 1 asks for enchantment.level.2. Zero and values above 9 leave
// the bare name.
std::string effect_name_text(const GuiAssets* assets, const EffectEntry& entry) {
  const std::string key = fmt::format("effect.voxelmoor.{}", MOB_EFFECTS[entry.effect].name);
  std::string name = text_component::translate_owned(assets, key, key);
  if (entry.amplifier >= 1 && entry.amplifier <= 9) {
    const std::string level = fmt::format("enchantment.level.{}", entry.amplifier + 1);
    name += ' ';
    name += text_component::translate(assets, level, level);
  }
  return name;
}

}  // namespace

std::optional<std::uint8_t> effect_index(std::string_view name) {
  for (std::size_t i = 0; i < MOB_EFFECTS.size(); ++i) {
    if (MOB_EFFECTS[i].name == name) return static_cast<std::uint8_t>(i);
  }
  return std::nullopt;
}

// Orders non-ambient before ambient, then finite before infinite, then shorter before longer, with
// colour as the last resort. Two ambient effects skip straight to colour.
std::weak_ordering compare_effects(const ActiveEffect& a, const ActiveEffect& b) {
  if (const auto by_ambient = a.ambient <=> b.ambient; by_ambient != 0) return by_ambient;
  const bool both_ambient = a.ambient != 0 && b.ambient != 0;
  const bool both_long = a.duration > kLongDuration && b.duration > kLongDuration;
  if (!both_ambient && !both_long) {
    // Infinite is stored as -1, so comparing durations alone would put it first instead of last.
    const bool a_infinite = a.duration == kInfiniteDuration;
    const bool b_infinite = b.duration == kInfiniteDuration;
    if (const auto by_finite = a_infinite <=> b_infinite; by_finite != 0) return by_finite;
    if (const auto by_duration = a.duration <=> b.duration; by_duration != 0) return by_duration;
  }
  return colour_of(a.name) <=> colour_of(b.name);
}

EffectEntries hud_entries(std::span<const ActiveEffect> effects) {
  std::vector<const ActiveEffect*> sorted;
  sorted.reserve(effects.size());
  for (const ActiveEffect& effect : effects) sorted.push_back(&effect);
  // Stable, so effects that compare equal keep their published order and don't swap places between
  // lists.
  std::ranges::stable_sort(sorted,
                           [](const ActiveEffect* a, const ActiveEffect* b) { return compare_effects(*a, *b) < 0; });
  EffectEntries entries{};
  std::size_t slot = 0;
  for (const ActiveEffect* effect : sorted) {
    if (slot == entries.size()) break;
    const auto index = effect_index(effect->name);
    // Skipping before slot++ leaves no gap, so the filled slots stay contiguous.
    if (!index) continue;  // the game lists only known effects
    EffectEntry& entry = entries[slot++];
    entry.effect = *index;
    entry.amplifier = effect->amplifier;
    entry.ambient = effect->ambient;
    entry.show_icon = effect->show_icon;
    entry.seconds = effect->duration == kInfiniteDuration
                        ? -1
                        : saturating_cast<std::int32_t>(std::floor(static_cast<float>(effect->duration) / 20.0f));
    entry.opacity = icon_opacity(*effect);
  }
  return entries;
}

// Hours appear from 3600 seconds on: 3599 gives 59:59 and 3600 gives 01:00:00. Negative values
// other than -1 read as 00:00.
std::string duration_text(const GuiAssets* assets, std::int32_t seconds) {
  if (seconds == -1) return text_component::translate_owned(assets, "effect.duration.infinite", "\u221E");
  const std::int32_t s = std::max(seconds, 0);
  if (s < 3600) return fmt::format("{:02}:{:02}", s / 60, s % 60);
  return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

void draw_hud_icons(Canvas& canvas, const HudSprites& sprites, const EffectEntries& entries) {
  std::int32_t beneficial = 0;
  std::int32_t harmful = 0;
  // Walks backwards, so the last entry in sort order takes the place at the right edge and earlier
  // ones line up to its left. Each row has its own counter.
  for (std::size_t slot = entries.size(); slot-- > 0;) {
    const EffectEntry& entry = entries[slot];
    // Also drops empty slots, whose marker is 2.
    if (entry.show_icon != 1) continue;
    const bool good = MOB_EFFECTS[entry.effect].beneficial;
    const std::int32_t n = good ? ++beneficial : ++harmful;
    const std::int32_t x = canvas.width - 25 * n;
    const std::int32_t y = good ? 1 : 27;
    const GuiSprite& background = entry.ambient != 0 ? sprites.effect_background_ambient : sprites.effect_background;
    canvas.draw_gui_sprite(background.image, PixelRect{x, y, 24, 24}, background.scaling);
    if (entry.effect < sprites.effect_icons.size()) {
      canvas.draw_image(sprites.effect_icons[entry.effect].image, PixelRect{x + 3, y + 3, 18, 18}, entry.opacity);
    }
  }
}

// Returns the full texts of the first row under the cursor whose text was shortened or left out,
// or nothing. Panel positions are widened to 64 bits so that the sums can't overflow.
std::optional<EffectTooltip> draw_inventory_list(Canvas& canvas, const GuiAssets& assets, const EffectEntries& entries,
                                                 std::int32_t panel_left, std::int32_t panel_top,
                                                 std::optional<GuiCursor> cursor) {
  const std::int64_t px = panel_left;
  const std::int64_t py = panel_top;
  const std::int64_t available = std::int64_t{canvas.width} - (px + kListOffset);
  if (available < 32) return std::nullopt;
  const std::size_t count = listed_count(entries);
  if (count == 0) return std::nullopt;
  const std::int64_t spacing = list_spacing(count);
  // With less than 120 pixels to the right, a row shrinks to a 32-pixel square with just the icon.
  const std::int64_t max_width = available >= 120 ? available - 7 : 32;
  const std::int64_t bx = px + kListOffset;
  const std::int32_t ellipsis = menu_draw::text_width(&assets, "...");
  std::optional<EffectTooltip> tooltip;
  std::int64_t row = 0;
  for (const EffectEntry& entry : entries) {
    if (entry.empty()) continue;
    const std::int64_t ey = py + row++ * spacing;
    std::string name = effect_name_text(&assets, entry);
    std::string time = duration_text(&assets, entry.seconds);
    const std::int32_t name_width = menu_draw::text_width(&assets, name);
    // Text starts 32 pixels into the background and keeps 7 free after it, hence 39. An 80-pixel
    // name with 120 available wants 119 but gets 113, which leaves 74 for text.
    const std::int64_t q =
        std::min<std::int64_t>(std::max(name_width, menu_draw::text_width(&assets, time)) + 39, max_width);
    const GuiSprite& background =
        entry.ambient != 0 ? assets.hud.inventory_effect_background_ambient : assets.hud.inventory_effect_background;
    canvas.draw_gui_sprite(background.image, PixelRect{clamp_i32(bx), clamp_i32(ey), clamp_i32(q), 32},
                           background.scaling);
    if (entry.effect < assets.hud.effect_icons.size()) {
      canvas.draw_image(assets.hud.effect_icons[entry.effect].image,
                        PixelRect{clamp_i32(px + 185), clamp_i32(ey + 7), 18, 18}, 255);
    }
    const bool too_long = q < 40 || name_width > q - 39;
    // Both edges count as inside, so a cursor on the line between two rows belongs to the upper
    // one.
    if (!tooltip && cursor && too_long && bx <= cursor->x && cursor->x <= bx + q && ey <= cursor->y &&
        cursor->y <= ey + spacing) {
      // Must be taken before the name is cut below, as the tooltip shows it whole.
      tooltip = EffectTooltip{name, time};
    }
    if (q - 39 < 1) continue;
    if (too_long) {
      // Room for the dots is set aside first; if even they don't fit, the name is cut to a room of
      // 0.
      const std::int64_t room = std::max<std::int64_t>(q - 39 - ellipsis, 0);
      name.resize(menu_draw::fit_text(&assets, name, clamp_i32(room)));
      name += "...";
    }
    // The dark copy, one pixel right and down, goes first so that the bright text covers it.
    canvas.draw_text(&assets, clamp_i32(px + 211), clamp_i32(ey + 8), name, 0x3F3F3F, 255);
    canvas.draw_text(&assets, clamp_i32(px + 210), clamp_i32(ey + 7), name, 0xFFFFFF, 255);
    canvas.draw_text(&assets, clamp_i32(px + 211), clamp_i32(ey + 17), time, 0x202020, 255);
    canvas.draw_text(&assets, clamp_i32(px + 210), clamp_i32(ey + 16), time, 0x808080, 255);
  }
  return tooltip;
}

// Repeats the width and count conditions of draw_inventory_list, so a list that isn't drawn can't
// be hit. The area runs to the canvas's right edge, whatever the width of the rows.
bool inventory_list_hit(const EffectEntries& entries, std::int32_t canvas_width, std::int32_t panel_left,
                        std::int32_t panel_top, std::int32_t x, std::int32_t y) {
  const std::size_t count = listed_count(entries);
  const std::int64_t left = std::int64_t{panel_left} + kListOffset;
  if (count == 0 || std::int64_t{canvas_width} - left < 32) return false;
  const std::int64_t bottom = std::int64_t{panel_top} + list_spacing(count) * static_cast<std::int64_t>(count);
  return y >= panel_top && x >= left && x <= canvas_width && y <= bottom;
}

}  // namespace loam::status_effect_ui
