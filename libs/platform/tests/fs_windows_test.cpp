
#include <windows.h>
// windows.h comes before every other Windows header.
#include <gtest/gtest.h>
#include <winioctl.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/env.h"
#include "platform/fs.h"
#include "platform/link_marks.h"
#include "platform/os_text.h"
#include "platform/stdio_file.h"
#include "platform/testing/system.h"
#include "platform/thread.h"
#include "platform/wide.h"
#include "testing/temp_dir.h"
#include "testing/wait.h"

namespace loam::platform {
namespace {

constexpr const char* kLockPathVariable = "LOAM_TEST_HOLD_LOCK";
// The argument that makes this program the lock's other holder rather than a test run.
constexpr const wchar_t* kHoldLockArgument = L"--hold-lock-of-environment";

// The other holder: locks the file named in its environment with the lock the platform layer takes,
// says "locked" on its standard output and keeps the lock until its standard input closes, then ends
// the process. Chosen before the test framework starts, so it is no test of its own; Win32 alone,
// because no other file's static objects may have been made yet.
[[noreturn]] void hold_lock_until_input_closes() {
  std::wstring path(MAX_PATH, L'\0');
  const DWORD length = GetEnvironmentVariableW(wide(kLockPathVariable).c_str(), path.data(), MAX_PATH);
  path.resize(length < MAX_PATH ? length : 0);
  const HANDLE file =
      CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  OVERLAPPED at{};
  if (path.empty() || file == INVALID_HANDLE_VALUE ||
      !LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &at)) {
    ExitProcess(1);
  }
  DWORD n = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), "locked\n", 7, &n, nullptr);
  char c = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), &c, 1, &n, nullptr) && n == 1) {
  }
  ExitProcess(0);
}

[[maybe_unused]] const bool kIsLockHolder = [] {
  const std::wstring_view command = GetCommandLineW();
  if (command.ends_with(std::wstring(L" ") + kHoldLockArgument)) hold_lock_until_input_closes();
  return false;
}();

// A second process of this test program holding the lock, until this is released.
class LockHolder {
 public:
  explicit LockHolder(const std::filesystem::path& lock) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE child_in = nullptr;
    HANDLE child_out = nullptr;
    EXPECT_TRUE(CreatePipe(&child_in, &to_child_, &inherit, 0));
    EXPECT_TRUE(CreatePipe(&from_child_, &child_out, &inherit, 0));
    SetHandleInformation(to_child_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(from_child_, HANDLE_FLAG_INHERIT, 0);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring command = L"\"" + std::wstring(self) + L"\" " + kHoldLockArgument;
    SetEnvironmentVariableW(wide(kLockPathVariable).c_str(), lock.c_str());
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = child_in;
    startup.hStdOutput = child_out;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    started_ =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &info_) != 0;
    SetEnvironmentVariableW(wide(kLockPathVariable).c_str(), nullptr);
    CloseHandle(child_in);
    CloseHandle(child_out);
  }
  ~LockHolder() { release(); }

  // The child's output up to its "locked" line or its end.
  bool wait_until_locked() {
    std::string output;
    char c = 0;
    DWORD n = 0;
    while (ReadFile(from_child_, &c, 1, &n, nullptr) && n == 1) {
      output.push_back(c);
      // The child's C runtime writes its line end as CR LF.
      if (c == '\n' && output.find("locked") != std::string::npos) return true;
    }
    return false;
  }

  void release() {
    if (to_child_ != nullptr) CloseHandle(std::exchange(to_child_, nullptr));
    if (started_) {
      WaitForSingleObject(info_.hProcess, INFINITE);
      CloseHandle(info_.hProcess);
      CloseHandle(info_.hThread);
      started_ = false;
    }
    if (from_child_ != nullptr) CloseHandle(std::exchange(from_child_, nullptr));
  }

  bool started() const { return started_; }

 private:
  HANDLE to_child_ = nullptr;
  HANDLE from_child_ = nullptr;
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

TEST(FileLockWindows, ALockHeldByAnotherProcessIsRefused) {
  testing::TempDir dir;
  const auto path = dir / "session.lock";
  LockHolder holder(path);
  ASSERT_TRUE(holder.started());
  ASSERT_TRUE(holder.wait_until_locked());

  auto mine = File::open_read_write_create(path);
  ASSERT_TRUE(mine);
  auto refused = mine->try_lock_exclusive();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().is(ErrorKind::FileLocked));

  holder.release();  // the other process ends and its lock with it
  EXPECT_TRUE(mine->try_lock_exclusive());
}

// The mount-point reparse data a junction carries (the layout of REPARSE_DATA_BUFFER, which the
// user-mode headers leave out).
struct MountPointReparseData {
  ULONG tag;
  USHORT data_length;
  USHORT reserved;
  USHORT substitute_offset;
  USHORT substitute_length;
  USHORT print_offset;
  USHORT print_length;
  // The substitute name and the print name follow, each with its terminating zero.
};

// Makes `link` a junction to the folder `target` (a reparse point an ordinary user may make); the
// system's error code when it cannot.
DWORD make_junction(const std::filesystem::path& link, const std::filesystem::path& target) {
  if (!CreateDirectoryW(link.c_str(), nullptr)) return GetLastError();
  const std::wstring substitute =
      L"\\?"
      L"?\\" +
      std::filesystem::absolute(target).wstring();
  const std::wstring print = std::filesystem::absolute(target).wstring();
  const auto substitute_bytes = static_cast<USHORT>(substitute.size() * sizeof(wchar_t));
  const auto print_bytes = static_cast<USHORT>(print.size() * sizeof(wchar_t));
  std::vector<BYTE> buffer(sizeof(MountPointReparseData) + substitute_bytes + print_bytes + 2 * sizeof(wchar_t));
  MountPointReparseData header{};
  header.tag = IO_REPARSE_TAG_MOUNT_POINT;
  header.substitute_length = substitute_bytes;
  header.print_offset = static_cast<USHORT>(substitute_bytes + sizeof(wchar_t));
  header.print_length = print_bytes;
  header.data_length = static_cast<USHORT>(buffer.size() - 8);
  std::memcpy(buffer.data(), &header, sizeof header);
  std::memcpy(buffer.data() + sizeof header, substitute.c_str(), substitute_bytes + sizeof(wchar_t));
  std::memcpy(buffer.data() + sizeof header + header.print_offset, print.c_str(), print_bytes + sizeof(wchar_t));
  HANDLE folder = CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (folder == INVALID_HANDLE_VALUE) return GetLastError();
  DWORD returned = 0;
  const BOOL set = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(), static_cast<DWORD>(buffer.size()),
                                   nullptr, 0, &returned, nullptr);
  const DWORD code = set ? ERROR_SUCCESS : GetLastError();
  CloseHandle(folder);
  return code;
}

bool is_reparse_point(const std::filesystem::path& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// A folder reached through a reparse point counts as a link, whichever kind the system lets a user
// make: a symbolic link where allowed, a junction otherwise, and under Wine, which makes neither, a link
// of its host, which Wine reports as a reparse point.
TEST(ReparsePointsWindows, ALinkedFolderIsALink) {
  testing::TempDir dir;
  std::filesystem::create_directory(dir / "real");
  const auto link = dir / "linked";
  std::string tried;
  bool host_link = false;
  const bool made = [&] {
    if (CreateSymbolicLinkW(link.c_str(), (dir / "real").c_str(),
                            SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
      if (is_reparse_point(link)) return true;
      // Wine reports the link made and makes nothing.
      tried = "a symbolic link is reported made but none exists";
    } else {
      tried = "a symbolic link fails with error " + std::to_string(GetLastError());
    }
    std::error_code ignored;
    std::filesystem::remove(link, ignored);
    const DWORD junction = make_junction(link, dir / "real");
    if (junction == ERROR_SUCCESS && is_reparse_point(link)) return true;
    tried += "; a junction fails with error " + std::to_string(junction);
    std::filesystem::remove(link, ignored);
    const auto host = testing::make_host_link(dir / "real", link);
    if (host && is_reparse_point(link)) {
      host_link = true;
      return true;
    }
    tried += host ? std::string("; a link of the host is not reported as one") : "; " + host.error().to_string();
    return false;
  }();
  ASSERT_TRUE(made) << "this system makes no reparse point here: " << tried;
  const auto attributes = entry_attributes_no_follow(link).value();
  ASSERT_TRUE(attributes);
  EXPECT_TRUE(attributes->is_link);
  EXPECT_FALSE(attributes->is_directory);
  EXPECT_TRUE(is_directory_path(link));
  EXPECT_EQ(canonical_path(link).value(), canonical_path(dir / "real").value());
  if (host_link) {
    EXPECT_TRUE(testing::remove_host_link(link));
  }
}

// A test marks an entry it made where the system makes no link its calls report; the platform layer
// then answers for it as for the link, and for whatever later takes its name as for that.
TEST(LinkMarksWindows, AMarkedEntryIsALinkUntilReplaced) {
  testing::TempDir dir;
  const auto target = dir.write("sub/target", "content");
  const auto stand_in = dir.write("link", "");
  link_marks::mark(stand_in, target);
  const auto attributes = entry_attributes_no_follow(stand_in).value();
  ASSERT_TRUE(attributes);
  EXPECT_TRUE(attributes->is_link);
  EXPECT_FALSE(attributes->is_regular);
  EXPECT_EQ(attributes->size, 0u);
  EXPECT_TRUE(entry_attributes_no_follow(target).value()->is_regular);
  EXPECT_EQ(canonical_path(stand_in).value(), canonical_path(target).value());
  EXPECT_FALSE(is_directory_path(stand_in));
  std::vector<std::uint8_t> read(16);
  EXPECT_EQ(File::open_read(stand_in).value().read(read).value(), 7u);  // the target's "content"

  // A marked folder is followed on the way to what lies in its target; marks that lead round resolve
  // to nothing.
  std::filesystem::create_directory(dir / "to_folder");
  link_marks::mark(dir / "to_folder", dir / "sub");
  EXPECT_TRUE(is_directory_path(dir / "to_folder"));
  EXPECT_TRUE(entry_attributes_no_follow(dir / "to_folder").value()->is_link);
  EXPECT_TRUE(entry_attributes_no_follow(dir / "to_folder" / "target").value()->is_regular);
  EXPECT_EQ(canonical_path(dir / "to_folder" / "target").value(), canonical_path(target).value());
  const auto ping = dir.write("ping", "");
  const auto pong = dir.write("pong", "");
  link_marks::mark(ping, pong);
  link_marks::mark(pong, ping);
  EXPECT_FALSE(canonical_path(ping));
  EXPECT_FALSE(File::open_read(ping));
  EXPECT_TRUE(entry_attributes_no_follow(ping).value()->is_link);

  const auto replacement = dir.write("replacement", "new");
  std::filesystem::rename(replacement, stand_in);
  const auto replaced = entry_attributes_no_follow(stand_in).value();
  ASSERT_TRUE(replaced);
  EXPECT_TRUE(replaced->is_regular);
  EXPECT_EQ(canonical_path(stand_in).value().filename(), "link");
}

TEST(PathsWindows, NonAsciiNamesRoundTrip) {
  testing::TempDir dir;
  const std::string name = "W\xC3\xB6rld \xE2\x98\x83 \xF0\x9F\x98\x80";  // Wörld ☃ 😀
  const auto path = dir.path() / std::filesystem::path(std::u8string(name.begin(), name.end()));
  const std::string content = "grass";
  ASSERT_TRUE(
      write_file_atomically(path, std::span(reinterpret_cast<const std::uint8_t*>(content.data()), content.size())));
  std::FILE* file = open_stdio(path, "rb");
  ASSERT_NE(file, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, file), content.size());
  std::fclose(file);
  EXPECT_EQ(os_text::display(path.filename()), name);
  EXPECT_EQ(entry_attributes_no_follow(path).value()->size, content.size());
}

TEST(EnvironmentWindows, VariablesAreUtf8) {
  ASSERT_TRUE(SetEnvironmentVariableW(L"LOAM_TEST_VALUE", L"C:\\Users\\J\u00f6rg\\AppData"));
  EXPECT_EQ(env_var("LOAM_TEST_VALUE"), "C:\\Users\\J\xC3\xB6rg\\AppData");
  SetEnvironmentVariableW(L"LOAM_TEST_VALUE", nullptr);
  EXPECT_FALSE(env_var("LOAM_TEST_VALUE"));
}

TEST(ThreadsWindows, TheSystemKeepsTheFullName) {
  // Looked up as the platform layer looks up its setter: the headers may not declare it.
  using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  const auto get_description = reinterpret_cast<GetThreadDescriptionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (get_description == nullptr) GTEST_SKIP() << "this system has no thread descriptions";
  std::wstring os_name;
  {
    auto t = spawn_named("voxelmoor-chunk-reader", [&](std::stop_token) {
      wchar_t* description = nullptr;
      if (SUCCEEDED(get_description(GetCurrentThread(), &description))) {
        os_name = description;
        LocalFree(description);
      }
    });
  }
  EXPECT_EQ(os_name, L"voxelmoor-chunk-reader");
}

// Each thread is started as the one before ends: the pattern in which the threads library, detaching
// them itself, lost one now and then. Joined by the runtime's reaper instead, every thread runs, and
// their handles go.
TEST(ThreadsWindows, EveryDetachedThreadRunsAndItsHandleGoes) {
  struct Count {
    std::mutex mutex;
    std::condition_variable changed;
    int ran = 0;
  };
  constexpr int kThreads = 3000;
  const auto count = std::make_shared<Count>();
  DWORD handles_before = 0;
  ASSERT_TRUE(GetProcessHandleCount(GetCurrentProcess(), &handles_before));
  for (int i = 1; i <= kThreads; ++i) {
    std::thread([count] {
      {
        const std::lock_guard lock(count->mutex);
        ++count->ran;
      }
      count->changed.notify_all();
    }).detach();
    std::unique_lock lock(count->mutex);
    ASSERT_TRUE(count->changed.wait_for(lock, testing::kWaitBound, [&] { return count->ran == i; }))
        << "thread " << i << " never ran";
  }
  EXPECT_TRUE(testing::wait_until([&] {
    DWORD handles = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &handles) && handles < handles_before + 100;
  }));
}

TEST(EnvironmentWindows, ASetVariableReachesTheSystemAndTheCRuntime) {
  ASSERT_TRUE(set_env_var("LOAM_TEST_SET", "J\xC3\xB6rg"));
  EXPECT_EQ(env_var("LOAM_TEST_SET"), "J\xC3\xB6rg");
  const wchar_t* runtime = _wgetenv(L"LOAM_TEST_SET");
  ASSERT_NE(runtime, nullptr);
  EXPECT_EQ(std::wstring(runtime), L"J\u00f6rg");
  ASSERT_TRUE(unset_env_var("LOAM_TEST_SET"));
  EXPECT_FALSE(env_var("LOAM_TEST_SET"));
  EXPECT_EQ(_wgetenv(L"LOAM_TEST_SET"), nullptr);
}

}  // namespace
}  // namespace loam::platform
