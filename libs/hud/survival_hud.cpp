/*
 * Reduces the player's survival state to whole half-hearts, bubbles and flags, then paints the
 * armour, heart, food and air rows from them. frame_values builds on hud_values and adds armour
 * and the hunger and poison looks; draw_rows needs just the result and the tick. All shaking comes
 * from one generator, consumed in the order hearts, food, air, so a changed number of draws in one
 * row alters the rows after it. rows_animate repeats the shaking conditions of draw_rows and has
 * to change together with them.
 */
#include "hud/survival_hud.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/random.h"
#include "core/saturating.h"

namespace loam::survival_hud {
namespace {

// Icons are placed 8 pixels apart, so neighbours overlap by one.
constexpr std::int32_t kIcon = 9;
constexpr std::int32_t kMaxAir = 300;
constexpr std::int32_t kBubbles = 10;

void icon(Canvas& canvas, const GuiSprite& sprite, std::int32_t x, std::int32_t y) {
  canvas.draw_gui_sprite(sprite.image, PixelRect{x, y, kIcon, kIcon}, sprite.scaling);
}

// The hearts, food and air rows share one generator seeded from the tick, so that the same frame
// painted twice jiggles the same way.
class RowRandom {
 public:
  // The product wraps in 32 bits and is then sign-extended, so the seed's upper half is all ones
  // when bit 31 is set: tick 10000 gives 3128710000, which becomes -1166257296. The unsigned
  // multiplication keeps the wrap well defined.
  explicit RowRandom(std::uint64_t tick)
      : random_(static_cast<std::uint64_t>(
            static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(tick) * 312871u)))) {}

  std::int32_t bit() { return random_.next(1) & 1; }
  // Gives 0, 1 or 2 with equal chance. 2147483646 is the largest multiple of 3 within 31 bits, so
  // the two values from there up are drawn again.
  std::int32_t three_way() {
    std::uint32_t u = 0;
    do {
      u = static_cast<std::uint32_t>(random_.next(31));
    } while (u >= 2147483646u);
    return static_cast<std::int32_t>(u % 3);
  }

 private:
  Lcg48Random random_;
};

// Points into the HudSprites it was chosen from, which must outlive it.
struct HeartSprites {
  const GuiSprite* container;
  const GuiSprite* absorbing_full;
  const GuiSprite* absorbing_half;
  const GuiSprite* full;
  const GuiSprite* half;
};

// Poison changes just the health hearts; containers and absorption hearts depend on hardcore
// alone.
HeartSprites heart_sprites(const HudSprites& s, bool hardcore, bool poisoned) {
  HeartSprites h{};
  h.container = hardcore ? &s.heart_container_hardcore : &s.heart_container;
  h.absorbing_full = hardcore ? &s.heart_absorbing_hardcore_full : &s.heart_absorbing_full;
  h.absorbing_half = hardcore ? &s.heart_absorbing_hardcore_half : &s.heart_absorbing_half;
  if (poisoned) {
    h.full = hardcore ? &s.heart_poisoned_hardcore_full : &s.heart_poisoned_full;
    h.half = hardcore ? &s.heart_poisoned_hardcore_half : &s.heart_poisoned_half;
  } else {
    h.full = hardcore ? &s.heart_hardcore_full : &s.heart_full;
    h.half = hardcore ? &s.heart_hardcore_half : &s.heart_half;
  }
  return h;
}

// The lower the food, the more often the row shakes: every 61 ticks at 20, every tick at 0. The
// divisor can't be zero, since 3 * food + 1 has no whole root.
bool food_shakes_at(const HudValues& values, std::uint64_t tick) {
  if (values.food_shakes == 0) return false;
  const auto signed_tick = static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(tick)));
  return signed_tick % (3 * std::int64_t{values.food} + 1) == 0;
}

}  // namespace

HudValues hud_values(const HealthAndFood& survival, GameMode game_mode, bool eyes_in_water) {
  HudValues values;
  // A max health that isn't finite falls back to 20, so the later casts and row counts get a
  // usable number.
  const float m = std::isfinite(survival.max_health) ? std::clamp(survival.max_health, 1.0f, 1024.0f) : 20.0f;
  // Rounded up, so health of 0.2 still shows half a heart.
  values.health = std::isfinite(survival.health)
                      ? saturating_cast<std::int32_t>(std::ceil(std::clamp(survival.health, 0.0f, m)))
                      : 0;
  values.absorption = std::isfinite(survival.absorption)
                          ? saturating_cast<std::int32_t>(std::ceil(std::clamp(survival.absorption, 0.0f, 2048.0f)))
                          : 0;
  // Rounding can lift health above the maximum: 19.5 of 19.5 becomes 20, and the maximum follows.
  values.max_health = std::max(m, static_cast<float>(values.health));
  values.rows_shown = game_mode == GameMode::Survival || game_mode == GameMode::Adventure;
  // Full air hides the row out of water only; under water it shows even when full, and after
  // surfacing it stays until the air is back.
  if (values.rows_shown == 0 || (survival.air >= kMaxAir && !eyes_in_water)) {
    values.air_row = AirRow::Hidden;
  } else {
    const auto a = static_cast<float>(std::clamp(survival.air, 0, kMaxAir));
    const float d = survival.air > 0 && eyes_in_water ? 1.0f : 0.0f;
    // Each bubble stands for 30 ticks of air and stops being full 2 ticks early. Under water, air
    // 272 and 271 give 9 full and bubble 10 bursting. At 270 that place is blank, because d holds
    // the empty bubble back one tick, and at 269 it is empty.
    values.full_bubbles = saturating_cast<std::int32_t>(std::ceil((10.0f * a - 20.0f) / 300.0f));
    const std::int32_t p = saturating_cast<std::int32_t>(std::ceil(10.0f * a / 300.0f));
    values.empty_bubbles =
        std::clamp(kBubbles - saturating_cast<std::int32_t>(std::ceil(10.0f * (a + d) / 300.0f)), 0, kBubbles);
    if (p != values.full_bubbles && eyes_in_water) {
      values.air_row = AirRow::Bursting;
      values.popping_index = p;
    } else {
      values.air_row = AirRow::Shown;
    }
  }
  values.food = survival.food_level;
  values.food_shakes = survival.saturation <= 0.0f;
  values.hardcore = survival.hardcore;
  return values;
}

HudValues frame_values(const HealthAndFood& survival, std::optional<double> armour, std::uint8_t hunger,
                       std::uint8_t poison, GameMode game_mode, bool eyes_in_water) {
  HudValues values = hud_values(survival, game_mode, eyes_in_water);
  if (armour && !std::isnan(*armour)) {
    // Clamped before the cast, because converting an out-of-range double is undefined. Missing or
    // NaN armour keeps the default.
    values.armour = static_cast<std::int32_t>(std::clamp(std::floor(*armour), -2147483648.0, 2147483647.0));
  }
  values.hunger = hunger;
  values.poisoned = poison;
  return values;
}

// Tells whether the tick affects the picture, so that unchanging rows needn't be painted again.
bool rows_animate(const HudValues& values, std::uint64_t tick) {
  if (values.rows_shown == 0) return false;
  const std::int64_t total = std::int64_t{values.health} + values.absorption;
  if (total < 5) return true;
  // True on odd ticks too, although the bubbles shake on even ones, since the row then returns to
  // its resting place.
  if (values.air_row != AirRow::Hidden && values.empty_bubbles == kBubbles) return true;
  return food_shakes_at(values, tick);
}

void draw_rows(Canvas& canvas, const HudSprites& sprites, const HudValues& values, std::uint64_t tick) {
  if (values.rows_shown == 0) return;
  const std::int32_t width = canvas.width;
  const std::int32_t height = canvas.height;
  const std::int32_t cx = width / 2;
  const std::int32_t base_y = height - 39;
  const std::int32_t x0 = cx - 91;

  const std::int32_t containers = saturating_cast<std::int32_t>(std::ceil(0.5f * values.max_health));
  const std::int32_t absorption = values.absorption;
  // An odd absorption point still needs a heart of its own. Max health 20 with absorption 3 gives
  // 10 + 2 = 12 hearts in 2 rows, 10 pixels apart.
  const std::int64_t total_hearts = std::int64_t{containers} + (std::int64_t{absorption} + 1) / 2;
  const std::int32_t rows =
      saturating_cast<std::int32_t>(std::ceil((static_cast<float>(absorption) + values.max_health) / 20.0f));
  // Rows move closer as they multiply, from 11 pixels for one row down to 3 from nine rows on.
  const std::int32_t spacing = std::max(12 - rows, 3);
  RowRandom random(tick);

  if (values.armour >= 1) {
    // Armour sits above the topmost heart row, so it rises as heart rows are added.
    const std::int32_t y = height - 49 - (rows - 1) * spacing;
    for (std::int32_t i = 0; i < 10; ++i) {
      // Armour 7 fills the icons for 1, 3 and 5, halves the one for 7 and leaves six empty.
      const std::int32_t half_step = 2 * i + 1;
      const GuiSprite& sprite = half_step < values.armour    ? sprites.armor_full
                                : half_step == values.armour ? sprites.armor_half
                                                             : sprites.armor_empty;
      icon(canvas, sprite, x0 + 8 * i, y);
    }
  }

  const HeartSprites hearts = heart_sprites(sprites, values.hardcore != 0, values.poisoned != 0);
  const std::int64_t health = values.health;
  const bool jiggle = std::clamp<std::int64_t>(health + absorption, INT32_MIN, INT32_MAX) <= 4;
  // Runs from the last heart to the first, so lower rows paint over upper ones where they overlap.
  // The direction also fixes which heart gets which random bit.
  for (std::int64_t k = total_hearts; k >= 1; --k) {
    const std::int64_t j = k - 1;
    const auto x = static_cast<std::int32_t>(x0 + 8 * (j % 10));
    std::int32_t y = menu_draw::saturating_add(base_y, -(j / 10) * spacing);
    if (jiggle) y += random.bit();
    icon(canvas, *hearts.container, x, y);
    // Hearts past the containers hold absorption: with 10 containers and absorption 3, heart 11 is
    // full and heart 12 is half.
    if (k > containers && 2 * (k - containers - 1) < absorption) {
      icon(canvas, 2 * k - 2 * containers - 1 == absorption ? *hearts.absorbing_half : *hearts.absorbing_full, x, y);
    }
    // Health 7 gives three full hearts, and the fourth is half because 2 * 4 == 7 + 1.
    if (2 * k - 2 < health) icon(canvas, 2 * k == health + 1 ? *hearts.half : *hearts.full, x, y);
  }

  const bool hunger = values.hunger != 0;
  const bool shake = food_shakes_at(values, tick);
  for (std::int32_t j = 0; j < 10; ++j) {
    // Food fills from the right, ending as far from the centre as the hearts begin on the left.
    const std::int32_t x = cx + 82 - 8 * j;
    // Each icon draws its own offset of -1, 0 or 1.
    const std::int32_t y = shake ? base_y + random.three_way() - 1 : base_y;
    icon(canvas, hunger ? sprites.food_empty_hunger : sprites.food_empty, x, y);
    const std::int64_t half_step = 2 * j + 1;
    if (half_step < values.food) {
      icon(canvas, hunger ? sprites.food_full_hunger : sprites.food_full, x, y);
    } else if (half_step == values.food) {
      icon(canvas, hunger ? sprites.food_half_hunger : sprites.food_half, x, y);
    }
  }

  if (values.air_row == AirRow::Hidden) return;
  const std::int32_t air_y = height - 49;
  const bool jitter = tick % 2 == 0 && values.empty_bubbles == kBubbles;
  for (std::int32_t k = 1; k <= kBubbles; ++k) {
    const std::int32_t x = cx + 90 - 8 * k;
    if (k <= values.full_bubbles) {
      icon(canvas, sprites.air, x, air_y);
    } else if (values.air_row == AirRow::Bursting && k == values.popping_index) {
      // Tested before the empty case, so the bursting picture wins. A bubble that matches no case
      // is left blank.
      icon(canvas, sprites.air_bursting, x, air_y);
    } else if (k > kBubbles - values.empty_bubbles) {
      icon(canvas, sprites.air_empty, x, jitter ? air_y + random.bit() : air_y);
    }
  }
}

}  // namespace loam::survival_hud
