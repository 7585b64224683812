#include <windows.h>
// windows.h comes before every other Windows header.

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cwchar>
#include <cwctype>
#include <map>
#include <string_view>

#include "platform/testing/process.h"
#include "platform/wide.h"

namespace loam::testing {
namespace {

// Windows compares environment names without regard to case and wants the block sorted that way.
struct NameOrder {
  bool operator()(const std::wstring& a, const std::wstring& b) const {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
      return std::towupper(static_cast<wint_t>(x)) < std::towupper(static_cast<wint_t>(y));
    });
  }
};

std::wstring environment_block(const ProgramRun& run) {
  std::map<std::wstring, std::wstring, NameOrder> values;
  if (wchar_t* strings = GetEnvironmentStringsW(); strings != nullptr) {
    for (const wchar_t* entry = strings; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
      const std::wstring text(entry);
      // Names of the drive's current folders start with '='.
      const std::size_t equals = text.find(L'=', 1);
      if (equals != std::wstring::npos) values[text.substr(0, equals)] = text.substr(equals + 1);
    }
    FreeEnvironmentStringsW(strings);
  }
  for (const auto& [name, value] : run.environment) {
    if (value) {
      values[platform::wide(name)] = platform::wide(*value);
    } else {
      values.erase(platform::wide(name));
    }
  }
  std::wstring block;
  for (const auto& [name, value] : values) {
    block += name + L"=" + value;
    block.push_back(L'\0');
  }
  block.push_back(L'\0');
  return block;
}

HANDLE inheritable_file(const std::filesystem::path& path, DWORD access, DWORD disposition) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  return CreateFileW(path.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, &inherit,
                     disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Message boxes of one process: found among the top-level windows as the dialog class they are.
struct BoxSearch {
  DWORD process;
  std::vector<HWND> boxes;
};

BOOL CALLBACK find_box(HWND window, LPARAM param) {
  auto& search = *reinterpret_cast<BoxSearch*>(param);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != search.process || !IsWindowVisible(window)) return TRUE;
  std::array<wchar_t, 16> name{};
  GetClassNameW(window, name.data(), static_cast<int>(name.size()));
  if (std::wstring_view(name.data()) == L"#32770") search.boxes.push_back(window);
  return TRUE;
}

// A window's text; that of another process's control is asked for with a message.
std::string text_of(HWND window) {
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return platform::narrow(text);
}

BOOL CALLBACK find_message(HWND child, LPARAM param) {
  auto& message = *reinterpret_cast<std::string*>(param);
  std::array<wchar_t, 16> name{};
  GetClassNameW(child, name.data(), static_cast<int>(name.size()));
  if (_wcsicmp(name.data(), L"Static") != 0) return TRUE;
  message = text_of(child);
  return message.empty();
}

// Waits for the process to end or for `limit` (INFINITE for no limit), reading each message box it
// shows and pressing Enter on it. True when the process ended.
bool wait_answering_boxes(HANDLE process, DWORD id, DWORD limit, std::vector<MessageBoxSeen>& seen) {
  const ULONGLONG start = GetTickCount64();
  std::map<HWND, ULONGLONG> answered;
  for (;;) {
    if (WaitForSingleObject(process, 50) == WAIT_OBJECT_0) return true;
    const ULONGLONG now = GetTickCount64();
    if (limit != INFINITE && now - start >= limit) return false;
    BoxSearch search{id, {}};
    EnumWindows(find_box, reinterpret_cast<LPARAM>(&search));
    for (HWND box : search.boxes) {
      auto [at, fresh] = answered.emplace(box, now);
      if (fresh) {
        MessageBoxSeen box_seen{text_of(box), {}};
        EnumChildWindows(box, find_message, reinterpret_cast<LPARAM>(&box_seen.text));
        seen.push_back(std::move(box_seen));
      } else if (now - at->second < 2000) {
        continue;
      }
      // A key posted before the box takes input is lost: it is pressed again while the box stays.
      at->second = now;
      PostMessageW(box, WM_KEYDOWN, VK_RETURN, 0x001C0001);
      PostMessageW(box, WM_KEYUP, VK_RETURN, 0xC01C0001);
    }
  }
}

ProgramExit finish(const PROCESS_INFORMATION& info, std::chrono::milliseconds time_limit) {
  ProgramExit result;
  CloseHandle(info.hThread);
  const DWORD limit = time_limit.count() == 0 ? INFINITE : static_cast<DWORD>(time_limit.count());
  if (!wait_answering_boxes(info.hProcess, info.dwProcessId, limit, result.message_boxes)) {
    TerminateProcess(info.hProcess, 1);
    WaitForSingleObject(info.hProcess, INFINITE);
    result.timed_out = true;
  } else {
    DWORD code = 0;
    if (GetExitCodeProcess(info.hProcess, &code)) result.code = static_cast<int>(code);
  }
  CloseHandle(info.hProcess);
  return result;
}

std::wstring command_line_of(const ProgramRun& run) {
  std::wstring command_line = platform::quoted_argument(run.program.native());
  for (const std::string& a : run.arguments) command_line += L" " + platform::quoted_argument(platform::wide(a));
  return command_line;
}

// The console's rows from the top to the cursor's, each without its trailing blanks.
std::string console_rows() {
  const HANDLE console = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  if (console == INVALID_HANDLE_VALUE) return {};
  std::string text;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (GetConsoleScreenBufferInfo(console, &info)) {
    std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
    for (SHORT y = 0; y <= info.dwCursorPosition.Y; ++y) {
      DWORD read = 0;
      if (!ReadConsoleOutputCharacterW(console, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read)) break;
      std::wstring_view line(row.data(), read);
      while (!line.empty() && (line.back() == L' ' || line.back() == L'\0')) line.remove_suffix(1);
      text += platform::narrow(line) + "\n";
    }
  }
  CloseHandle(console);
  return text;
}

}  // namespace

ProgramExit run_program(const ProgramRun& run) {
  std::wstring command_line = command_line_of(run);
  std::wstring environment = environment_block(run);
  HANDLE input = inheritable_file(L"NUL", GENERIC_READ, OPEN_EXISTING);
  HANDLE output = inheritable_file(run.standard_output, GENERIC_WRITE, CREATE_ALWAYS);
  HANDLE error = inheritable_file(run.standard_error, GENERIC_WRITE, CREATE_ALWAYS);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = output;
  startup.hStdError = error;
  PROCESS_INFORMATION info{};
  const bool started = CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                      environment.data(), nullptr, &startup, &info) != 0;
  for (HANDLE h : {input, output, error}) {
    if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
  }
  if (!started) return {};
  return finish(info, run.time_limit);
}

ConsoleProgramExit run_program_on_console(const ProgramRun& run) {
  ConsoleProgramExit result;
  // A new console takes over this process's standard handles; the test's own output keeps going where
  // it went.
  const std::array<DWORD, 3> streams{STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  std::array<HANDLE, 3> kept{};
  for (std::size_t i = 0; i < streams.size(); ++i) kept[i] = GetStdHandle(streams[i]);
  FreeConsole();
  if (AllocConsole()) {
    std::wstring command_line = command_line_of(run);
    std::wstring environment = environment_block(run);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // A command prompt hands a GUI program no handle but the file of a redirection such as 2>file.
    HANDLE error = INVALID_HANDLE_VALUE;
    if (!run.standard_error.empty()) {
      error = inheritable_file(run.standard_error, GENERIC_WRITE, CREATE_ALWAYS);
      startup.dwFlags = STARTF_USESTDHANDLES;
      startup.hStdError = error;
    }
    PROCESS_INFORMATION info{};
    // Windows gives a GUI program no console, Wine would give it the starter's: detached, it has none,
    // as on Windows.
    const bool started =
        CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, error != INVALID_HANDLE_VALUE,
                       CREATE_UNICODE_ENVIRONMENT | DETACHED_PROCESS, environment.data(), nullptr, &startup, &info);
    if (error != INVALID_HANDLE_VALUE) CloseHandle(error);
    if (started) {
      result.exit = finish(info, run.time_limit);
      result.console_text = console_rows();
    }
    FreeConsole();
  }
  for (std::size_t i = 0; i < streams.size(); ++i) SetStdHandle(streams[i], kept[i]);
  return result;
}

std::uint32_t process_id() { return GetCurrentProcessId(); }

int run_shell(const std::string& command) { return _wsystem(platform::wide(command).c_str()); }

}  // namespace loam::testing
