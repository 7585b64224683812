#pragma once

#include <filesystem>
#include <initializer_list>

#include "core/error.h"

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

// How `make_link` made its link: one the system made and reports as a link, or an ordinary entry that
// the platform layer's test hook treats as one (`platform::link_marks`), where the system makes none
// that its own calls and the C++ library both see: Wine makes no link of its own.
enum class LinkMade { Real, Marked };

// A symbolic link at `link` to the absolute path `target`: a file, a folder, nothing, or a link itself.
// A marked stand-in for a link to a file is a second name of that file, so reading it reads the target.
Result<LinkMade> make_link(const std::filesystem::path& target, const std::filesystem::path& link);

// Forgets the marks `make_link` made within `folder`, before the folder is removed: the file system
// may give a removed file's identity to a later one.
void forget_links_within(const std::filesystem::path& folder);

// Under Wine, a symbolic link of its host at `link` to the folder `target`, which Wine reports as a
// reparse point, and its removal again (the C++ library here cannot remove it: it takes it for the
// folder). Fails on every other system.
Result<void> make_host_link(const std::filesystem::path& target, const std::filesystem::path& link);
Result<void> remove_host_link(const std::filesystem::path& link);

// Makes a named pipe at `path`; false where the system has none in its file system (Windows).
bool make_fifo(const std::filesystem::path& path);

// While it lives, a save that writes `file` anew beside it and renames it over the old one fails, for
// the superuser too, whose writes no permission stops: on POSIX no file of this process may grow (its
// file-size limit is zero and the signal for going past it ignored), so writing the new file fails;
// on Windows `file` is read-only, which a rename over it is refused for.
class RefusedFileWrites {
 public:
  explicit RefusedFileWrites(const std::filesystem::path& file);
  ~RefusedFileWrites();
  RefusedFileWrites(const RefusedFileWrites&) = delete;
  RefusedFileWrites& operator=(const RefusedFileWrites&) = delete;

 private:
  std::filesystem::path file_;
  // What the end puts back: the file-size limit (POSIX), the file's attributes (Windows).
  unsigned long long saved_setting_ = 0;
  // Windows: the file held open, shared for reading alone, so that nothing replaces it meanwhile.
  [[maybe_unused]] void* held_ = nullptr;
};

// Whether the system has Direct3D 12: Windows alone.
bool direct3d12_exists();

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
