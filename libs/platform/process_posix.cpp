#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <string>

#include "platform/process.h"

extern char** environ;

namespace loam::platform {

namespace {

constexpr std::int32_t kSignalBase = 128;

}  // namespace

std::int32_t run_with_one_argument(const char* program, const std::filesystem::path& argument) {
  std::string arg = argument.native();
  // A name starting with '-' would be read as an option of the program.
  if (!arg.empty() && arg.front() == '-') arg = "./" + arg;
  std::string program_name = program;
  char* argv[] = {program_name.data(), arg.data(), nullptr};
  pid_t child = 0;
  if (const int started = posix_spawnp(&child, program, nullptr, nullptr, argv, environ); started != 0) return started;
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return errno;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalBase + WTERMSIG(status);
  return 0;
}

std::int32_t open_with_default_program(const std::filesystem::path& file) {
  return run_with_one_argument("xdg-open", file);
}

}  // namespace loam::platform
