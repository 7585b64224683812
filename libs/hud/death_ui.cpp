/*
 * Runs the death screen, from its clock and two buttons to the finished picture. sync_death_screen
 * creates, refreshes or drops the state according to the frame's death record; click and key act
 * on that state through press and return Respawn or Quit for the caller to carry out. Buttons are
 * the numbers 0 and 1, and their meaning swaps when confirm_quit is set, so code that handles a
 * button has to look at that flag. draw returns a canvas only when its key differs from the last
 * one drawn, and changes made by input clear hover_valid to force a new picture.
 */
#include "hud/death_ui.h"

#include <algorithm>
#include <array>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/text_component.h"
#include "gui/text_drawing.h"
#include "hud/game_gui.h"

namespace loam {
namespace {

using platform::KeyCode;

constexpr std::uint32_t kNanosInSecond = 1'000'000'000;
constexpr std::uint32_t kWhite = 0xFFFFFF;
constexpr std::uint32_t kGrey = 0xA0A0A0;
constexpr std::uint32_t kNoteColour = 0xC8C8C8;
constexpr std::uint32_t kScoreColour = 0x55FFFF;
// Both shadow colours are their text colours with each channel divided by four and rounded down:
// 0xFF becomes 0x3F and 0x55 becomes 0x15.
constexpr std::uint32_t kScoreShadow = 0x153F3F;
constexpr std::uint32_t kShadow = 0x3F3F3F;
constexpr std::string_view kPlayerName = "Player";
struct Message {
  std::string_view key;
  std::string_view fallback;
};

// Indexed by cause; 7 and 8 are two causes with one message.
constexpr std::array<Message, 12> kMessages{{
    {"", ""},
    {"death.attack.fall", "%1$s hit the ground too hard"},
    {"death.fell.accident.generic", "%1$s fell from a high place"},
    {"death.attack.stalagmite", "%1$s was impaled on a stalagmite"},
    {"death.attack.drown", "%1$s drowned"},
    {"death.attack.lava", "%1$s tried to swim in lava"},
    {"death.attack.onFire", "%1$s burned to death"},
    {"death.attack.inFire", "%1$s went up in flames"},
    {"death.attack.inFire", "%1$s went up in flames"},
    {"death.attack.hotFloor", "%1$s discovered the floor was lava"},
    {"death.attack.magic", "%1$s was killed by magic"},
    {"death.attack.starve", "%1$s starved to death"},
}};

// On the first view button 0 is respawn and button 1 the title screen; in the confirmation it is
// the other way round. In hardcore, button 0 of the first view offers spectating instead.
std::string_view button_label(const DeathScreenState& state, const GuiAssets* assets, std::uint8_t button) {
  const bool title_screen = state.confirm_quit ? button == 0 : button == 1;
  if (title_screen) return text_component::translate(assets, "deathScreen.titleScreen", "Title Screen");
  if (!state.confirm_quit && state.hardcore) {
    return text_component::translate(assets, "deathScreen.spectate", "Spectate World");
  }
  return text_component::translate(assets, "deathScreen.respawn", "Respawn");
}

// The press on a button, after the caller found it and checked that the buttons are active.
DeathAction press(DeathScreenState& state, std::uint8_t button, DeathScreenState::Clock::time_point now) {
  const bool respawn = state.confirm_quit ? button == 1 : button == 0;
  if (respawn) {
    // Callers check only that the screen is active, so a respawn that is not allowed is turned
    // away here, before focus or picture change.
    if (!state.respawn_allowed) return DeathAction::None;
    state.focus = button;
    state.drawn_key.hover_valid = false;
    state.confirm_quit = false;
    return DeathAction::Respawn;
  }
  state.focus = button;
  state.drawn_key.hover_valid = false;
  // Hardcore quits at once. Otherwise the first press only opens the confirmation, and a press on
  // its title screen button quits.
  if (state.confirm_quit || state.hardcore) return DeathAction::Quit;
  state.confirm_quit = true;
  // The confirmation counts its shown time from zero. The focus set above is dropped because
  // button 1 now means respawn.
  state.restart_clock(now);
  state.focus.reset();
  return DeathAction::None;
}

// The shadow goes first, one pixel right and down, so that the text covers it.
void draw_shadowed(Canvas& canvas, const GuiAssets* assets, std::int32_t x, std::int32_t y, std::string_view text,
                   std::uint32_t colour, std::uint32_t shadow) {
  canvas.draw_text(assets, menu_draw::saturating_add(x, 1), menu_draw::saturating_add(y, 1), text, shadow, 255);
  canvas.draw_text(assets, x, y, text, colour, 255);
}

// The title at twice the font size, from a small canvas copied block by block.
void draw_title(Canvas& canvas, const GuiAssets* assets, std::string_view title, std::int32_t cx) {
  // An empty title still counts as one pixel wide. The cap in the next line keeps the added 2 from
  // overflowing.
  const std::int32_t tw = std::max(menu_draw::text_width(assets, title), 1);
  Canvas small(static_cast<std::uint32_t>(std::min(tw, std::numeric_limits<std::int32_t>::max() - 2) + 2), 10);
  draw_shadowed(small, assets, 0, 0, title, kWhite, kShadow);
  for (std::int32_t j = 0; j < small.height; ++j) {
    for (std::int32_t i = 0; i < small.width; ++i) {
      const std::uint32_t stored = small.pixel(i, j);
      // The top byte is the alpha, so pixels the text did not touch leave the background as it is.
      if ((stored >> 24) == 0) continue;
      // The doubled title is 2 * tw wide, so it starts tw left of the centre: with tw 50 and cx
      // 160 it covers 110 to 209.
      const std::int64_t x0 = std::int64_t{cx} - tw + 2 * std::int64_t{i};
      const std::int64_t y0 = 60 + 2 * std::int64_t{j};
      for (std::int64_t y = y0; y < y0 + 2; ++y) {
        for (std::int64_t x = x0; x < x0 + 2; ++x) {
          // The index below is computed straight from x and y, so a pixel outside the canvas would
          // land in another row or past the end.
          if (x < 0 || y < 0 || x >= canvas.width || y >= canvas.height) continue;
          canvas.blend_stored(
              static_cast<std::size_t>(y) * static_cast<std::size_t>(canvas.width) + static_cast<std::size_t>(x),
              stored);
        }
      }
    }
  }
}

// The line is drawn in three pieces because only the number has its own colour.
void draw_score(Canvas& canvas, const GuiAssets* assets, std::int32_t score, std::int32_t cx) {
  const std::string_view templ = text_component::translate(assets, "deathScreen.score.value", "Score: %s");
  std::string_view before = templ;
  std::string_view after;
  // Splits the template at its placeholder: "Score: %s" gives "Score: " and an empty rest. A
  // template without a placeholder stays whole, and the number follows it.
  for (const std::string_view marker : {std::string_view("%1$s"), std::string_view("%s")}) {
    if (const auto at = templ.find(marker); at != std::string_view::npos) {
      before = templ.substr(0, at);
      after = templ.substr(at + marker.size());
      break;
    }
  }
  const std::string number = std::to_string(score);
  const std::int64_t wb = menu_draw::text_width(assets, before);
  const std::int64_t ws = menu_draw::text_width(assets, number);
  const std::int64_t wa = menu_draw::text_width(assets, after);
  // Centres the three pieces as one line: widths of 36, 12 and 0 around 160 start at 136.
  const std::int32_t x0 = menu_draw::saturating_add(cx, -((wb + ws + wa) / 2));
  draw_shadowed(canvas, assets, x0, 100, before, kWhite, kShadow);
  draw_shadowed(canvas, assets, menu_draw::saturating_add(x0, wb), 100, number, kScoreColour, kScoreShadow);
  draw_shadowed(canvas, assets, menu_draw::saturating_add(x0, wb + ws), 100, after, kWhite, kShadow);
}

}  // namespace

// Adds the time since the last call to the shown time. If the clock did not move forward nothing
// is added, but the new time still becomes the base for the next call.
void DeathScreenState::advance(Clock::time_point now) {
  if (now > last_update) {
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(now - last_update).count();
    const auto whole = static_cast<std::uint64_t>(elapsed) / kNanosInSecond;
    // Both parts are below one second, so the sum fits 32 bits and a single carry is enough. 0.7 s
    // plus 1.5 s gives 1,200,000,000 ns, which becomes 200,000,000 with a carry, so 2.2 s in all.
    std::uint32_t nanos = shown_time.nanoseconds + static_cast<std::uint32_t>(elapsed % kNanosInSecond);
    std::uint64_t carry = 0;
    if (nanos >= kNanosInSecond) {
      nanos -= kNanosInSecond;
      carry = 1;
    }
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // Checks before adding, because the unsigned seconds would wrap. The second test is reached
    // only when the first sum fits. On overflow the time stays at the largest value.
    if (shown_time.seconds > kMax - whole || shown_time.seconds + whole > kMax - carry) {
      shown_time = DeathShownTime{kMax, kNanosInSecond - 1};
    } else {
      shown_time = DeathShownTime{shown_time.seconds + whole + carry, nanos};
    }
  }
  last_update = now;
}

// The base time has to move as well, or the next advance would add the time from before the
// restart.
void DeathScreenState::restart_clock(Clock::time_point now) {
  shown_time = DeathShownTime{};
  last_update = now;
}

namespace death_ui {

DeathScreenRecord screen_record(const DeathRecord& record) {
  // The values are matched by position, so their order has to follow the fields of
  // DeathScreenRecord.
  return DeathScreenRecord{record.death_tick,
                           record.score,
                           record.cause,
                           record.rule,
                           record.drops_failed != 0,
                           record.pending != 0,
                           record.state == DeathState::RespawnAvailable};
}

ButtonRect button_rect(const DeathScreenState& state, std::int32_t width, std::int32_t height, std::uint8_t button) {
  const std::int32_t cx = width / 2;
  if (state.confirm_quit) {
    // The confirmation's buttons sit 41 below its question, which draw places at (height - 61) /
    // 2. At height 240 the question is at 89 and the buttons are at 130.
    const std::int32_t y = static_cast<std::int32_t>((std::int64_t{height} - 61) / 2 + 41);
    // Two buttons side by side with a gap of 4: around a centre of 160 they cover 8 to 157 and 162
    // to 311.
    return ButtonRect{button == 0 ? cx - 152 : cx + 2, y, 150, 20};
  }
  // Two stacked buttons: at height 240 they start at 132 and 156, 4 pixels apart.
  return ButtonRect{cx - 100, height / 4 + (button == 0 ? 72 : 96), 200, 20};
}

// Finds disabled buttons too, so a caller that acts on the result has to check the state itself.
// The edges are summed in 64 bits, and the right and bottom ones are exclusive.
std::optional<std::uint8_t> button_at(const DeathScreenState& state, std::int32_t width, std::int32_t height,
                                      std::int32_t x, std::int32_t y) {
  for (std::uint8_t button = 0; button < 2; ++button) {
    const ButtonRect r = button_rect(state, width, height, button);
    if (r.x <= x && std::int64_t{x} < std::int64_t{r.x} + r.width && r.y <= y &&
        std::int64_t{y} < std::int64_t{r.y} + r.height) {
      return button;
    }
  }
  return std::nullopt;
}

bool button_enabled(const DeathScreenState& state, std::uint8_t button) {
  if (!state.active()) return false;
  // The title screen button needs only an active screen; the other one also needs respawning to be
  // allowed.
  const std::uint8_t always = state.confirm_quit ? 0 : 1;
  return button == always || state.respawn_allowed;
}

DeathAction click(DeathScreenState& state, std::int32_t width, std::int32_t height, std::int32_t x, std::int32_t y,
                  DeathScreenState::Clock::time_point now) {
  const auto button = button_at(state, width, height, x, y);
  if (!button || !state.active()) return DeathAction::None;
  return press(state, *button, now);
}

DeathAction key(DeathScreenState& state, KeyCode key, bool shift, DeathScreenState::Clock::time_point now) {
  switch (key) {
    case KeyCode::Tab:
    case KeyCode::ArrowDown:
    case KeyCode::ArrowLeft:
    case KeyCode::ArrowRight:
    case KeyCode::ArrowUp: {
      std::vector<std::uint8_t> order;
      // Only enabled buttons take part, so the focus cannot move to a button that would refuse the
      // press.
      for (std::uint8_t button = 0; button < 2; ++button) {
        if (button_enabled(state, button)) order.push_back(button);
      }
      // With the list reversed, the single step forward below serves both directions.
      if (shift || key == KeyCode::ArrowUp || key == KeyCode::ArrowLeft) std::ranges::reverse(order);
      if (order.empty()) return DeathAction::None;
      const auto current = state.focus ? std::ranges::find(order, *state.focus) : order.end();
      // Without a focus, or with one on a button that is no longer enabled, the first entry is
      // taken; the last entry wraps to it as well. If only button 1 is enabled, the focus stays on
      // 1.
      state.focus = current == order.end() || current + 1 == order.end() ? order.front() : *(current + 1);
      state.drawn_key.hover_valid = false;
      return DeathAction::None;
    }
    case KeyCode::Enter:
    case KeyCode::Space:
    case KeyCode::NumpadEnter:
      if (!state.focus || !state.active()) return DeathAction::None;
      return press(state, *state.focus, now);
    case KeyCode::Escape:
      // Escape has an effect only in the confirmation; the first view cannot be dismissed with it.
      if (!state.confirm_quit || !state.active()) return DeathAction::None;
      state.confirm_quit = false;
      state.drawn_key.hover_valid = false;
      // Leaving the confirmation asks for a respawn when that is allowed. Otherwise the first view
      // returns with its clock at zero and no focus.
      if (state.respawn_allowed) return DeathAction::Respawn;
      state.restart_clock(now);
      state.focus.reset();
      return DeathAction::None;
    default: return DeathAction::None;
  }
}

// An empty result means either a size below one pixel or that the last picture still holds, so the
// caller should keep what it has in the second case.
std::optional<Canvas> draw(DeathScreenState& state, std::int32_t width, std::int32_t height, std::int32_t cursor_x,
                           std::int32_t cursor_y, const GuiAssets* assets) {
  if (width < 1 || height < 1) return std::nullopt;
  // Collects the values the picture is compared by. A new value that changes the drawing has to be
  // added here, or the old picture would stay on screen.
  DeathScreenKey key;
  key.hover_valid = true;
  key.hovered = button_at(state, width, height, cursor_x, cursor_y);
  key.focus = state.focus;
  key.death = state.death;
  key.width = width;
  key.height = height;
  key.confirm_quit = state.confirm_quit;
  key.active = state.active();
  key.respawn_allowed = state.respawn_allowed;
  if (state.drawn_key.hover_valid && state.drawn_key == key) return std::nullopt;

  Canvas canvas(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  const std::int64_t h = height;
  for (std::int64_t i = 0; i < h; ++i) {
    // Each row is blended between two colours with integer arithmetic. At height 240, row 120 gets
    // alpha 128, red 104, and green and blue 24. The end values 160, 128 and 48 are approached but
    // not reached.
    const auto alpha = static_cast<std::uint32_t>((96 * h + 64 * i) / h);
    const auto red = static_cast<std::uint32_t>((80 * h + 48 * i) / h);
    const auto green_blue = static_cast<std::uint32_t>(48 * i / h);
    // The packed colour has alpha in the top byte and red in the lowest.
    canvas.fill_rect(PixelRect{0, static_cast<std::int32_t>(i), width, 1},
                     alpha << 24 | green_blue << 16 | green_blue << 8 | red);
  }
  const std::int32_t cx = width / 2;
  if (!state.confirm_quit) {
    draw_title(canvas, assets,
               state.hardcore ? text_component::translate(assets, "deathScreen.title.hardcore", "Game Over!")
                              : text_component::translate(assets, "deathScreen.title", "You Died!"),
               cx);
    const DeathScreenRecord& death = state.death;
    const std::size_t cause = std::to_underlying(death.cause);
    // Cause 0 has an empty row and later causes have none, so neither draws a message.
    if (death.show_message == 1 && cause >= 1 && cause < kMessages.size()) {
      const Message& message = kMessages[cause];
      const std::string text =
          text_component::format_args(text_component::translate(assets, message.key, message.fallback), {kPlayerName});
      canvas.draw_centered_text(assets, cx, 85, text, kWhite);
    }
    draw_score(canvas, assets, death.score, cx);
    // The note waits until the buttons are active and explains why the respawn button is still
    // grey. Kept items take precedence over the hardcore wording.
    if (state.active() && !state.respawn_allowed && !death.note_suppressed) {
      const std::string_view note = death.items_kept ? "Items were kept because they could not be processed"
                                    : state.hardcore ? "Spectating is not available yet"
                                                     : "Respawn is not available in this world yet";
      canvas.draw_centered_text(assets, cx, height / 4 + 122, note, kNoteColour);
    }
  } else {
    canvas.draw_centered_text(
        assets, cx, static_cast<std::int32_t>((h - 61) / 2),
        text_component::translate(assets, "deathScreen.quit.confirm", "Are you sure you want to quit?"), kWhite);
  }
  // Stands in when there are no assets, so that the button images can be picked without a null
  // test. It is static, so the reference to it stays valid.
  static const GuiAssets kNoAssets;
  const GuiAssets& images = assets != nullptr ? *assets : kNoAssets;
  for (std::uint8_t button = 0; button < 2; ++button) {
    const ButtonRect r = button_rect(state, width, height, button);
    const bool enabled = button_enabled(state, button);
    const bool lit = key.hovered == button || state.focus == button;
    // Disabled is tested first, so a button that cannot be pressed does not light up under the
    // cursor or the focus.
    const GuiImage& image = !enabled ? images.button_disabled : lit ? images.button_highlighted : images.button;
    canvas.draw_widget_sprite(image, PixelRect{r.x, r.y, r.width, r.height});
    canvas.draw_centered_text(assets, r.x + r.width / 2, r.y + 6, button_label(state, assets, button),
                              enabled ? kWhite : kGrey);
  }
  // Stored only once the picture is complete; the next call compares against it.
  state.drawn_key = key;
  return canvas;
}

}  // namespace death_ui

// Returns true only when the screen appears or goes away. A different death replacing the one
// shown resets the state but returns false.
bool GameGui::sync_death_screen(const FrameView& frame, DeathScreenState::Clock::time_point now) {
  if (!frame.death) {
    const bool was_shown = death_screen.has_value();
    death_screen.reset();
    if (was_shown) mark_overlay_stale();
    return was_shown;
  }
  const DeathScreenRecord record = death_ui::screen_record(*frame.death);
  const bool appeared = !death_screen.has_value();
  // The first test guards the others, which read the state. A new stamp or cause counts as a new
  // death and starts with fresh focus, clock and confirmation.
  if (appeared || death_screen->death.stamp != record.stamp || death_screen->death.cause != record.cause) {
    DeathScreenState fresh;
    // Makes the advance below add nothing on the first call.
    fresh.last_update = now;
    fresh.death = record;
    fresh.hardcore = frame.survival.hardcore != 0;
    fresh.respawn_allowed = record.respawn_allowed;
    death_screen = fresh;
    // Clears the menu, the focused control and the hovered slot, so no input state from before the
    // death carries over.
    menu_open = false;
    focused_control.reset();
    sound_request_pending = false;
    hovered_slot = ContainerHit{};
    hover_latch = kNoSlotDrag;
    mark_overlay_stale();
  }
  death_screen->advance(now);
  // The same death can change while it is shown, for example when respawning becomes available, so
  // the record is copied on each call. The key in draw notices the difference.
  death_screen->death = record;
  death_screen->respawn_allowed = record.respawn_allowed;
  return appeared;
}

DeathAction GameGui::death_screen_button_at_cursor(DeathScreenState::Clock::time_point now) {
  if (!death_screen) return DeathAction::None;
  const auto [sw, sh] = scaled_size();
  // The scaled size is unsigned, so it is capped before the cast to keep it from turning negative.
  return death_ui::click(*death_screen, static_cast<std::int32_t>(std::min<std::uint32_t>(sw, INT32_MAX)),
                         static_cast<std::int32_t>(std::min<std::uint32_t>(sh, INT32_MAX)), gui_cursor_x, gui_cursor_y,
                         now);
}

}  // namespace loam
