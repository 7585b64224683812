
#include <windows.h>
// windows.h comes before every other Windows header.

#include <mutex>
#include <string>

#include "platform/native.h"

namespace loam::platform::native {
namespace {

constexpr const wchar_t* kLoaderLibrary = L"vulkan-1.dll";

}  // namespace

Result<PFN_vkGetInstanceProcAddr> open_vulkan_loader() {
  // Kept loaded for the life of the process: instances and devices may outlive any one caller.
  static std::mutex mutex;
  static HMODULE library = nullptr;
  std::lock_guard lock(mutex);
  if (library == nullptr) library = LoadLibraryW(kLoaderLibrary);
  if (library == nullptr)
    return vulkan_loader_unavailable("vulkan-1.dll cannot be loaded (os error " + std::to_string(GetLastError()) + ")");
  auto* entry = reinterpret_cast<PFN_vkGetInstanceProcAddr>(
      reinterpret_cast<void*>(GetProcAddress(library, "vkGetInstanceProcAddr")));
  if (entry == nullptr) return vulkan_loader_unavailable("vulkan-1.dll has no vkGetInstanceProcAddr");
  return entry;
}

}  // namespace loam::platform::native
