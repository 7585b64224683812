/*
 * Covers the survival HUD in two stages: turning raw player data into display values, and drawing
 * those values on a canvas. The value functions take records that may hold NaN, negative or huge
 * numbers and must return something drawable, since the drawing functions are then fed their
 * results directly. Pixel tests find icons by the distinct colour of each fake sprite and compare
 * positions in gui pixels. Animation is driven by a tick passed in, so a given tick can be checked
 * repeatably. The attack indicator and the experience bar are tested in the same way.
 */
#include "hud/survival_hud.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "hud/attack_hud.h"
#include "hud/experience_hud.h"
#include "hud/tests/hud_fakes.h"

namespace loam {
namespace {

// Stands for a float that is not a number; comparisons with it are false, so it slips past simple
// range checks.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

std::uint32_t survival_hud_stored(const GuiSprite& sprite) {
  return menu_draw::store_colour(sprite.image.rgba_at(0, 0));
}

// Where the icons of a row sprite landed: the test sprites colour only their top-left pixel.
std::set<std::pair<int, int>> icon_corners(const Canvas& canvas, const GuiSprite& sprite) {
  // Sprites are told apart by colour alone. The returned set is ordered by x first, so its first
  // element is the leftmost icon.
  const std::uint32_t colour = survival_hud_stored(sprite);
  std::set<std::pair<int, int>> corners;
  for (int y = 0; y < canvas.height; ++y) {
    for (int x = 0; x < canvas.width; ++x) {
      if (canvas.pixel(x, y) == colour) corners.insert({x, y});
    }
  }
  return corners;
}

// Fields that are not set here, such as air and food, keep the record's defaults.
HealthAndFood survival(float health, float max_health, float absorption = 0.0f) {
  HealthAndFood record;
  record.health = health;
  record.max_health = max_health;
  record.absorption = absorption;
  return record;
}

TEST(SurvivalHud, AirBubblesUnderWater) {
  struct Case {
    std::int32_t air;
    std::int32_t full;
    AirRow row;
    std::int32_t popping;
    std::int32_t empty;
  };
  // At 271 nine bubbles are full and the tenth is bursting: popping_index counts from 1, which
  // leaves 0 to mean none. At 290 the started bubble still counts as full.
  for (const Case c :
       {Case{290, 10, AirRow::Shown, 0, 0}, Case{271, 9, AirRow::Bursting, 10, 0}, Case{0, 0, AirRow::Shown, 0, 10}}) {
    HealthAndFood record;
    record.air = c.air;
    const HudValues values = survival_hud::hud_values(record, GameMode::Survival, true);
    EXPECT_EQ(values.full_bubbles, c.full) << c.air;
    EXPECT_EQ(values.air_row, c.row) << c.air;
    EXPECT_EQ(values.popping_index, c.popping) << c.air;
    EXPECT_EQ(values.empty_bubbles, c.empty) << c.air;
  }
  HealthAndFood dry;
  // The row is hidden out of water with the default air, and in creative mode even under water.
  EXPECT_EQ(survival_hud::hud_values(dry, GameMode::Survival, false).air_row, AirRow::Hidden);
  EXPECT_EQ(survival_hud::hud_values(dry, GameMode::Creative, true).air_row, AirRow::Hidden);
}

TEST(SurvivalHud, HealthValuesAndFallbacks) {
  // With every input NaN, health and absorption fall to 0 and the maximum to 20, so a normal row
  // of empty hearts can still be drawn.
  const HudValues nan = survival_hud::hud_values(survival(kNaN, kNaN, kNaN), GameMode::Survival, false);
  EXPECT_EQ(nan.health, 0);
  EXPECT_EQ(nan.absorption, 0);
  EXPECT_EQ(nan.max_health, 20.0f);
  // The maximum is raised to at least 1, which keeps one heart on screen.
  EXPECT_EQ(survival_hud::hud_values(survival(0.5f, 0.5f), GameMode::Survival, false).max_health, 1.0f);
  // Huge values are capped, health at 1024 and absorption at 2048, which bounds the number of
  // hearts drawn.
  const HudValues over = survival_hud::hud_values(survival(3000.0f, 3000.0f, 5000.0f), GameMode::Adventure, false);
  EXPECT_EQ(over.health, 1024);
  EXPECT_EQ(over.absorption, 2048);
  EXPECT_EQ(over.rows_shown, 1);
  // Health rounds up, so any remaining fraction still shows; armour below rounds down, 7.9 to 7,
  // and NaN armour counts as 0.
  EXPECT_EQ(survival_hud::hud_values(survival(7.2f, 20.0f), GameMode::Survival, false).health, 8);
  EXPECT_EQ(survival_hud::frame_values(survival(20, 20), std::numeric_limits<double>::quiet_NaN(), 1, 1,
                                       GameMode::Survival, false)
                .armour,
            0);
  EXPECT_EQ(survival_hud::frame_values(survival(20, 20), 7.9, 1, 0, GameMode::Survival, false).armour, 7);
}

// One drawing case. containers counts only the hearts that come from max_health; those from
// absorption are added in the test. Negative row offsets are higher on the screen.
struct Layout {
  float max_health;
  float absorption;
  std::size_t containers;
  std::set<int> row_ys;  // relative to H - 39
};

// Rows move closer together as they grow in number: 3 rows sit 9 apart, 6 rows 6 apart and 10 rows
// 3 apart. The NaN case falls back to 20 health, hence ten hearts.
TEST(SurvivalHud, HeartRowsAndSpacing) {
  const Shared<GuiAssets> assets = testing::hud_test_assets();
  const HudSprites& hud = assets->hud;
  for (const Layout& layout : {Layout{kNaN, 0, 10, {0}}, Layout{0.5f, 0, 1, {0}}, Layout{40, 10, 20, {0, -9, -18}},
                               Layout{120, 0, 60, {0, -6, -12, -18, -24, -30}},
                               Layout{200, 0, 100, {0, -3, -6, -9, -12, -15, -18, -21, -24, -27}}}) {
    Canvas canvas(427, 240);
    HudValues values =
        survival_hud::hud_values(survival(20.0f, layout.max_health, layout.absorption), GameMode::Survival, false);
    survival_hud::draw_rows(canvas, hud, values, 100);
    // A container is drawn under every heart and the heart over it, so count them all.
    std::size_t hearts = 0;
    std::set<int> ys;
    // A heart drawn over its container hides the container's coloured corner, so each place is
    // counted once, under whichever sprite is on top.
    for (const GuiSprite* sprite : {&hud.heart_container, &hud.heart_full, &hud.heart_half, &hud.heart_absorbing_full,
                                    &hud.heart_absorbing_half}) {
      for (const auto& [x, y] : icon_corners(canvas, *sprite)) {
        ++hearts;
        ys.insert(y - (240 - 39));
      }
    }
    // Two points make one heart and an odd point still takes one: (10 + 1) / 2 is cut to 5, and (0
    // + 1) / 2 to 0.
    const std::size_t absorbing = static_cast<std::size_t>((layout.absorption + 1) / 2);
    EXPECT_EQ(hearts, layout.containers + absorbing) << layout.max_health;
    EXPECT_EQ(ys, layout.row_ys) << layout.max_health;
  }
}

// With one row of hearts, armour sits 10 above it. 40 health and 10 absorption make three rows 9
// apart, so it has to rise by 18 to clear them.
TEST(SurvivalHud, ArmourRowRisesWithHeartRows) {
  const Shared<GuiAssets> assets = testing::hud_test_assets();
  for (const auto& [max_health, absorption, y] :
       {std::tuple{20.0f, 0.0f, 240 - 49}, std::tuple{40.0f, 10.0f, 240 - 49 - 18}}) {
    Canvas canvas(427, 240);
    HudValues values =
        survival_hud::frame_values(survival(20.0f, max_health, absorption), 5.0, 0, 0, GameMode::Survival, false);
    survival_hud::draw_rows(canvas, assets->hud, values, 0);
    const auto full = icon_corners(canvas, assets->hud.armor_full);
    // 5 armour points fill two icons and half of a third, which leaves seven of the ten empty.
    ASSERT_EQ(full.size(), 2u);
    EXPECT_EQ(full.begin()->second, y);
    EXPECT_EQ(full.begin()->first, 213 - 91);
    EXPECT_EQ(icon_corners(canvas, assets->hud.armor_half).size(), 1u);
    EXPECT_EQ(icon_corners(canvas, assets->hud.armor_empty).size(), 7u);
  }
}

TEST(SurvivalHud, LowHealthJigglesByTick) {
  const Shared<GuiAssets> assets = testing::hud_test_assets();
  // Collects the heights at which hearts were drawn. A single value means a level row, more than
  // one means that some hearts were shifted.
  const auto heart_rows = [&](float health, std::uint64_t tick) {
    Canvas canvas(427, 240);
    survival_hud::draw_rows(canvas, assets->hud,
                            survival_hud::hud_values(survival(health, 20), GameMode::Survival, false), tick);
    std::set<int> ys;
    for (const auto& [x, y] : icon_corners(canvas, assets->hud.heart_container)) ys.insert(y);
    for (const auto& [x, y] : icon_corners(canvas, assets->hud.heart_full)) ys.insert(y);
    return ys;
  };
  bool moved = false;
  // The shift depends on the tick and one tick could leave the row level, so eight are tried and
  // one uneven row is enough.
  for (std::uint64_t tick = 0; tick < 8; ++tick) moved = moved || heart_rows(3, tick).size() > 1;
  EXPECT_TRUE(moved);
  // With 5 health the row has to stay at 240 - 39 = 201 on every tick.
  for (std::uint64_t tick = 0; tick < 8; ++tick) EXPECT_EQ(heart_rows(5, tick), (std::set<int>{201}));
  // The same tick always jiggles the same way.
  EXPECT_EQ(heart_rows(3, 5), heart_rows(3, 5));
  // rows_animate() has to agree with the drawing: true for the health that jiggles, false for the
  // one that stays still.
  EXPECT_TRUE(survival_hud::rows_animate(survival_hud::hud_values(survival(3, 20), GameMode::Survival, false), 0));
  EXPECT_FALSE(survival_hud::rows_animate(survival_hud::hud_values(survival(5, 20), GameMode::Survival, false), 0));
}

TEST(SurvivalHud, FoodRowShakesWithoutSaturation) {
  const Shared<GuiAssets> assets = testing::hud_test_assets();
  HealthAndFood record;
  record.saturation = 0.0f;
  // The interval is 3 * 6 + 1 = 19, so tick 38 shakes and 39 does not.
  record.food_level = 6;  // shakes where the tick is a multiple of 19
  const HudValues values = survival_hud::hud_values(record, GameMode::Survival, false);
  EXPECT_TRUE(survival_hud::rows_animate(values, 38));
  EXPECT_FALSE(survival_hud::rows_animate(values, 39));
  // 3 x food + 1 wraps to 0 in 32 bits for this level; the row must still draw.
  record.food_level = 1431655765;
  // 3 * 1431655765 is 4294967295, the largest 32-bit value, and adding 1 gives 0. Taking a tick
  // modulo that would divide by zero.
  Canvas canvas(427, 240);
  survival_hud::draw_rows(canvas, assets->hud, survival_hud::hud_values(record, GameMode::Survival, false), 0);
  // A level far above the normal range still fills no more than the ten icons of the row.
  EXPECT_EQ(icon_corners(canvas, assets->hud.food_full).size(), 10u);
}

TEST(SurvivalHud, CreativeAndSpectatorShowNothing) {
  const Shared<GuiAssets> assets = testing::hud_test_assets();
  // Low health, being under water and a half-filled bar would each draw something in survival
  // mode, so a blank canvas shows that the mode alone hides them.
  for (const GameMode mode : {GameMode::Creative, GameMode::Spectator}) {
    Canvas canvas(427, 240);
    survival_hud::draw_rows(canvas, assets->hud, survival_hud::hud_values(survival(3, 20), mode, true), 0);
    experience_hud::draw(canvas, *assets, experience_hud::bar_values(30, 0.5f, mode));
    EXPECT_TRUE(std::ranges::all_of(canvas.pixels, [](std::uint32_t p) { return p == 0; })) << game_mode::code(mode);
  }
  EXPECT_FALSE(attack_hud::indicator_state(AttackIndicator::Hotbar, 0.5f, GameMode::Spectator).visible());
  // Creative mode hides the rows but keeps the attack indicator; spectator mode hides both.
  EXPECT_TRUE(attack_hud::indicator_state(AttackIndicator::Hotbar, 0.5f, GameMode::Creative).visible());
}

TEST(AttackHud, CooldownProgressAndPlacement) {
  // A full charge, NaN, a missing value and the Off setting all count as nothing to show.
  EXPECT_FALSE(attack_hud::indicator_state(AttackIndicator::Hotbar, 1.0f, GameMode::Survival).visible());
  EXPECT_FALSE(attack_hud::indicator_state(AttackIndicator::Hotbar, kNaN, GameMode::Survival).visible());
  EXPECT_FALSE(attack_hud::indicator_state(AttackIndicator::Off, 0.5f, GameMode::Survival).visible());
  EXPECT_FALSE(attack_hud::indicator_state(AttackIndicator::Hotbar, std::nullopt, GameMode::Survival).visible());
  const AttackIndicatorState hotbar = attack_hud::indicator_state(AttackIndicator::Hotbar, 0.99f, GameMode::Survival);
  // The state is packed into one word: where the indicator is drawn in the top byte, progress in
  // the second-lowest, and 1 in the lowest. Here 0.99 * 19 = 18.81 is cut to 18.
  EXPECT_EQ(hotbar.word, 2u << 24 | 18u << 8 | 1u);
  const AttackIndicatorState crosshair =
      attack_hud::indicator_state(AttackIndicator::Crosshair, 0.99f, GameMode::Survival);
  EXPECT_EQ(crosshair.word, 1u << 24 | 16u << 8 | 1u);
  // Negative progress is clamped to 0 before packing, so it cannot spill into the other bytes.
  EXPECT_EQ(attack_hud::indicator_state(AttackIndicator::Crosshair, -3.0f, GameMode::Survival).progress(), 0);

  const Shared<GuiAssets> assets = testing::hud_test_assets();
  const std::uint32_t fill = survival_hud_stored(assets->hud.hotbar_attack_indicator_progress);
  const std::uint32_t back = survival_hud_stored(assets->hud.hotbar_attack_indicator_background);
  for (const bool left : {false, true}) {
    Canvas canvas(427, 240);
    attack_hud::draw_hotbar_indicator(
        canvas, assets->hud, attack_hud::indicator_state(AttackIndicator::Hotbar, 0.5f, GameMode::Survival), left);
    // The indicator sits on either side of the centre at 427 / 2 = 213, at x 100 or 310.
    const int x = left ? 213 - 113 : 213 + 97;
    // 0.5 * 19 = 9 rows filled from the bottom of the 18.
    EXPECT_EQ(canvas.pixel(x, 220 + 8), back);
    // Rows 9 to 17 are filled, so row 8 is the last to show the background.
    EXPECT_EQ(canvas.pixel(x, 220 + 9), fill);
    EXPECT_EQ(canvas.pixel(x + 17, 220 + 17), fill);
  }
  const auto images = attack_hud::crosshair_indicator_images(assets->hud, crosshair);
  ASSERT_TRUE(images);
  // first is the background and second the progress. The background covers rows 0 to 3, and a
  // progress of 16 reaches the last column, 15.
  EXPECT_EQ(images->first.pixel(0, 3), survival_hud_stored(assets->hud.crosshair_attack_indicator_background));
  EXPECT_EQ(images->first.pixel(0, 4), 0u);
  EXPECT_EQ(images->second.pixel(15, 0), survival_hud_stored(assets->hud.crosshair_attack_indicator_progress));
  // A state made for the hotbar gives no crosshair images, so the indicator cannot appear in both
  // places.
  EXPECT_FALSE(attack_hud::crosshair_indicator_images(assets->hud, hotbar));
}

TEST(AttackHud, CrosshairRectangle) {
  // In gui pixels the box is at 427 / 2 - 8 = 205 and 129, 16 on each side; a scale of 3 turns
  // that into 615, 387 and 48.
  EXPECT_EQ(attack_hud::crosshair_indicator_rect(427, 240, 3, 1280, 720), (PixelBox{615, 387, 48, 48}));
  // A scale of 0 is treated as 1.
  EXPECT_EQ(attack_hud::crosshair_indicator_rect(427, 240, 0, 427, 240), (PixelBox{205, 129, 16, 16}));
  // The box would start at row 387, just past the last row of a window 387 high, so there is no
  // rectangle at all.
  EXPECT_EQ(attack_hud::crosshair_indicator_rect(427, 240, 3, 1280, 387), std::nullopt);
  // 4 / 2 - 8 = -6 lies left of the window, so the box is clipped to start at 0 and keeps 10 of
  // its 16 columns.
  EXPECT_EQ(attack_hud::crosshair_indicator_rect(4, 240, 1, 100, 300), (PixelBox{0, 129, 10, 16}));
}

TEST(ExperienceHud, BarAndLevel) {
  const ExperienceBar thirty = experience_hud::bar_values(30, 1.0f, GameMode::Survival);
  EXPECT_EQ(thirty, (ExperienceBar{1, 182, 1, 30}));
  // At level 0 the bar is still shown, half of 182 being 91, but the number is not.
  EXPECT_EQ(experience_hud::bar_values(0, 0.5f, GameMode::Adventure), (ExperienceBar{1, 91, 0, 0}));
  EXPECT_EQ(experience_hud::bar_values(5, kNaN, GameMode::Survival).filled, 0);
  // For level -4 the sum is 2 * -4 + 7 = -1, so the bar is hidden.
  EXPECT_EQ(experience_hud::bar_values(-4, 0.5f, GameMode::Survival).bar_shown, 0u);  // 2L + 7 is not positive

  const Shared<GuiAssets> assets = testing::hud_test_assets();
  Canvas canvas(427, 240);
  experience_hud::draw(canvas, *assets, experience_hud::bar_values(30, 0.5f, GameMode::Survival));
  const std::uint32_t progress = survival_hud_stored(assets->hud.experience_bar_progress);
  EXPECT_EQ(canvas.pixel(122, 211), progress);
  // 91 filled columns run from 122 to 212, so 122 + 90 is the last of them and the next one shows
  // the background.
  EXPECT_EQ(canvas.pixel(122 + 90, 215), progress);
  EXPECT_EQ(canvas.pixel(122 + 91, 213), survival_hud_stored(assets->hud.experience_bar_background));
  // "30" is 12 wide: centred at x 207, y 205, in green with a black outline.
  EXPECT_EQ(canvas.pixel(207, 205), 0xFF80FF20u);
  // The outline reaches one pixel outside the glyph, hence the probe just left of the text's first
  // column.
  EXPECT_EQ(canvas.pixel(206, 205), 0xFF000000u);
}

}  // namespace
}  // namespace loam
