#include <dlfcn.h>

#include <mutex>
#include <string>

#include "platform/native.h"

namespace loam::platform::native {
namespace {

constexpr const char* kLoaderLibrary = "libvulkan.so.1";

}  // namespace

Result<PFN_vkGetInstanceProcAddr> open_vulkan_loader() {
  // Kept open for the life of the process: instances and devices may outlive any one caller.
  static std::mutex mutex;
  static void* library = nullptr;
  std::lock_guard lock(mutex);
  if (library == nullptr) library = dlopen(kLoaderLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* cause = dlerror();
    return vulkan_loader_unavailable(cause != nullptr ? std::string(cause)
                                                      : std::string(kLoaderLibrary) + " cannot be opened");
  }
  auto* entry = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
  if (entry == nullptr) return vulkan_loader_unavailable(std::string(kLoaderLibrary) + " has no vkGetInstanceProcAddr");
  return entry;
}

}  // namespace loam::platform::native
