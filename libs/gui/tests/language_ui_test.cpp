/*
 * Drives the language screen without a window: its state is built from generated assets, and the
 * functions in language_ui are then called with window sizes and mouse positions. State flows from
 * the search text to the filtered rows, and from there to scroll position, scrollbar and
 * selection. Nearly all tests use one fixed window, so the expected numbers can be worked out by
 * hand from a 36 pixel header and 18 pixel rows.
 */
#include "gui/language_ui.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

namespace loam {
namespace {

using namespace std::chrono_literals;

// Codes are zero-padded, so l05 sorts before l10 and the number in a code is also its row in the
// unfiltered list.
GuiAssets assets_with(std::size_t count, std::string current = "en_us") {
  GuiAssets assets;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  for (std::size_t i = 0; i < count; ++i) {
    assets.languages[fmt::format("l{:02}", i)] = {fmt::format("Lang {}", i), fmt::format("Region {}", i), false};
  }
  assets.language_code = std::move(current);
  return assets;
}

constexpr std::int32_t kWidth = 400;
// The list gets the window height minus 89: 233 - 89 = 144, which is 8 * 18. A height of 89 leaves
// no list, which later tests use.
constexpr std::int32_t kHeight = 233;  // L = 144: eight rows

void type_search(LanguageScreen& state, std::string_view text) {
  state.search.insert_text(text, language_ui::kSearchLimit);
  // Inserting text changes only the field. This call brings scroll and selection in line with the
  // new search, as a keystroke would.
  language_ui::search_changed(state, kHeight);
}

TEST(LanguageScreen, BuildsSortedByUtf16UnitsWithTheCurrentLanguageNearTheMiddle) {
  GuiAssets assets = assets_with(0, "x\xEF\xBD\x81");
  // U+FF41 sorts after U+1F600 by UTF-8 bytes but before it by UTF-16 units.
  assets.languages["x\xF0\x9F\x98\x80"] = {"Emoji", "Land", false};
  assets.languages["x\xEF\xBD\x81"] = {"Wide", "Land", false};
  assets.languages["a"] = {"A", "Land", false};
  const LanguageScreen sorted = LanguageScreen::make(assets, kHeight);
  // U+1F600 begins with the UTF-16 unit D83D, which is below FF41, while its first UTF-8 byte F0
  // is above EF. Plain byte order would swap the last two entries.
  ASSERT_EQ(sorted.entries.size(), 3u);
  EXPECT_EQ(sorted.entries[1].code, "x\xF0\x9F\x98\x80");
  EXPECT_EQ(sorted.entries[2].code, "x\xEF\xBD\x81");
  EXPECT_EQ(sorted.selected_code, "x\xEF\xBD\x81");

  const LanguageScreen middle = LanguageScreen::make(assets_with(30, "l20"), kHeight);
  EXPECT_EQ(middle.scroll, 16u);  // 20 - 144 / 36
  const LanguageScreen last = LanguageScreen::make(assets_with(30, "l29"), kHeight);
  // Centring alone would give 29 - 4 = 25, but 30 rows with 8 visible allow at most 22.
  EXPECT_EQ(last.scroll, 22u);  // never past the last full page
  EXPECT_EQ(LanguageScreen::make(assets_with(30, "zz"), kHeight).selected_code, std::nullopt);
}

TEST(LanguageScreen, SearchMatchesNameThenRegionIgnoringCaseButNeverTheCode) {
  GuiAssets assets = assets_with(0);
  assets.languages["de_de"] = {"Deutsch", "Deutschland", false};
  // The name is split into two literals because the a after \xA7 would otherwise be read as
  // another hex digit. The cedilla keeps the name from matching "france", so the hit must come
  // from the upper-case region.
  assets.languages["fr_fr"] = {
      "Fran\xC3\xA7"
      "ais",
      "FRANCE", false};
  assets.languages["el_gr"] = {"\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC",
                               "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xAC\xCE\xB4\xCE\xB1", false};
  LanguageScreen state = LanguageScreen::make(assets, kHeight);
  type_search(state, "france");
  ASSERT_EQ(state.filtered().size(), 1u);
  EXPECT_EQ(state.filtered()[0]->code, "fr_fr");
  // The field is replaced directly, without search_changed, because filtered() works from the
  // current text.
  state.search = TextField::make("\xCE\x95\xCE\x9B\xCE\x9B", 32);  // upper-case Greek
  EXPECT_EQ(state.filtered().size(), 1u);
  // The text "de_" occurs only in a code, so it must find nothing.
  state.search = TextField::make("de_", 32);
  EXPECT_TRUE(state.filtered().empty());
}

TEST(LanguageScreen, ASearchMatchingNothingShowsNoRowsNoScrollbarAndNoSelection) {
  LanguageScreen state = LanguageScreen::make(assets_with(30, "l05"), kHeight);
  EXPECT_TRUE(language_ui::scrollbar_geometry(state, kWidth, kHeight).shown);
  type_search(state, "Lang 5");
  EXPECT_EQ(state.selected_code, std::nullopt);  // typing clears it even though l05 still matches
  type_search(state, "qqq");
  EXPECT_EQ(state.scroll, 0u);
  EXPECT_FALSE(language_ui::scrollbar_geometry(state, kWidth, kHeight).shown);
  // Moving the selection in an empty list must leave it unset.
  language_ui::select_relative(state, true, kHeight);
  EXPECT_EQ(state.selected_code, std::nullopt);
  EXPECT_FALSE(language_ui::entry_at(state, kWidth, kHeight, 200, 40));
}

TEST(LanguageScreen, HeldScrollbarWithTheListGoneEndsTheDrag) {
  LanguageScreen state = LanguageScreen::make(assets_with(30), kHeight);
  // The track starts at x = 340, so 341 lies on it.
  EXPECT_TRUE(language_ui::press_scrollbar(state, kWidth, kHeight, 200 + 141, 100));
  EXPECT_TRUE(state.scrollbar_held);
  type_search(state, "nothing matches");
  // With no rows left there is nothing to drag: the call reports false and also lets go of the
  // bar.
  EXPECT_FALSE(language_ui::drag_scrollbar(state, kWidth, kHeight, 150));
  EXPECT_FALSE(state.scrollbar_held);
  EXPECT_EQ(state.scroll, 0u);
}

TEST(LanguageScreen, ScrollbarGeometryAndDrag) {
  LanguageScreen state = LanguageScreen::make(assets_with(30), kHeight);
  const language_ui::ScrollbarGeometry bar = language_ui::scrollbar_geometry(state, kWidth, kHeight);
  ASSERT_TRUE(bar.shown);
  EXPECT_EQ(bar.track.x, 340);
  EXPECT_EQ(bar.track.height, 144);
  EXPECT_EQ(bar.thumb.height, 38);  // 144 * 144 / 540
  EXPECT_EQ(bar.thumb.y, 36);
  state.scrollbar_held = true;
  // The 30 rows are 540 pixels high and the thumb can travel 144 - 38 = 106. The mouse holds the
  // thumb by its middle, so the position is header 36, half a thumb 19 and half the travel 53,
  // which lands on half of the 22 scroll steps.
  EXPECT_TRUE(language_ui::drag_scrollbar(state, kWidth, kHeight, 36 + 19 + 53));  // halfway: 22 * 53 / 106
  EXPECT_EQ(state.scroll, 11u);
  language_ui::drag_scrollbar(state, kWidth, kHeight, 500);
  EXPECT_EQ(state.scroll, 22u);
  EXPECT_EQ(language_ui::scrollbar_geometry(state, kWidth, kHeight).thumb.y, 36 + 106);
  EXPECT_FALSE(language_ui::scrollbar_geometry(state, kWidth, 89).shown);
}

TEST(LanguageScreen, WheelSelectionAndHits) {
  LanguageScreen state = LanguageScreen::make(assets_with(30), kHeight);
  state.scroll = 5;
  // Positive amounts scroll up. Here 0.4 moves nothing, the following 0.7 moves one row, and a
  // large amount stops at the last page.
  language_ui::scroll_wheel(state, 0.4, kHeight);
  EXPECT_EQ(state.scroll, 5u);
  language_ui::scroll_wheel(state, 0.7, kHeight);
  EXPECT_EQ(state.scroll, 4u);
  language_ui::scroll_wheel(state, -100, kHeight);
  EXPECT_EQ(state.scroll, 22u);
  // A NaN amount must leave the position alone, since it cannot be turned into a row count.
  language_ui::scroll_wheel(state, std::nan(""), kHeight);
  EXPECT_EQ(state.scroll, 22u);

  // The third visible row at scroll 22 is entry 24, and a hit also selects it. Rows span 135
  // pixels either side of the middle; the left edge belongs to them and the right edge does not.
  EXPECT_TRUE(language_ui::entry_at(state, kWidth, kHeight, 200 - 135, 36 + 18 * 2));
  EXPECT_EQ(state.selected_code, "l24");
  EXPECT_FALSE(language_ui::entry_at(state, kWidth, kHeight, 200 + 135, 40));
  EXPECT_FALSE(language_ui::entry_at(state, kWidth, 89, 200, 40));

  state.selected_code = "l29";
  language_ui::select_relative(state, true, kHeight);
  EXPECT_EQ(state.selected_code, "l29");
  state.scroll = 0;
  language_ui::select_relative(state, false, kHeight);
  EXPECT_EQ(state.selected_code, "l28");
  // Row 28 is brought into view with the least movement, as the last of 8 visible rows: 28 - 7 =
  // 21.
  EXPECT_EQ(state.scroll, 21u);
}

TEST(LanguageScreen, DoubleClicksCountOnlyForTheSameCode) {
  const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
  const std::optional<menu::LastClick> last = menu::LastClick{"de_de", t0};
  EXPECT_TRUE(menu::is_double_click("de_de", t0 + 249ms, last));
  // The limit is exclusive: exactly 250 ms is already too late.
  EXPECT_FALSE(menu::is_double_click("de_de", t0 + 250ms, last));
  EXPECT_FALSE(menu::is_double_click("fr_fr", t0 + 10ms, last));
  EXPECT_FALSE(menu::is_double_click("de_de", t0, std::nullopt));
}

}  // namespace
}  // namespace loam
