#include <windows.h>
// windows.h comes before every other Windows header.
#include <psapi.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "platform/native.h"

namespace loam::platform {
namespace {

constexpr const wchar_t* kLoaderLibrary = L"vulkan-1.dll";

// Pins a module already loaded: the system then never unloads it, whatever FreeLibrary calls follow.
void pin(HMODULE module) {
  HMODULE pinned = nullptr;
  (void)GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                           reinterpret_cast<LPCWSTR>(module), &pinned);
}

}  // namespace

void native::hold_vulkan_loader() {
  static const HMODULE held = [] {
    HMODULE module = LoadLibraryW(kLoaderLibrary);
    if (module != nullptr) pin(module);
    return module;
  }();
  (void)held;
}

Result<PFN_vkGetInstanceProcAddr> native::open_vulkan_loader() {
  // Kept loaded for the life of the process: instances and devices may outlive any one caller.
  static std::mutex mutex;
  static HMODULE library = nullptr;
  std::lock_guard lock(mutex);
  if (library == nullptr) {
    library = LoadLibraryW(kLoaderLibrary);
    if (library != nullptr) pin(library);
  }
  if (library == nullptr)
    return vulkan_loader_unavailable("vulkan-1.dll cannot be loaded (os error " + std::to_string(GetLastError()) + ")");
  auto* entry = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
      reinterpret_cast<void*>(GetProcAddress(library, "vkGetInstanceProcAddr")));
  if (entry == nullptr) return vulkan_loader_unavailable("vulkan-1.dll has no vkGetInstanceProcAddr");
  return entry;
}

void keep_vulkan_drivers_loaded() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::vector<HMODULE> modules(256);
  DWORD needed = 0;
  const HANDLE process = GetCurrentProcess();
  while (K32EnumProcessModules(process, modules.data(), static_cast<DWORD>(modules.size() * sizeof(HMODULE)),
                               &needed) != 0 &&
         needed > modules.size() * sizeof(HMODULE)) {
    modules.resize(needed / sizeof(HMODULE));
  }
  modules.resize(std::min<std::size_t>(modules.size(), needed / sizeof(HMODULE)));
  for (HMODULE module : modules) pin(module);
}

}  // namespace loam::platform
