#include <windows.h>
// windows.h comes before every other Windows header.

#include <objbase.h>
#include <shellapi.h>

#include <array>
#include <string>

#include "platform/process.h"
#include "platform/wide.h"

namespace loam::platform {

std::wstring quoted_argument(const std::wstring& argument) {
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : argument) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
    } else {
      out.append(backslashes, L'\\');
    }
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

namespace {

// Waits for `process` and closes its handle; a stop request ends the wait with 0.
std::int32_t wait_for(HANDLE process, const std::stop_token& stop) {
  if (stop.stop_possible()) {
    const HANDLE stopped = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (stopped != nullptr) {
      DWORD waited = WAIT_FAILED;
      {
        const std::stop_callback wake(stop, [stopped] { SetEvent(stopped); });
        const std::array<HANDLE, 2> handles{process, stopped};
        waited = WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, INFINITE);
      }
      CloseHandle(stopped);
      if (waited == WAIT_OBJECT_0 + 1) {
        CloseHandle(process);
        return 0;
      }
    }
  }
  WaitForSingleObject(process, INFINITE);
  DWORD code = 0;
  const bool known = GetExitCodeProcess(process, &code) != 0;
  CloseHandle(process);
  if (!known) return static_cast<std::int32_t>(GetLastError());
  return static_cast<std::int32_t>(code);
}

}  // namespace

std::int32_t run_with_one_argument(const char* program, const std::filesystem::path& argument, std::stop_token stop) {
  std::wstring arg = argument.native();
  // A name starting with '-' would be read as an option of the program.
  if (!arg.empty() && arg.front() == L'-') arg = L".\\" + arg;
  const std::wstring program_name = std::filesystem::path(program).native();
  std::wstring command_line = quoted_argument(program_name) + L" " + quoted_argument(arg);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  if (!CreateProcessW(nullptr, command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return static_cast<std::int32_t>(GetLastError());
  CloseHandle(info.hThread);
  return wait_for(info.hProcess, stop);
}

std::int32_t open_with_default_program(const std::filesystem::path& file, std::stop_token stop) {
  // The file's handler may be a shell extension reached through COM (an image viewer of the system
  // is), which needs COM started on the calling thread.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
  if (FAILED(com) && com != RPC_E_CHANGED_MODE) return static_cast<std::int32_t>(com);
  SHELLEXECUTEINFOW execute{};
  execute.cbSize = sizeof execute;
  execute.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  // No verb: the file's default action, which is not "open" for every kind of file or every handler.
  execute.lpVerb = nullptr;
  execute.lpFile = file.c_str();
  execute.nShow = SW_SHOWNORMAL;
  const bool started = ShellExecuteExW(&execute) != 0;
  const DWORD error = GetLastError();
  if (SUCCEEDED(com)) CoUninitialize();
  if (!started) return static_cast<std::int32_t>(error);
  // An opener handed to a program that was already running has no process of its own to wait for.
  if (execute.hProcess == nullptr) return 0;
  return wait_for(execute.hProcess, stop);
}

}  // namespace loam::platform
