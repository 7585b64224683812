/*
 * Drives a single-line text field through insertion, keys, clicks and drawing, and checks the
 * text, cursor, anchor and preedit it is left with. The tests set those members directly where
 * that is shorter than typing. Cursor and anchor are byte offsets into UTF-8 text, with the
 * selection between them, while the length limit counts UTF-16 units. Submitted lines go into a
 * history that the arrow keys browse. Drawing is checked by single pixels, with text starting 4
 * pixels from the left edge and 6 from the top.
 */
#include "gui/text_field.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "gui/chat_input.h"
#include "gui/text_drawing.h"

namespace loam {
namespace {

using namespace std::chrono_literals;
using platform::KeyCode;
using Kind = TextFieldKeyResult::Kind;

TextField field_with(std::string_view text, std::size_t limit = 32) { return TextField::make(text, limit); }

TEST(TextField, InsertionFiltersAndCountsUtf16Units) {
  struct Case {
    std::string initial;
    std::string inserted;
    std::string expected;
  };
  const std::string thirty_one(31, 'x');
  // A character is added whole or not at all: with 31 of 32 units used, "a" fits but an emoji of
  // two units does not. Control characters are skipped without ending the walk. The section sign
  // literal is split because "\xA7c" would be read as one longer hex escape.
  const Case cases[] = {
      {thirty_one, "abc", thirty_one + "a"},
      {thirty_one, "\U0001F600", thirty_one},   // counts 2: nothing fits
      {thirty_one, "\U0001F600b", thirty_one},  // the walk ends at the first character that does not fit
      {"", "a\tb", "ab"},
      {"",
       "\xC2\xA7"
       "c",
       "c"},  // the section sign is dropped
      {"", "x\x7Fy\n", "xy"},
      {"", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC"},
  };
  for (const Case& c : cases) {
    TextField field = field_with(c.initial);
    field.insert_text(c.inserted, 32);
    EXPECT_EQ(field.text, c.expected) << fmt::format("{:?}", c.inserted);
    // The cursor ends after the inserted bytes; the accented letter and the euro sign move it by 2
    // + 3 = 5.
    EXPECT_EQ(field.cursor, field.text.size());
    EXPECT_EQ(field.anchor, field.cursor);
  }
}

TEST(TextField, InitialTextIsFilteredAndCut) {
  // Filtering comes before cutting: the newline uses up none of the 32 units, which leaves room
  // for 30 of the 40 letters.
  const TextField field = TextField::make("a\nb" + std::string(40, 'c'), 32);
  EXPECT_EQ(field.text, "ab" + std::string(30, 'c'));
  EXPECT_EQ(field.cursor, 32u);
  EXPECT_TRUE(field.open);
}

TEST(TextField, EmptyInsertionKeepsThePreeditAndAReplacementIgnoresTheSelectedUnits) {
  // The field is full at 5 units, so "x" fits only because the selected text it replaces is not
  // counted.
  TextField field = field_with("hello", 5);
  field.preedit = "ka";
  field.insert_text("", 5);
  EXPECT_EQ(field.preedit, "ka");
  // The first flag is the control modifier and the second is shift.
  field.handle_key(KeyCode::KeyA, true, false);
  EXPECT_EQ(field.preedit, "ka");  // select all keeps the composition
  field.insert_text("x", 5);
  EXPECT_EQ(field.text, "x");
  EXPECT_EQ(field.preedit, "");
}

TEST(TextField, DeletionKeysAndWordBoundaries) {
  TextField field = field_with("foo bar  ");
  // Going back, a word deletion takes the blanks first and then the word, so "bar  " goes at once.
  // Going forward, it takes the word and the blanks after it.
  field.handle_key(KeyCode::Backspace, true, false);
  EXPECT_EQ(field.text, "foo ");
  field.handle_key(KeyCode::Home, false, false);
  field.handle_key(KeyCode::Delete, true, false);
  EXPECT_EQ(field.text, "");

  field = field_with("ab\xC3\xA9");
  // One step removes the whole two-byte character and leaves no partial sequence.
  field.handle_key(KeyCode::Backspace, false, false);
  EXPECT_EQ(field.text, "ab");
  field.handle_key(KeyCode::Home, false, false);
  field.preedit = "x";
  field.handle_key(KeyCode::Backspace, false, false);
  EXPECT_EQ(field.text, "ab");
  EXPECT_EQ(field.preedit, "");  // an empty deletion still ends the composition

  field = field_with("one two");
  // With shift the anchor stays at 7 while the cursor moves to 4.
  field.handle_key(KeyCode::ArrowLeft, true, true);
  EXPECT_EQ(field.selected_text(), "two");
  field.handle_key(KeyCode::ArrowLeft, false, false);  // starts from the cursor, not the selection
  EXPECT_EQ(field.cursor, 3u);
  EXPECT_EQ(field.anchor, 3u);
  EXPECT_EQ(chat_input::word_boundary("foo bar", 0, true), 4u);
  EXPECT_EQ(chat_input::word_boundary("   ", 3, false), 0u);
}

TEST(TextField, EnterSubmitsTheNormalisedLineAndKeepsAHundredDistinctLines) {
  TextField field = field_with("  hello   world  ");
  EXPECT_EQ(field.handle_key(KeyCode::Enter, false, false), (TextFieldKeyResult{Kind::Submit, "hello world"}));
  EXPECT_FALSE(field.open);
  // The field still handles keys after it has closed. This line normalises to the one already
  // stored, so the history keeps a single entry.
  field.text = "hello\t world";
  EXPECT_EQ(field.handle_key(KeyCode::NumpadEnter, false, false).line, "hello world");
  EXPECT_EQ(field.history, std::vector<std::string>{"hello world"});
  // Unicode blanks are trimmed too. The empty line is submitted but not stored.
  field.text = " \xE3\x80\x80 ";  // ideographic space only
  EXPECT_EQ(field.handle_key(KeyCode::Enter, false, false), (TextFieldKeyResult{Kind::Submit, ""}));
  EXPECT_EQ(field.history.size(), 1u);

  for (int i = 0; i < 101; ++i) {
    field.text = fmt::format("line {}", i);
    field.handle_key(KeyCode::Enter, false, false);
  }
  ASSERT_EQ(field.history.size(), 100u);
  EXPECT_EQ(field.history.front(), "line 1");
  EXPECT_EQ(field.history.back(), "line 100");
  EXPECT_EQ(field.handle_key(KeyCode::Escape, false, false).kind, Kind::Cancel);
  EXPECT_EQ(field.handle_key(KeyCode::KeyT, false, false).kind, Kind::Continue);
}

TEST(TextField, HistoryBrowsingRestoresTheUnsentLine) {
  TextField field = field_with("");
  field.handle_key(KeyCode::ArrowUp, false, false);
  EXPECT_EQ(field.text, "");
  field.text = "draw";
  field.handle_key(KeyCode::Enter, false, false);
  // An index equal to the history size means that no stored line is being shown; from there, going
  // up keeps the unsent text for the way back.
  field.history_index = field.history.size();
  field.text = "dra";
  field.cursor = field.anchor = 3;
  field.handle_key(KeyCode::ArrowUp, false, false);
  EXPECT_EQ(field.text, "draw");
  field.handle_key(KeyCode::ArrowDown, false, false);
  EXPECT_EQ(field.text, "dra");
  EXPECT_EQ(field.cursor, 3u);
  // Below the unsent line there is nothing more, so the text stays.
  field.handle_key(KeyCode::ArrowDown, false, false);
  EXPECT_EQ(field.text, "dra");
}

TEST(TextField, DoubleClicksSelectTheWordUnderThePointerWithin250Ms) {
  const auto t0 = TextField::Clock::time_point{} + 1h;
  TextField field = field_with("foo bar");
  // The text starts at x = 4, so this is the point just after "foo ", at byte 4.
  const std::int32_t space_end = 4 + menu_draw::text_width(nullptr, "foo ");
  field.click_at(nullptr, 200, space_end, false, t0);
  EXPECT_EQ(field.cursor, 4u);
  // The selection runs to the word boundary on each side of the cursor. Byte 4 lies between the
  // words, so it reaches back to 0 and on to 7.
  field.click_at(nullptr, 200, space_end, false, t0 + 249ms);
  EXPECT_EQ(field.anchor, 0u);
  EXPECT_EQ(field.cursor, 7u);
  EXPECT_TRUE(field.dragging);

  // This click comes too late to pair with the previous one. The pointer is at byte 0, so the
  // selection goes forward over the word and its blank.
  field.click_at(nullptr, 200, 4 + 1, false, t0 + 1000ms);
  field.click_at(nullptr, 200, 4 + 1, false, t0 + 1249ms);
  EXPECT_EQ(field.selected_text(), "foo ");

  EXPECT_FALSE(field.register_click(t0 + 2000ms));
  // Exactly 250 ms is already too long. This click still becomes the new reference, so the next
  // one is 249 ms after it and counts as double.
  EXPECT_FALSE(field.register_click(t0 + 2250ms));
  EXPECT_TRUE(field.register_click(t0 + 2499ms));
  EXPECT_TRUE(field.register_click(t0 + 2000ms));  // a clock that went back counts as no time
}

TEST(TextField, ALongTextScrollsToKeepTheCursorVisible) {
  TextField field = field_with(std::string(30, 'w'));
  const std::int32_t visible = 40;
  // The result is the byte offset of the first character drawn, moved on until the text up to the
  // cursor is narrower than the space.
  const std::size_t start = field.scroll_start(nullptr, visible);
  EXPECT_GT(start, 0u);
  EXPECT_LT(menu_draw::text_width(nullptr, std::string_view(field.text).substr(start)), visible);
  field.handle_key(KeyCode::Home, false, false);
  EXPECT_EQ(field.scroll_start(nullptr, visible), 0u);
  // caret_x takes the full field width, which includes 4 pixels on each side, hence the added 8.
  EXPECT_EQ(field.caret_x(nullptr, visible + 8), 4);
}

// Stored pixel of a colour value.
std::uint32_t stored(std::uint32_t colour) { return menu_draw::store_colour(colour); }

TEST(TextField, DrawsBorderSelectionCaretAndPreedit) {
  TextField field = field_with("ab");
  field.anchor = 0;
  field.cursor = 1;
  Canvas canvas(100, 20);
  field.draw(canvas, nullptr, {0, 0, 100, 20}, true, "");
  EXPECT_EQ(canvas.pixel(0, 0), stored(0xFFFFFFFF));
  EXPECT_EQ(canvas.pixel(1, 1), stored(0xFF000000));
  const std::int32_t a = menu_draw::text_width(nullptr, "a");
  // The selection's blue under the text's first column's empty rows, the caret right after "a".
  EXPECT_EQ(canvas.pixel(4, 6 + 9), stored(0xFFFF0000));
  // The caret stands at the cursor, after the one selected byte, so it does not cover the
  // selection pixel tested above.
  EXPECT_EQ(canvas.pixel(4 + a, 6 + 9), stored(0xFFD0D0D0));

  // Without focus the border turns grey and the selection is not painted, although anchor and
  // cursor still differ.
  Canvas unfocused(100, 20);
  field.draw(unfocused, nullptr, {0, 0, 100, 20}, false, "");
  EXPECT_EQ(unfocused.pixel(0, 0), stored(0xFFA0A0A0));
  EXPECT_EQ(unfocused.pixel(4, 6 + 9), stored(0xFF000000));

  field.preedit = "k";
  // Ends the selection, so that its colour does not take part in the pixels checked next.
  field.anchor = field.cursor;
  Canvas composing(100, 20);
  field.draw(composing, nullptr, {0, 0, 100, 20}, true, "");
  EXPECT_EQ(composing.pixel(4 + a, 6 + 10), stored(0xFFFFFFFF));  // the underline, no caret
  EXPECT_NE(composing.pixel(4 + a, 6 + 9), stored(0xFFD0D0D0));
}

TEST(TextField, AFocusedEmptyFieldShowsThePlaceholderAndTheCaretAtZero) {
  const TextField field = field_with("");
  Canvas canvas(100, 20);
  field.draw(canvas, nullptr, {0, 0, 100, 20}, true, "Seed");
  EXPECT_EQ(canvas.pixel(4, 6), stored(0xFFD0D0D0));
  // Draws the placeholder alone at the origin as a reference. Shifted by 4 and 6, its 92 by 12
  // pixels lie inside the 100 by 20 field, and one grey pixel in the same place in both shows that
  // the text was drawn there.
  Canvas expected(92, 12);
  expected.draw_text_shadowed(nullptr, 0, 0, "Seed", 0x808080);
  bool grey = false;
  for (std::int32_t x = 0; x < 92; ++x) {
    for (std::int32_t y = 0; y < 12; ++y)
      grey |= expected.pixel(x, y) == stored(0xFF808080) && canvas.pixel(4 + x, 6 + y) == stored(0xFF808080);
  }
  EXPECT_TRUE(grey);
}

}  // namespace
}  // namespace loam
