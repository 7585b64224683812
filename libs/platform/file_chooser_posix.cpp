#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/file_chooser.h"
#include "platform/fs.h"

extern char** environ;

namespace loam::platform {
namespace {

// The desktop's chooser program; its arguments are passed as they are, never through a shell.
constexpr const char* kChooserProgram = "zenity";
constexpr int kChooserCancelled = 1;

Result<std::optional<std::filesystem::path>> run_chooser(std::vector<std::string> arguments, std::stop_token stop) {
  std::array<int, 2> pipe_ends{};
  if (::pipe2(pipe_ends.data(), O_CLOEXEC) != 0)
    return std::unexpected(os_error(errno, "cannot show the file chooser"));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[0]);
  posix_spawn_file_actions_addclose(&actions, pipe_ends[1]);

  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(kChooserProgram));
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = ::posix_spawnp(&child, kChooserProgram, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (spawned != 0) {
    ::close(pipe_ends[0]);
    return std::unexpected(os_error(spawned, "cannot show the file chooser"));
  }

  // A stop request ends the chooser as a cancel would; the chooser's end closes its output, which
  // ends the read below. The signal goes only to a child not yet reaped, whose number no other
  // process can have taken.
  struct Signalled {
    std::mutex mutex;
    bool reaped = false;
  } signalled;
  const std::stop_callback cancel(stop, [&signalled, child] {
    const std::lock_guard lock(signalled.mutex);
    if (!signalled.reaped) ::kill(child, SIGTERM);
  });

  std::string output;
  std::array<char, 4096> buffer{};
  int read_error = 0;
  for (;;) {
    const ssize_t n = ::read(pipe_ends[0], buffer.data(), buffer.size());
    if (n > 0) {
      output.append(buffer.data(), static_cast<std::size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      read_error = errno;
      break;
    }
  }
  ::close(pipe_ends[0]);
  // The child's end is waited for without reaping it first, so that the cancel above never signals
  // a number given to another process.
  siginfo_t ended{};
  while (::waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  {
    const std::lock_guard lock(signalled.mutex);
    signalled.reaped = true;
  }
  int status = 0;
  pid_t waited = 0;
  do {
    waited = ::waitpid(child, &status, 0);
  } while (waited < 0 && errno == EINTR);
  if (stop.stop_requested()) return std::nullopt;
  // A lost answer is a failure, never an empty or partial choice.
  if (waited < 0) return std::unexpected(os_error(errno, "cannot show the file chooser"));
  if (read_error != 0) return std::unexpected(os_error(read_error, "cannot show the file chooser"));
  if (!WIFEXITED(status)) return fail("the file chooser ended abnormally");
  if (WEXITSTATUS(status) == kChooserCancelled) return std::nullopt;
  if (WEXITSTATUS(status) != 0) return fail("cannot show the file chooser");
  while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
  if (output.empty()) return std::nullopt;
  return std::filesystem::path(output);
}

}  // namespace

Result<std::optional<std::filesystem::path>> choose_folder(const std::string& title, std::stop_token stop) {
  return run_chooser({"--file-selection", "--directory", "--title=" + title}, std::move(stop));
}

Result<std::optional<std::filesystem::path>> choose_file(const std::string& title, const FileFilter& filter,
                                                         std::stop_token stop) {
  return run_chooser(
      {"--file-selection", "--title=" + title, "--file-filter=" + filter.name + " | *." + filter.extension},
      std::move(stop));
}

}  // namespace loam::platform
