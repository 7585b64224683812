#include <SDL.h>

#include <cstdlib>

#include "platform/window.h"

namespace loam::platform {

void show_message_box(const std::string& title, const std::string& text) {
  // With no display a box cannot show, and SDL would run the desktop's dialog helper, which writes its
  // own complaint into standard error after the message that is already there.
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, title.c_str(), text.c_str(), nullptr) != 0) {
    // Without a display the message has already gone to standard error; nothing more to show.
  }
}

}  // namespace loam::platform
