#include "platform/vulkan_loader.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <string>

#include "platform/native.h"

namespace loam::platform {
namespace {

Result<PFN_vkGetInstanceProcAddr> load_through_sdl() {
  native::hold_vulkan_loader();
  if (SDL_Vulkan_LoadLibrary(nullptr) != 0) return native::vulkan_loader_unavailable(SDL_GetError());
  auto* entry = reinterpret_cast<PFN_vkGetInstanceProcAddr>(SDL_Vulkan_GetVkGetInstanceProcAddr());
  if (entry == nullptr) return native::vulkan_loader_unavailable(SDL_GetError());
  return entry;
}

}  // namespace

Result<PFN_vkGetInstanceProcAddr> native::vulkan_loader_unavailable(std::string cause) {
  return std::unexpected(Error::msg(std::move(cause)).context(std::string(kVulkanLoaderUnavailable)));
}

Result<PFN_vkGetInstanceProcAddr> vulkan_loader() {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) return load_through_sdl();
  return native::open_vulkan_loader();
}

}  // namespace loam::platform
