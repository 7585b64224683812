// The game folder that the benchmarks driving the real program play: the meadow alone in an
// installation of its build height, and a pack that makes the buttons red, as their scripts look for
// them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "testing/play_installation.h"
#include "testing/png.h"

namespace loam::bench {

inline void write_bytes(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
}

inline void write_meadow(const std::filesystem::path& game, const std::filesystem::path& pack) {
  testing::rich_play_installation(testing::meadow::kBuildHeight).write(game);
  testing::write_play_world(game / "saves" / "Meadow", testing::meadow_world());
  const std::string meta = R"({"pack": {"description": "Meadow"}})";
  write_bytes(pack / "pack.tdmeta", std::span(reinterpret_cast<const std::uint8_t*>(meta.data()), meta.size()));
  write_bytes(pack / "assets/voxelmoor/textures/gui/sprites/widget/button.png",
              testing::solid_png(1, 1, {255, 0, 0, 255}));
  write_bytes(pack / "assets/voxelmoor/textures/gui/sprites/widget/button_highlighted.png",
              testing::solid_png(1, 1, {0, 0, 255, 255}));
}

}  // namespace loam::bench
