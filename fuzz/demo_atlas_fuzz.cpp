#include <array>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz/fuzz_support.h"
#include "fuzz/gated_mutator.h"
#include "fuzz/synthetic_image.h"
#include "models/demo_atlas.h"
#include "testing/game_folder.h"
#include "testing/png.h"

namespace {

// The pack's files of the input, in the order of its parts: textures the demo tints, overlays, animates
// and keeps plain, and the animated one's sidecar.
constexpr std::array<std::string_view, 4> kFiles = {"assets/voxelmoor/textures/block/grass_block_top.png",
                                                    "assets/voxelmoor/textures/block/grass_block_side_overlay.png",
                                                    "assets/voxelmoor/textures/block/dirt.png",
                                                    "assets/voxelmoor/textures/block/dirt.png.tdmeta"};

}  // namespace

LOAM_FUZZ_GATED_MUTATOR(loam::fuzz::parts_as("---j"))

// The input's parts (cut at the seed separator) stand as textures of a resource pack (image parts,
// synthetic_image.h) over a game folder whose client archive holds every texture of the demo world, and
// the sidecar of one; the demo atlas is built from them as the demo world's launch builds it. The atlas
// holds its tiles in eight columns and fourteen rows of equal square cells.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const std::filesystem::path game = [] {
    const auto path = loam::fuzz::scratch() / "demo_atlas" / "game";
    loam::testing::GameFolderBuilder builder;
    std::uint8_t shade = 0;
    for (const std::string& name : loam::resources::demo_texture_names()) {
      builder.client_entry("assets/voxelmoor/textures/block/" + name,
                           loam::testing::solid_png(16, 16, {shade, static_cast<std::uint8_t>(255 - shade), 7, 255}),
                           loam::testing::ZipMethod::Stored);
      shade = static_cast<std::uint8_t>(shade + 2);
    }
    builder.write(path);
    return path;
  }();
  static const std::filesystem::path pack = loam::fuzz::pack_folder("demo_atlas");
  loam::fuzz::begin_input();
  const auto parts = loam::fuzz::split(loam::fuzz::bytes(data, size), loam::fuzz::kPartSeparator, kFiles.size());
  for (std::size_t i = 0; i < kFiles.size(); ++i) {
    std::error_code ignored;
    std::filesystem::remove(pack / kFiles[i], ignored);
    if (i >= parts.size()) continue;
    loam::fuzz::write_file(pack / kFiles[i], i + 1 < kFiles.size() ? loam::fuzz::image_part(parts[i])
                                                                   : std::vector(parts[i].begin(), parts[i].end()));
  }
  const auto atlas = loam::resources::load_demo_atlas(loam::GameFolder{game}, {pack});
  // Past the set-up when the atlas is built, or when what refused it is one of the pack's files.
  if (!atlas) {
    const std::string message = atlas.error().to_string();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      if (message.find(kFiles[i].substr(0, kFiles[i].rfind(".png") + 4)) != std::string::npos) {
        loam::fuzz::reached_reader();
      }
    }
    return 0;
  }
  loam::fuzz::reached_reader();
  const std::uint32_t cell = atlas->width / loam::demo_atlas::kColumns;
  if (cell == 0 || atlas->width != cell * loam::demo_atlas::kColumns ||
      atlas->height != cell * loam::demo_atlas::kRows ||
      atlas->pixels.size() != std::size_t{atlas->width} * atlas->height * 4) {
    std::abort();
  }
  return 0;
}
