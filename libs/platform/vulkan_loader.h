#pragma once

#include <vulkan/vulkan_core.h>

#include "core/error.h"

namespace loam::platform {

// The system Vulkan loader's entry point. Through SDL when its video system is running (SDL then
// knows the loader it creates window surfaces with); otherwise the loader library is opened
// directly, because SDL's loader needs a video driver that display-less runs do not have. The
// program never links the loader, so a machine without one still starts and falls back.
// Fails with "Vulkan loader is not available" and the cause.
Result<PFN_vkGetInstanceProcAddr> vulkan_loader();

// Keeps every driver and layer the loader has opened so far mapped until the process ends, as the
// loader itself is: the loader would close them with the last instance, while a driver's own threads
// and exit handlers may still run their code, and the leak checker of the sanitized build can only
// name a library that is still there.
void keep_vulkan_drivers_loaded();

inline constexpr std::string_view kVulkanLoaderUnavailable = "Vulkan loader is not available";

}  // namespace loam::platform
