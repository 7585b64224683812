#include "hud/chat_hud.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "gui/text_drawing.h"

namespace loam {
namespace {

TEST(MarkedFill, RecordsWhereTheArgumentLanded) {
  const auto seed = chat_hud::fill_marked("Seed: %s", "[42]");
  EXPECT_EQ(seed.text, "Seed: [42]");
  EXPECT_EQ(seed.ranges, (std::vector<std::pair<std::size_t, std::size_t>>{{6, 10}}));
  const auto twice = chat_hud::fill_marked("%1$s/%s", "ab");
  EXPECT_EQ(twice.text, "ab/ab");
  EXPECT_EQ(twice.ranges.size(), 2u);
  const auto other = chat_hud::fill_marked("%2$s", "x");
  EXPECT_EQ(other.text, "%2$s");
  EXPECT_TRUE(other.ranges.empty());
  const auto empty = chat_hud::fill_marked("Seed: %s", "");
  EXPECT_EQ(empty.text, "Seed: ");
  EXPECT_TRUE(empty.ranges.empty());
  EXPECT_EQ(chat_hud::fill_marked("bad %", "x").text, "bad %");
}

// Every glyph 6 wide, the space 4: the forced Unicode font without glyphs.
GuiAssets fixed_width_assets() {
  GuiAssets assets;
  assets.force_unicode_font = true;
  assets.ascii_font_sheet = GuiImage::blank(128, 128);  // transparent cells
  return assets;
}

StampedMessage message(std::string text, std::uint64_t stamp = 1000) {
  return {stamp, ChatMessage{.text = std::move(text), .prefix_bytes = 0, .error = false, .marked = {}, .click = {}}};
}

TEST(ChatLayout, DefaultsOpenAndFading) {
  const ChatOptions defaults;
  const ChatLineLayout closed = *chat_hud::line_layout(defaults, 240, 0, false);
  EXPECT_EQ(closed, (ChatLineLayout{.max_lines = 7,
                                    .width = 320,
                                    .bottom = 200,
                                    .line_height = 9,
                                    .text_offset = 8,
                                    .scale = 1.0f,
                                    .text_opacity = 1.0f,
                                    .background_opacity = 127}));
  const ChatLineLayout aged = *chat_hud::line_layout(defaults, 240, 190, false);
  EXPECT_FLOAT_EQ(aged.text_opacity, 0.25f);
  EXPECT_EQ(aged.background_opacity, 31);
  EXPECT_FLOAT_EQ(chat_hud::line_layout(defaults, 240, 199, false)->text_opacity, 0.0025f);
  EXPECT_EQ(chat_hud::line_layout(defaults, 240, 179, false)->text_opacity, 1.0f);
  ChatOptions dim;
  dim.text_opacity = 0.5;
  EXPECT_FLOAT_EQ(chat_hud::line_layout(dim, 240, 190, false)->text_opacity, 0.1375f);
  EXPECT_FALSE(chat_hud::line_layout(defaults, 240, 200, false));
  const ChatLineLayout open = *chat_hud::line_layout(defaults, 240, 200, true);
  EXPECT_EQ(open.max_lines, 20);
  EXPECT_EQ(open.text_opacity, 1.0f);

  ChatOptions odd;
  odd.scale = 0.5;
  odd.width = 0.5;
  odd.line_spacing = 1.0;
  const ChatLineLayout scaled = *chat_hud::line_layout(odd, 240, 0, false);
  EXPECT_EQ(scaled.width, 360);   // ceil(180 / 0.5)
  EXPECT_EQ(scaled.bottom, 400);  // floor(200 / 0.5)
  EXPECT_EQ(scaled.line_height, 18);
  EXPECT_EQ(scaled.text_offset, 12);
  EXPECT_EQ(scaled.max_lines, 3);
  for (const double scale : {0.0, 0.0009, -1.0}) {
    ChatOptions tiny;
    tiny.scale = scale;
    EXPECT_FALSE(chat_hud::line_layout(tiny, 240, 0, true)) << scale;
  }
  ChatOptions hidden;
  hidden.visible = false;
  EXPECT_FALSE(chat_hud::line_layout(hidden, 240, 0, true));
}

// The bottom is computed in floats, so no canvas height overflows it.
TEST(ChatLayout, BottomAtTheEndsOfTheHeightRange) {
  const ChatOptions defaults;
  EXPECT_EQ(chat_hud::line_layout(defaults, INT32_MIN, 0, false)->bottom, INT32_MIN);
  EXPECT_EQ(chat_hud::line_layout(defaults, INT32_MIN + 39, 0, true)->bottom, INT32_MIN);
  EXPECT_EQ(chat_hud::line_layout(defaults, 0, 0, false)->bottom, -40);
  EXPECT_EQ(chat_hud::line_layout(defaults, INT32_MAX, 0, false)->bottom, INT32_MAX);
}

std::vector<std::string> texts_of(const std::vector<WrappedLine>& lines) {
  std::vector<std::string> texts;
  for (const WrappedLine& line : lines) texts.push_back(line.text);
  return texts;
}

TEST(ChatWrap, BreaksAtSpacesAndOverflow) {
  const GuiAssets assets = fixed_width_assets();
  // "aaa" is 18 wide, "aaa bbb" 40.
  const auto words = chat_hud::wrap_text(&assets, "aaa bbb", 30, 0);
  EXPECT_EQ(texts_of(words), (std::vector<std::string>{"aaa", "bbb"}));
  EXPECT_EQ(words[1].start, 4u);
  EXPECT_EQ(texts_of(chat_hud::wrap_text(&assets, "abcdefgh", 30, 0)), (std::vector<std::string>{"abcde", "fgh"}));
  // The space that overflows a full line without spaces is dropped.
  EXPECT_EQ(texts_of(chat_hud::wrap_text(&assets, "abcde fg", 30, 0)), (std::vector<std::string>{"abcde", "fg"}));
  EXPECT_EQ(texts_of(chat_hud::wrap_text(&assets, "ab\ncd", 300, 0)), (std::vector<std::string>{"ab", "cd"}));
  EXPECT_EQ(texts_of(chat_hud::wrap_text(&assets, "", 300, 0)), (std::vector<std::string>{""}));
  // Wider than the line on its own: a line of its own.
  EXPECT_EQ(texts_of(chat_hud::wrap_text(&assets, "abc", 1, 0)), (std::vector<std::string>{"a", "b", "c"}));
  // Prefix characters are one wider and their count follows the cuts.
  const auto prefixed = chat_hud::wrap_text(&assets, "aa bb cc", 20, 5);
  EXPECT_EQ(texts_of(prefixed), (std::vector<std::string>{"aa", "bb", "cc"}));
  EXPECT_EQ(prefixed[0].prefix_bytes, 2u);
  EXPECT_EQ(prefixed[1].prefix_bytes, 2u);
  EXPECT_EQ(prefixed[2].prefix_bytes, 0u);
  EXPECT_EQ(prefixed[2].start, 6u);
  EXPECT_EQ(chat_hud::wrap_text(&assets, std::string(20000, 'a'), 1 << 30, 0)[0].text.size(),
            chat_hud::kMaxWrappedCharacters);
}

TEST(ChatLines, ScrollAndCap) {
  GuiAssets assets = fixed_width_assets();
  std::vector<StampedMessage> messages;
  for (int i = 0; i < 30; ++i) messages.push_back(message(std::to_string(i)));
  const ChatLines open = *chat_hud::build_lines(assets, messages, 1000, true, 25, 240);
  EXPECT_EQ(open.largest_scroll, 10u);
  ASSERT_EQ(open.lines.size(), 20u);
  EXPECT_EQ(open.lines.front().text, "19");  // lines 10 to 29 counted from the bottom
  EXPECT_EQ(open.lines.back().text, "0");
  const ChatLines closed = *chat_hud::build_lines(assets, messages, 1000, false, 25, 240);
  ASSERT_EQ(closed.lines.size(), 7u);
  EXPECT_EQ(closed.lines.front().text, "29");
  EXPECT_EQ(closed.largest_scroll, 0u);
  // Old messages are gone while closed; a stamp from the future has age 0.
  EXPECT_TRUE(chat_hud::build_lines(assets, messages, 1200, false, 0, 240)->lines.empty());
  EXPECT_EQ(chat_hud::build_lines(assets, messages, 10, false, 0, 240)->lines.size(), 7u);
  assets.chat_options.visible = false;
  EXPECT_FALSE(chat_hud::build_lines(assets, messages, 1000, true, 0, 240));
}

TEST(ChatLines, MarkedRangesFollowTheWrap) {
  const GuiAssets assets = fixed_width_assets();
  StampedMessage seed = message("Seed: [1234567890]");
  seed.message.marked = {{7, 17}};
  seed.message.click = ChatClick{ChatClick::CopyText{Shared<std::string>::make("1234567890")}};
  GuiAssets narrow = assets;
  narrow.chat_options.width = 0.0;  // 40 wide
  const ChatLines lines = *chat_hud::build_lines(narrow, std::span(&seed, 1), 1000, true, 0, 240);
  ASSERT_EQ(lines.lines.size(), 3u);  // bottom first
  EXPECT_EQ(lines.lines[2].text, "Seed:");
  EXPECT_TRUE(lines.lines[2].marked.empty());
  EXPECT_EQ(lines.lines[1].text, "[12345");
  EXPECT_EQ(lines.lines[1].marked, (std::vector<ByteRange>{{1, 6}}));
  EXPECT_EQ(lines.lines[0].text, "67890]");
  EXPECT_EQ(lines.lines[0].marked, (std::vector<ByteRange>{{0, 5}}));
  EXPECT_TRUE(lines.lines[0].click);
}

TEST(ChatClickTest, OnlyMarkedTextAnswers) {
  const GuiAssets assets = fixed_width_assets();
  StampedMessage seed = message("Seed: [42]");
  seed.message.marked = {{7, 9}};
  seed.message.click = ChatClick{ChatClick::CopyText{Shared<std::string>::make("42")}};
  const std::vector<StampedMessage> messages{seed, message("later")};
  // The seed is the second line from the bottom: g = 200 - 9, text from y 183 to 191; x from 4.
  const std::int32_t digits_x = 4 + 40;  // "Seed: [" is 5 * 6 + 4 + 6 wide
  const auto hit = chat_hud::click_at(assets, messages, 0, 240, digits_x + 1, 185);
  ASSERT_TRUE(hit);
  EXPECT_EQ(*std::get<ChatClick::CopyText>(hit->action).text, "42");
  EXPECT_FALSE(chat_hud::click_at(assets, messages, 0, 240, digits_x - 2, 185));   // the bracket
  EXPECT_FALSE(chat_hud::click_at(assets, messages, 0, 240, digits_x + 1, 194));   // the line below
  EXPECT_FALSE(chat_hud::click_at(assets, messages, 0, 240, digits_x + 12, 185));  // the closing bracket
}

// Every glyph an 8 by 8 block of ink, 6 apart: the colours show wherever text is drawn.
GuiAssets block_font() {
  GuiAssets assets = fixed_width_assets();
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  for (std::uint32_t y = 0; y < 128; ++y)
    for (std::uint32_t x = 0; x < 128; ++x) assets.ascii_font_sheet.set_rgba(x, y, 0xFFFFFFFFu);
  return assets;
}

// The colour argument (red in the low byte) of a stored pixel, without alpha.
std::uint32_t colour_at(const Canvas& canvas, std::int32_t x, std::int32_t y) {
  return menu_draw::store_colour(canvas.pixel(x, y)) & 0xFFFFFFu;
}

TEST(ChatDraw, BackgroundsSideBarAndColours) {
  const GuiAssets assets = block_font();
  StampedMessage error = message("ab", 1000);
  error.message.error = true;
  StampedMessage debug = message("[D]: x", 1000);
  debug.message.prefix_bytes = 4;
  const std::vector<StampedMessage> messages{debug, error};
  Canvas canvas(427, 240);
  EXPECT_EQ(chat_hud::draw(canvas, assets, messages, 1000, false, 0), 0u);
  // The newest line sits on y 191 to 199: background to x 331, the side bar over x 0 and 1.
  EXPECT_EQ(canvas.pixel(331, 191), 127u << 24);
  EXPECT_EQ(canvas.pixel(332, 191), 0u);
  EXPECT_EQ(canvas.pixel(331, 190), 127u << 24);  // the line above
  EXPECT_EQ(canvas.pixel(331, 181), 0u);
  EXPECT_EQ(colour_at(canvas, 1, 195), chat_hud::kSideBarColour);
  EXPECT_EQ(canvas.pixel(1, 195) >> 24, 255u);
  // Text at (4, 192), its shadow one pixel right and down.
  EXPECT_EQ(colour_at(canvas, 4, 192), chat_hud::kErrorColour);
  EXPECT_EQ(colour_at(canvas, 4 + 14, 192 + 8), chat_hud::kErrorShadow);  // below the last glyph
  // The prefix of the older line is bold in the prefix colour; the rest in the normal colour.
  EXPECT_EQ(colour_at(canvas, 4, 183), chat_hud::kPrefixColour);
  EXPECT_EQ(colour_at(canvas, 4 + 4 * 7 + 4 + 1, 183), chat_hud::kTextColour);
  // Nothing once the messages are old.
  Canvas late(427, 240);
  EXPECT_EQ(chat_hud::draw(late, assets, messages, 1200, false, 0), 0u);
  EXPECT_TRUE(std::ranges::all_of(late.pixels, [](std::uint32_t p) { return p == 0; }));
}

TEST(ChatDraw, HalfScaleDrawsThroughAScaledLine) {
  GuiAssets assets = block_font();
  assets.chat_options.scale = 0.5;
  const std::vector<StampedMessage> messages{message("ab", 1000)};
  Canvas canvas(427, 240);
  chat_hud::draw(canvas, assets, messages, 1000, false, 0);
  // Bottom 400 in chat units: the text line at (2, 196), 10 rows halved to 5.
  EXPECT_EQ(colour_at(canvas, 2, 196), chat_hud::kTextColour);
  EXPECT_EQ(canvas.pixel(2, 195) >> 24, 127u);                  // background, no text
  EXPECT_EQ(colour_at(canvas, 8, 200), chat_hud::kTextShadow);  // source (12, 8): the shadow row
  EXPECT_EQ(canvas.pixel(9, 196) >> 24, 127u);                  // past ceil((14 + 2) / 2) columns
  EXPECT_EQ(canvas.pixel(8, 201), 0u);
}

TEST(ChatDraw, FileLinksAreUnderlined) {
  const GuiAssets assets = block_font();
  StampedMessage shot = message("as shot.png", 1000);
  shot.message.marked = {{3, 11}};
  shot.message.click = ChatClick{ChatClick::OpenFile{Shared<std::filesystem::path>::make("shot.png")}};
  Canvas canvas(427, 240);
  chat_hud::draw(canvas, assets, std::span(&shot, 1), 1000, false, 0);
  // "as " is 16 wide; the underline runs under the name at y 192 + 8.
  EXPECT_EQ(colour_at(canvas, 4 + 16, 200), 0xFFFFFFu);
  EXPECT_EQ(colour_at(canvas, 4 + 16 + 8 * 6 - 1, 200), 0xFFFFFFu);
  EXPECT_NE(colour_at(canvas, 4 + 15, 200), 0xFFFFFFu);
}

TEST(ChatRate, PlainAndScientific) {
  const std::pair<float, std::string_view> cases[] = {
      {0.0005f, "5.0E-4"}, {0.00015f, "1.5E-4"}, {0.0f, "0.0E0"},   {1.0f, "1"},
      {2.25f, "2.25"},     {0.5f, "0.5"},        {0.001f, "0.001"},
  };
  for (const auto& [rate, text] : cases) EXPECT_EQ(chat_hud::rate_text(rate), text) << rate;
}

}  // namespace
}  // namespace loam
