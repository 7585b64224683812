/*
 * Drives the death screen without a window: states are built with a chosen time on show, then
 * clicked, keyed or drawn, and the returned action, the state or the painted pixels are checked.
 * Time comes in as an argument, so no test sleeps. The buttons depend on the time that advance has
 * added up, which starts again when the page changes between the death screen and the quit
 * confirmation. Painting is checked by drawing the expected text on a second canvas of the same
 * size and comparing pixel sets. The last test covers GameGui, which creates, keeps, restarts and
 * drops the state as the frame's death record changes.
 */
#include "hud/death_ui.h"

#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <utility>

#include "gui/text_drawing.h"
#include "hud/game_gui.h"
#include "hud/tests/hud_fakes.h"

namespace loam {
namespace {

using Clock = DeathScreenState::Clock;
using platform::KeyCode;
using std::chrono::milliseconds;

// An hour past the clock's epoch, so it can't be confused with a default time point.
const Clock::time_point kStart = Clock::time_point{} + std::chrono::hours(1);

// A 320 by 240 GUI: buttons at (60, 132) and (60, 156), 200 by 20; confirmation buttons at
// (8, 130) and (162, 130), 150 by 20.
constexpr std::int32_t kW = 320;
// A quarter of the height is 60, the base for the row of the note: 60 + 122 = 182.
constexpr std::int32_t kH = 240;
// This point also lies in the left confirmation button, which spans x 8 to 157 and y 130 to 149,
// so what a click here does depends on confirm_quit.
constexpr std::pair<std::int32_t, std::int32_t> kRespawn{70, 140};
constexpr std::pair<std::int32_t, std::int32_t> kTitle{70, 160};
constexpr std::pair<std::int32_t, std::int32_t> kConfirmTitle{20, 135};
constexpr std::pair<std::int32_t, std::int32_t> kConfirmRespawn{200, 135};

// The stamp and the cause tell one death from another when GameGui syncs, so tests vary these two
// to stand for a new death. The initialiser is positional and must follow the field order of
// DeathRecord.
DeathRecord game_record(bool respawn = true, std::uint64_t stamp = 7, DeathCause cause = DeathCause::Fall) {
  return DeathRecord{stamp, 12, cause, 1, 0, 0, respawn ? DeathState::RespawnAvailable : DeathState::Dead};
}

// Gives a state that has been on show for the given time. last_update has to be set before
// advance, which adds the time passed since then.
DeathScreenState screen(bool respawn, bool hardcore, Clock::duration shown) {
  DeathScreenState state;
  state.death = death_ui::screen_record(game_record(respawn));
  state.respawn_allowed = respawn;
  state.hardcore = hardcore;
  state.last_update = kStart;
  state.advance(kStart + shown);
  return state;
}

// The time passed here does not decide whether the buttons react; it is the moment from which the
// delay counts if the click opens another page.
DeathAction click_at(DeathScreenState& state, std::pair<std::int32_t, std::int32_t> at, Clock::time_point now) {
  return death_ui::click(state, kW, kH, at.first, at.second, now);
}

// Collects flat indexes, y * width + x, of pixels that match exactly in the rows from top up to
// but not including bottom. Two sets can be compared only if their canvases have the same width.
// The colour must be in the canvas's stored form, which is why callers use store_colour.
std::set<std::size_t> pixels_of(const Canvas& canvas, std::uint32_t stored, std::int32_t top, std::int32_t bottom) {
  std::set<std::size_t> found;
  for (std::int32_t y = top; y < bottom; ++y) {
    for (std::int32_t x = 0; x < canvas.width; ++x) {
      if (canvas.pixel(x, y) == stored) found.insert(static_cast<std::size_t>(y * canvas.width + x));
    }
  }
  return found;
}

TEST(DeathScreen, ButtonsReactAfterOneSecond) {
  DeathScreenState state = screen(true, false, milliseconds(900));
  EXPECT_EQ(click_at(state, kRespawn, kStart), DeathAction::None);
  state.advance(kStart + milliseconds(1000));
  // The click still passes kStart, yet it now works, because the shown time has reached a full
  // second.
  EXPECT_EQ(click_at(state, kRespawn, kStart), DeathAction::Respawn);
  EXPECT_EQ(state.focus, 0);
}

TEST(DeathScreen, TitleScreenAsksFirstOutsideHardcore) {
  DeathScreenState normal = screen(true, false, milliseconds(1000));
  const Clock::time_point pressed = kStart + milliseconds(1000);
  EXPECT_EQ(click_at(normal, kTitle, pressed), DeathAction::None);
  EXPECT_TRUE(normal.confirm_quit);
  // The page change drops the focus the click would otherwise leave, since index 1 means a
  // different button on the confirmation page.
  EXPECT_FALSE(normal.focus);
  normal.advance(pressed + milliseconds(999));
  EXPECT_EQ(click_at(normal, kConfirmTitle, pressed), DeathAction::None);  // inactive for one more second
  // Adds just the missing millisecond to the 999 already counted.
  normal.advance(pressed + milliseconds(1000));
  EXPECT_EQ(click_at(normal, kConfirmTitle, pressed), DeathAction::Quit);

  // The Quit click left the confirmation page open, so a copy of the state can try the other
  // button from the same point.
  DeathScreenState confirm_respawn = normal;
  EXPECT_EQ(click_at(confirm_respawn, kConfirmRespawn, pressed), DeathAction::Respawn);
  EXPECT_FALSE(confirm_respawn.confirm_quit);

  // In hardcore there is no confirmation, and the title button quits at once.
  DeathScreenState hardcore = screen(true, true, milliseconds(1000));
  EXPECT_EQ(click_at(hardcore, kTitle, pressed), DeathAction::Quit);
  EXPECT_FALSE(hardcore.confirm_quit);
}

TEST(DeathScreen, WithoutRespawnTheRespawnButtonsStayDisabled) {
  for (const bool hardcore : {false, true}) {
    DeathScreenState state = screen(false, hardcore, std::chrono::seconds(2));
    // Indexes belong to the page on show. Here 0 is Respawn and 1 is Title Screen; on the
    // confirmation page 0 is the title button and 1 the respawn button, so the disabled index
    // changes from 0 to 1.
    EXPECT_FALSE(death_ui::button_enabled(state, 0)) << hardcore;
    EXPECT_TRUE(death_ui::button_enabled(state, 1));
    EXPECT_EQ(click_at(state, kRespawn, kStart), DeathAction::None);
  }
  DeathScreenState state = screen(false, false, std::chrono::seconds(2));
  const Clock::time_point pressed = kStart + std::chrono::seconds(2);
  ASSERT_EQ(click_at(state, kTitle, pressed), DeathAction::None);
  state.advance(pressed + std::chrono::seconds(1));
  EXPECT_TRUE(death_ui::button_enabled(state, 0));
  EXPECT_FALSE(death_ui::button_enabled(state, 1));
  EXPECT_EQ(click_at(state, kConfirmRespawn, pressed), DeathAction::None);
  // Escape goes back to the death screen, whose buttons are inactive for another second.
  EXPECT_EQ(death_ui::key(state, KeyCode::Escape, false, pressed + std::chrono::seconds(1)), DeathAction::None);
  EXPECT_FALSE(state.confirm_quit);
  EXPECT_FALSE(state.active());

  DeathScreenState allowed = screen(true, false, std::chrono::seconds(2));
  ASSERT_EQ(click_at(allowed, kTitle, pressed), DeathAction::None);
  allowed.advance(pressed + std::chrono::seconds(1));
  // With respawn allowed, Escape on the confirmation page respawns instead of going back.
  EXPECT_EQ(death_ui::key(allowed, KeyCode::Escape, false, pressed), DeathAction::Respawn);
}

TEST(DeathScreen, DisabledButtonAndNoteArePainted) {
  const Shared<GuiAssets> assets = testing::hud_test_assets();
  const std::uint32_t grey = menu_draw::store_colour(0xFFA0A0A0);
  const std::uint32_t note = menu_draw::store_colour(0xFFC8C8C8);
  DeathScreenState waiting = screen(false, false, milliseconds(500));
  const auto inactive = death_ui::draw(waiting, kW, kH, 0, 0, assets.get());
  ASSERT_TRUE(inactive);
  // The note is held back until the buttons become active, so its rows are still empty after half
  // a second.
  EXPECT_TRUE(pixels_of(*inactive, note, kH / 4 + 122, kH / 4 + 130).empty());
  EXPECT_FALSE(pixels_of(*inactive, grey, 138, 146).empty());  // every label grey while inactive

  DeathScreenState state = screen(false, false, std::chrono::seconds(1));
  const auto image = death_ui::draw(state, kW, kH, kRespawn.first, kRespawn.second, assets.get());
  ASSERT_TRUE(image);
  // A label is 8 high in a button of 20, so it starts 6 below the button's top: 132 + 6 = 138 for
  // Respawn and 156 + 6 = 162 for Title Screen.
  EXPECT_FALSE(pixels_of(*image, grey, 138, 146).empty());  // hovered, still disabled-looking
  EXPECT_TRUE(pixels_of(*image, grey, 162, 170).empty());   // Title Screen is enabled
  // One pixel in from each button's corner is well clear of the centred label, so the colour there
  // tells which texture was used. The cursor is over Respawn, which still gets the disabled one.
  EXPECT_EQ(image->pixel(61, 133), menu_draw::store_colour(assets->button_disabled.rgba_at(0, 0)));
  EXPECT_EQ(image->pixel(61, 157), menu_draw::store_colour(assets->button.rgba_at(0, 0)));
  Canvas text(kW, kH);
  text.draw_centered_text(assets.get(), kW / 2, kH / 4 + 122, "Respawn is not available in this world yet", 0xC8C8C8);
  // Comparing the full height also proves that the note's colour appears nowhere else.
  EXPECT_EQ(pixels_of(*image, note, 0, kH), pixels_of(text, note, 0, kH));
}

TEST(DeathScreen, TabWalksTheEnabledButtons) {
  DeathScreenState state = screen(true, false, std::chrono::seconds(1));
  // Starting without focus, Tab goes to 0, then 1, then wraps round to 0. Passing true walks the
  // other way, so from 0 it wraps to 1.
  std::vector<int> seen;
  for (int i = 0; i < 3; ++i) {
    death_ui::key(state, KeyCode::Tab, false, kStart);
    seen.push_back(*state.focus);
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 0}));
  death_ui::key(state, KeyCode::Tab, true, kStart);
  EXPECT_EQ(state.focus, 1);
  death_ui::key(state, KeyCode::ArrowUp, false, kStart);
  EXPECT_EQ(state.focus, 0);
  EXPECT_EQ(death_ui::key(state, KeyCode::Enter, false, kStart), DeathAction::Respawn);

  // Button 0 is disabled, so Tab skips it and comes back to button 1 on the second press.
  DeathScreenState single = screen(false, false, std::chrono::seconds(1));
  for (int i = 0; i < 2; ++i) {
    death_ui::key(single, KeyCode::Tab, false, kStart);
    EXPECT_EQ(single.focus, 1);
  }
  DeathScreenState inactive = screen(true, false, milliseconds(10));
  death_ui::key(inactive, KeyCode::Tab, false, kStart);
  EXPECT_FALSE(inactive.focus);
  // The focus is set by hand so that the delay, and not a missing focus, is what stops Space.
  inactive.focus = 0;
  EXPECT_EQ(death_ui::key(inactive, KeyCode::Space, false, kStart), DeathAction::None);
}

TEST(DeathScreen, MessagesFollowTheCause) {
  const Shared<GuiAssets> assets = testing::hud_test_assets();
  const std::uint32_t white = 0xFFFFFFFF;
  // Reads rows 80 to 95, which hold the message line at y 85 and leave out the title above, as
  // that is white too. The draw result is dereferenced unchecked because the first draw of a new
  // state gives an image.
  const auto message_pixels = [&](DeathCause cause, std::uint8_t show) {
    DeathScreenState state = screen(true, false, {});
    state.death.cause = cause;
    state.death.show_message = show;
    return pixels_of(*death_ui::draw(state, kW, kH, 0, 0, assets.get()), white, 80, 96);
  };
  Canvas flames(kW, kH);
  flames.draw_centered_text(assets.get(), kW / 2, 85, "Player went up in flames", 0xFFFFFF);
  const auto expected = pixels_of(flames, white, 80, 96);
  // Without this, the comparisons below could pass with two empty sets.
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(message_pixels(DeathCause::Fire, 1), expected);
  EXPECT_EQ(message_pixels(DeathCause::Campfire, 1), expected);
  EXPECT_TRUE(message_pixels(DeathCause{}, 1).empty());
  EXPECT_TRUE(message_pixels(DeathCause::Fire, 0).empty());
  // A byte past the last cause, as a record from elsewhere may hold.
  EXPECT_TRUE(message_pixels(static_cast<DeathCause>(12), 1).empty());
}

TEST(DeathScreen, ScoreFollowsItsTemplate) {
  const std::uint32_t yellow = menu_draw::store_colour(0xFF55FFFF);
  for (const std::string_view templ : {"Score: %s", "%1$s points", "Points"}) {
    // A copy, so that changing the template does not reach the shared assets.
    GuiAssets assets = *testing::hud_test_assets();
    assets.language_table["deathScreen.score.value"] = std::string(templ);
    DeathScreenState state = screen(true, false, {});
    state.death.score = -12;
    const auto image = death_ui::draw(state, kW, kH, 0, 0, &assets);
    ASSERT_TRUE(image);
    // Without a placeholder the whole template comes first and the score after it.
    const auto at = templ.find('%');
    const std::string before(templ.substr(0, at == std::string_view::npos ? templ.size() : at));
    // The placeholder ends at the first s from the percent sign on. In "%1$s points" that is index
    // 3, which leaves " points" as the rest.
    const std::string after(at == std::string_view::npos ? "" : templ.substr(templ.find('s', at) + 1));
    const std::int32_t wb = menu_draw::text_width(&assets, before);
    const std::int32_t ws = menu_draw::text_width(&assets, "-12");
    const std::int32_t wa = menu_draw::text_width(&assets, after);
    Canvas expected(kW, kH);
    // The whole line is centred, so the score starts at the line's left edge plus the width of the
    // text before it. It is the one part in yellow, which lets the colour pick it out.
    expected.draw_text(&assets, kW / 2 - (wb + ws + wa) / 2 + wb, 100, "-12", 0x55FFFF, 255);
    EXPECT_EQ(pixels_of(*image, yellow, 96, 112), pixels_of(expected, yellow, 96, 112)) << templ;
  }
}

TEST(DeathScreen, RedrawsOnlyWhenTheHoverChanges) {
  DeathScreenState state = screen(true, false, std::chrono::seconds(1));
  EXPECT_TRUE(death_ui::draw(state, kW, kH, 0, 0, nullptr));
  EXPECT_FALSE(death_ui::draw(state, kW, kH, 0, 0, nullptr));
  EXPECT_FALSE(death_ui::draw(state, kW, kH, 5, 5, nullptr));  // still over nothing
  EXPECT_TRUE(death_ui::draw(state, kW, kH, kRespawn.first, kRespawn.second, nullptr));
  // 50 pixels further right is x 120, still inside the button that spans x 60 to 259, so the hover
  // is the same.
  EXPECT_FALSE(death_ui::draw(state, kW, kH, kRespawn.first + 50, kRespawn.second, nullptr));
  EXPECT_TRUE(death_ui::draw(state, kW, kH, kTitle.first, kTitle.second, nullptr));
  // Focus counts as well: the cursor stays put, but Tab makes a new image necessary.
  death_ui::key(state, KeyCode::Tab, false, kStart);
  EXPECT_TRUE(death_ui::draw(state, kW, kH, kTitle.first, kTitle.second, nullptr));
  // The cursor has left the button, so a redraw would be due; it is the zero width that gives no
  // image.
  EXPECT_FALSE(death_ui::draw(state, 0, kH, 0, 0, nullptr));
}

TEST(DeathScreen, GradientAndTitle) {
  DeathScreenState state = screen(true, false, {});
  const auto image = death_ui::draw(state, kW, kH, -1, -1, nullptr);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixel(0, 0), 0x60500000u);       // alpha 0x60, red 0x50
  // The last row is 239 / 240 of the way down and fractions are cut off: alpha is 0x60 plus 63 of
  // the 64 steps to 0xA0, so 0x9F.
  EXPECT_EQ(image->pixel(0, kH - 1), 0x9F7F2F2Fu);  // towards 0xA0, 0x80, 0x30 at the bottom
  // The title is drawn at twice the size: every lit pixel comes in 2 by 2 blocks from x cx - tw.
  const std::int32_t tw = menu_draw::text_width(nullptr, "You Died!");
  for (std::int32_t y = 60; y < 80; y += 2) {
    for (std::int32_t x = kW / 2 - tw; x < kW / 2 + tw + 4; x += 2) {
      const std::uint32_t p = image->pixel(x, y);
      if ((p >> 24) != 255) continue;  // the backdrop changes from row to row
      EXPECT_EQ(image->pixel(x + 1, y), p);
      EXPECT_EQ(image->pixel(x, y + 1), p);
    }
  }
  // Makes sure the loop had lit pixels to look at, as it would pass on a blank title.
  EXPECT_FALSE(pixels_of(*image, 0xFFFFFFFF, 60, 80).empty());
}

TEST(DeathScreen, SyncStartsRestartsAndEnds) {
  GameGui gui = GameGui::make(Shared<GuiAssets>::make(), SoundSettings{}, std::nullopt);
  gui.resize(960, 720);  // 320 by 240 at scale 3
  // Leftovers of an open menu and a slot drag, which the start of the death screen has to clear.
  gui.menu_open = true;
  gui.focused_control = 4;
  gui.sound_request_pending = true;
  gui.hovered_slot = ContainerHit{0, 3};
  gui.hover_latch = 0;
  FrameView frame;
  EXPECT_FALSE(gui.sync_death_screen(frame, kStart));
  frame.death = game_record();
  frame.survival.hardcore = 1;
  EXPECT_TRUE(gui.sync_death_screen(frame, kStart));
  ASSERT_TRUE(gui.death_screen);
  EXPECT_TRUE(gui.death_screen->hardcore);
  EXPECT_FALSE(gui.menu_open || gui.focused_control || gui.sound_request_pending);
  EXPECT_TRUE(gui.hovered_slot.none());
  EXPECT_EQ(gui.hover_latch, GameGui::kNoSlotDrag);

  // A filled key stands for an overlay already painted. Syncing the same death must leave it,
  // while a new or ended death must clear it so that the overlay is painted again.
  gui.last_overlay_key = GuiRedrawKey{};
  frame.death->score = 40;  // the same death: the screen goes on
  EXPECT_FALSE(gui.sync_death_screen(frame, kStart + milliseconds(1500)));
  EXPECT_TRUE(gui.last_overlay_key);
  EXPECT_EQ(gui.death_screen->shown_time, (DeathShownTime{1, 500'000'000}));
  EXPECT_EQ(gui.death_screen->death.score, 40);
  EXPECT_FALSE(gui.sync_death_screen(frame, kStart));  // a clock that went back adds nothing
  EXPECT_EQ(gui.death_screen->shown_time.seconds, 1u);

  // cursor_moved takes window pixels, so the GUI point is multiplied by the scale of 3.
  gui.cursor_moved(3 * kTitle.first, 3 * kTitle.second);
  EXPECT_EQ(gui.death_screen_button_at_cursor(kStart), DeathAction::Quit);  // hardcore

  // The first record differs from the one on show by its stamp, the second from the first by its
  // cause alone. Either one starts the shown time again at zero.
  for (const DeathRecord next : {game_record(true, 8, DeathCause::Fall), game_record(true, 8, DeathCause::LongFall)}) {
    frame.death = next;
    gui.sync_death_screen(frame, kStart + std::chrono::seconds(5));
    EXPECT_EQ(gui.death_screen->shown_time, DeathShownTime{});
    EXPECT_FALSE(gui.last_overlay_key);
  }

  // Five seconds pass between the syncs, but there is room for less than two, so the time stops at
  // its largest value instead of wrapping to a small one that would disable the buttons.
  gui.death_screen->shown_time = DeathShownTime{std::numeric_limits<std::uint64_t>::max() - 1, 999'999'999};
  gui.sync_death_screen(frame, kStart + std::chrono::seconds(10));
  EXPECT_EQ(gui.death_screen->shown_time, (DeathShownTime{std::numeric_limits<std::uint64_t>::max(), 999'999'999}));

  frame.death.reset();
  gui.last_overlay_key = GuiRedrawKey{};
  EXPECT_TRUE(gui.sync_death_screen(frame, kStart));
  EXPECT_FALSE(gui.death_screen || gui.last_overlay_key);
  EXPECT_EQ(gui.death_screen_button_at_cursor(kStart), DeathAction::None);
}

}  // namespace
}  // namespace loam
