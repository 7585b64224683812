#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/native.h"

namespace loam::platform {
namespace {

constexpr const char* kLoaderLibrary = "libvulkan.so.1";

}  // namespace

void native::hold_vulkan_loader() {
  static void* const held = dlopen(kLoaderLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  (void)held;
}

Result<PFN_vkGetInstanceProcAddr> native::open_vulkan_loader() {
  // Kept open for the life of the process: instances and devices may outlive any one caller.
  static std::mutex mutex;
  static void* library = nullptr;
  std::lock_guard lock(mutex);
  if (library == nullptr) library = dlopen(kLoaderLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    const char* cause = dlerror();
    return vulkan_loader_unavailable(cause != nullptr ? std::string(cause)
                                                      : std::string(kLoaderLibrary) + " cannot be opened");
  }
  auto* entry = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
  if (entry == nullptr) return vulkan_loader_unavailable(std::string(kLoaderLibrary) + " has no vkGetInstanceProcAddr");
  return entry;
}

void keep_vulkan_drivers_loaded() {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::vector<std::string> names;
  dl_iterate_phdr(
      [](dl_phdr_info* info, std::size_t, void* out) {
        if (info->dlpi_name != nullptr && info->dlpi_name[0] != '\0')
          static_cast<std::vector<std::string>*>(out)->emplace_back(info->dlpi_name);
        return 0;
      },
      &names);
  // Re-opening a loaded library with these flags only marks it as never to be unloaded; the extra
  // reference is never given back either.
  for (const std::string& name : names) (void)dlopen(name.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}

}  // namespace loam::platform
