/*
 * Turns recorded chat entries into finished messages: text, an error flag, marked byte ranges and
 * an optional click. message_of picks a translated template by the entry's kind and fills it,
 * leaving the seed and screenshot messages to builders of their own because those carry marks and
 * a click. The functions that take entries convert the whole span through messages_of and hand the
 * result to their overloads for stamped messages. Nothing is kept between calls, so each call
 * works from the entries and assets it is given.
 */
#include <array>
#include <string>

#include "core/utf8.h"
#include "gui/text_component.h"
#include "gui/text_drawing.h"
#include "hud/chat_hud.h"
#include "platform/os_text.h"

namespace loam::chat_hud {
namespace {

using text_component::format_args;

// The view borrows from the shared string, so the entry has to outlive it. A null pointer reads as
// empty text, which lets message_of fetch the clock and timeline before it knows whether the
// entry's kind uses them.
std::string_view text_of(const Shared<std::string>& text) {
  return text ? std::string_view(*text) : std::string_view();
}

// Binds the assets so that the builders pass only a key and its English fallback. It owns nothing,
// and the views it returns are copied or filled into a new string before a message leaves the
// builder.
struct Translated {
  const GuiAssets* assets;
  std::string_view operator()(std::string_view key, std::string_view fallback) const {
    return text_component::translate(assets, key, fallback);
  }
};

// All messages here start from this one, with no prefix, marks or click, so a builder sets only
// what differs.
ChatMessage plain(std::string text, bool error = false) {
  return ChatMessage{.text = std::move(text), .prefix_bytes = 0, .error = error, .marked = {}, .click = std::nullopt};
}

std::string mode_name(const Translated& tr, GameMode game_mode) {
  // The enum's number is the row index, so the rows have to stay in the order of GameMode's
  // values.
  const auto mode = static_cast<std::size_t>(game_mode);
  constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kModes{{
      {"gameMode.survival", "Survival Mode"},
      {"gameMode.creative", "Creative Mode"},
      {"gameMode.adventure", "Adventure Mode"},
      {"gameMode.spectator", "Spectator Mode"},
  }};
  // A mode beyond the four rows is shown as its number instead of reading past the table: 7 gives
  // "7".
  if (mode >= kModes.size()) return std::to_string(mode);
  return std::string(tr(kModes[mode].first, kModes[mode].second));
}

// Fills two templates, one inside the other. With the fallback texts, seed 42 first becomes "[42]"
// and then "Seed: [42]".
ChatMessage seed_message(const Translated& tr, std::int64_t seed) {
  const std::string digits = std::to_string(seed);
  const MarkedFill inner = fill_marked(tr("chat.square_brackets", "[%s]"), digits);
  const MarkedFill outer = fill_marked(tr("commands.seed.success", "Seed: %s"), inner.text);
  ChatMessage message = plain(outer.text);
  // The digits inside the brackets, wherever the outer fill put the bracketed text.
  for (const ByteRange& placed : outer.ranges) {
    // Inner ranges count from the start of the bracketed text, so they are shifted by where the
    // outer fill placed it. With the fallbacks that text starts at byte 6 and the digits at byte 1
    // of it, so the mark starts at byte 7.
    for (const ByteRange& range : inner.ranges)
      message.marked.emplace_back(placed.first + range.first, placed.first + range.second);
  }
  // The click copies the bare digits, without the brackets the player sees.
  message.click = ChatClick{ChatClick::CopyText{Shared<std::string>::make(digits)}};
  return message;
}

// Shows only the last component of the path, while the click keeps the whole path. Without a path
// the name is empty and the message has no click.
ChatMessage screenshot_message(const Translated& tr, const Shared<std::filesystem::path>& path) {
  const std::string name = path ? os_text::display(path->filename()) : std::string();
  const MarkedFill filled = fill_marked(tr("screenshot.success", "Saved screenshot as %s"), name);
  ChatMessage message = plain(filled.text);
  // A single fill already counts from the start of the final text, so these ranges need no shift,
  // unlike the seed's.
  message.marked = filled.ranges;
  if (path) message.click = ChatClick{ChatClick::OpenFile{path}};
  return message;
}

}  // namespace

// The views read before the switch point into the entry or into the local number string. They are
// used up while the text is built, so the returned message holds text of its own.
ChatMessage message_of(const GuiAssets* assets, const ChatEntry& entry) {
  const Translated tr{assets};
  const std::string number = std::to_string(entry.number);
  const std::string_view clock = text_of(entry.clock);
  const std::string_view timeline = text_of(entry.timeline);
  switch (entry.kind) {
    case ChatKind::GameModeSet:
      return plain(format_args(tr("commands.gamemode.success.self", "Set own game mode to %s"),
                               {mode_name(tr, entry.game_mode)}));
    case ChatKind::RespawnPointNotValid:
      // The fallback is the key itself, so the raw key is what appears when the fallback is used.
      return plain(std::string(tr("block.voxelmoor.spawn.not_valid", "block.voxelmoor.spawn.not_valid")));
    case ChatKind::DebugPauseOnLostFocus: {
      const std::string_view prefix = tr("debug.prefix", "[Debug]:");
      const std::string_view text = entry.enabled ? tr("debug.pause_focus.on", "Pause on lost focus: enabled")
                                                  : tr("debug.pause_focus.off", "Pause on lost focus: disabled");
      ChatMessage message = plain(std::string(prefix) + " " + std::string(text));
      // Counts the prefix alone, without the space that follows it: "[Debug]:" gives 8.
      message.prefix_bytes = prefix.size();
      return message;
    }
    case ChatKind::ScreenshotSaved: return screenshot_message(tr, entry.path);
    case ChatKind::ScreenshotFailed:
      return plain(format_args(tr("screenshot.failure", "Couldn't save screenshot: %s"), {text_of(entry.error)}));
    case ChatKind::ChatLine:
      // The sender is the fixed word "Player", so with the fallback template the line "hi" becomes
      // "<Player> hi".
      return plain(format_args(tr("chat.type.text", "<%s> %s"), {"Player", text_of(entry.line)}));
    case ChatKind::Seed: return seed_message(tr, entry.number);
    case ChatKind::GameTimeQuery:
      return plain(format_args(tr("commands.time.query.gametime", "The game time is %s tick(s)"), {number}));
    case ChatKind::ClockQuery:
      return plain(format_args(tr("commands.time.query.absolute", "Clock %s is at %s tick(s)"), {clock, number}));
    case ChatKind::ClockSet:
      return plain(format_args(tr("commands.time.set.absolute", "Set %s to %s tick(s)"), {clock, number}));
    case ChatKind::ClockAlreadyAtTime:
      // This notice prints the number as a 32-bit integer, while ClockSet prints it whole.
      return plain(format_args(tr("commands.time.set.already_at_time", "Clock %s is already set to %s tick(s)"),
                               {clock, std::to_string(static_cast<std::int32_t>(entry.number))}),
                   true);
    case ChatKind::ClockPausedOrResumed: {
      const bool pause = entry.pause;
      const bool already = entry.already;
      const std::string_view templ =
          pause ? (already ? tr("commands.time.pause.already_paused", "Clock %s is already paused")
                           : tr("commands.time.pause", "Paused clock %s"))
                : (already ? tr("commands.time.pause.already_running", "Clock %s is already running")
                           : tr("commands.time.resume", "Resumed clock %s"));
      // The flag that chose the "already" wording is also the error flag: pausing a running clock
      // is a plain message, pausing a paused one is an error.
      return plain(format_args(templ, {clock}), already);
    }
    case ChatKind::NoDefaultClock:
      return plain(format_args(tr("commands.time.no_default_clock", "There is no default clock in dimension %s"),
                               {text_of(entry.dimension)}),
                   true);
    case ChatKind::UnrecognisedCommand:
      return plain(std::string(tr("command.unknown.command", "Unknown or incomplete command. See below for error")),
                   true);
    case ChatKind::ClockDataUnavailable:
      // Fixed English text with no translation key, so the assets have no effect on it.
      return plain("Cannot change the clock because its saved data is unavailable.", true);
    case ChatKind::ClockNotFound:
      return plain(format_args(tr("argument.resource.not_found", "Can't find element '%s' of type '%s'"),
                               {clock, "voxelmoor:world_clock"}),
                   true);
    case ChatKind::TimeMarkersUnverified:
      return plain("Cannot use time markers because the active timeline data could not be verified.", true);
    case ChatKind::WeatherSet: {
      constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kWeather{{
          {"commands.weather.set.clear", "Set the weather to clear"},
          {"commands.weather.set.rain", "Set the weather to rain"},
          {"commands.weather.set.thunder", "Set the weather to thunder"},
      }};
      // Values past the table are clamped to its last row, so an unexpected weather reads as
      // thunder. Here too the row order has to follow the enum's numbers.
      const auto& [key, fallback] =
          kWeather[std::min<std::size_t>(static_cast<std::size_t>(entry.weather), kWeather.size() - 1)];
      return plain(std::string(tr(key, fallback)));
    }
    case ChatKind::WeatherDataUnavailable:
      return plain("Cannot change the weather because its saved data is unavailable.", true);
    case ChatKind::ClockRateSet: {
      const bool already = entry.already;
      const std::string_view templ =
          already ? tr("commands.time.rate.already_same", "Clock %s is already running at rate %s")
                  : tr("commands.time.rate", "Set clock %s rate to %s");
      return plain(format_args(templ, {clock, rate_text(entry.rate)}), already);
    }
    case ChatKind::TimelineQuery: {
      // The flag decides what the number means: how often the timeline has repeated, or the tick
      // it is at.
      const std::string_view templ =
          entry.repetitions ? tr("commands.time.query.timeline.repetitions", "Timeline %s has repeated %s time(s)")
                            : tr("commands.time.query.timeline", "Timeline %s is at %s tick(s)");
      return plain(format_args(templ, {timeline, number}));
    }
    case ChatKind::TimelineNotFound:
      return plain(format_args(tr("argument.resource.not_found", "Can't find element '%s' of type '%s'"),
                               {timeline, "voxelmoor:timeline"}),
                   true);
    case ChatKind::TimelineDoesNotUseClock:
      return plain(format_args(tr("commands.time.wrong_timeline_for_clock", "Timeline %s does not use clock %s"),
                               {timeline, clock}),
                   true);
    case ChatKind::TimelinesUnverified:
      return plain("Cannot query timelines because the active timeline data could not be verified.", true);
    case ChatKind::TimeMarker: {
      const std::string_view marker = text_of(entry.marker);
      // Tested before the "already" case, so an entry with both flags set reads as not found.
      if (entry.not_found) {
        return plain(format_args(tr("commands.time.no_time_marker_found", "Time marker %s does not exist for clock %s"),
                                 {marker, clock}),
                     true);
      }
      if (entry.already) {
        return plain(
            format_args(tr("commands.time.set.already_at_time_marker", "Clock %s is already at time marker %s"),
                        {clock, marker}),
            true);
      }
      return plain(format_args(tr("commands.time.set.time_marker", "Set %s to time marker %s"), {clock, marker}));
    }
    case ChatKind::CommandsNotAvailable: return plain("Commands are not available yet.");
  }
  // All cases return, so this is reached only when the kind matches none of them; the message is
  // then empty.
  return plain({});
}

// Gives one message per entry in the same order, each with its entry's stamp, so an index means
// the same in both sequences.
std::vector<StampedMessage> messages_of(const GuiAssets* assets, std::span<const ChatEntry> entries) {
  std::vector<StampedMessage> messages;
  messages.reserve(entries.size());
  for (const ChatEntry& entry : entries) messages.push_back({entry.stamp, message_of(assets, entry)});
  return messages;
}

std::optional<ChatLines> build_lines(const GuiAssets& assets, std::span<const ChatEntry> entries, std::uint64_t now,
                                     bool open, std::uint64_t scroll, std::int32_t canvas_height) {
  const std::vector<StampedMessage> messages = messages_of(&assets, entries);
  // The explicit span type selects the overload for stamped messages. The vector behind it lives
  // until this function returns.
  return build_lines(assets, std::span<const StampedMessage>(messages), now, open, scroll, canvas_height);
}

std::uint64_t draw(Canvas& canvas, const GuiAssets& assets, std::span<const ChatEntry> entries, std::uint64_t now,
                   bool open, std::uint64_t scroll) {
  const std::vector<StampedMessage> messages = messages_of(&assets, entries);
  return draw(canvas, assets, std::span<const StampedMessage>(messages), now, open, scroll);
}

// Unlike build_lines and draw, it is given neither a current time nor an open flag.
std::optional<ChatClick> click_at(const GuiAssets& assets, std::span<const ChatEntry> entries, std::uint64_t scroll,
                                  std::int32_t canvas_height, std::int32_t x, std::int32_t y) {
  const std::vector<StampedMessage> messages = messages_of(&assets, entries);
  return click_at(assets, std::span<const StampedMessage>(messages), scroll, canvas_height, x, y);
}

}  // namespace loam::chat_hud
