/*
 * Runs child programs and turns the wait status they leave into an exit code. run_program prepares
 * the strings, redirects the three standard streams, starts the child, and then either blocks
 * until it ends or polls against a deadline. run_shell shares exit_code_of with it, so a status
 * that tells of a signal gives -1 in both.
 */
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "platform/testing/process.h"

extern char** environ;

namespace loam::testing {
namespace {

// The environment the child gets: the inherited one with the run's changes applied.
std::vector<std::string> child_environment(const ProgramRun& run) {
  // One entry per name, so a change replaces the inherited value: A=1 changed to 2 reaches the
  // child as A=2 alone.
  std::map<std::string, std::string> values;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const std::size_t equals = text.find('=');
    // Split at the first equals sign, since a value may hold more: A=b=c gives the name A and the
    // value b=c.
    if (equals != std::string::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
  }
  for (const auto& [name, value] : run.environment) {
    if (value) {
      values[name] = *value;
    } else {
      values.erase(name);
    }
  }
  std::vector<std::string> out;
  for (const auto& [name, value] : values) out.push_back(name + "=" + value);
  return out;
}

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

}  // namespace

ProgramExit run_program(const ProgramRun& run) {
  std::vector<std::string> args{run.program.string()};
  args.insert(args.end(), run.arguments.begin(), run.arguments.end());
  std::vector<char*> argv;
  // These pointers lead into args, which must neither grow nor go away before the spawn.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = child_environment(run);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, run.standard_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, run.standard_error.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  pid_t pid = -1;
  // The result is the error number itself, 0 for success; PATH is not searched for the program.
  const int spawned = posix_spawn(&pid, run.program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ProgramExit result;
  if (spawned != 0) return result;

  int status = 0;
  if (run.time_limit.count() == 0) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    result.code = exit_code_of(status);
    return result;
  }
  const auto deadline = std::chrono::steady_clock::now() + run.time_limit;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) {
      result.code = exit_code_of(status);
      return result;
    }
    if (done < 0 && errno != EINTR) return result;
    // Tested after the poll, so a child found ended at the deadline still gives its exit code.
    if (std::chrono::steady_clock::now() >= deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGTERM);
  // Reaps the child so that no zombie stays; code keeps its -1 whatever the status says.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.timed_out = true;
  return result;
}

std::uint32_t process_id() { return static_cast<std::uint32_t>(getpid()); }

int run_shell(const std::string& command) {
  const int status = std::system(command.c_str());
  return status == -1 ? -1 : exit_code_of(status);
}

}  // namespace loam::testing
