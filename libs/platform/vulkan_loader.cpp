#include "platform/vulkan_loader.h"

#include <SDL.h>
#include <SDL_vulkan.h>

#include <string>
#include <utility>

#include "platform/native.h"

namespace loam::platform {
namespace {

// The loader is often looked for from a worker, which is not one of SDL's own threads: SDL never frees
// what it keeps for such a thread (its error text) unless told to, so a failure's text is taken and the
// thread's share let go.
Result<PFN_vkGetInstanceProcAddr> sdl_failure() {
  std::string cause = SDL_GetError();
  SDL_TLSCleanup();
  return native::vulkan_loader_unavailable(std::move(cause));
}

Result<PFN_vkGetInstanceProcAddr> load_through_sdl() {
  native::hold_vulkan_loader();
  if (SDL_Vulkan_LoadLibrary(nullptr) != 0) return sdl_failure();
  auto* entry = reinterpret_cast<PFN_vkGetInstanceProcAddr>(SDL_Vulkan_GetVkGetInstanceProcAddr());
  if (entry == nullptr) return sdl_failure();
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
