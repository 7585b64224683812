/*
 * Checks how active status effects become sorted display entries and how those entries are drawn
 * on the HUD and beside the inventory panel. Each test feeds ActiveEffect records to
 * hud_entries(), then passes the resulting EffectEntries to a drawing, hit-test or text function.
 * Entries refer to effects by their index in MOB_EFFECTS, which also selects the icon, so that
 * table and the sprite names must keep the same order. Expected positions are in gui pixels on a
 * canvas 427 by 240.
 */
#include "hud/status_effect_ui.h"

#include <gtest/gtest.h>

#include <vector>

#include "hud/tests/hud_fakes.h"

namespace loam {
namespace {

// The parameters put ambient before amplifier, the reverse of the record's field order, so the two
// are swapped when it is filled.
ActiveEffect effect(std::string name, std::int32_t duration, std::uint8_t ambient = 0, std::uint8_t amplifier = 0) {
  return ActiveEffect{std::move(name), duration, amplifier, ambient, 1};
}

std::uint32_t status_effect_ui_stored(const GuiSprite& sprite) { return menu_draw::store_colour(sprite.image.rgba_at(0, 0)); }

// A moved row in either table would pair effects with the wrong icons; the fixed rows also catch
// both tables moving together.
TEST(StatusEffects, TableFollowsTheIconOrder) {
  for (std::size_t i = 0; i < MOB_EFFECTS.size(); ++i) EXPECT_EQ(MOB_EFFECTS[i].name, hud_sprites::kEffectNames[i]);
  EXPECT_EQ(MOB_EFFECTS[12].name, "poison");
  EXPECT_EQ(MOB_EFFECTS[12].colour, 0x87A363u);
  EXPECT_FALSE(MOB_EFFECTS[12].beneficial);
  EXPECT_TRUE(MOB_EFFECTS[18].beneficial);
}

TEST(StatusEffects, EntriesSortAndBlink) {
  // The result has a fixed size, and places without an effect are marked as empty.
  const EffectEntries empty = status_effect_ui::hud_entries({});
  EXPECT_TRUE(std::ranges::all_of(empty, [](const EffectEntry& e) { return e.empty(); }));

  // The input is deliberately unsorted, and the one ambient effect, regeneration, has a short
  // duration that would otherwise place it near the front.
  const std::vector<ActiveEffect> effects = {
      effect("speed", -1),          effect("haste", 1200),          effect("luck", 200),
      effect("poison", 0),          effect("regeneration", 100, 1), effect("water_breathing", 40000),
      effect("night_vision", 40000)};
  const EffectEntries entries = status_effect_ui::hud_entries(effects);
  // Finite by duration, then the infinite one, the ambient one last; 40000 against 40000 by colour.
  const std::vector<std::uint8_t> order = {12, 14, 9, 16, 0, 6, 13};
  for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(entries[i].effect, order[i]) << i;
  EXPECT_TRUE(entries[order.size()].empty());
  // Opacity is out of 255: 63 is a quarter and 127 a half, both rounded down.
  EXPECT_EQ(entries[0].opacity, 63);   // 0 ticks left
  EXPECT_EQ(entries[1].opacity, 127);  // 200 is not above 200
  EXPECT_EQ(entries[2].opacity, 255);
  EXPECT_EQ(entries[2].seconds, 60);
  EXPECT_EQ(entries[5].seconds, -1);
  EXPECT_EQ(entries[6].opacity, 255);  // ambient never blinks

  EXPECT_EQ(status_effect_ui::compare_effects(effect("night_vision", 40000), effect("water_breathing", 40000)),
            std::weak_ordering::greater);
  // An infinite duration is stored as -1, so a plain comparison of the numbers would wrongly put
  // it before 5.
  EXPECT_EQ(status_effect_ui::compare_effects(effect("speed", -1), effect("speed", 5)), std::weak_ordering::greater);
}

// Texts are made from seconds, entries from ticks. The hour field appears only from 3600 seconds
// on, and -1 gives the infinity sign.
TEST(StatusEffects, DurationTexts) {
  EXPECT_EQ(status_effect_ui::duration_text(nullptr, 60), "01:00");
  EXPECT_EQ(status_effect_ui::duration_text(nullptr, 3600), "01:00:00");
  EXPECT_EQ(status_effect_ui::duration_text(nullptr, 0), "00:00");
  EXPECT_EQ(status_effect_ui::duration_text(nullptr, -1), "\u221E");
  const auto seconds = [](std::int32_t ticks) {
    return status_effect_ui::hud_entries(std::vector{effect("luck", ticks)})[0].seconds;
  };
  EXPECT_EQ(seconds(1200), 60);
  EXPECT_EQ(seconds(72000), 3600);
  // 20 ticks make a second and the rest is dropped: 19 / 20 = 0.
  EXPECT_EQ(seconds(19), 0);
}

// Beneficial effects fill the top row and harmful ones the row 26 lower, both from the right edge
// in steps of 25.
TEST(StatusEffects, HudIconRows) {
  const Shared<GuiAssets> assets = testing::hud_test_assets();
  const EffectEntries entries = status_effect_ui::hud_entries(std::vector{
      effect("speed", 100), effect("haste", 200), effect("luck", 300), effect("poison", 400), effect("hunger", 500)});
  Canvas canvas(427, 240);
  status_effect_ui::draw_hud_icons(canvas, assets->hud, entries);
  const std::uint32_t background = status_effect_ui_stored(assets->hud.effect_background);
  const int w = 427;
  for (const auto& [x, y] : {std::pair{w - 25, 1}, std::pair{w - 50, 1}, std::pair{w - 75, 1}, std::pair{w - 25, 27},
                             std::pair{w - 50, 27}}) {
    EXPECT_EQ(canvas.pixel(x, y), background) << x << "," << y;
  }
  // The fourth place of the top row and the third of the lower one stay blank, so no effect was
  // drawn twice or in the wrong row.
  EXPECT_EQ(canvas.pixel(w - 100, 1), 0u);
  EXPECT_EQ(canvas.pixel(w - 75, 27), 0u);
  // The effect that sorts last sits at the right edge: luck among the beneficial, hunger among the harmful.
  EXPECT_EQ(canvas.pixel(w - 25 + 3, 1 + 3), status_effect_ui_stored(assets->hud.effect_icons[14]));
  // Icons are inset by 3 from their background, which is where the icon's own colour can be
  // probed.
  EXPECT_EQ(canvas.pixel(w - 25 + 3, 27 + 3), status_effect_ui_stored(assets->hud.effect_icons[11]));
  // A hidden icon takes no place.
  std::vector<ActiveEffect> hidden = {effect("speed", 100)};
  hidden[0].show_icon = 0;
  Canvas none(427, 240);
  status_effect_ui::draw_hud_icons(none, assets->hud, status_effect_ui::hud_entries(hidden));
  EXPECT_EQ(none.pixel(w - 25, 1), 0u);
}

// The list starts 178 right of the panel's left edge: 125 + 178 = 303.
TEST(StatusEffects, InventoryListSpacingAndTooltip) {
  const Shared<GuiAssets> assets = testing::hud_test_assets();
  const std::uint32_t background = status_effect_ui_stored(assets->hud.inventory_effect_background);
  // A sixth effect makes the boxes overlap to keep the list short: six end at 5 * 26 + 32 = 162,
  // five at 4 * 33 + 32 = 164.
  for (const auto& [count, spacing] : {std::pair{6, 26}, std::pair{5, 33}}) {
    std::vector<ActiveEffect> effects;
    for (int i = 0; i < count; ++i) effects.push_back(effect(std::string(MOB_EFFECTS[i].name), 100 * (i + 1)));
    const EffectEntries entries = status_effect_ui::hud_entries(effects);
    Canvas canvas(427, 240);
    EXPECT_FALSE(status_effect_ui::draw_inventory_list(canvas, *assets, entries, 125, 37, std::nullopt));
    EXPECT_EQ(canvas.pixel(303, 37 + spacing), background) << count;
    EXPECT_EQ(canvas.pixel(303, 37 + (count - 1) * spacing + 32), 0u) << count;
    // The hit area reaches count * spacing below the top, that row included; column 302 is just
    // left of it.
    EXPECT_TRUE(status_effect_ui::inventory_list_hit(entries, 427, 125, 37, 303, 37 + count * spacing));
    EXPECT_FALSE(status_effect_ui::inventory_list_hit(entries, 427, 125, 37, 302, 40));
  }
  EXPECT_FALSE(status_effect_ui::inventory_list_hit(status_effect_ui::hud_entries({}), 427, 125, 37, 303, 40));

  // 100 pixels beside the panel: icon-only boxes 32 wide, no text, and a tooltip on hover.
  const EffectEntries one = status_effect_ui::hud_entries(std::vector{effect("speed", 1200, 0, 1)});
  Canvas narrow(125 + 178 + 100, 240);
  const auto tooltip = status_effect_ui::draw_inventory_list(narrow, *assets, one, 125, 37, GuiCursor{310, 50});
  ASSERT_TRUE(tooltip);
  // The amplifier counts from zero, so 1 is shown as level 2.
  EXPECT_EQ(tooltip->name, "effect.voxelmoor.speed enchantment.level.2");
  EXPECT_EQ(tooltip->duration, "01:00");
  EXPECT_EQ(narrow.pixel(303 + 31, 37), background);
  EXPECT_EQ(narrow.pixel(303 + 32, 37), 0u);
  // Too little room: nothing at all.
  Canvas tight(125 + 178 + 31, 240);
  // 31 columns are one short of the 32 that an icon-only box needs, so even a cursor at the same
  // point gives no tooltip.
  EXPECT_FALSE(status_effect_ui::draw_inventory_list(tight, *assets, one, 125, 37, GuiCursor{310, 50}));
  EXPECT_TRUE(std::ranges::all_of(tight.pixels, [](std::uint32_t p) { return p == 0; }));
}

}  // namespace
}  // namespace loam
