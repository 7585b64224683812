#include <windows.h>
// windows.h comes before every other Windows header.

#include <algorithm>
#include <cstdlib>
#include <cwctype>
#include <map>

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

}  // namespace

ProgramExit run_program(const ProgramRun& run) {
  std::wstring command_line = platform::quoted_argument(run.program.native());
  for (const std::string& a : run.arguments) command_line += L" " + platform::quoted_argument(platform::wide(a));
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
  ProgramExit result;
  if (!started) return result;
  CloseHandle(info.hThread);
  const DWORD limit = run.time_limit.count() == 0 ? INFINITE : static_cast<DWORD>(run.time_limit.count());
  if (WaitForSingleObject(info.hProcess, limit) == WAIT_TIMEOUT) {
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

std::uint32_t process_id() { return GetCurrentProcessId(); }

int run_shell(const std::string& command) { return _wsystem(platform::wide(command).c_str()); }

}  // namespace loam::testing
