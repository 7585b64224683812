/*
 * Starts an Xvfb child and learns its display number through a pipe. The child gets the write end
 * and prints the number there; start waits for a full line and returns an object holding the
 * child's pid. Without that line the child is ended and reaped before start fails. The destructor
 * ends the child the same way, and a move leaves -1 behind so that just one object does it.
 */
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/testing/xvfb_server.h"

extern char** environ;

namespace loam::testing {
namespace {

// Xvfb writes its display number once it accepts clients; a slow machine gets this long.
constexpr auto kStartTimeout = std::chrono::seconds(20);
constexpr const char* kXvfb = "Xvfb";

// The wait after SIGTERM reaps the child, so no zombie stays behind; a wait interrupted by a
// signal is begun again.
void stop(pid_t pid) {
  kill(pid, SIGTERM);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace

Result<XvfbServer> XvfbServer::start() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return fail(std::string("cannot make a pipe for Xvfb: ") + std::strerror(errno));
  const std::string fd_text = std::to_string(fds[1]);
  std::vector<std::string> args{kXvfb, "-displayfd",  fd_text,     "-noreset", "-screen",
                                "0",   "1024x768x24", "-nolisten", "tcp"};
  // argv points into the strings of args, so args must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The write end must survive exec in the child: duplicate it onto itself without close-on-exec.
  posix_spawn_file_actions_adddup2(&actions, fds[1], fds[1]);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = posix_spawnp(&pid, kXvfb, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy still open, read would see no end of file if Xvfb died, and the loop
  // would sit out its timeout.
  close(fds[1]);
  if (spawned != 0) {
    close(fds[0]);
    return fail(std::string("cannot start Xvfb: ") + std::strerror(spawned));
  }

  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
  // The number may come in pieces: "9" and then "9\n" make "99\n". Only the newline shows that it
  // is complete.
  while (number.empty() || number.back() != '\n') {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd p{fds[0], POLLIN, 0};
    if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[16];
    const ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  if (number.empty() || number.back() != '\n') {
    stop(pid);
    return fail("Xvfb did not report a display");
  }
  number.pop_back();
  return XvfbServer(pid, ":" + number);
}

XvfbServer::XvfbServer(XvfbServer&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), display_(std::move(other.display_)) {}

XvfbServer::~XvfbServer() {
  if (pid_ > 0) stop(static_cast<pid_t>(pid_));
}

}  // namespace loam::testing
