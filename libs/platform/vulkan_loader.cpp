#include "platform/vulkan_loader.h"

#include <SDL.h>
#include <SDL_vulkan.h>
#include <dlfcn.h>

#include <mutex>
#include <string>

namespace loam::platform {
namespace {

constexpr const char* kLoaderLibrary = "libvulkan.so.1";

Result<PFN_vkGetInstanceProcAddr> unavailable(std::string cause) {
  return std::unexpected(Error::msg(std::move(cause)).context(std::string(kVulkanLoaderUnavailable)));
}

Result<PFN_vkGetInstanceProcAddr> load_through_sdl() {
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
  if (library == nullptr) library = dlopen(kLoaderLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* cause = dlerror();
    return unavailable(cause != nullptr ? std::string(cause) : std::string(kLoaderLibrary) + " cannot be opened");
  }
  auto* entry = reinterpret_cast<PFN_vkGetInstanceProcAddr>(dlsym(library, "vkGetInstanceProcAddr"));
  if (entry == nullptr) return unavailable(std::string(kLoaderLibrary) + " has no vkGetInstanceProcAddr");
  return entry;
}

}  // namespace

Result<PFN_vkGetInstanceProcAddr> vulkan_loader() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return load_through_sdl();
  return load_directly();
}

}  // namespace loam::platform
