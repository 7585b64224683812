#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace loam::testing {

// One run of a program, as a player's shell would start it.
struct ProgramRun {
  std::filesystem::path program;
  std::vector<std::string> arguments;
  // Changes to the inherited environment, in order: a value sets the variable, none removes it.
  std::vector<std::pair<std::string, std::optional<std::string>>> environment;
  // Where standard output and standard error go; standard input reads nothing.
  std::filesystem::path standard_output;
  std::filesystem::path standard_error;
  // Zero waits for the end however long it takes; otherwise the program is ended once it has run
  // this long.
  std::chrono::milliseconds time_limit{0};
};

// A message box the program showed, read while it showed and then closed with Enter, as a player
// would close it.
struct MessageBoxSeen {
  std::string title;
  std::string text;
};

struct ProgramExit {
  // The exit code; -1 when the program could not start or did not end by itself.
  int code = -1;
  bool timed_out = false;
  // On Windows, every message box of the program, in the order they showed. The POSIX programs run
  // without a display and show none.
  std::vector<MessageBoxSeen> message_boxes;
};

ProgramExit run_program(const ProgramRun& run);

// Windows only: starts the program as it starts from a command prompt, on a console of this process's
// own (made for the run and closed after it). Standard error goes to the run's file when it names one,
// as 2>file sends it; no other stream is handed over and the output file is not used. The text the
// console shows afterwards, one line per row, comes back with the exit.
struct ConsoleProgramExit {
  ProgramExit exit;
  std::string console_text;
};
ConsoleProgramExit run_program_on_console(const ProgramRun& run);

// This process's id.
std::uint32_t process_id();

// Runs a command through the system's shell; its exit code, or -1 when it did not exit normally.
int run_shell(const std::string& command);

}  // namespace loam::testing
