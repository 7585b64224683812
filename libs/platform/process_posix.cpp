#include <poll.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <string>
#include <thread>

#include "platform/child_posix.h"
#include "platform/process.h"

extern char** environ;

namespace loam::platform {

namespace {

constexpr std::int32_t kSignalBase = 128;

// Closes a descriptor when it goes.
struct Descriptor {
  int fd = -1;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

int reap(pid_t child) {
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -errno;
  }
  return status;
}

std::int32_t exit_code_of(int status) {
  if (status < 0) return -status;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return kSignalBase + WTERMSIG(status);
  return 0;
}

}  // namespace

namespace native {

std::optional<int> wait_child(pid_t child, std::stop_token stop) {
  if (!stop.stop_possible()) return reap(child);
  // The child's end and the stop request are each a descriptor that becomes readable, so one wait
  // takes whichever comes first.
  // Through the system call itself: this C library's header declares its wrapper without C linkage.
  Descriptor process{static_cast<int>(::syscall(SYS_pidfd_open, child, 0))};
  Descriptor stopped{::eventfd(0, EFD_CLOEXEC)};
  if (process.fd < 0 || stopped.fd < 0) {
    // Without them, the child is looked at in short steps.
    for (;;) {
      int status = 0;
      const pid_t done = ::waitpid(child, &status, WNOHANG);
      if (done == child) return status;
      if (done < 0 && errno != EINTR) return -errno;
      if (stop.stop_requested()) return std::nullopt;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  const std::stop_callback wake(stop, [fd = stopped.fd] {
    const std::uint64_t one = 1;
    (void)::write(fd, &one, sizeof one);
  });
  std::array<pollfd, 2> waits{pollfd{process.fd, POLLIN, 0}, pollfd{stopped.fd, POLLIN, 0}};
  for (;;) {
    if (::poll(waits.data(), waits.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return -errno;
    }
    if (waits[0].revents != 0) return reap(child);
    if (waits[1].revents != 0) return std::nullopt;
  }
}

}  // namespace native

std::int32_t run_with_one_argument(const char* program, const std::filesystem::path& argument, std::stop_token stop) {
  std::string arg = argument.native();
  // A name starting with '-' would be read as an option of the program.
  if (!arg.empty() && arg.front() == '-') arg = "./" + arg;
  std::string program_name = program;
  char* argv[] = {program_name.data(), arg.data(), nullptr};
  pid_t child = 0;
  if (const int started = posix_spawnp(&child, program, nullptr, nullptr, argv, environ); started != 0) return started;
  const std::optional<int> status = native::wait_child(child, std::move(stop));
  // Asked to stop, the caller no longer waits for an answer.
  return status ? exit_code_of(*status) : 0;
}

std::int32_t open_with_default_program(const std::filesystem::path& file, std::stop_token stop) {
  return run_with_one_argument("xdg-open", file, std::move(stop));
}

}  // namespace loam::platform
