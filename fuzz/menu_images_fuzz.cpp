#include <fmt/format.h>

#include <array>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "fuzz/synthetic_image.h"
#include "gui/menu_assets.h"
#include "testing/gui_asset_fixture.h"

namespace {

// The images of the input, in the order of its parts; the panorama's one image stands as all six faces.
constexpr std::array<std::string_view, 4> kImages = {
    "assets/voxelmoor/textures/gui/sprites/hud/experience_bar_progress.png",
    "assets/voxelmoor/textures/gui/title/voxelmoor.png",
    "assets/voxelmoor/textures/gui/title/background/panorama_{}.png",
    "assets/voxelmoor/textures/gui/title/background/panorama_overlay.png",
};
constexpr std::string_view kSidecar = "assets/voxelmoor/textures/gui/sprites/hud/experience_bar_progress.png.tdmeta";

}  // namespace

// The last part, the HUD sprite's sidecar, is JSON; the images are image parts.
LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::parts_as("----j"))

// The input's parts (cut at the seed separator) stand as images of a resource pack over a complete game
// folder (image parts, synthetic_image.h): a HUD sprite, the title logo, the panorama (its six faces)
// and the panorama overlay, and last the HUD sprite's sidecar. The menu asset set is loaded with the
// pack selected, as the menu loads it at start and on a change of packs: the HUD sprites, the GUI
// images and the panorama faces are read from the pack, the rest from the game folder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path game = [] {
    const auto path = loam::fuzz::scratch() / "menu_images" / "game";
    loam::testing::GuiAssetFixture().write(path);
    return path;
  }();
  static const std::filesystem::path pack = loam::fuzz::pack_folder("menu_images");
  loam::fuzz::begin_input();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, kImages.size() + 1);
  std::error_code ignored;
  std::filesystem::remove_all(pack / "assets", ignored);
  for (std::size_t i = 0; i < kImages.size() && i < parts.size(); ++i) {
    const auto image = loam::fuzz::image_part(parts[i]);
    if (i == 2) {
      for (int face = 0; face < 6; ++face)
        loam::fuzz::write_file(pack / fmt::format(fmt::runtime(kImages[i]), face), image);
    } else {
      loam::fuzz::write_file(pack / kImages[i], image);
    }
  }
  if (parts.size() > kImages.size()) loam::fuzz::write_file(pack / kSidecar, parts.back());

  const auto assets = loam::load_menu_assets(game, {pack}, std::string("en_us"), false, false);
  // Past the set-up when the set loads, or when what refused it is one of the input's images.
  const auto names_an_input_image = [&](const std::string& message) {
    for (const std::string_view name : {"experience_bar_progress", "gui/title/voxelmoor.png", "panorama"}) {
      if (message.find(name) != std::string::npos) return true;
    }
    return false;
  };
  if (assets || names_an_input_image(assets.error().to_string())) loam::fuzz::reached_reader();
  return 0;
}
