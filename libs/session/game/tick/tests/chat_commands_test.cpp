/*
 * Tests the chat commands for game mode, weather, seed and time on small games built in memory.
 * Most tests call the chat_commands functions directly, handing them records and reads made from
 * the game, then compare the newest feedback entry with the game state the command should have
 * changed or left alone. The clock tests start from clock_game, which switches commands on and
 * sets up one clock, and adjust its world tables to reach each refusal. The last test sends a time
 * command through the input phase instead, so the route from a queued input to the clock is
 * covered too.
 */
#include "session/game/tick/chat_commands.h"

#include <gtest/gtest.h>

#include "core/random.h"
#include "session/game/state/restore.h"
#include "session/game/state/tests/actions_test_support.h"
#include "session/game/state/time_command.h"
#include "session/game/tick/input_phase.h"

namespace loam {
namespace {

using testing::ActionGame;

constexpr ChatKind kCommandsOff = ChatKind::CommandsNotAvailable;
// The general refusal: bad durations, negative times, too low a rate and lookups with nothing to
// name in the answer all end in this kind.
constexpr ChatKind kInvalid = ChatKind::UnrecognisedCommand;

ResourceId chat_commands_id(std::string_view path) { return ResourceId{"voxelmoor", std::string(path)}; }

// Commands on, one clock "voxelmoor:overworld" at `total` that came from a saved document (or was
// defaulted), declared and the dimension's default; then `change` made to the tables.
ActionGame clock_game(std::int64_t total, bool saved = true, const std::function<void(WorldTables&)>& change = {}) {
  WorldTables tables;
  tables.world_clock_definitions = Shared<TimelineIdSet>::make(TimelineIdSet{chat_commands_id("overworld")});
  tables.default_clock = chat_commands_id("overworld");
  tables.dimension_id = Shared<std::string>::make("voxelmoor:overworld");
  // Runs after the defaults above, so a change can replace or reset any of them, and before the
  // game is built from the tables.
  if (change) change(tables);
  ActionGame t = ActionGame::make({}, std::move(tables));
  // Without this the time commands would be answered with kCommandsOff before any clock is looked
  // at.
  restore::set_commands_allowed(t.game.restores, t.game.setup, true);
  // The half partial tick is there to be noticed: pausing keeps it at 0.5, while setting the time
  // clears it to 0.
  t.game.restores.world_clocks = ClockStates{{DimensionId{"voxelmoor", "overworld"}, ClockState{total, 0.5f, 1.0f}}};
  // Only the presence of a source separates a saved clock from a defaulted one in these tests.
  t.game.setup.clock_source =
      saved ? std::optional{std::vector<std::uint8_t>{1}} : std::optional<std::vector<std::uint8_t>>{};
  return t;
}

// For saved clocks with changed tables. A null function pointer passed as the change becomes an
// empty std::function, which clock_game skips.
ActionGame clock_game_with(std::int64_t total, const std::function<void(WorldTables&)>& change) {
  return clock_game(total, true, change);
}

// Needs world_clocks to be set and not empty, since it dereferences begin(). The case that empties
// the clock states therefore checks only the answer.
const ClockState& clock(const ActionGame& t) { return t.game.restores.world_clocks->begin()->second; }

void set_game_mode(ActionGame& t, GameMode mode) {
  chat_commands::game_mode(CommandRecords(t.game), BlockReads(t.game), t.game.player, t.game.survival.flags, mode);
}

// Three refused commands and the seed each leave one entry, in call order, so the log index tells
// which command answered.
TEST(ChatCommands, CommandsOffRefuseAllButTheSeed) {
  ActionGame t = ActionGame::make();
  t.game.restores.world_seed = -42;
  t.game.driver.ticks_completed = 7;
  set_game_mode(t, GameMode::Creative);
  chat_commands::weather(CommandRecords(t.game), input::Weather{InputKind::SetWeather, 0, 0, WeatherKind::Rain});
  chat_commands::time(CommandRecords(t.game), TimeCommand{std::nullopt, TimeQueryGameTime{}});
  chat_commands::seed(CommandRecords(t.game));
  const std::vector<ChatEntry>& log = *t.game.messages.command_feedback;
  ASSERT_EQ(log.size(), 4u);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(log[i].kind, kCommandsOff);
  EXPECT_EQ(log[3].kind, ChatKind::Seed);
  EXPECT_EQ(log[3].number, -42);
  // Entries are stamped with the tick in progress, one past the completed count: 7 completed gives
  // 8.
  for (const ChatEntry& entry : log) EXPECT_EQ(entry.stamp, 8u);
  EXPECT_EQ(t.game.player.game_mode, GameMode::Survival);

  // With no known seed there is no number to report, and the seed command falls back to the
  // general refusal.
  t.game.restores.world_seed.reset();
  chat_commands::seed(CommandRecords(t.game));
  EXPECT_EQ(t.last_answer().kind, kInvalid);
}

TEST(ChatCommands, GameModeKeepsThePreviousModesAndTheFlyingRules) {
  ActionGame t = ActionGame::make();
  restore::set_commands_allowed(t.game.restores, t.game.setup, true);
  set_game_mode(t, GameMode::Survival);  // the current mode: no answer
  EXPECT_TRUE(t.game.messages.command_feedback->empty());

  // A held button and mining progress are set up first so that the mode change has something to
  // clear.
  t.game.player.actions.attack_held = 1;
  t.game.player.mining = loam::testing::breaking_at({0, 63, 0}, 0.3f);
  set_game_mode(t, GameMode::Spectator);
  // The last two entries follow the change: survival to spectator gives 0, 3, and the later step
  // from spectator to creative gives 3, 1.
  EXPECT_EQ(t.game.player.actions.previous_modes, (std::array<std::uint8_t, 4>{1, 0, 0, 3}));
  EXPECT_EQ(t.game.player.flying, 1);
  EXPECT_EQ(t.game.player.actions.attack_held, 0);
  EXPECT_FALSE(t.game.player.mining.breaking());
  // The published view has to carry the new mode as well as the player.
  EXPECT_EQ(t.game.published_view()->flags.game_mode, GameMode::Spectator);
  EXPECT_EQ(t.last_answer().kind, ChatKind::GameModeSet);
  EXPECT_EQ(t.last_answer().game_mode, GameMode::Spectator);

  // Creative keeps flying while the player floats, and stops on the ground: the body's box is free
  // and the block below the feet is not.
  t.game.player.position = {0.5, 66.0, 0.5};
  set_game_mode(t, GameMode::Creative);
  EXPECT_EQ(t.game.player.actions.previous_modes, (std::array<std::uint8_t, 4>{1, 0, 3, 1}));
  EXPECT_EQ(t.game.player.flying, 1);
  // The detour through spectator is needed because a command for the current mode does nothing. It
  // makes the next line a real change to creative, this time decided from the ground.
  set_game_mode(t, GameMode::Spectator);
  t.game.player.position = {0.5, 64.0, 0.5};  // on the stone floor
  set_game_mode(t, GameMode::Creative);
  EXPECT_EQ(t.game.player.flying, 0);
  EXPECT_EQ(t.game.player.actions.previous_modes, (std::array<std::uint8_t, 4>{1, 0, 3, 1}));
  set_game_mode(t, GameMode::Adventure);
  EXPECT_EQ(t.game.player.flying, 0);
}

TEST(ChatCommands, WeatherNeedsItsSavedStateAndARealDuration) {
  ActionGame t = ActionGame::make();
  restore::set_commands_allowed(t.game.restores, t.game.setup, true);
  // The fields after the kind are a flag for a given duration, the duration itself and the
  // weather. No weather state has been loaded yet, so even a valid request is refused.
  chat_commands::weather(CommandRecords(t.game), input::Weather{InputKind::SetWeather, 0, 0, WeatherKind::Rain});
  EXPECT_EQ(t.last_answer().kind, ChatKind::WeatherDataUnavailable);

  // The source counts as present although the optional assigned here holds no document, so the
  // commands below get past the check for missing data.
  t.game.setup.weather_source = std::optional<NbtRoot>{};
  t.game.setup.weather = WeatherState{500, 0, 0, false, false};
  // The flag is 1 here, so a duration of 0 is a real value and is refused like the negative ones.
  // With the flag at 0 the same number is ignored and a duration is drawn.
  for (std::int32_t duration : {0, -5, INT32_MIN}) {
    chat_commands::weather(CommandRecords(t.game),
                           input::Weather{InputKind::SetWeather, 1, duration, WeatherKind::Clear});
    EXPECT_EQ(t.last_answer().kind, kInvalid) << duration;
  }
  EXPECT_EQ(*t.game.setup.weather, (WeatherState{500, 0, 0, false, false}));

  // Rain and thunder share the given duration and the clear time drops to 0. A clear command does
  // the reverse, as the 700 at the end of this test shows.
  chat_commands::weather(CommandRecords(t.game), input::Weather{InputKind::SetWeather, 1, 900, WeatherKind::Thunder});
  EXPECT_EQ(*t.game.setup.weather, (WeatherState{0, 900, 900, true, true}));
  EXPECT_EQ(t.last_answer().kind, ChatKind::WeatherSet);
  EXPECT_EQ(t.last_answer().weather, WeatherKind::Thunder);

  // Without a duration one bounded draw from the world's random source sets both times.
  t.game.randoms.world_random = Lcg48Random(99);
  // A second generator with the same seed predicts the draw. Comparing the states afterwards
  // proves that the command drew exactly once, so a separate draw for each time would fail.
  Lcg48Random expected(99);
  const std::int32_t drawn = 12000 + expected.next_int(12001);
  chat_commands::weather(CommandRecords(t.game), input::Weather{InputKind::SetWeather, 0, 0, WeatherKind::Rain});
  EXPECT_EQ(*t.game.setup.weather, (WeatherState{0, drawn, drawn, true, false}));
  EXPECT_EQ(t.game.randoms.world_random.state(), expected.state());
  chat_commands::weather(CommandRecords(t.game), input::Weather{InputKind::SetWeather, 1, 700, WeatherKind::Clear});
  EXPECT_EQ(*t.game.setup.weather, (WeatherState{700, 0, 0, false, false}));
}

// Each case gives a starting total, one action, and the expected answer and total. Refusals and
// marker answers leave the entry's number at 0.
TEST(ChatCommands, TimeChangesAnswerByTheirEdgeCases) {
  struct Case {
    const char* name;
    std::int64_t total;
    TimeAction action;
    ChatKind kind;
    std::int64_t answered;  // the entry's number
    std::int64_t after;     // the clock's total afterwards
  };
  // A marker with a period moves the clock forward to its next occurrence. Night is 13000 in a
  // period of 24000: 30000 is 6000 into its period, so the clock goes to 24000 + 13000 = 37000,
  // while 40000 is already 16000 in and goes on to 48000 + 13000 = 61000. The timeline splits
  // 50000 into 2 repetitions and a position of 2000. Setting a negative time is refused, but
  // adding is clamped at both ends: 300 - 500 gives 0.
  const std::vector<Case> cases = {
      {"set to the same time", 100, TimeSetTicks{100}, ChatKind::ClockAlreadyAtTime, 100, 100},
      {"set", 100, TimeSetTicks{250}, ChatKind::ClockSet, 250, 250},
      {"set below zero", 100, TimeSetTicks{-1}, kInvalid, 0, 100},
      {"add below zero", 300, TimeAddTicks{-500}, ChatKind::ClockSet, 0, 0},
      {"add", 300, TimeAddTicks{45}, ChatKind::ClockSet, 345, 345},
      {"add saturates", INT64_MAX - 1, TimeAddTicks{10}, ChatKind::ClockSet, INT64_MAX, INT64_MAX},
      {"marker ahead in the period", 30000, TimeSetMarker{chat_commands_id("night")}, ChatKind::TimeMarker, 0, 37000},
      {"marker behind in the period", 40000, TimeSetMarker{chat_commands_id("night")}, ChatKind::TimeMarker, 0, 61000},
      {"marker reached", 37000, TimeSetMarker{chat_commands_id("night")}, ChatKind::TimeMarker, 0, 37000},
      {"absolute marker", 5, TimeSetMarker{chat_commands_id("dawn")}, ChatKind::TimeMarker, 0, 1000},
      {"query", 1234, TimeQueryTime{}, ChatKind::ClockQuery, 1234, 1234},
      {"timeline position", 50000, TimeQueryMarker{chat_commands_id("day"), false}, ChatKind::TimelineQuery, 2000,
       50000},
      {"timeline repetitions", 50000, TimeQueryMarker{chat_commands_id("day"), true}, ChatKind::TimelineQuery, 2,
       50000},
      {"rate too low", 10, TimeRate{0.000001f}, kInvalid, 0, 10},
  };
  for (const Case& c : cases) {
    ActionGame t = clock_game_with(c.total, [](WorldTables& tables) {
      // Markers are keyed by clock and marker together. Night repeats every 24000 ticks; dawn has
      // no period, so its 1000 is an absolute time.
      tables.time_markers = Shared<TimeMarkerMap>::make(
          TimeMarkerMap{{{chat_commands_id("overworld"), chat_commands_id("night")}, TimeMarker{24000, 13000}},
                        {{chat_commands_id("overworld"), chat_commands_id("dawn")}, TimeMarker{{}, 1000}}});
      tables.timelines = Shared<TimelineMap>::make(
          TimelineMap{{chat_commands_id("day"), TimelineClock{chat_commands_id("overworld"), 24000}}});
    });
    // No clock is named, so the command works on the default clock from the tables.
    chat_commands::time(CommandRecords(t.game), TimeCommand{std::nullopt, c.action});
    ASSERT_EQ(t.game.messages.command_feedback->size(), 1u) << c.name;
    EXPECT_EQ(t.last_answer().kind, c.kind) << c.name;
    EXPECT_EQ(t.last_answer().number, c.answered) << c.name;
    EXPECT_EQ(clock(t).total_ticks, c.after) << c.name;
    if (c.kind == ChatKind::TimeMarker) {
      // True just for the case that starts at 37000, where night is already reached and the clock
      // stays put.
      EXPECT_EQ(t.last_answer().already, c.total == c.after) << c.name;
      // The expected marker is picked by the first letter of the case name: among the marker cases
      // only "absolute marker" starts with an a. Renaming a marker case can break this check.
      EXPECT_EQ(*t.last_answer().marker, c.name[0] == 'a' ? "voxelmoor:dawn" : "voxelmoor:night") << c.name;
    }
  }

  ActionGame t = clock_game(10);
  chat_commands::time(CommandRecords(t.game), TimeCommand{std::nullopt, TimeRate{1000.0f}});
  EXPECT_EQ(t.last_answer().kind, ChatKind::ClockRateSet);
  EXPECT_FALSE(t.last_answer().already);
  EXPECT_EQ(clock(t).rate, 1000.0f);
  EXPECT_EQ(*t.last_answer().clock, "voxelmoor:overworld");
}

// A clock without a saved source refuses a command only if it would alter the clock. Resuming a
// running clock or adding 0 is therefore answered normally, while pausing or adding 50 is refused
// and leaves the clock as it was.
TEST(ChatCommands, DefaultedClocksAnswerQueriesButRefuseChanges) {
  ActionGame t = clock_game(100, false);
  chat_commands::time(CommandRecords(t.game), TimeCommand{std::nullopt, TimeQueryTime{}});
  EXPECT_EQ(t.last_answer().kind, ChatKind::ClockQuery);
  chat_commands::time(CommandRecords(t.game), TimeCommand{std::nullopt, TimePause{}});
  EXPECT_EQ(t.last_answer().kind, ChatKind::ClockDataUnavailable);
  EXPECT_FALSE(clock(t).paused);
  chat_commands::time(CommandRecords(t.game), TimeCommand{std::nullopt, TimeAddTicks{50}});
  EXPECT_EQ(t.last_answer().kind, ChatKind::ClockDataUnavailable);
  EXPECT_EQ(clock(t).total_ticks, 100);
  chat_commands::time(CommandRecords(t.game), TimeCommand{std::nullopt, TimeResume{}});  // already running
  EXPECT_EQ(t.last_answer().kind, ChatKind::ClockPausedOrResumed);
  EXPECT_FALSE(t.last_answer().pause);
  EXPECT_TRUE(t.last_answer().already);
  chat_commands::time(CommandRecords(t.game), TimeCommand{std::nullopt, TimeAddTicks{0}});  // no change is no refusal
  EXPECT_EQ(t.last_answer().kind, ChatKind::ClockSet);

  // The same pause on a saved clock succeeds and keeps the fraction of the tick already elapsed.
  ActionGame saved = clock_game(100);
  chat_commands::time(CommandRecords(saved.game), TimeCommand{std::nullopt, TimePause{}});
  EXPECT_EQ(saved.last_answer().kind, ChatKind::ClockPausedOrResumed);
  EXPECT_TRUE(saved.last_answer().pause);
  EXPECT_FALSE(saved.last_answer().already);
  EXPECT_TRUE(clock(saved).paused);
  EXPECT_EQ(clock(saved).partial_tick, 0.5f);
}

// Each case breaks one step of the lookup and checks which refusal answers and which id it names.
// A table that is absent and one that is present but empty give different kinds: timelines are
// unverified in the first case and not found in the second.
TEST(ChatCommands, TimeLooksUpItsClockTimelineAndMarkerInOrder) {
  struct Case {
    const char* name;
    // Changes the finished game, whereas the tables member below changes the world tables before
    // the game is built from them.
    void (*prepare)(LoadedGame&);
    TimeCommand command;
    ChatKind kind;
    // The id the answer names first, read from the field that holds it.
    Shared<std::string> ChatEntry::*named;
    std::string name_text;
    // Null leaves the tables of clock_game as they are, which already lack timelines and markers.
    void (*tables)(WorldTables&) = nullptr;
  };
  const std::vector<Case> cases = {
      {"game time",
       [](LoadedGame& g) { g.driver.game_time = 77; },
       {std::nullopt, TimeQueryGameTime{}},
       ChatKind::GameTimeQuery,
       &ChatEntry::clock,
       ""},
      {"game time of a clock",
       [](LoadedGame&) {},
       {chat_commands_id("overworld"), TimeQueryGameTime{}},
       kInvalid,
       &ChatEntry::clock,
       ""},
      {"undeclared clock",
       [](LoadedGame&) {},
       {chat_commands_id("moon"), TimeQueryTime{}},
       ChatKind::ClockNotFound,
       &ChatEntry::clock,
       "voxelmoor:moon"},
      {"no declared clocks",
       [](LoadedGame&) {},
       {chat_commands_id("overworld"), TimeQueryTime{}},
       kInvalid,
       &ChatEntry::clock,
       "",
       [](WorldTables& t) { t.world_clock_definitions.reset(); }},
      {"no default clock",
       [](LoadedGame&) {},
       {std::nullopt, TimeQueryTime{}},
       ChatKind::NoDefaultClock,
       &ChatEntry::dimension,
       "voxelmoor:overworld",
       [](WorldTables& t) { t.default_clock.reset(); }},
      {"no default clock, no dimension",
       [](LoadedGame&) {},
       {std::nullopt, TimeQueryTime{}},
       kInvalid,
       &ChatEntry::clock,
       "",
       [](WorldTables& t) {
         // The refusal for a missing default clock names the dimension. With the dimension gone
         // too, the answer becomes the general refusal.
         t.default_clock.reset();
         t.dimension_id.reset();
       }},
      {"no timelines",
       [](LoadedGame&) {},
       {std::nullopt, TimeQueryMarker{chat_commands_id("day"), false}},
       ChatKind::TimelinesUnverified,
       &ChatEntry::clock,
       ""},
      {"unknown timeline",
       [](LoadedGame&) {},
       {std::nullopt, TimeQueryMarker{chat_commands_id("day"), false}},
       ChatKind::TimelineNotFound,
       &ChatEntry::timeline,
       "voxelmoor:day",
       [](WorldTables& t) { t.timelines = Shared<TimelineMap>::make(); }},
      {"timeline of another clock",
       [](LoadedGame&) {},
       {std::nullopt, TimeQueryMarker{chat_commands_id("day"), false}},
       ChatKind::TimelineDoesNotUseClock,
       &ChatEntry::clock,
       "voxelmoor:overworld",
       [](WorldTables& t) {
         // The timeline exists but runs on the moon clock, so asking for it on the default
         // overworld clock is refused.
         t.timelines = Shared<TimelineMap>::make(
             TimelineMap{{chat_commands_id("day"), TimelineClock{chat_commands_id("moon"), 10}}});
       }},
      {"no markers",
       [](LoadedGame&) {},
       {std::nullopt, TimeSetMarker{chat_commands_id("noon")}},
       ChatKind::TimeMarkersUnverified,
       &ChatEntry::clock,
       ""},
      {"unknown marker",
       [](LoadedGame&) {},
       {std::nullopt, TimeSetMarker{chat_commands_id("noon")}},
       ChatKind::TimeMarker,
       &ChatEntry::clock,
       "voxelmoor:overworld",
       [](WorldTables& t) { t.time_markers = Shared<TimeMarkerMap>::make(); }},
      {"no clock state",
       [](LoadedGame& g) { g.restores.world_clocks = ClockStates{}; },
       {std::nullopt, TimeQueryTime{}},
       kInvalid,
       &ChatEntry::clock,
       ""},
  };
  for (const Case& c : cases) {
    ActionGame t = clock_game_with(5, c.tables);
    c.prepare(t.game);
    chat_commands::time(CommandRecords(t.game), c.command);
    ASSERT_EQ(t.game.messages.command_feedback->size(), 1u) << c.name;
    EXPECT_EQ(t.last_answer().kind, c.kind) << c.name;
    const Shared<std::string>& named = t.last_answer().*c.named;
    // An unset field reads as an empty string, so an empty name_text means that the answer names
    // nothing there.
    EXPECT_EQ(named ? *named : std::string(), c.name_text) << c.name;
  }

  // An unknown marker answers with the same kind as a successful one, so the not_found flag is
  // what tells them apart.
  ActionGame t = clock_game_with(5, [](WorldTables& tables) { tables.time_markers = Shared<TimeMarkerMap>::make(); });
  chat_commands::time(CommandRecords(t.game), TimeCommand{std::nullopt, TimeSetMarker{chat_commands_id("noon")}});
  EXPECT_FALSE(t.last_answer().already);
  EXPECT_TRUE(t.last_answer().not_found);  // the marker does not exist for the clock
}

// The command goes in as a queued input and takes effect when the input phase runs. Setting the
// time also clears the partial tick from 0.5 to 0, and the stamp is again one past the completed
// ticks, 3 + 1 = 4.
TEST(ChatCommands, TheTimeInputIsAppliedThroughTheInputLoop) {
  ActionGame t = clock_game(100);
  t.game.driver.ticks_completed = 3;
  t.push(PlayerInput(Shared<TimeCommand>::make(TimeCommand{std::nullopt, TimeSetTicks{6000}})));
  input_phase::run(t.game);
  EXPECT_EQ(clock(t).total_ticks, 6000);
  EXPECT_EQ(clock(t).partial_tick, 0.0f);
  EXPECT_EQ(t.last_answer().stamp, 4u);
}

}  // namespace
}  // namespace loam
