#pragma once

// A `GameGui` with the game menu open in a 1280 by 720 window (a 427 by 240 GUI at scale 3), over the
// synthetic GUI asset set loaded from a game folder on disk, with an audio request channel the test
// reads and buttons whose three looks are told apart by colour.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

#include "hud/game_gui.h"

namespace loam::testing {

// The synthetic game folder, written once for the test program.
const std::filesystem::path& menu_game_folder();
// The asset set loaded from it, with solid red, green and blue normal, highlighted and disabled buttons.
Shared<GuiAssets> menu_test_assets();

struct MenuRig {
  static constexpr std::uint32_t kButtonRgba = 0xFF0000FF;
  static constexpr std::uint32_t kHighlightedRgba = 0xFF00FF00;
  static constexpr std::uint32_t kDisabledRgba = 0xFFFF0000;
  static constexpr std::int32_t kCentre = 213;
  static constexpr std::int32_t kHeight = 240;

  Receiver<AudioRequest> requests;
  GameGui gui;

  explicit MenuRig(std::uint8_t page = 0);

  // Moves the cursor onto a GUI pixel.
  void point(std::int32_t gx, std::int32_t gy);
  MenuAction click(std::int32_t gx, std::int32_t gy);
  // The `UiClick` requests sent since the last call.
  std::size_t clicks();
};

}  // namespace loam::testing
