#include "platform/vulkan_loader.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <dlfcn.h>
#include <link.h>

#include <mutex>
#include <string>
#include <vector>

namespace loam::platform {
namespace {

constexpr const char* kLoaderLibrary = "libvulkan.so.1";

Result<PFN_vkGetInstanceProcAddr> unavailable(std::string cause) {
  return std::unexpected(Error::msg(std::move(cause)).context(std::string(kVulkanLoaderUnavailable)));
}

// The program's own reference to the loader, taken before SDL loads it and never given back: SDL
// unloads its copy when its video system stops, and a thread or a static object may still destroy a
// device or an instance after that. Held this way the loader goes last, with the process.
void hold_loader_for_the_process() {
  static void* const held = dlopen(kLoaderLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  (void)held;
}

Result<PFN_vkGetInstanceProcAddr> load_through_sdl() {
  hold_loader_for_the_process();
  if (SDL_Vulkan_LoadLibrary(nullptr) != 0) return unavailable(SDL_GetError());
  auto* entry = reinterpret_cast<PFN_vkGetInstanceProcAddr>(SDL_Vulkan_GetVkGetInstanceProcAddr());
  if (entry == nullptr) return unavailable(SDL_GetError());
  return entry;
}

Result<PFN_vkGetInstanceProcAddr> load_directly() {
  // Kept open for the life of the process: instances and devices may outlive any one caller.
  static std::mutex mutex;
  static void* library = nullptr;
  std::lock_guard lock(mutex);
  if (library == nullptr) library = dlopen(kLoaderLibrary, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
  if (library == nullptr) {
    const char* cause = dlerror();
    return unavailable(cause != nullptr ? std::string(cause) : std::string(kLoaderLibrary) + " cannot be opened");
  }
  auto* entry = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
  if (entry == nullptr) return unavailable(std::string(kLoaderLibrary) + " has no vkGetInstanceProcAddr");
  return entry;
}

}  // namespace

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

Result<PFN_vkGetInstanceProcAddr> vulkan_loader() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return load_through_sdl();
  return load_directly();
}

}  // namespace loam::platform
