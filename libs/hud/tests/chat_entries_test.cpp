/*
 * Checks how chat entries become the messages shown and how the GUI collects them. The text tests
 * hand single entries to `message_of` and compare text, error flag, marked byte ranges and click,
 * with and without a language table; one goes on to `click_at` to find the marked text on screen.
 * The `ChatView` tests work on a `GameGui`, which merges its own entries with the array published
 * by the game into `chat_view`, sorted by stamp and at most 100 long. Game stamps are moved on by
 * 200 in that merge, so the expected stamps differ from those passed in.
 */
#include <gtest/gtest.h>

#include <limits>

#include "hud/chat_hud.h"
#include "hud/game_gui.h"

namespace loam {
namespace {

// Everything beyond kind and stamp keeps its default, and the cases below rely on that: a flag
// they leave out has to count as false.
ChatEntry entry(ChatKind kind, std::uint64_t stamp = 0) {
  ChatEntry e;
  e.kind = kind;
  e.stamp = stamp;
  return e;
}

Shared<std::string> shared(std::string text) { return Shared<std::string>::make(std::move(text)); }

// Null assets mean there is no language table, so the built-in texts are what is compared. They
// are English sentences except for the respawn point, which shows its translation key.
TEST(ChatEntryText, EveryKindByItsTable) {
  struct Case {
    ChatEntry entry;
    std::string_view text;
    bool error;
  };
  // Each case starts from a fresh entry, so no field set for one row can reach another.
  const auto with = [](ChatKind kind, auto&& fill) {
    ChatEntry e = entry(kind);
    fill(e);
    return e;
  };
  // Flags choose between texts of one kind. For pausing, `pause` picks the direction and `already`
  // turns the result into an error: neither set gives "Resumed clock day", both give "already
  // paused". For a time marker `not_found` wins over `already`, which is why one row sets both.
  // Not every failure counts as an error: a failed screenshot is expected with the flag off.
  const Case cases[] = {
      {with(ChatKind::GameModeSet, [](ChatEntry& e) { e.game_mode = GameMode::Creative; }),
       "Set own game mode to Creative Mode", false},
      {entry(ChatKind::RespawnPointNotValid), "block.voxelmoor.spawn.not_valid", false},
      {with(ChatKind::ScreenshotFailed, [](ChatEntry& e) { e.error = shared("disk full"); }),
       "Couldn't save screenshot: disk full", false},
      {with(ChatKind::ChatLine, [](ChatEntry& e) { e.line = shared("hello world"); }), "<Player> hello world", false},
      {with(ChatKind::GameTimeQuery, [](ChatEntry& e) { e.number = -5; }), "The game time is -5 tick(s)", false},
      {with(ChatKind::ClockQuery, [](ChatEntry& e) { e.number = 7, e.clock = shared("day"); }),
       "Clock day is at 7 tick(s)", false},
      {with(ChatKind::ClockSet, [](ChatEntry& e) { e.number = 7, e.clock = shared("day"); }), "Set day to 7 tick(s)",
       false},
      {with(ChatKind::ClockAlreadyAtTime, [](ChatEntry& e) { e.number = 3, e.clock = shared("day"); }),
       "Clock day is already set to 3 tick(s)", true},
      {with(ChatKind::ClockPausedOrResumed, [](ChatEntry& e) { e.pause = e.already = true, e.clock = shared("day"); }),
       "Clock day is already paused", true},
      {with(ChatKind::ClockPausedOrResumed, [](ChatEntry& e) { e.clock = shared("day"); }), "Resumed clock day", false},
      {with(ChatKind::ClockPausedOrResumed, [](ChatEntry& e) { e.pause = true, e.clock = shared("day"); }),
       "Paused clock day", false},
      {with(ChatKind::ClockPausedOrResumed, [](ChatEntry& e) { e.already = true, e.clock = shared("day"); }),
       "Clock day is already running", true},
      {with(ChatKind::NoDefaultClock, [](ChatEntry& e) { e.dimension = shared("voxelmoor:the_end"); }),
       "There is no default clock in dimension voxelmoor:the_end", true},
      {entry(ChatKind::UnrecognisedCommand), "Unknown or incomplete command. See below for error", true},
      {entry(ChatKind::ClockDataUnavailable), "Cannot change the clock because its saved data is unavailable.", true},
      {with(ChatKind::ClockNotFound, [](ChatEntry& e) { e.clock = shared("x:y"); }),
       "Can't find element 'x:y' of type 'voxelmoor:world_clock'", true},
      {entry(ChatKind::TimeMarkersUnverified),
       "Cannot use time markers because the active timeline data could not be verified.", true},
      {with(ChatKind::WeatherSet, [](ChatEntry& e) { e.weather = WeatherKind::Thunder; }), "Set the weather to thunder",
       false},
      {entry(ChatKind::WeatherDataUnavailable), "Cannot change the weather because its saved data is unavailable.",
       true},
      {with(ChatKind::ClockRateSet, [](ChatEntry& e) { e.rate = 0.0005f, e.clock = shared("day"); }),
       "Set clock day rate to 5.0E-4", false},
      {with(ChatKind::ClockRateSet, [](ChatEntry& e) { e.already = true, e.rate = 1.0f, e.clock = shared("day"); }),
       "Clock day is already running at rate 1", true},
      {with(ChatKind::TimelineQuery, [](ChatEntry& e) { e.number = 4, e.timeline = shared("days"); }),
       "Timeline days is at 4 tick(s)", false},
      {with(ChatKind::TimelineQuery,
            [](ChatEntry& e) { e.repetitions = true, e.number = 4, e.timeline = shared("days"); }),
       "Timeline days has repeated 4 time(s)", false},
      {with(ChatKind::TimelineNotFound, [](ChatEntry& e) { e.timeline = shared("a:b"); }),
       "Can't find element 'a:b' of type 'voxelmoor:timeline'", true},
      {with(ChatKind::TimelineDoesNotUseClock,
            [](ChatEntry& e) { e.clock = shared("day"), e.timeline = shared("moon"); }),
       "Timeline moon does not use clock day", true},
      {entry(ChatKind::TimelinesUnverified),
       "Cannot query timelines because the active timeline data could not be verified.", true},
      {with(ChatKind::TimeMarker,
            [](ChatEntry& e) { e.already = e.not_found = true, e.clock = shared("day"), e.marker = shared("noon"); }),
       "Time marker noon does not exist for clock day", true},
      {with(ChatKind::TimeMarker,
            [](ChatEntry& e) { e.already = true, e.clock = shared("day"), e.marker = shared("noon"); }),
       "Clock day is already at time marker noon", true},
      {with(ChatKind::TimeMarker, [](ChatEntry& e) { e.clock = shared("day"), e.marker = shared("noon"); }),
       "Set day to time marker noon", false},
      {entry(ChatKind::CommandsNotAvailable), "Commands are not available yet.", false},
  };
  for (const Case& c : cases) {
    const ChatMessage message = chat_hud::message_of(nullptr, c.entry);
    // The kind is streamed as a number so that a mismatch names the row it came from.
    EXPECT_EQ(message.text, c.text) << static_cast<int>(c.entry.kind);
    EXPECT_EQ(message.error, c.error) << c.text;
    EXPECT_EQ(message.prefix_bytes, 0u) << c.text;
    EXPECT_FALSE(message.click) << c.text;
  }
}

TEST(ChatEntryText, TranslatedAndMarkedKinds) {
  GuiAssets assets;
  // The language entry replaces the built-in "<Player> ..." form; its first argument is the
  // player's name, its second the line.
  assets.language_table.emplace("chat.type.text", "%s: %s");
  assets.language_table.emplace("commands.seed.success", "The seed is %s!");
  ChatEntry line = entry(ChatKind::ChatLine);
  line.line = shared("hi");
  EXPECT_EQ(chat_hud::message_of(&assets, line).text, "Player: hi");

  ChatEntry seed = entry(ChatKind::Seed);
  seed.number = -42;
  const ChatMessage fallback = chat_hud::message_of(nullptr, seed);
  EXPECT_EQ(fallback.text, "Seed: [-42]");
  // Ranges are byte offsets with the end left out. In "Seed: [-42]" the bracket is byte 6, so the
  // digits with their sign are bytes 7 to 9; the brackets are shown but not marked.
  EXPECT_EQ(fallback.marked, (std::vector<ByteRange>{{7, 10}}));
  ASSERT_TRUE(fallback.click);
  EXPECT_EQ(*std::get<ChatClick::CopyText>(fallback.click->action).text, "-42");
  // The range follows the translated text: "The seed is " takes 12 bytes and the bracket one more,
  // so the number starts at 13.
  EXPECT_EQ(chat_hud::message_of(&assets, seed).marked, (std::vector<ByteRange>{{13, 16}}));

  ChatEntry debug = entry(ChatKind::DebugPauseOnLostFocus);
  debug.enabled = true;
  const ChatMessage notice = chat_hud::message_of(nullptr, debug);
  EXPECT_EQ(notice.text, "[Debug]: Pause on lost focus: enabled");
  // The prefix is "[Debug]:" with its colon, 8 bytes; the space after it is not counted.
  EXPECT_EQ(notice.prefix_bytes, 8u);

  ChatEntry shot = entry(ChatKind::ScreenshotSaved);
  shot.path = Shared<std::filesystem::path>::make("/tmp/shots/2026-01-01_12.00.00.png");
  const ChatMessage saved = chat_hud::message_of(nullptr, shot);
  EXPECT_EQ(saved.text, "Saved screenshot as 2026-01-01_12.00.00.png");
  // Only the file name is shown and marked, not its directory: "Saved screenshot as " is 20 bytes
  // and the name 23, which ends the range at 43.
  EXPECT_EQ(saved.marked, (std::vector<ByteRange>{{20, 43}}));
  ASSERT_TRUE(saved.click);
  EXPECT_TRUE(std::holds_alternative<ChatClick::OpenFile>(saved.click->action));
  // A path of bytes (POSIX) that are not UTF-8 is shown with the byte replaced; a Windows path is
  // UTF-16 and has no such bytes.
  if constexpr (sizeof(std::filesystem::path::value_type) == 1) {
    shot.path = Shared<std::filesystem::path>::make(std::string("/tmp/bad\xFF.png"));
    EXPECT_EQ(chat_hud::message_of(nullptr, shot).text, "Saved screenshot as bad\uFFFD.png");
  }
}

// Carries the marked range through to screen positions. The digits "42" are 12 wide, so they
// answer from x 44 up to but not including 56.
TEST(ChatEntryText, SeedDigitsAreTheClickableText) {
  GuiAssets assets;
  assets.force_unicode_font = true;  // every glyph 6 wide, the space 4
  assets.ascii_font_sheet = GuiImage::blank(128, 128);
  ChatEntry seed = entry(ChatKind::Seed, 500);
  seed.number = 42;
  const std::vector<ChatEntry> entries{seed};
  // "Seed: [" is 40 wide from x 4; the line's text runs from y 192 to 200.
  const auto copied = chat_hud::click_at(assets, entries, 0, 240, 4 + 40, 192);
  ASSERT_TRUE(copied);
  EXPECT_EQ(*std::get<ChatClick::CopyText>(copied->action).text, "42");
  // One pixel to the left is still the opening bracket, and 52 to the right of the line's start is
  // already the closing one; neither is marked.
  EXPECT_FALSE(chat_hud::click_at(assets, entries, 0, 240, 4 + 39, 192));
  EXPECT_FALSE(chat_hud::click_at(assets, entries, 0, 240, 4 + 52, 192));
}

GameGui fresh_gui() { return GameGui::make(Shared<GuiAssets>::make(), SoundSettings{}, std::nullopt); }

// Reads `line` of each entry without a check, so it is only for views filled with entries that
// have one, such as those from `named`.
std::vector<std::string> view_texts(const GameGui& gui) {
  std::vector<std::string> texts;
  for (const ChatEntry& e : *gui.chat_view) texts.push_back(*e.line);
  return texts;
}

ChatEntry named(std::string name, std::uint64_t stamp) {
  ChatEntry e = entry(ChatKind::ChatLine, stamp);
  e.line = shared(std::move(name));
  return e;
}

// `append_chat` keeps the stamps it is given, while `take_game_chat` shifts the game's by 200: 10
// and 500 become 210 and 700, on either side of the GUI's 210 and 300.
TEST(ChatView, MergesGameAndGuiEntriesByStamp) {
  GameGui gui = fresh_gui();
  gui.append_chat(named("U1", 210));
  gui.append_chat(named("U2", 300));
  // A key is put in place first, so that its absence afterwards proves the merge dropped it.
  gui.last_overlay_key = GuiRedrawKey{};
  const auto published =
      Shared<std::vector<ChatEntry>>::make(std::vector<ChatEntry>{named("G1", 10), named("G2", 500)});
  EXPECT_TRUE(gui.take_game_chat(published));
  EXPECT_FALSE(gui.last_overlay_key);
  // G1 at 10 becomes 210 and sorts before the GUI's entry of the same stamp.
  EXPECT_EQ(view_texts(gui), (std::vector<std::string>{"G1", "U1", "U2", "G2"}));
  EXPECT_EQ(gui.chat_view->front().stamp, 210u);
  // The same array again changes nothing; an equal copy is another array.
  gui.last_overlay_key = GuiRedrawKey{.width = 2};
  // The array is recognised by identity, not by its contents. Handing over the same one leaves the
  // view and the redraw key alone, which is what makes repeated calls cheap.
  EXPECT_FALSE(gui.take_game_chat(published));
  EXPECT_TRUE(gui.last_overlay_key);
  EXPECT_TRUE(gui.take_game_chat(Shared<std::vector<ChatEntry>>::make(*published)));

  const std::uint64_t max = std::numeric_limits<std::uint64_t>::max();
  // Adding 200 to max - 100 would wrap round to 99 and sort the entry first. The sum has to stop
  // at the largest value, which keeps the entry last.
  gui.take_game_chat(Shared<std::vector<ChatEntry>>::make(std::vector<ChatEntry>{named("late", max - 100)}));
  EXPECT_EQ(gui.chat_view->back().stamp, max);
  EXPECT_EQ(*gui.chat_view->back().line, "late");
}

// The limit holds in two places: the GUI's own history drops its oldest entry on the 101st, and
// the merged view is cut again to its newest 100.
TEST(ChatView, CapsAtOneHundred) {
  GameGui gui = fresh_gui();
  for (int i = 0; i < 101; ++i) gui.append_chat(named(std::to_string(i), 1000 + static_cast<std::uint64_t>(i)));
  EXPECT_EQ(gui.chat_history.size(), 100u);
  EXPECT_EQ(*gui.chat_history.front().line, "1");
  std::vector<ChatEntry> game;
  for (int i = 0; i < 80; ++i) game.push_back(named("g" + std::to_string(i), 900 + static_cast<std::uint64_t>(i)));
  gui.take_game_chat(Shared<std::vector<ChatEntry>>::make(std::move(game)));
  ASSERT_EQ(gui.chat_view->size(), 100u);
  // Game stamps become 1100 to 1179; the 100 newest of 180 start at the GUI's 1081.
  EXPECT_EQ(gui.chat_view->front().stamp, 1081u);
  // The view is made of all 80 game entries and the GUI's last 20, stamped 1081 to 1100. Stamp
  // 1100 occurs on both sides, and neither entry replaces the other.
  EXPECT_EQ(gui.chat_view->back().stamp, 1179u);
}

// The wanted value is passed in, not flipped inside, so each call negates the setting as it stands
// at that moment.
TEST(ChatView, PauseOnFocusLossNotices) {
  GameGui gui = fresh_gui();
  gui.toggle_pause_on_focus_loss(!gui.video.pause_on_lost_focus, 40);
  EXPECT_FALSE(gui.video.pause_on_lost_focus);
  EXPECT_TRUE(gui.video_dirty);
  // Cleared between the calls so that the second has to set it itself.
  gui.video_dirty = false;
  gui.toggle_pause_on_focus_loss(!gui.video.pause_on_lost_focus, 41);
  EXPECT_TRUE(gui.video.pause_on_lost_focus);
  EXPECT_TRUE(gui.video_dirty);
  ASSERT_EQ(gui.chat_view->size(), 2u);
  EXPECT_EQ(chat_hud::message_of(nullptr, (*gui.chat_view)[0]).text, "[Debug]: Pause on lost focus: disabled");
  EXPECT_EQ(chat_hud::message_of(nullptr, (*gui.chat_view)[1]).text, "[Debug]: Pause on lost focus: enabled");
  // These notices are given a tick and get the same shift of 200 as game entries, 41 + 200 = 241,
  // so both kinds sort on one scale.
  EXPECT_EQ((*gui.chat_view)[1].stamp, 241u);
}

}  // namespace
}  // namespace loam
