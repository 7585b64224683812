/*
 * Carries out the chat commands for game mode, weather, seed and world clocks, and answers them in
 * the chat feedback. Work is done in the order check, change, answer, and a failed check answers
 * at once and leaves the state as it was. The clock command resolves its clock first, then a
 * timeline or marker, then the stored clock state, so the first step that fails decides which
 * answer is given. Asking for the game mode already in use is the one case without an answer.
 */
#include "session/game/tick/chat_commands.h"

#include <array>
#include <limits>
#include <utility>
#include <variant>

#include "session/blocks/changes/block_reads.h"
#include "session/entities/chat_entry.h"
#include "session/game/state/loaded_game.h"
#include "session/game/state/time_command.h"
#include "session/game/world/block_rule_calls.h"

namespace loam::chat_commands {
namespace {

// A command while commands are off is answered as not available, one that cannot be carried out as
// unrecognised: the kinds whose chat texts say so.
constexpr ChatKind kCommandsOff = ChatKind::CommandsNotAvailable;
constexpr ChatKind kInvalid = ChatKind::UnrecognisedCommand;

void answer(DriverState& driver, GameMessages& messages, ChatEntry entry) {
  // Answers are stamped through `next_tick_stamp` from the completed tick count, so all commands
  // share one way of dating their feedback.
  append_command_feedback(messages.command_feedback, std::move(entry), next_tick_stamp(driver.ticks_completed));
}

void answer(DriverState& driver, GameMessages& messages, ChatKind kind) {
  ChatEntry entry;
  entry.kind = kind;
  answer(driver, messages, std::move(entry));
}

Shared<std::string> text(std::string value) { return Shared<std::string>::make(std::move(value)); }

// True means the refusal has already been sent, so the caller must return without a second answer.
bool commands_off(const CommandRecords& commands) {
  if (commands.restores.commands_allowed != 0) return false;
  answer(commands.driver, commands.messages, kCommandsOff);
  return true;
}

}  // namespace

void game_mode(const CommandRecords& commands, const BlockReads& reads, PlayerState& p, PlayerFlags& flags,
               GameMode chosen) {
  if (commands_off(commands)) return;
  // The mode history keeps the saved bytes.
  const std::uint8_t mode = game_mode::code(chosen);
  const std::uint8_t old = game_mode::code(p.game_mode);
  // Nothing is touched here, so repeating the current mode keeps the attack, the mining and the
  // mode history.
  if (mode == old) return;
  std::array<std::uint8_t, 4>& b = p.actions.previous_modes;
  const bool none_before = b[0] == 2;
  // The history holds a chain mark, the first old mode, the latest old mode and the new mode. With
  // no history, going from 0 to 1 gives {1, 0, 0, 1}, and then from 1 to 3 gives {1, 0, 1, 3}. If
  // the next change starts from 2 instead of the recorded 3, the mark becomes 0 and stays 0. The
  // right side is worked out from the old bytes before they are overwritten.
  b = {static_cast<std::uint8_t>(none_before ? 1 : (b[3] == old && b[0] != 0 ? 1 : 0)), none_before ? old : b[1], old,
       mode};

  // An attack or mining begun in the old mode must not carry on in the new one.
  p.actions.attack_held = 0;
  p.actions.attack_result = 0;
  p.mining.reset();
  ++commands.setup.game_mode_change_drops;
  p.game_mode = chosen;
  // Creative is left out on purpose of this choice: it keeps the flying state the player had, and
  // the ground test below may still end it.
  if (chosen == GameMode::Survival || chosen == GameMode::Adventure) {
    p.flying = 0;
  } else if (chosen == GameMode::Spectator) {
    p.flying = 1;
  }
  // The mode is kept in the player, in the flags and in the published view, and the three must
  // change together.
  flags.game_mode = chosen;
  commands.driver.published_view.make_mut().flags.game_mode = chosen;

  // A creative player who stands on the ground stops flying.
  if (chosen == GameMode::Creative && p.flying != 0) {
    // The player's position is relative to the world origin, which is added to get absolute
    // coordinates for the scans.
    const IVec3& o = reads.world.origin;
    const double x = o.x + p.position[0], y = o.y + p.position[1], z = o.z + p.position[2];
    // The body box is 0.6 wide and as high as the pose. The second box has the same sides and
    // covers one block under the feet: at y = 64 it reaches from 63 to 64.
    const std::array<double, 6> body{x - 0.3, y, z - 0.3, x + 0.3, y + pose_box_height_decimal(p.pose), z + 0.3};
    const std::array<double, 6> below{x - 0.3, y - 1.0, z - 0.3, x + 0.3, y, z + 0.3};
    // Flying ends only if the scan passes for the body and fails for the space below. A player in
    // the air, or one whose body box does not pass, keeps flying.
    if (scan_blocks(reads, body) && !scan_blocks(reads, below)) {
      p.flying = 0;
    }
  }

  ChatEntry entry;
  entry.kind = ChatKind::GameModeSet;
  entry.game_mode = chosen;
  answer(commands.driver, commands.messages, std::move(entry));
}

void weather(const CommandRecords& commands, const input::Weather& command) {
  if (commands_off(commands)) return;
  // Both the source and the state are needed; the state is dereferenced further down without
  // another test.
  if (!commands.setup.weather_source || !commands.setup.weather) {
    answer(commands.driver, commands.messages, ChatKind::WeatherDataUnavailable);
    return;
  }
  std::int32_t duration = 0;
  if (command.has_duration == 1) {
    // A duration of zero or less is no weather time at all.
    if (command.duration < 1) {
      answer(commands.driver, commands.messages, kInvalid);
      return;
    }
    duration = command.duration;
  } else {
    // The ranges are indexed by the number of the weather kind, and both ends are included.
    static constexpr std::array<std::pair<std::int32_t, std::int32_t>, 3> kRanges = {
        std::pair{12000, 180000}, std::pair{12000, 24000}, std::pair{3600, 15600}};
    const auto kind = static_cast<std::size_t>(command.weather);
    // A kind outside the table uses the first range, so an odd value from the input cannot read
    // past the end.
    const auto [low, high] = kRanges[kind < kRanges.size() ? kind : 0];
    // The + 1 makes the upper end reachable: for 12000 to 24000 the draw has 12001 possible
    // values. A duration given by the player takes no number from the world random.
    duration = low + commands.world_random.next_int(high - low + 1);
  }
  WeatherState& state = *commands.setup.weather;
  // Clear weather puts the duration in the first field and zero in the next two; rain and thunder
  // do the reverse and differ only in the last flag. The whole state is replaced, so nothing of
  // the old weather's times remains.
  switch (command.weather) {
    case WeatherKind::Rain: state = WeatherState{0, duration, duration, true, false}; break;
    case WeatherKind::Thunder: state = WeatherState{0, duration, duration, true, true}; break;
    default: state = WeatherState{duration, 0, 0, false, false}; break;
  }
  ChatEntry entry;
  entry.kind = ChatKind::WeatherSet;
  entry.weather = command.weather;
  answer(commands.driver, commands.messages, std::move(entry));
}

// Answers even while commands are off, unlike the other commands here.
void seed(const CommandRecords& commands) {
  if (!commands.restores.world_seed) {
    answer(commands.driver, commands.messages, kInvalid);
    return;
  }
  ChatEntry entry;
  entry.kind = ChatKind::Seed;
  entry.number = *commands.restores.world_seed;
  answer(commands.driver, commands.messages, std::move(entry));
}

void time(const CommandRecords& commands, const TimeCommand& command) {
  if (commands_off(commands)) return;
  // The game time belongs to no clock, so naming one makes the command invalid. This query is
  // answered before a clock is looked for and works without any clock data.
  if (std::holds_alternative<TimeQueryGameTime>(command.action)) {
    if (command.clock) {
      answer(commands.driver, commands.messages, kInvalid);
      return;
    }
    ChatEntry entry;
    entry.kind = ChatKind::GameTimeQuery;
    entry.number = commands.driver.game_time;
    answer(commands.driver, commands.messages, std::move(entry));
    return;
  }

  const std::optional<Shared<TimelineIdSet>>& declared = commands.installed.world_clock_definitions;
  ResourceId clock;
  // A clock named in the command must be among the declared ones, and without declarations it
  // cannot be checked and is invalid. If none is named, the default clock is used.
  if (command.clock) {
    if (!declared) {
      answer(commands.driver, commands.messages, kInvalid);
      return;
    }
    if (!(*declared)->contains(*command.clock)) {
      ChatEntry entry;
      entry.kind = ChatKind::ClockNotFound;
      entry.clock = text(command.clock->to_string());
      answer(commands.driver, commands.messages, std::move(entry));
      return;
    }
    clock = *command.clock;
  } else if (commands.installed.default_clock) {
    clock = *commands.installed.default_clock;
  } else {
    // The answer for a missing default clock names the dimension, so without a dimension id only
    // the general answer is left.
    if (!commands.installed.dimension_id) {
      answer(commands.driver, commands.messages, kInvalid);
      return;
    }
    ChatEntry entry;
    entry.kind = ChatKind::NoDefaultClock;
    entry.dimension = *commands.installed.dimension_id;
    answer(commands.driver, commands.messages, std::move(entry));
    return;
  }
  // This matters for the default clock, which has not been checked yet. Unlike a named clock, it
  // is accepted when there are no declarations.
  if (declared && !(*declared)->contains(clock)) {
    answer(commands.driver, commands.messages, kInvalid);
    return;
  }
  const Shared<std::string> clock_name = text(clock.to_string());

  // Points into the installed timelines and is set only for a timeline query.
  const TimelineClock* timeline = nullptr;
  if (const auto* query = std::get_if<TimeQueryMarker>(&command.action)) {
    if (!commands.installed.timelines) {
      answer(commands.driver, commands.messages, ChatKind::TimelinesUnverified);
      return;
    }
    const auto found = (*commands.installed.timelines)->find(query->marker);
    if (found == (*commands.installed.timelines)->end()) {
      ChatEntry entry;
      entry.kind = ChatKind::TimelineNotFound;
      entry.timeline = text(query->marker.to_string());
      answer(commands.driver, commands.messages, std::move(entry));
      return;
    }
    // A period below 1 is turned away here, so the split into repetitions further down never works
    // with such a period.
    if (found->second.period_ticks && *found->second.period_ticks < 1) {
      answer(commands.driver, commands.messages, ChatKind::TimelinesUnverified);
      return;
    }
    // A timeline runs on one clock, and asking for it through another is an error even when both
    // exist.
    if (found->second.clock != clock) {
      ChatEntry entry;
      entry.kind = ChatKind::TimelineDoesNotUseClock;
      entry.clock = clock_name;
      entry.timeline = text(query->marker.to_string());
      answer(commands.driver, commands.messages, std::move(entry));
      return;
    }
    timeline = &found->second;
  }
  const TimeMarker* marker = nullptr;
  if (const auto* set = std::get_if<TimeSetMarker>(&command.action)) {
    if (!commands.installed.time_markers) {
      answer(commands.driver, commands.messages, ChatKind::TimeMarkersUnverified);
      return;
    }
    // Markers are keyed by clock and name together, so a marker that belongs to another clock is
    // reported as not found.
    const auto found = (*commands.installed.time_markers)->find(std::pair{clock, set->marker});
    if (found == (*commands.installed.time_markers)->end()) {
      ChatEntry entry;
      entry.kind = ChatKind::TimeMarker;
      entry.already = false;
      entry.not_found = true;
      entry.clock = clock_name;
      entry.marker = text(set->marker.to_string());
      answer(commands.driver, commands.messages, std::move(entry));
      return;
    }
    marker = &found->second;
  }

  if (!commands.restores.world_clocks) {
    answer(commands.driver, commands.messages, kInvalid);
    return;
  }
  // The stored clocks are keyed by `DimensionId`, so the clock's namespace and path are put into
  // that type for the lookup.
  const auto found = commands.restores.world_clocks->find(DimensionId{clock.ns, clock.path});
  if (found == commands.restores.world_clocks->end()) {
    answer(commands.driver, commands.messages, kInvalid);
    return;
  }
  // This is a reference into the stored clocks, so the assignments below change the clock itself.
  ClockState& state = found->second;
  // Only clocks that came from a saved document may change; defaulted ones would not be kept.
  const bool refused = !(commands.setup.clock_source && commands.setup.clock_source->has_value());
  // Used only once a command is known to change something. A request that changes nothing gets its
  // normal answer even for a clock that may not be changed.
  const auto refuse = [&] { answer(commands.driver, commands.messages, ChatKind::ClockDataUnavailable); };
  const auto clock_set = [&](std::int64_t total) {
    ChatEntry entry;
    entry.kind = ChatKind::ClockSet;
    entry.number = total;
    entry.clock = clock_name;
    answer(commands.driver, commands.messages, std::move(entry));
  };

  // The branch is chosen by the action's type. `TimeQueryGameTime` matches none of them and needs
  // none, as it was answered above.
  std::visit(
      [&](const auto& action) {
        using A = std::decay_t<decltype(action)>;
        if constexpr (std::is_same_v<A, TimeQueryTime>) {
          ChatEntry entry;
          entry.kind = ChatKind::ClockQuery;
          entry.number = state.total_ticks;
          entry.clock = clock_name;
          answer(commands.driver, commands.messages, std::move(entry));
        } else if constexpr (std::is_same_v<A, TimeQueryMarker>) {
          if (!timeline) fatal("timeline was resolved");
          // A timeline without a period passes 0 as its period, with `periodic` false to mark it
          // as having none.
          const bool periodic = timeline->period_ticks.has_value();
          ChatEntry entry;
          entry.kind = ChatKind::TimelineQuery;
          entry.repetitions = action.repetition;
          entry.number = time_command::split_ticks(state.total_ticks, periodic, timeline->period_ticks.value_or(0),
                                                   action.repetition);
          entry.timeline = text(action.marker.to_string());
          answer(commands.driver, commands.messages, std::move(entry));
        } else if constexpr (std::is_same_v<A, TimeSetTicks>) {
          if (action.ticks < 0) return answer(commands.driver, commands.messages, kInvalid);
          if (action.ticks == state.total_ticks) {
            ChatEntry entry;
            entry.kind = ChatKind::ClockAlreadyAtTime;
            entry.number = action.ticks;
            entry.clock = clock_name;
            return answer(commands.driver, commands.messages, std::move(entry));
          }
          if (refused) return refuse();
          state.total_ticks = action.ticks;
          // The fraction is cleared along with the new time, so the clock starts at the beginning
          // of that tick.
          state.partial_tick = 0.0f;
          clock_set(action.ticks);
        } else if constexpr (std::is_same_v<A, TimeSetMarker>) {
          if (!marker) fatal("marker was resolved");
          bool already = false;
          std::int64_t target = marker->ticks;
          // Without a period the marker is one fixed tick, and setting it can move the clock
          // backwards as well as forwards.
          if (!marker->period_ticks) {
            already = target == state.total_ticks;
          } else if (*marker->period_ticks < 1) {
            already = true;
          } else {
            const std::int64_t period = *marker->period_ticks;
            const std::int64_t phase = state.total_ticks % period;
            if (phase == marker->ticks) {
              already = true;
            } else {
              std::int64_t difference = marker->ticks - phase;
              // A periodic marker moves the clock forward to its next occurrence. With a period of
              // 24000, a total of 50000 and the marker at 1000, the phase is 2000 and the
              // difference -1000, which becomes 23000, so the target is 73000. For a marker at
              // 6000 the difference is 4000 and the target 54000.
              if (difference < 1) difference += period;
              target = state.total_ticks + difference;
            }
          }
          if (!already) {
            if (refused) return refuse();
            state.total_ticks = target;
            state.partial_tick = 0.0f;
          }
          ChatEntry entry;
          entry.kind = ChatKind::TimeMarker;
          entry.already = already;
          entry.not_found = false;
          entry.clock = clock_name;
          entry.marker = text(action.marker.to_string());
          answer(commands.driver, commands.messages, std::move(entry));
        } else if constexpr (std::is_same_v<A, TimeAddTicks>) {
          std::int64_t total = state.total_ticks;
          const std::int64_t added = action.ticks;
          // The comparison is arranged so that it cannot overflow itself; a sum past the largest
          // value stops at that value.
          if (added > 0 && total > std::numeric_limits<std::int64_t>::max() - added) {
            total = std::numeric_limits<std::int64_t>::max();
          } else {
            total += added;
          }
          // Time does not go below zero: adding -800 to a total of 500 gives 0.
          if (total < 1) total = 0;
          if (total != state.total_ticks && refused) return refuse();
          // Unlike setting the time, adding to it keeps the partial tick. The new total is
          // reported even when it equals the old one.
          state.total_ticks = total;
          clock_set(total);
        } else if constexpr (std::is_same_v<A, TimePause> || std::is_same_v<A, TimeResume>) {
          const bool paused = std::is_same_v<A, TimePause>;
          const bool unchanged = state.paused == paused;
          // Pausing a paused clock, or resuming a running one, changes nothing and is answered as
          // already done.
          if (!unchanged && refused) return refuse();
          state.paused = paused;
          ChatEntry entry;
          entry.kind = ChatKind::ClockPausedOrResumed;
          entry.pause = paused;
          entry.already = unchanged;
          entry.clock = clock_name;
          answer(commands.driver, commands.messages, std::move(entry));
        } else if constexpr (std::is_same_v<A, TimeRate>) {
          // Written as a negated range so that a NaN, which fails both comparisons, is rejected
          // too. A rate of 0 is out of range as well; stopping a clock is done by pausing it.
          if (!(action.rate >= 0.00001f && action.rate <= 1000.0f))
            return answer(commands.driver, commands.messages, kInvalid);
          const bool unchanged = action.rate == state.rate;
          if (!unchanged && refused) return refuse();
          state.rate = action.rate;
          ChatEntry entry;
          entry.kind = ChatKind::ClockRateSet;
          entry.already = unchanged;
          entry.rate = action.rate;
          entry.clock = clock_name;
          answer(commands.driver, commands.messages, std::move(entry));
        }
      },
      command.action);
}

}  // namespace loam::chat_commands
