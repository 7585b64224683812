/*
 * Folds repeated diagnostic lines into one line with a count. Each public call takes the lock, and
 * those that take a line first flush the causes gone quiet, so an old count comes out before the
 * new line. No timer runs here: a due count waits for the next call.
 */
#include "platform/repeated_lines.h"

#include <fmt/format.h>

#include <utility>

namespace loam::platform {

RepeatedLines::RepeatedLines(std::function<void(std::string_view)> sink, std::function<Clock::time_point()> clock)
    : sink_(std::move(sink)), clock_(std::move(clock)) {}

void RepeatedLines::write(std::string_view text) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = clock_();
  // Comes before the lookup: a text away for the quiet while is erased here, so `find` misses it
  // and it is written anew.
  flush(now, false);
  if (const auto it = written_.find(text); it != written_.end()) {
    ++it->second.unwritten;
    it->second.last = now;
    return;
  }
  written_.emplace(std::string(text), Cause{now, 0, nullptr, std::string(text)});
  sink_(text);
}

void RepeatedLines::write_once(std::string_view text) {
  std::lock_guard lock(mutex_);
  flush(clock_(), false);
  if (told_once_.emplace(text).second) sink_(text);
}

void RepeatedLines::gather(std::string_view cause, std::function<std::string(std::uint64_t)> line) {
  std::lock_guard lock(mutex_);
  const Clock::time_point now = clock_();
  flush(now, false);
  auto it = held_.find(cause);
  // Starts at 0 because the increment below counts the first call too.
  if (it == held_.end()) it = held_.emplace(std::string(cause), Cause{now, 0, std::move(line), {}}).first;
  ++it->second.unwritten;
  it->second.last = now;
}

void RepeatedLines::flush_quiet() {
  std::lock_guard lock(mutex_);
  flush(clock_(), false);
}

void RepeatedLines::flush_all() {
  std::lock_guard lock(mutex_);
  flush(clock_(), true);
}

std::function<RepeatedLines::Clock::time_point()> RepeatedLines::set_clock(std::function<Clock::time_point()> clock) {
  std::lock_guard lock(mutex_);
  return std::exchange(clock_, std::move(clock));
}

void RepeatedLines::forget_told_once() {
  std::lock_guard lock(mutex_);
  told_once_.clear();
}

void RepeatedLines::flush(Clock::time_point now, bool all) {
  // A cause last seen at 10 s is gone at 15 s; each repeat moves `last` and so puts that off.
  const auto gone = [&](const Cause& cause) { return all || now - cause.last >= kQuietWhile; };
  for (auto* causes : {&written_, &held_}) {
    for (auto it = causes->begin(); it != causes->end();) {
      if (!gone(it->second)) {
        ++it;
        continue;
      }
      write_cause(it->second);
      it = causes->erase(it);
    }
  }
}

void RepeatedLines::write_cause(const Cause& cause) {
  // A written line that never came again has a count of 0 and adds nothing.
  if (cause.gathered) {
    sink_(cause.gathered(cause.unwritten));
  } else if (cause.unwritten == 1) {
    sink_(fmt::format("{} (repeated once more)", cause.text));
  } else if (cause.unwritten > 1) {
    sink_(fmt::format("{} (repeated {} more times)", cause.text, cause.unwritten));
  }
}

}  // namespace loam::platform
