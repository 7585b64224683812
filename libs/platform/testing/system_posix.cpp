/*
 * Gives tests the POSIX side of links, pipes, memory settings and output control.
 * RefusedFileWrites and QuietOutput change state of the whole process, so other threads feel them
 * too; each saves a setting in its constructor for its destructor to restore. Links made here are
 * real, which leaves forget_links_within nothing to do.
 */
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/fs.h"
#include "platform/testing/system.h"

namespace loam::testing {

void keep_loaded(std::initializer_list<const char*> libraries) {
  for (const char* library : libraries) dlopen(library, RTLD_NOW | RTLD_NODELETE);
}

void keep_heap_pages() {
  mallopt(M_TRIM_THRESHOLD, -1);
  // Blocks from this size up get their own mapping, which free gives back at once; the high
  // threshold keeps smaller ones on the heap, where the trim setting holds them.
  mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
}

long peak_resident_kib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

std::filesystem::path name_that_is_not_unicode() { return std::filesystem::path(std::string(1, '\xFF')); }

Result<LinkMade> make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  if (::symlink(target.c_str(), link.c_str()) != 0) return std::unexpected(platform::os_error(errno));
  return LinkMade::Real;
}

void forget_links_within(const std::filesystem::path&) {}

Result<void> make_host_link(const std::filesystem::path&, const std::filesystem::path&) {
  return fail("this system is its own host: make_link makes real links");
}

Result<void> remove_host_link(const std::filesystem::path&) {
  return fail("this system is its own host: make_link makes real links");
}

bool make_fifo(const std::filesystem::path& path) { return ::mkfifo(path.c_str(), 0600) == 0; }

RefusedFileWrites::RefusedFileWrites(const std::filesystem::path& file) : file_(file) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  saved_setting_ = limit.rlim_cur;
  ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit drops: the hard one stays, so the destructor may raise it again without
  // privilege.
  limit.rlim_cur = 0;
  if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) std::abort();
}

RefusedFileWrites::~RefusedFileWrites() {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = static_cast<rlim_t>(saved_setting_);
  ::setrlimit(RLIMIT_FSIZE, &limit);
  ::signal(SIGXFSZ, SIG_DFL);
}

bool direct3d12_exists() { return false; }

bool vulkan_validation_in_tests() { return true; }

QuietOutput::QuietOutput() {
  // Text buffered so far belongs to the real streams, so it leaves before they are redirected.
  std::fflush(stdout);
  std::fflush(stderr);
  saved_out_ = ::dup(STDOUT_FILENO);
  saved_err_ = ::dup(STDERR_FILENO);
  const int null = ::open("/dev/null", O_WRONLY);
  ::dup2(null, STDOUT_FILENO);
  ::dup2(null, STDERR_FILENO);
  ::close(null);
}

QuietOutput::~QuietOutput() {
  // Text still buffered from the quiet time must go to /dev/null, before the descriptors are put
  // back.
  std::fflush(stdout);
  std::fflush(stderr);
  ::dup2(saved_out_, STDOUT_FILENO);
  ::dup2(saved_err_, STDERR_FILENO);
  ::close(saved_out_);
  ::close(saved_err_);
}

}  // namespace loam::testing
