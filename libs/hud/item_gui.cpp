/*
 * Passes its arguments unchanged to the function of the same name in `game_ui`.
 */
#include "hud/item_gui.h"

#include "hud/game_ui.h"

namespace loam::item_gui {

GuiImage image_from_cells(std::uint32_t width, std::uint32_t height, const Canvas& source) {
  return game_ui::image_from_cells(width, height, source);
}

}  // namespace loam::item_gui
