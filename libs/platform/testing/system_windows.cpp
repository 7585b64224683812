#include <windows.h>
// windows.h comes before every other Windows header.

#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/testing/system.h"

namespace loam::testing {

void keep_loaded(std::initializer_list<const char*>) {}

void keep_heap_pages() {}

long peak_resident_kib() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
  return static_cast<long>(counters.PeakWorkingSetSize / 1024);
}

std::filesystem::path name_that_is_not_unicode() { return std::filesystem::path(std::wstring(1, L'\xD800')); }

bool make_fifo(const std::filesystem::path&) { return false; }

RefusedFileWrites::RefusedFileWrites(const std::filesystem::path& file) : file_(file) {
  const DWORD attributes = GetFileAttributesW(file_.c_str());
  saved_setting_ = attributes;
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      !SetFileAttributesW(file_.c_str(), (attributes & ~DWORD{FILE_ATTRIBUTE_NORMAL}) | FILE_ATTRIBUTE_READONLY))
    std::abort();
  // Wine keeps the read-only attribute in the file's mode, which the superuser writes past; a handle that
  // shares neither writing nor deleting refuses a replacement under Wine as on Windows.
  const HANDLE held =
      CreateFileW(file_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (held == INVALID_HANDLE_VALUE) std::abort();
  held_ = held;
}

RefusedFileWrites::~RefusedFileWrites() {
  CloseHandle(static_cast<HANDLE>(held_));
  SetFileAttributesW(file_.c_str(), static_cast<DWORD>(saved_setting_));
}

bool direct3d12_exists() { return true; }

bool vulkan_validation_in_tests() { return false; }

QuietOutput::QuietOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  saved_out_ = _dup(_fileno(stdout));
  saved_err_ = _dup(_fileno(stderr));
  const int null = _open("NUL", _O_WRONLY);
  _dup2(null, _fileno(stdout));
  _dup2(null, _fileno(stderr));
  _close(null);
}

QuietOutput::~QuietOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  _dup2(saved_out_, _fileno(stdout));
  _dup2(saved_err_, _fileno(stderr));
  _close(saved_out_);
  _close(saved_err_);
}

}  // namespace loam::testing
