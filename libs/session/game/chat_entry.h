#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "core/shared.h"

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
// messages again. Each kind uses the fields its answer needs: `byte` for a game mode or weather,
// `flag_a`/`flag_b` for the pause, already, repetition and not-found flags in the order the kind
// lists them, `number` for ticks, seeds and values, `rate` for a clock rate, `text_a`/`text_b` for
// names and ids in the kind's order, `path` for a saved screenshot. Copies share the texts.
struct ChatEntry {
  ChatKind kind = ChatKind::ChatLine;
  std::uint8_t byte = 0;
  bool flag_a = false;
  bool flag_b = false;
  std::int64_t number = 0;
  float rate = 0.0f;
  Shared<std::string> text_a;
  Shared<std::string> text_b;
  Shared<std::filesystem::path> path;
  std::uint64_t stamp = 0;
};

}  // namespace loam
