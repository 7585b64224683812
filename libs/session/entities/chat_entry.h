#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/shared.h"
#include "session/residency/game_mode.h"
#include "session/entities/weather_levels.h"

namespace loam {

// What a chat entry says; the in-game interface turns the kind and its data into text.
enum class ChatKind : std::uint8_t {
  GameModeSet = 0,
  RespawnPointNotValid = 1,
  DebugPauseOnLostFocus = 2,
  ScreenshotSaved = 3,
  ScreenshotFailed = 4,
  ChatLine = 5,
  Seed = 6,
  GameTimeQuery = 7,
  ClockQuery = 8,
  ClockSet = 9,
  ClockAlreadyAtTime = 10,
  ClockPausedOrResumed = 11,
  NoDefaultClock = 12,
  UnrecognisedCommand = 13,
  ClockDataUnavailable = 14,
  ClockNotFound = 15,
  TimeMarkersUnverified = 16,
  WeatherSet = 17,
  WeatherDataUnavailable = 18,
  ClockRateSet = 19,
  TimelineQuery = 20,
  TimelineNotFound = 21,
  TimelineDoesNotUseClock = 22,
  TimelinesUnverified = 23,
  TimeMarker = 24,
  CommandsNotAvailable = 25,
};

// One chat message as raw data, never as finished text, so that a change of language translates old
// messages again. Each kind sets the fields its answer names and leaves the others as they start;
// copies share the texts.
struct ChatEntry {
  ChatKind kind = ChatKind::ChatLine;
  GameMode game_mode = GameMode::Survival;   // the mode a /gamemode set
  WeatherKind weather = WeatherKind::Clear;  // the weather a /weather set
  bool enabled = false;                      // pause on lost focus is now on
  bool pause = false;                        // a pause, else a resume
  bool already = false;                      // the clock already was as asked: nothing changed
  bool repetitions = false;                  // a timeline query counts repetitions, not ticks
  bool not_found = false;                    // the time marker does not exist for the clock
  std::int64_t number = 0;                   // the ticks, repetitions or seed the answer shows
  float rate = 0.0f;                         // a clock's rate
  Shared<std::string> line;                  // what the player said in chat
  Shared<std::string> error;                 // why a screenshot could not be saved
  Shared<std::string> clock;                 // the clock's id
  Shared<std::string> timeline;              // the timeline's id
  Shared<std::string> marker;                // the time marker's id
  Shared<std::string> dimension;             // the dimension's id
  Shared<std::filesystem::path> path;        // the saved screenshot
  std::uint64_t stamp = 0;
};

inline constexpr std::size_t kCommandFeedbackBound = 100;

// Appends `entry` stamped `tick` to a copy of the shared log (dropping the oldest at 100 entries);
// the copy replaces the log, so views that hold the old log keep it.
void append_command_feedback(Shared<std::vector<ChatEntry>>& log, ChatEntry entry, std::uint64_t tick);

}  // namespace loam
