#pragma once

#include <filesystem>
#include <initializer_list>

namespace loam::testing {

// Keeps shared libraries loaded until the process ends, so that what they keep until exit stays
// attributable to them, which the leak checker's suppressions need. The names are the Linux
// libraries'; the Windows build has no leak checker and keeps nothing.
void keep_loaded(std::initializer_list<const char*> libraries);

// Keeps every page the heap was given instead of handing it back to the system, so that a benchmark's
// figure does not depend on which benchmark ran before it. The Windows heap has no such setting.
void keep_heap_pages();

// The most memory the process has had resident, in KiB.
long peak_resident_kib();

// A file name that is not Unicode text: a byte that is not UTF-8 on POSIX, an unpaired surrogate on
// Windows, where names are UTF-16.
std::filesystem::path name_that_is_not_unicode();

// Makes a named pipe at `path`; false where the system has none in its file system (Windows).
bool make_fifo(const std::filesystem::path& path);

// Whether a folder without write permission keeps this process from writing into it: not for the
// superuser on POSIX, and never on Windows, where a folder's read-only attribute does not protect it.
bool read_only_folders_refuse_writes();

// Whether the GPU tests run Vulkan with the Khronos validation layer: on Linux the set-up installs
// it; the Windows build's tests run under Wine, which has no Windows build of the layer to load.
bool vulkan_validation_in_tests();

// Standard output and error go nowhere while it lives.
class QuietOutput {
 public:
  QuietOutput();
  ~QuietOutput();
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  int saved_out_ = -1;
  int saved_err_ = -1;
};

}  // namespace loam::testing
