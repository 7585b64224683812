/*
 * Checks the chat line's state on opening and what it draws. Times are passed in as arguments, so
 * the caret's blinking is tested without waiting. The drawing test relies on the fixed glyph width
 * of blank_font: two letters always put the caret 12 pixels into the line.
 */
#include <gtest/gtest.h>

#include "gui/chat_input.h"
#include "gui/text_drawing.h"

namespace loam {
namespace {

using namespace std::chrono_literals;

// Every glyph 6 wide, the space 4, and no ink: only the marks and the band are drawn.
GuiAssets blank_font() {
  GuiAssets assets;
  assets.force_unicode_font = true;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);  // transparent cells
  return assets;
}

// Leaves non-default values behind before closing, so that the opening test has something to
// reset.
TextField closed_field() {
  TextField field = TextField::make("old text", 256);
  field.history = {"one", "two"};
  field.history_index = 0;
  field.chat_scroll = 30;
  field.unsent_line = "draft";
  field.preedit = "ime";
  field.dragging = true;
  field.close();
  return field;
}

TEST(ChatLine, OpeningResetsTheLineButKeepsTheHistory) {
  const auto now = TextField::Clock::now();
  TextField field = closed_field();
  // Opening with true starts a command: the slash is already typed, with the caret behind it and
  // nothing selected.
  chat_input::open(field, true, now);
  EXPECT_TRUE(field.open);
  EXPECT_FALSE(field.dragging || field.last_click);
  EXPECT_EQ(field.opened_at, now);
  EXPECT_EQ(field.text, "/");
  EXPECT_EQ(field.cursor, 1u);
  EXPECT_EQ(field.anchor, 1u);
  EXPECT_TRUE(field.preedit.empty() && field.unsent_line.empty());
  EXPECT_EQ(field.chat_scroll, 0u);
  // One past the newest of the two history entries, which means none is chosen.
  EXPECT_EQ(field.history_index, 2u);
  EXPECT_EQ(field.history.size(), 2u);
  field.insert_text("time", chat_input::kChatLineLimit);
  EXPECT_EQ(field.text, "/time");
  // Opened again without closing first: the text typed so far must go all the same.
  chat_input::open(field, false, now);
  EXPECT_EQ(field.text, "");
  EXPECT_EQ(field.cursor, 0u);
}

// Converted to stored order, since canvas.pixel returns stored values.
constexpr std::uint32_t kCaretStored = menu_draw::store_colour(0xFFD0D0D0);

TEST(ChatLine, BandCaretBlinkAndComposition) {
  const GuiAssets assets = blank_font();
  const auto opened = TextField::Clock::now();
  TextField field;
  chat_input::open(field, false, opened);
  field.insert_text("ab", chat_input::kChatLineLimit);  // the caret after 12 pixels

  const auto caret_at = [&](std::chrono::milliseconds since) {
    Canvas canvas(100, 40);
    chat_input::draw(field, canvas, &assets, opened + since);
    // The line's box starts at (4, 28); the caret column is 12 to the right.
    return canvas.pixel(4 + 12, 28) == kCaretStored;
  };
  // The caret is shown for 300 ms, then hidden for 300 ms, counted from the opening.
  EXPECT_TRUE(caret_at(0ms));
  EXPECT_TRUE(caret_at(299ms));
  EXPECT_FALSE(caret_at(300ms));
  EXPECT_FALSE(caret_at(599ms));
  EXPECT_TRUE(caret_at(600ms));

  Canvas band(100, 40);
  // Drawn in the caret's hidden phase, so the band is seen without it. On a canvas 40 high it
  // covers rows 26 to 37 and columns 2 to 97.
  chat_input::draw(field, band, &assets, opened + 300ms);
  EXPECT_EQ(band.pixel(2, 26) >> 24, 0x80u);  // the band: x 2, y H - 14, 96 wide, 12 high
  EXPECT_EQ(band.pixel(97, 37) >> 24, 0x80u);
  EXPECT_EQ(band.pixel(1, 26), 0u);
  EXPECT_EQ(band.pixel(2, 25), 0u);
  EXPECT_EQ(band.pixel(98, 30), 0u);

  field.preedit = "xy";
  Canvas composing(100, 40);
  chat_input::draw(field, composing, &assets, opened);
  // At this moment the caret would be shown, but a composition replaces it with a white underline
  // below its own 12 pixels, columns 16 to 27.
  EXPECT_NE(composing.pixel(4 + 12, 28), kCaretStored);
  for (const std::int32_t x : {4 + 12, 4 + 23}) EXPECT_EQ(composing.pixel(x, 28 + 10), 0xFFFFFFFFu) << x;
  EXPECT_NE(composing.pixel(4 + 24, 38), 0xFFFFFFFFu);

  // A selection is marked in blue whether or not the line is focused.
  field.preedit.clear();
  // With the cursor at 2 this selects both letters: 12 columns, rows 28 to 37.
  field.anchor = 0;
  Canvas selected(100, 40);
  chat_input::draw(field, selected, &assets, opened + 300ms);
  EXPECT_EQ(selected.pixel(4, 28), menu_draw::store_colour(0xFFFF0000));
  EXPECT_EQ(selected.pixel(4 + 11, 37), menu_draw::store_colour(0xFFFF0000));
}

}  // namespace
}  // namespace loam
