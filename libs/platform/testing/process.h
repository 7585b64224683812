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

struct ProgramExit {
  // The exit code; -1 when the program could not start or did not end by itself.
  int code = -1;
  bool timed_out = false;
};

ProgramExit run_program(const ProgramRun& run);

// This process's id.
std::uint32_t process_id();

// Runs a command through the system's shell; its exit code, or -1 when it did not exit normally.
int run_shell(const std::string& command);

}  // namespace loam::testing
