#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace loam::platform {

// Keeps a stream of diagnostic lines readable when one cause keeps coming: a rule that fails every
// tick, a file whose every chunk is unreadable. A line is one cause, told by its text, unless the
// writer names the cause. Safe to call from any thread; the sink is called under the lock, so lines
// keep their order.
class RepeatedLines {
 public:
  using Clock = std::chrono::steady_clock;
  // How long a cause must stay away before it counts as gone: its count is then written, and it is
  // written again when it comes back. Longer than the second or so between a failing rule's ticks.
  static constexpr Clock::duration kQuietWhile = std::chrono::seconds(5);

  RepeatedLines(std::function<void(std::string_view)> sink, std::function<Clock::time_point()> clock);

  // Writes `text` at once, unless the same text came within the quiet while: then it is counted, and
  // "(repeated N more times)" follows once it has stayed away that long.
  void write(std::string_view text);
  // Writes `text` unless it was written so before in this process: what the opening of every world
  // says alike about the game's own files (a loot table it lacks) is told for the first world only.
  void write_once(std::string_view text);
  // Lines of the cause `cause` are held, counted, and written as one line, `line(count)`, once the
  // cause has stayed away for the quiet while; the first call's `line` writes it.
  void gather(std::string_view cause, std::function<std::string(std::uint64_t)> line);
  // Writes the counts and held lines of causes that have stayed away for the quiet while.
  void flush_quiet();
  // Writes every count and held line, and forgets every cause: what comes next is written anew, but
  // for the lines told once.
  void flush_all();
  // The clock from now on; returns the one before.
  std::function<Clock::time_point()> set_clock(std::function<Clock::time_point()> clock);
  // Forgets the lines told once, as a process that opened no world yet has none: for a test that reads
  // the first opening's lines after other openings in the same process.
  void forget_told_once();

 private:
  struct Cause {
    Clock::time_point last;
    std::uint64_t unwritten = 0;                         // repeats of a written line, or the held lines
    std::function<std::string(std::uint64_t)> gathered;  // set when held
    std::string text;                                    // the written line
  };

  void flush(Clock::time_point now, bool all);
  void write_cause(const Cause& cause);

  std::function<void(std::string_view)> sink_;
  std::function<Clock::time_point()> clock_;
  std::mutex mutex_;
  // Written lines by text and held ones by cause, apart: a writer's cause never meets a line's text.
  std::map<std::string, Cause, std::less<>> written_;
  std::map<std::string, Cause, std::less<>> held_;
  std::set<std::string, std::less<>> told_once_;
};

// The process's standard error, which `write_stderr_line` of `fs.h` and the functions below write
// through: a line the same as one written within the quiet while is counted instead, and its count
// follows once it stays away.
RepeatedLines& standard_error_lines();

// Writes a line to standard error unless it was written so before (`RepeatedLines::write_once`).
void write_stderr_line_once(std::string_view text);
// Lines of one cause, written to standard error as one line with their count once the cause has
// stayed away for the quiet while (`RepeatedLines::gather`).
void gather_stderr_lines(std::string_view cause, std::function<std::string(std::uint64_t)> line);
// Writes the counts and held lines of standard error whose causes have stayed away; called every frame.
void flush_quiet_stderr_lines();
// Writes every count and held line of standard error and forgets what was seen: at the end of a play
// session, before a fatal error and at the end of the program.
void flush_stderr_lines();

namespace detail {
// The line to standard error at once, as the system takes it.
void write_stderr_whole(std::string_view text);
}  // namespace detail

}  // namespace loam::platform
