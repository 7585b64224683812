#pragma once

// The few calls each system's branch of the platform layer provides to the shared code beside it.

#include <string>
#include <string_view>

#include "core/error.h"
#include "platform/native_window.h"
#include "platform/vulkan_loader.h"
#include "platform/window.h"

struct SDL_Window;

namespace loam::platform::native {

// The simple lower-case mapping of one character.
char32_t lower_code_point(char32_t code);

// Names the calling thread for debuggers and system tools.
void set_thread_name(const std::string& name);

// The system Vulkan loader's entry point, the library opened directly and kept open.
Result<PFN_vkGetInstanceProcAddr> open_vulkan_loader();
// Takes the program's own reference to the system loader before SDL loads it, never given back: SDL
// unloads its copy when its video system stops, while a thread or a static object may still destroy
// a device or an instance after that. Held this way the loader goes last, with the process.
void hold_vulkan_loader();
// The loader's failure: "Vulkan loader is not available" with the cause.
Result<PFN_vkGetInstanceProcAddr> vulkan_loader_unavailable(std::string cause);

// The window system's handle of an SDL window.
Result<NativeWindow> sdl_native_window(SDL_Window* window);
// Readies the window system's connection for SDL, before SDL starts its video system.
void prepare_window_system();

// The system clipboard's text for a window without a clipboard of its own, and the write to it.
Result<std::string> read_system_clipboard(const WindowHandle& window);
Result<void> write_system_clipboard(const WindowHandle& window, std::string_view text);

}  // namespace loam::platform::native
