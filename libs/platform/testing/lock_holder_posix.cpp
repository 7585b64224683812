/*
 * The constructor waits for the forked child's answer, so held() is settled once it returns, and
 * the destructor closes the release pipe before reaping the child.
 */
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/testing/lock_holder.h"

namespace loam::testing {

LockHolder::LockHolder(const std::filesystem::path& path, Kind kind) {
  int ready[2], release[2];
  if (pipe(ready) != 0) return;
  if (pipe(release) != 0) {
    close(ready[0]);
    close(ready[1]);
    return;
  }
  const pid_t pid = fork();
  holder_ = pid;
  if (pid == 0) {
    // Only async-signal-safe calls between fork and _exit: the parent may run other threads.
    close(ready[0]);
    // Left open, the child's own copy of the write end would keep its read below from ever seeing
    // end of file.
    close(release[1]);
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool held = fd >= 0 && (kind == Kind::Bsd           ? flock(fd, LOCK_EX | LOCK_NB) == 0
                                  : kind == Kind::Description ? fcntl(fd, F_OFD_SETLK, &lock) == 0
                                                              : fcntl(fd, F_SETLK, &lock) == 0);
    const char answer = held ? 'y' : 'n';
    (void)!write(ready[1], &answer, 1);
    char none;
    (void)!read(release[0], &none, 1);
    _exit(0);
  }
  // With this copy closed, a child that dies without answering makes the read return 0, and held_
  // stays false.
  close(ready[1]);
  close(release[0]);
  release_ = release[1];
  char answer = 'n';
  held_ = pid > 0 && read(ready[0], &answer, 1) == 1 && answer == 'y';
  close(ready[0]);
}

LockHolder::~LockHolder() {
  // Waiting before this close would block for ever, with the child still in its read.
  if (release_ >= 0) close(static_cast<int>(release_));
  if (holder_ > 0) waitpid(static_cast<pid_t>(holder_), nullptr, 0);
}

}  // namespace loam::testing
