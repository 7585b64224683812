/*
 * Sends the program's standard error lines through one shared RepeatedLines, built on first use,
 * so a flush acts on what earlier calls from any place wrote or gathered.
 */
#include "platform/fs.h"
#include "platform/repeated_lines.h"

namespace loam::platform {

// Threads racing on the first call still get one object, as a local static is initialised once.
RepeatedLines& standard_error_lines() {
  // Never destroyed: a thread may still write while the program's statics go.
  static RepeatedLines* const lines = new RepeatedLines(detail::write_stderr_whole, RepeatedLines::Clock::now);
  return *lines;
}

void write_stderr_line(std::string_view text) { standard_error_lines().write(text); }

void write_stderr_line_once(std::string_view text) { standard_error_lines().write_once(text); }

void gather_stderr_lines(std::string_view cause, std::function<std::string(std::uint64_t)> line) {
  standard_error_lines().gather(cause, std::move(line));
}

void flush_quiet_stderr_lines() { standard_error_lines().flush_quiet(); }

void flush_stderr_lines() { standard_error_lines().flush_all(); }

}  // namespace loam::platform
