
#include <windows.h>
// windows.h comes before every other Windows header.

#include "platform/native.h"
#include "platform/wide.h"

namespace loam::platform::native {
namespace {

using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE, PCWSTR);

}  // namespace

// SetThreadDescription exists from Windows 10 1607 on; older systems keep their threads unnamed.
void set_thread_name(const std::string& name) {
  static const auto set_description = reinterpret_cast<SetThreadDescriptionFn>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (set_description == nullptr) return;
  set_description(GetCurrentThread(), wide(name).c_str());
}

}  // namespace loam::platform::native
