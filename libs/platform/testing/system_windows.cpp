#include <windows.h>
// windows.h comes before every other Windows header.

#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/fs.h"
#include "platform/link_marks.h"
#include "platform/testing/system.h"
#include "platform/wide.h"

namespace loam::testing {
namespace {

bool is_reported_as_link(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

using UnixFileNameFn = char*(CDECL*)(const wchar_t*);

// Under Wine, the host's name of a path; none on Windows itself.
std::optional<std::string> unix_file_name(const std::filesystem::path& path) {
  static const auto fn = reinterpret_cast<UnixFileNameFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (fn == nullptr) return std::nullopt;
  char* name = fn(path.c_str());
  if (name == nullptr) return std::nullopt;
  std::string out(name);
  HeapFree(GetProcessHeap(), 0, name);
  return out;
}

// Only the bound that turns a host program that never ends into a failure; nothing relies on it.
constexpr std::chrono::seconds kHostProgramBound{120};

// Runs a program of the host that Wine runs on. Wine hands back no handle of a host program to wait
// on, nor passes it the standard handles given: `done` saying so is the program's end.
Result<void> run_host_program(const std::wstring& command, bool (*done)(const std::filesystem::path&),
                              const std::filesystem::path& path) {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  std::wstring line = command;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return std::unexpected(
        platform::os_error(static_cast<int>(GetLastError())).context("cannot run " + platform::narrow(command)));
  if (process.hProcess != nullptr) CloseHandle(process.hProcess);
  if (process.hThread != nullptr) CloseHandle(process.hThread);
  const auto give_up = std::chrono::steady_clock::now() + kHostProgramBound;
  while (!done(path)) {
    if (std::chrono::steady_clock::now() > give_up) return fail(platform::narrow(command) + " did not finish");
    Sleep(1);
  }
  return {};
}

std::wstring host_argument(const std::filesystem::path& path) {
  return platform::quoted_argument(platform::wide(unix_file_name(path).value_or("")));
}

// What stands for a link the system cannot make: a second name of the target file, so that reads
// through it read the target; an empty file where the target is none; a folder for a folder.
Result<void> make_stand_in(const std::filesystem::path& target, const std::filesystem::path& link) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  bool made = false;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    made = CreateDirectoryW(link.c_str(), nullptr) != 0;
  } else if (attributes != INVALID_FILE_ATTRIBUTES && CreateHardLinkW(link.c_str(), target.c_str(), nullptr)) {
    made = true;
  } else {
    const HANDLE file =
        CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    made = file != INVALID_HANDLE_VALUE;
    if (made) CloseHandle(file);
  }
  if (!made) return std::unexpected(platform::os_error(static_cast<int>(GetLastError())));
  platform::link_marks::mark(link, target);
  return {};
}

}  // namespace

Result<LinkMade> make_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  const DWORD attributes = GetFileAttributesW(target.c_str());
  const bool folder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  const DWORD flags = (folder ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0) | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE;
  // Wine answers that it made the link and makes nothing. A link of its host to a folder it reports as a
  // reparse point, but the C++ library here takes it for a plain folder, so that removing a test's
  // folder would empty the target and then fail on the link: the stand-in serves there too.
  if (CreateSymbolicLinkW(link.c_str(), target.c_str(), flags) && is_reported_as_link(link)) return LinkMade::Real;
  if (auto stand_in = make_stand_in(target, link); !stand_in)
    return std::unexpected(std::move(stand_in).error().context("cannot make a link at " + link.string()));
  return LinkMade::Marked;
}

void forget_links_within(const std::filesystem::path& folder) { platform::link_marks::forget_within(folder); }

Result<void> make_host_link(const std::filesystem::path& target, const std::filesystem::path& link) {
  if (!unix_file_name(target) || !unix_file_name(link)) return fail("this system has no host to make a link on");
  return run_host_program(
      L"/bin/ln -s -- " + host_argument(target) + L" " + host_argument(link),
      [](const std::filesystem::path& made) { return GetFileAttributesW(made.c_str()) != INVALID_FILE_ATTRIBUTES; },
      link);
}

Result<void> remove_host_link(const std::filesystem::path& link) {
  if (!unix_file_name(link)) return fail("this system has no host to remove a link on");
  return run_host_program(
      L"/bin/rm -f -- " + host_argument(link),
      [](const std::filesystem::path& gone) { return GetFileAttributesW(gone.c_str()) == INVALID_FILE_ATTRIBUTES; },
      link);
}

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
